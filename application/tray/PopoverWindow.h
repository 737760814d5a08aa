#pragma once

#include "application/ui/PopoverPlacement.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQmlComponent;
class QQmlEngine;

namespace ventoral {

class FanViewModel;

// The popover's window: frameless and off the taskbar, placed against the panel at the
// activation point (X11; Wayland places it itself), its panel built on each opening and
// released on closing, closed by Escape and by losing activation (a click elsewhere). The
// engine is told whether it is shown.
class PopoverWindow : public QObject {
    Q_OBJECT
public:
    PopoverWindow(QQmlEngine& qml, FanViewModel& engine, QObject* parent = nullptr);
    ~PopoverWindow() override;

    bool isOpen() const;
    // Activate: opens it, or closes it when open. `nativeAnchor` is the tray's point, in
    // native pixels, when it gave one.
    void toggle(std::optional<QPoint> nativeAnchor);
    void open(std::optional<QPoint> nativeAnchor);
    void close();

    QQuickWindow* window() const { return window_.get(); }
    QQuickItem* panel() const { return panel_; }
    // Where it was last placed; none on a platform that places windows itself.
    std::optional<PopoverPlacement> lastPlacement() const { return placement_; }

    // The screens and cursor as the platform gives them, replaceable for tests.
    std::function<std::vector<PopoverScreen>()> screens;
    std::function<QPoint()> cursor;
    // A monotonic clock, replaceable for tests.
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;

signals:
    void opened();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool popupIsOpen() const;
    // Holds the pointer while open, as menus do, so that a press anywhere outside is heard:
    // on a panel, the bare desktop or a window that takes no focus, which move no activation.
    // Tried again a few times: a grab needs the window mapped.
    void grabPointer(int attemptsLeft);
    // A pointer held by an idle popover would keep a screen locker from locking: it is let go
    // after a while without input, and held again at the next.
    void releasePointer();
    void noteInput();
    // Sizes the window to its panel and places it again: the details are taller.
    void fit();
    void releasePanel();

    QQmlEngine& qml_;
    FanViewModel& engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QQmlComponent> component_;
    QPointer<QQuickItem> panel_;
    std::optional<PopoverPlacement> placement_;
    std::optional<QPoint> anchor_;
    QPoint cursorAtOpening_;
    bool open_ = false;
    bool wasActive_ = false;
    // When a click elsewhere closed it: a click on the tray item itself takes the activation
    // first, and its Activate must not open it again at once.
    std::optional<std::chrono::steady_clock::time_point> closedByDeactivation_;
    static constexpr std::chrono::milliseconds reopenGuard{300};
    static constexpr double popoverCornerRadius = 12;
    static constexpr std::chrono::seconds holdWhileIdle{30};
    QTimer idle_;
    bool holdsPointer_ = false;
};

} // namespace ventoral
