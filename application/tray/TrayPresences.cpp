/*
 * Implements the two tray presences and the menu the XEmbed one pops up. SniTrayPresence pairs a
 * StatusNotifierItem with a DBusMenuExporter on one bus connection and forwards their clicks and
 * menu events as TrayPresence signals; the host sees it only after publish. XEmbedTrayPresence
 * wraps a QSystemTrayIcon, turns its activation reasons into activated or contextMenuRequested,
 * and docks the icon at the first setIcon. TrayMenu builds a QMenu from StatusMenuItem entries on
 * each show, places it from a native point and triggers Ctrl shortcuts typed while it is open.
 */
#include "application/tray/TrayPresences.h"

#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

namespace ventoral {
namespace {

// Each size becomes one pixmap of a single QIcon, which picks among them when drawn.
QIcon iconOf(const std::vector<QImage>& sizes) {
    QIcon icon;
    for (const QImage& image : sizes) {
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// A point in device-independent pixels, as the platform gives them, in native pixels.
QPoint nativePoint(QPoint logical) {
    // Example: a logical (100, 50) on a screen at ratio 2 gives (200, 100); with no screen at that
    // point the ratio is 1 and the point is unchanged.
    const QScreen* screen = QGuiApplication::screenAt(logical);
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
}

} // namespace

SniTrayPresence::SniTrayPresence(QDBusConnection bus, bool showsLabel, QObject* parent)
    : TrayPresence(parent), menu_(bus), item_(bus, QString::fromLatin1(DBusMenuExporter::path)),
      showsLabel_(showsLabel) {
    // Wraps the point in the optional that activated carries; this path always has a point.
    connect(&item_, &StatusNotifierItem::activated, this,
            [this](QPoint point) { emit activated(point); });
    // A host without a menu of its own asks for one.
    connect(&item_, &StatusNotifierItem::contextMenuRequested, this,
            &TrayPresence::contextMenuRequested);
    connect(&menu_, &DBusMenuExporter::itemClicked, this, &TrayPresence::menuItemClicked);
    connect(&menu_, &DBusMenuExporter::aboutToShow, this, &TrayPresence::menuOpening);
}

SniTrayPresence::~SniTrayPresence() {
    remove();
}

// The menu is published first and the item only if that succeeds, so the item's Menu path is
// exported before the host can read it.
bool SniTrayPresence::publish() {
    return menu_.publish() && item_.publish();
}

void SniTrayPresence::setIcon(const std::vector<QImage>& sizes) {
    // Each size becomes one pixmap; the item drops the list without signalling when it hashes the
    // same as the last one.
    SniPixmapList pixmaps;
    for (const QImage& image : sizes) {
        pixmaps.push_back(SniPixmap::fromImage(image));
    }
    item_.setIcon(pixmaps);
}

void SniTrayPresence::setLabel(const QString& label, const QString& guide) {
    item_.setLabel(label, guide);
}

void SniTrayPresence::setToolTip(const QString& description) {
    item_.setToolTipDescription(description);
}

void SniTrayPresence::setMenuItems(const std::vector<StatusMenuItem>& items) {
    menu_.setItems(items);
}

void SniTrayPresence::remove() {
    // The item's withdraw does nothing when it is not published, so the destructor calling this
    // after an explicit remove repeats nothing for the item.
    item_.withdraw();
    menu_.withdraw();
}

XEmbedTrayPresence::XEmbedTrayPresence(QObject* parent)
    : TrayPresence(parent), icon_(std::make_unique<QSystemTrayIcon>()) {
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Read when the signal arrives; used for a context request and as the fallback
                // point of a left click.
                const QPoint at = nativePoint(QCursor::pos());
                // A left click with Control held asks for the menu, as a right click does.
                if (reason == QSystemTrayIcon::Context ||
                    (reason == QSystemTrayIcon::Trigger &&
                     (QGuiApplication::keyboardModifiers() & Qt::ControlModifier))) {
                    emit contextMenuRequested(at);
                } else if (reason == QSystemTrayIcon::Trigger) {
                    // A left click reports the bottom centre of the icon: geometry (100, 0, 22,
                    // 22) gives (110, 21) before scaling. Other reasons, such as a double or
                    // middle click, emit nothing.
                    const QRect area = icon_->geometry();
                    emit activated(area.isValid()
                                       ? nativePoint(QPoint(area.center().x(), area.bottom()))
                                       : at);
                }
            });
    // Sets the title alone as the tool tip before any description arrives.
    updateToolTip();
}

XEmbedTrayPresence::~XEmbedTrayPresence() = default;

void XEmbedTrayPresence::setIcon(const std::vector<QImage>& sizes) {
    icon_->setIcon(iconOf(sizes));
    // Docked only once it has something to show: an empty icon would be an empty slot.
    if (!removed_ && !icon_->isVisible()) {
        icon_->show();
    }
}

void XEmbedTrayPresence::setLabel(const QString& label, const QString&) {
    // Stored trimmed; the guide is ignored.
    label_ = label.trimmed();
    updateToolTip();
}

void XEmbedTrayPresence::setToolTip(const QString& description) {
    description_ = description;
    updateToolTip();
}

void XEmbedTrayPresence::updateToolTip() {
    const QString title = QString::fromLatin1(StatusNotifierItem::title);
    // The title alone, or the title and the description on separate lines.
    icon_->setToolTip(description_.isEmpty() ? title : title + QLatin1Char('\n') + description_);
}

void XEmbedTrayPresence::setMenuItems(const std::vector<StatusMenuItem>&) {
    // The menu is built when it is asked for.
}

void XEmbedTrayPresence::remove() {
    // removed_ keeps a later setIcon from docking the icon again.
    removed_ = true;
    icon_->hide();
}

TrayMenu::TrayMenu(std::function<void(int)> chosen, QObject* parent)
    : QObject(parent), chosen_(std::move(chosen)) {}

TrayMenu::~TrayMenu() = default;

void TrayMenu::show(const std::vector<StatusMenuItem>& items, QPoint nativePoint) {
    // A fresh menu each time; assigning destroys the previous one with its actions and groups.
    menu_ = std::make_unique<QMenu>();
    QActionGroup* choice = nullptr; // the exclusive items in a row
    for (const StatusMenuItem& item : items) {
        if (item.separator) {
            menu_->addSeparator();
            choice = nullptr;
            continue;
        }
        QAction* action =
            menu_->addAction(QString::fromStdString(StatusMenu::qtMenuLabel(item.label)));
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
        // Consecutive checkable exclusive items share one group owned by the menu; a separator or
        // any other item ends the run, so A, B, separator, C give the groups {A, B} and {C}.
        if (item.checkable && item.exclusive) {
            if (!choice) {
                choice = new QActionGroup(menu_.get());
            }
            choice->addAction(action);
        } else {
            choice = nullptr;
        }
        if (!item.shortcutKey.empty()) {
            // A key of "q" becomes Ctrl+Q.
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") +
                                             QString::fromStdString(item.shortcutKey).toUpper()));
        }
        const int id = item.id;
        // The id is copied so the lambda does not refer to the loop's item.
        connect(action, &QAction::triggered, this, [this, id] {
            if (chosen_) {
                chosen_(id);
            }
        });
    }
    // Key presses in the open menu go through eventFilter below.
    menu_->installEventFilter(this);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    // Native pixels back to logical ones with the primary screen's ratio: (200, 100) at ratio 2
    // pops up at (100, 50).
    menu_->popup(QPoint(qRound(nativePoint.x() / ratio), qRound(nativePoint.y() / ratio)));
}

// Matches a key press against each enabled action's shortcut; on an exact match the event is
// consumed, and anything else goes on to QObject's handling.
bool TrayMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_.get() && event->type() == QEvent::KeyPress) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        const auto actions = menu_->actions();
        for (QAction* action : actions) {
            if (!action->shortcut().isEmpty() && action->isEnabled() &&
                action->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
                // Closed before triggering, so the chosen action runs with the menu already gone.
                menu_->close();
                action->trigger();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ventoral
