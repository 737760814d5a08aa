#include "application/tray/PopoverWindow.h"

#include "application/engine/FanViewModel.h"
#include "application/tray/X11Support.h"
#include "application/tray/X11WindowState.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace ventoral {
namespace {

std::vector<PopoverScreen> platformScreens() {
    std::vector<PopoverScreen> list;
    for (QScreen* screen : QGuiApplication::screens()) {
        list.push_back(
            {screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio()});
    }
    return list;
}

bool platformPlacesWindows() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

PopoverWindow::PopoverWindow(QQmlEngine& qml, FanViewModel& engine, QObject* parent)
    : QObject(parent), screens(platformScreens), cursor([] { return QCursor::pos(); }), qml_(qml),
      engine_(engine) {
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, &PopoverWindow::releasePointer);
}

PopoverWindow::~PopoverWindow() {
    if (open_) {
        open_ = false;
        engine_.setPopoverVisible(false);
    }
    // No handler of the panel can be running now: it goes at once, not on a later turn.
    delete panel_.data();
}

bool PopoverWindow::isOpen() const {
    return open_;
}

void PopoverWindow::toggle(std::optional<QPoint> nativeAnchor) {
    if (open_) {
        close();
    } else if (!closedByDeactivation_ || now() - *closedByDeactivation_ > reopenGuard) {
        open(nativeAnchor);
    }
}

void PopoverWindow::open(std::optional<QPoint> nativeAnchor) {
    if (open_) {
        return;
    }
    if (!window_) {
        window_ = std::make_unique<QQuickWindow>();
        window_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window_->setColor(Qt::transparent);
        window_->setTitle(QStringLiteral("Ventoral Controller"));
        window_->installEventFilter(this);
        connect(window_.get(), &QWindow::activeChanged, this, [this] {
            // Losing activation after having had it: the user clicked elsewhere.
            if (window_->isActive()) {
                wasActive_ = true;
            } else if (wasActive_ && open_) {
                closedByDeactivation_ = now();
                close();
            }
        });
        // Hidden some other way (the window manager): closed all the same.
        connect(window_.get(), &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible && open_) {
                close();
            }
        });
    }
    releasePanel(); // nothing of an earlier opening is shown again
    // A new panel each time: it starts on its summary, and nothing of it is kept while
    // closed. Its compiled form is kept: compiling again would cost more than the whole rest
    // of an opening.
    if (!component_) {
        component_ = std::make_unique<QQmlComponent>(
            &qml_, QUrl(QStringLiteral("qrc:/ventoral/views/MenuBarPopupView.qml")));
    }
    QObject* object = component_->create();
    panel_ = qobject_cast<QQuickItem*>(object);
    if (!panel_) {
        qWarning("the popover panel could not be built: %s", qPrintable(component_->errorString()));
        delete object;
        return;
    }
    panel_->setProperty("showsStandaloneBackground", true);
    panel_->setProperty("cornerRadius", compositorIsRunning() ? popoverCornerRadius : 0.0);
    panel_->setParentItem(window_->contentItem());
    connect(panel_, &QQuickItem::implicitHeightChanged, this, &PopoverWindow::fit);
    anchor_ = nativeAnchor;
    cursorAtOpening_ = cursor();
    fit();
    open_ = true;
    wasActive_ = false;
    engine_.setPopoverVisible(true);
    window_->show();
    // A Tool window still gets a taskbar entry from some managers (xfwm4's tasklist): asked
    // on every showing, since a manager forgets the state of a withdrawn window.
    keepOffTaskbarAndPager(*window_);
    window_->requestActivate();
    grabPointer(20);
    emit opened();
}

void PopoverWindow::grabPointer(int attemptsLeft) {
    if (!open_ || !window_ || !QGuiApplication::platformName().startsWith(QLatin1String("xcb"))) {
        return;
    }
    // Only a mapped window can hold the pointer; Qt says yes before that all the same.
    holdsPointer_ = window_->isExposed() && window_->setMouseGrabEnabled(true);
    if (holdsPointer_) {
        idle_.start(holdWhileIdle);
        return;
    }
    if (attemptsLeft > 1) {
        QTimer::singleShot(50, this, [this, attemptsLeft] { grabPointer(attemptsLeft - 1); });
    }
}

void PopoverWindow::releasePointer() {
    idle_.stop();
    if (holdsPointer_ && window_) {
        window_->setMouseGrabEnabled(false);
    }
    holdsPointer_ = false;
}

void PopoverWindow::noteInput() {
    if (!open_) {
        return;
    }
    if (holdsPointer_) {
        idle_.start(holdWhileIdle);
    } else {
        grabPointer(1);
    }
}

void PopoverWindow::fit() {
    if (!panel_ || !window_) {
        return;
    }
    const QSize size(static_cast<int>(std::ceil(panel_->implicitWidth())),
                     static_cast<int>(std::ceil(panel_->implicitHeight())));
    panel_->setSize(size);
    window_->resize(size);
    if (!platformPlacesWindows()) {
        const auto available = screens();
        if (!available.empty()) {
            placement_ = PopoverGeometry::place(available, anchor_, cursorAtOpening_, size);
            window_->setPosition(placement_->topLeft);
        }
    }
}

void PopoverWindow::releasePanel() {
    if (panel_) {
        panel_->setParentItem(nullptr);
        // Later: the panel's own click handler may be what closes it.
        panel_->deleteLater();
        panel_ = nullptr;
    }
}

void PopoverWindow::close() {
    if (!open_) {
        return;
    }
    open_ = false;
    releasePointer();
    if (window_) {
        window_->hide();
    }
    releasePanel();
    QTimer::singleShot(0, &qml_, [qml = &qml_] { qml->collectGarbage(); });
    wasActive_ = false;
    engine_.setPopoverVisible(false);
    emit closed();
}

bool PopoverWindow::popupIsOpen() const {
    // A menu or bubble open in the panel is Escape's to close first.
    if (!panel_) {
        return false;
    }
    const auto objects = panel_->findChildren<QObject*>();
    return std::any_of(objects.begin(), objects.end(), [](const QObject* object) {
        return object->inherits("QQuickPopup") && object->property("opened").toBool();
    });
}

bool PopoverWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get()) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !popupIsOpen()) {
            close();
            return true;
        }
        if (event->type() == QEvent::Close) {
            close();
        }
        // With the pointer held, a press outside the window arrives here, and so does one on
        // a window stacked above it (a notification): it closes the popover and goes no
        // further.
        if (event->type() == QEvent::MouseButtonPress && open_) {
            const QPointF at = static_cast<QMouseEvent*>(event)->position();
            if (!QRectF(QPointF(0, 0), window_->size()).contains(at) ||
                (holdsPointer_ &&
                 !X11::pointerIsOver(X11::qtConnection(),
                                     static_cast<std::uint32_t>(window_->winId())))) {
                close();
                return true;
            }
        }
        // Input in the popover itself (the held pointer reports motion anywhere).
        const bool inside = event->type() == QEvent::MouseMove &&
                            QRectF(QPointF(0, 0), window_->size())
                                .contains(static_cast<QMouseEvent*>(event)->position());
        if (inside || event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel) {
            noteInput();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ventoral
