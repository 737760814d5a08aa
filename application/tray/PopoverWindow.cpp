#include "application/tray/PopoverWindow.h"

#include "application/engine/FanViewModel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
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
      engine_(engine) {}

PopoverWindow::~PopoverWindow() {
    close();
}

bool PopoverWindow::isOpen() const {
    return window_ && window_->isVisible();
}

void PopoverWindow::toggle(std::optional<QPoint> nativeAnchor) {
    if (isOpen()) {
        close();
    } else {
        open(nativeAnchor);
    }
}

void PopoverWindow::open(std::optional<QPoint> nativeAnchor) {
    if (isOpen()) {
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
            } else if (wasActive_) {
                close();
            }
        });
    }
    // A new panel each time: it starts on its summary, and nothing is kept while closed.
    QQmlComponent component(&qml_,
                            QUrl(QStringLiteral("qrc:/ventoral/views/MenuBarPopupView.qml")));
    QObject* object = component.create();
    panel_ = qobject_cast<QQuickItem*>(object);
    if (!panel_) {
        qWarning("the popover panel could not be built: %s", qPrintable(component.errorString()));
        delete object;
        return;
    }
    panel_->setProperty("showsStandaloneBackground", true);
    panel_->setParentItem(window_->contentItem());
    const auto fit = [this] {
        if (panel_) {
            const QSize size(static_cast<int>(std::ceil(panel_->implicitWidth())),
                             static_cast<int>(std::ceil(panel_->implicitHeight())));
            panel_->setSize(size);
            window_->resize(size);
        }
    };
    connect(panel_, &QQuickItem::implicitHeightChanged, window_.get(), fit);
    fit();
    if (!platformPlacesWindows()) {
        const auto available = screens();
        if (!available.empty()) {
            placement_ = PopoverGeometry::place(available, nativeAnchor, cursor(), window_->size());
            window_->setPosition(placement_->topLeft);
        }
    }
    wasActive_ = false;
    engine_.setPopoverVisible(true);
    window_->show();
    window_->requestActivate();
    emit opened();
}

void PopoverWindow::close() {
    if (!window_ || !window_->isVisible()) {
        return;
    }
    window_->hide();
    if (panel_) {
        panel_->setParentItem(nullptr);
        delete panel_.data();
    }
    qml_.collectGarbage();
    qml_.trimComponentCache();
    wasActive_ = false;
    engine_.setPopoverVisible(false);
    emit closed();
}

bool PopoverWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ventoral
