#pragma once

#include "application/menubar/MenuBarButtonPresentation.h"
#include "application/tray/TrayPresence.h"
#include "core/telemetry/DashboardSection.h"

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <optional>

namespace ventoral {

class FanViewModel;

// Keeps the tray item in step with the engine: it watches exactly the fields the item shows,
// touches the item only when what it shows changed, turns the classic fan frame by frame, and
// runs the item's menu and clicks.
class StatusBarController : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        FanViewModel& engine;
        TrayPresence& tray;
        // Opens or closes the popover at a point of the tray (native pixels) when known.
        std::function<void(std::optional<QPoint>)> togglePopover;
        std::function<void()> closePopover;
        std::function<void(std::optional<DashboardSection>)> openDashboard;
        std::function<void()> quit;
        // Shows the menu's items as a pop-up menu at a native point; the choice comes back
        // through `runMenuItem`.
        std::function<void(const std::vector<StatusMenuItem>&, QPoint)> showMenu;
        // Seconds of a monotonic clock.
        std::function<double()> now;
        // Whether the panel the item sits on is dark.
        std::function<bool()> panelIsDark;
    };

    explicit StatusBarController(Collaborators collaborators, QObject* parent = nullptr);
    ~StatusBarController() override;

    // Teardown: no more observation, the timer stopped, the popover closed, the item removed.
    void invalidate();

    // Applies a state; nothing is touched when it equals the last one.
    void applyButtonStateIfChanged(const MenuBarButtonPresentationState& state);
    const std::optional<MenuBarButtonPresentationState>& lastPresentedState() const {
        return last_;
    }
    const FanSpinAnimator& spin() const { return spin_; }
    bool isSpinTimerRunning() const { return timer_.isActive(); }
    // How many times an icon was handed to the tray.
    int iconUpdates() const { return iconUpdates_; }

    // The desktop's colours changed: the icon is drawn again for the panel.
    void appearanceChanged();
    void presentContextMenu(QPoint nativePoint);
    void runMenuItem(int id);
    // A timer tick of the classic fan, public for tests that drive time themselves.
    void stepFanSpinAnimation();
    // The engine's readings the item is drawn from.
    static MenuBarButtonInputs inputsOf(const FanViewModel& engine);

private:
    void scheduleRefresh();
    void refresh();
    MenuBarButtonPresentationState currentState() const;
    std::vector<StatusMenuItem> currentMenu() const;
    void refreshMenu();
    void updateFanSpinTimer(double degreesPerSecond);
    void stopFanSpinTimer();
    void showClassicFan(int bucket);

    Collaborators c_;
    std::optional<MenuBarButtonPresentationState> last_;
    FanSpinAnimator spin_;
    QTimer timer_;
    bool observing_ = true;
    bool refreshPending_ = false;
    int iconUpdates_ = 0;
};

} // namespace ventoral
