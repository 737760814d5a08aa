/*
 * Shows the dashboard in a QQuickWindow that is created on the first show and then kept. Its QML
 * content item is built from a compiled component whenever no content exists. The item is sized to
 * the window and released one event-loop turn after the window is hidden. Every show, hide,
 * minimize and restore is reported to FanViewModel, and `hidden()` guards against telling the
 * engine twice. An event filter on the window sees close events and the Ctrl+Q, Ctrl+W and Ctrl+,
 * shortcuts before any QML view does.
 */
#include "application/tray/DashboardWindow.h"

#include "application/engine/FanViewModel.h"
#include "application/ui/DashboardPresenter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>
#include <QTimer>

namespace ventoral {

DashboardWindow::DashboardWindow(QQmlEngine& qml, FanViewModel& engine, std::function<void()> quit,
                                 QObject* parent)
    : QObject(parent), qml_(qml), engine_(engine), quit_(std::move(quit)) {}

DashboardWindow::~DashboardWindow() {
    if (isVisible()) {
        engine_.setDashboardVisible(false);
    }
    // Deleted in the body, while `window_` still exists: members are destroyed only after the body
    // returns. After a release `content_` is already null, and deleting null does nothing.
    delete content_.data();
}

bool DashboardWindow::isVisible() const {
    return window_ && window_->isVisible();
}

void DashboardWindow::show(std::optional<DashboardSection> section) {
    // The section goes to the engine before anything else, so it is recorded even if the content
    // then fails to build.
    if (section) {
        engine_.setSelectedDashboardSection(*section);
    }
    if (!window_) {
        createWindow();
    }
    // If building fails, the window is not shown and the engine is not told it is visible.
    // `content_` stays null, so the next show tries again.
    if (!content_ && !createContent()) {
        return;
    }
    // Only the minimized bit is cleared; the mask keeps any other state bits, such as maximized,
    // as they were.
    if (window_->windowStates() & Qt::WindowMinimized) {
        window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
    }
    // Reset here so the windowStateChanged handler compares against the state the window really
    // has now.
    minimized_ = false;
    engine_.setDashboardVisible(true);
    window_->show();
    window_->raise();
    window_->requestActivate();
}

void DashboardWindow::close() {
    if (window_ && window_->isVisible()) {
        window_->close();
    }
}

void DashboardWindow::createWindow() {
    window_ = std::make_unique<QQuickWindow>();
    window_->setTitle(QString::fromUtf8(DashboardText::windowTitle.data(),
                                        static_cast<qsizetype>(DashboardText::windowTitle.size())));
    window_->setMinimumSize(QSize(minimumWidth, minimumHeight));
    window_->resize(width, height);
    // Centred on the primary screen's available area. For example, an area of (0,0,1920,1080) has
    // its centre at (959,539), so the 960×740 frame gets its top-left at (480,170).
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window_->size());
        frame.moveCenter(screen->availableGeometry().center());
        window_->setPosition(frame.topLeft());
    }
    // Filtering on the window itself means close events and shortcuts arrive here before QML
    // handles them.
    window_->installEventFilter(this);
    connect(window_.get(), &QWindow::widthChanged, this, &DashboardWindow::fitContent);
    connect(window_.get(), &QWindow::heightChanged, this, &DashboardWindow::fitContent);
    connect(window_.get(), &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
        const bool minimized = state == Qt::WindowMinimized;
        // Only a change into or out of minimized does anything. For example, maximizing a window
        // that is not minimized gives false == false and returns.
        if (minimized == minimized_) {
            return;
        }
        minimized_ = minimized;
        if (minimized) {
            hidden();
        } else if (window_->isVisible()) {
            engine_.setDashboardVisible(true);
        }
    });
    // Hidden by the window manager or by a close: the engine is told, the content goes.
    connect(window_.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            hidden();
            // Deferred by one turn, so a show in the same turn keeps the content;
            // `releaseContentIfClosed` rechecks visibility.
            QTimer::singleShot(0, this, &DashboardWindow::releaseContentIfClosed);
        }
    });
}

bool DashboardWindow::createContent() {
    if (!component_) {
        component_ = std::make_unique<QQmlComponent>(
            &qml_, QUrl(QStringLiteral("qrc:/ventoral/views/DashboardView.qml")));
    }
    // A new dashboard: no sensor filter, every category, no preview override.
    QObject* object = component_->createWithInitialProperties(
        {{QStringLiteral("initialSensorSearchText"), QString()},
         {QStringLiteral("initialSensorCategory"), QString()}});
    // The result is null when creation failed or the root is not a QQuickItem. In either case the
    // object is deleted and the component's errors are logged.
    content_ = qobject_cast<QQuickItem*>(object);
    if (!content_) {
        qWarning("the dashboard could not be built: %s", qPrintable(component_->errorString()));
        delete object;
        return false;
    }
    content_->setParentItem(window_->contentItem());
    fitContent();
    return true;
}

void DashboardWindow::fitContent() {
    if (content_ && window_) {
        content_->setSize(window_->size());
    }
}

// Keyed on the engine's flag, so a Close event followed by visibleChanged hides and reschedules
// only once.
void DashboardWindow::hidden() {
    if (engine_.isDashboardVisible()) {
        engine_.setDashboardVisible(false);
        engine_.rescheduleTimerIfNeeded();
    }
}

void DashboardWindow::releaseContentIfClosed() {
    // Shown again before this turn came: the content stays.
    if (!window_ || window_->isVisible() || !content_) {
        return;
    }
    // The item is detached and deleted later, and the pointer is nulled so the next show builds a
    // fresh view. The JavaScript garbage collection runs on a later turn.
    content_->setParentItem(nullptr);
    content_->deleteLater();
    content_ = nullptr;
    QTimer::singleShot(0, &qml_, [qml = &qml_] { qml->collectGarbage(); });
    emit contentReleased();
}

bool DashboardWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_.get()) {
        return QObject::eventFilter(watched, event);
    }
    // `hidden()` is called, but the Close event is not consumed, so the window still closes.
    if (event->type() == QEvent::Close) {
        hidden();
    }
    // The main menu's keys, seen before any view: no text field uses them.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Control, so Ctrl+Shift+Q does not match. A matched key
        // returns true and no view receives it.
        if (key->modifiers() == Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_Q:
                if (quit_) {
                    quit_();
                }
                return true;
            case Qt::Key_W:
                close();
                return true;
            case Qt::Key_Comma:
                show();
                return true;
            default:
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ventoral
