/*
 * Keeps the tray item in step with FanViewModel. A fixed set of engine change signals feeds
 * `scheduleRefresh`, which merges them into one refresh per event-loop turn. Each refresh pushes
 * the menu items and builds a presentation state that is applied only when it differs from the
 * last one. That state picks the icon: animated classic-fan frames stepped by a timer under
 * FanSpinAnimator, trio images at two sizes, or none. Tray signals are routed to the popover,
 * context menu and menu actions, and `invalidate` ends all of it once, guarded by `observing_`.
 */
#include "application/tray/StatusBarController.h"

#include "application/engine/FanViewModel.h"
#include "application/menubar/ClassicFanFrames.h"
#include "application/menubar/TrioMenuBarIconRenderer.h"

#include <cmath>

namespace ventoral {
namespace {

// The sizes hosts ask for: the panel's 22 points at one and two pixels per point.
constexpr int smallIcon = 22;
constexpr int largeIcon = 44;

} // namespace

StatusBarController::StatusBarController(Collaborators collaborators, QObject* parent)
    : QObject(parent), c_(std::move(collaborators)) {
    // A coarse timer may shift ticks by a few percent, which an icon animation tolerates.
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &StatusBarController::stepFanSpinAnimation);
    // All of these signals must share one signature so that the braced list deduces a single
    // member-pointer type.
    for (auto field : {&FanViewModel::menuBarSettingsChanged, &FanViewModel::fansChanged,
                       &FanViewModel::batteryStateChanged, &FanViewModel::powerTelemetryChanged,
                       &FanViewModel::activeSelectionChanged, &FanViewModel::cpuTemperatureChanged,
                       &FanViewModel::gpuTemperatureChanged, &FanViewModel::sensorsChanged,
                       &FanViewModel::isLowPowerModeAvailableChanged}) {
        connect(&c_.engine, field, this, &StatusBarController::scheduleRefresh);
    }
    connect(&c_.tray, &TrayPresence::activated, this, [this](std::optional<QPoint> point) {
        if (c_.togglePopover) {
            c_.togglePopover(point);
        }
    });
    connect(&c_.tray, &TrayPresence::contextMenuRequested, this,
            &StatusBarController::presentContextMenu);
    connect(&c_.tray, &TrayPresence::menuItemClicked, this, &StatusBarController::runMenuItem);
    // A menu the host draws closes the popover as ours does.
    connect(&c_.tray, &TrayPresence::menuOpening, this, [this] {
        if (c_.closePopover) {
            c_.closePopover();
        }
        c_.engine.checkLowPowerModeAvailable(); // its item follows
    });
    // The constructor fills the menu and icon at once rather than waiting for the first engine
    // signal.
    c_.tray.setToolTip(QString());
    refreshMenu();
    refresh();
}

StatusBarController::~StatusBarController() {
    invalidate();
}

void StatusBarController::invalidate() {
    // Idempotent: the destructor calls it again after an explicit `invalidate` without removing
    // the item twice.
    if (!observing_) {
        return;
    }
    observing_ = false;
    disconnect(&c_.engine, nullptr, this, nullptr);
    stopFanSpinTimer();
    if (c_.closePopover) {
        c_.closePopover();
    }
    c_.tray.remove();
}

void StatusBarController::scheduleRefresh() {
    // Several fields change in one tick: the item is brought up to date once after it.
    if (refreshPending_ || !observing_) {
        return;
    }
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        // Rechecked because `invalidate` may run between queuing and this callback.
        if (observing_) {
            refresh();
        }
    });
}

void StatusBarController::refresh() {
    refreshMenu();
    applyButtonStateIfChanged(currentState());
}

MenuBarButtonPresentationState StatusBarController::currentState() const {
    return MenuBarButtonPresentation::build(inputsOf(c_.engine));
}

MenuBarButtonInputs StatusBarController::inputsOf(const FanViewModel& e) {
    MenuBarButtonInputs in;
    in.settings = e.menuBarSettings();
    in.labelText = e.menuBarLabelText();
    in.labelGuide = e.menuBarLabelGuide();
    in.averageRPM = e.averageRPM();
    in.averageMinRPM = e.averageMinRPM();
    in.averageMaxRPM = e.averageMaxRPM();
    in.averageFanPercentage = e.averageFanPercentage();
    in.battery = e.batteryState();
    in.power = e.powerTelemetry();
    in.isManualOverride = !e.activeSelection().isAutomatic();
    return in;
}

std::vector<StatusMenuItem> StatusBarController::currentMenu() const {
    return StatusMenu::items(c_.engine.batteryState().isLowPowerMode, c_.engine.activeSelection(),
                             c_.engine.isLowPowerModeAvailable());
}

void StatusBarController::refreshMenu() {
    c_.tray.setMenuItems(currentMenu());
}

