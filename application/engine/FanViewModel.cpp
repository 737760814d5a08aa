// The engine's construction, the visibility of its windows, and what several concerns share.
#include "application/engine/FanViewModel.h"

namespace ventoral {

// Seeds uptime and readAt from the collaborators and the clock. The menu bar starts with icon,
// percentage and CPU temperature shown. These values are assigned to `.value` directly, so no
// change signal fires while constructing.
FanViewModel::FanViewModel(FanViewModelCollaborators collaborators, bool autoStartTelemetry,
                           QObject* parent)
    : QObject(parent), collaborators_(std::move(collaborators)), lastTickTime_(now()) {
    batteryHealth_.value.uptimeSeconds =
        collaborators_.systemUptime ? collaborators_.systemUptime() : 0.0;
    powerTelemetry_.value.readAt = now();
    MenuBarDisplaySettings initial;
    initial.showIcon = true;
    initial.showPercentage = true;
    initial.showCPUTemp = true;
    menuBarSettings_.value = initial;
    // Hardware, presets and the termination observer come before the first poll. Without the loop,
    // a single poll that is not forced still fills the published values once.
    checkHardware();
    loadPresets();
    setupTerminationObserver();
    if (autoStartTelemetry) {
        startTelemetry();
    } else {
        pollTelemetry(false);
    }
}

// The alive flag is cleared before the loop stops and the termination connection is dropped.
FanViewModel::~FanViewModel() {
    *alive_ = false;
    stopTelemetry();
    QObject::disconnect(terminationObserver_);
}

// The state shown before any read: present, at 100%, not charging, charged, on power, no Low Power
// Mode, no time to empty.
BatteryStateSnapshot FanViewModel::initialBatteryState() {
    return {true, 100, false, true, true, false, std::nullopt, BatteryChargeTimeState::charged()};
}

void FanViewModel::publishPrivilegeStatus() {
    const PrivilegedWriteMode status = collaborators_.writer.checkPrivilegeStatus();
    publish(privilegeStatus_, status);
    // Every status except unauthorized counts as authorized.
    publish(isAuthorized_, status != PrivilegedWriteMode::unauthorized);
}

void FanViewModel::clearError() {
    publish(lastErrorMessage_, std::nullopt);
}

// Visibility.

void FanViewModel::setSelectedDashboardSection(DashboardSection section) {
    // changeDemand gives false for an unchanged section, so choosing it again neither signals nor
    // polls. A change forces a full poll only while the dashboard is shown.
    if (!changeDemand(&TelemetryDemand::dashboardSection, section,
                      &FanViewModel::selectedDashboardSectionChanged)) {
        return;
    }
    if (demand_.dashboardVisible) {
        pollTelemetry(true);
        rescheduleTimerIfNeeded();
    }
}

void FanViewModel::setPopoverVisible(bool visible) {
    if (!changeDemand(&TelemetryDemand::popoverVisible, visible,
                      &FanViewModel::isPopoverVisibleChanged)) {
        return;
    }
    // Hiding the popover also drops its battery details, so the demand stops asking for them.
    if (!visible) {
        changeDemand(&TelemetryDemand::popoverShowingBatteryDetails, false,
                     &FanViewModel::isPopoverShowingBatteryDetailsChanged);
    }
    if (visible) {
        checkLowPowerModeAvailable(); // asked when shown, never on a tick: it costs a bus call
    }
    if (visible && isTelemetryActive_) {
        pollTelemetry(true);
    }
    // Runs for every change of popover visibility, shown or hidden, since either changes what the
    // loop must serve.
    rescheduleTimerIfNeeded();
}

void FanViewModel::setPopoverBatteryDetailsVisible(bool visible) {
    if (!changeDemand(&TelemetryDemand::popoverShowingBatteryDetails, visible,
                      &FanViewModel::isPopoverShowingBatteryDetailsChanged)) {
        return;
    }
    // Only polls. Unlike the popover and the dashboard, this change leaves the timer as it is.
    if (visible && isTelemetryActive_) {
        pollTelemetry(true);
    }
}

void FanViewModel::setDashboardVisible(bool visible) {
    if (!changeDemand(&TelemetryDemand::dashboardVisible, visible,
                      &FanViewModel::isDashboardVisibleChanged)) {
        return;
    }
    if (visible) {
        checkLowPowerModeAvailable();
    }
    if (visible && isTelemetryActive_) {
        pollTelemetry(true);
    }
    rescheduleTimerIfNeeded();
}

bool FanViewModel::needsTopEnergyApps() const {
    return demand_.needsTopEnergyApps();
}

bool FanViewModel::needsAllThermalSensors() const {
    return demand_.needsAllThermalSensors(isTelemetryActive_);
}

} // namespace ventoral