void StatusBarController::applyButtonStateIfChanged(const MenuBarButtonPresentationState& state) {
    // An equal state skips everything, including the label and tooltip. `appearanceChanged` clears
    // `last_` to force a redraw.
    if (last_ && *last_ == state) {
        return;
    }
    last_ = state;
    const MenuBarButtonContent content = MenuBarButtonPresentation::content(state);
    switch (content.icon) {
    case MenuBarButtonContent::Icon::classicFan:
        // The current frame is drawn now, then the timer is adjusted to the new speed.
        showClassicFan(spin_.bucket());
        updateFanSpinTimer(state.classicFanDegreesPerSecond);
        break;
    case MenuBarButtonContent::Icon::trio: {
        stopFanSpinTimer();
        // Without a `panelIsDark` callback the panel counts as light.
        const bool dark = c_.panelIsDark && c_.panelIsDark();
        std::vector<QImage> sizes;
        for (int side : {smallIcon, largeIcon}) {
            // Sizes that render no image are left out, so the list may hold one image or none.
            if (auto image = MenuBarButtonPresentation::iconImage(state, dark, side)) {
                sizes.push_back(std::move(*image));
            }
        }
        ++iconUpdates_;
        c_.tray.setIcon(sizes);
        break;
    }
    case MenuBarButtonContent::Icon::none:
        stopFanSpinTimer();
        if (c_.tray.showsLabel()) {
            ++iconUpdates_;
            c_.tray.setIcon({});
        } else {
            // A host that shows no label would show nothing at all: a still fan instead.
            showClassicFan(0);
        }
        break;
    }
    c_.tray.setLabel(QString::fromStdString(content.label),
                     QString::fromStdString(content.labelGuide));
    c_.tray.setToolTip(QString::fromStdString(state.labelText));
}

void StatusBarController::appearanceChanged() {
    if (!observing_) {
        return;
    }
    last_.reset();
    refresh();
}

void StatusBarController::showClassicFan(int bucket) {
    const QColor color =
        MenuBarButtonPresentation::panelForeground(c_.panelIsDark && c_.panelIsDark());
    ++iconUpdates_;
    c_.tray.setIcon({ClassicFanFrames::frame(bucket, smallIcon, color),
                     ClassicFanFrames::frame(bucket, largeIcon, color)});
}

void StatusBarController::updateFanSpinTimer(double degreesPerSecond) {
    const auto command = spin_.setSpeed(degreesPerSecond, c_.now());
    switch (command.action) {
    case FanSpinAnimator::TimerCommand::Action::start:
        // Seconds are converted to milliseconds and rounded: an interval of 0.0333 gives 33 ms.
        // Calling start on an active timer restarts it.
        timer_.start(static_cast<int>(std::lround(command.interval * 1000)));
        break;
    case FanSpinAnimator::TimerCommand::Action::stop:
        timer_.stop();
        break;
    case FanSpinAnimator::TimerCommand::Action::keep:
        break;
    }
}

void StatusBarController::stopFanSpinTimer() {
    timer_.stop();
    spin_.stop();
}

void StatusBarController::stepFanSpinAnimation() {
    // The first tick after the state stops showing spinning fan blades, or after the speed drops
    // to zero, stops the timer.
    const bool spinning = last_ && last_->showIcon &&
                          last_->iconStyle == MenuBarIconStyle::fanBlades &&
                          spin_.degreesPerSecond() > 0;
    if (!spinning || !observing_) {
        stopFanSpinTimer();
        return;
    }
    // When `step` gives no bucket, the icon is left as it is and no update is counted.
    if (const auto bucket = spin_.step(c_.now())) {
        showClassicFan(*bucket);
    }
}

void StatusBarController::presentContextMenu(QPoint nativePoint) {
    if (c_.closePopover) {
        c_.closePopover();
    }
    // Availability is checked before the menu is built from it.
    c_.engine.checkLowPowerModeAvailable();
    if (c_.showMenu) {
        c_.showMenu(currentMenu(), nativePoint);
    }
}

void StatusBarController::runMenuItem(int id) {
    // The id is looked up in a menu rebuilt from the current engine state; an id that is no longer
    // in it does nothing.
    const auto items = currentMenu();
    const auto it = std::find_if(items.begin(), items.end(),
                                 [id](const StatusMenuItem& item) { return item.id == id; });
    if (it == items.end()) {
        return;
    }
    switch (it->action) {
    case StatusMenuItem::Action::openDashboard:
        if (c_.openDashboard) {
            c_.openDashboard(it->section);
        }
        break;
    case StatusMenuItem::Action::toggleLowPowerMode:
        // Toggled relative to the battery state at the moment of the click.
        c_.engine.setLowPowerMode(!c_.engine.batteryState().isLowPowerMode);
        break;
    case StatusMenuItem::Action::selectPreset:
        if (it->preset) {
            c_.engine.selectPreset(ActivePresetSelection::builtin(*it->preset));
        }
        break;
    case StatusMenuItem::Action::quit:
        if (c_.quit) {
            c_.quit();
        }
        break;
    case StatusMenuItem::Action::none:
        break;
    }
}

} // namespace ventoral
