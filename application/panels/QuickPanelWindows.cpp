/*
 * Implements the panels with Qt Quick over the fan view model. The constructor sets the software
 * renderer, the theme and the QML registrations, then makes one QML engine that both windows
 * share. The popover and the dashboard are made by their accessors on first use, and the query and
 * close methods never create them, so asking about a window that was never opened answers false.
 * Theme and notice changes go to the shared services that the QML reads.
 */
#include "application/panels/QuickPanelWindows.h"

#include "application/qml/PanelItems.h"
#include "application/ui/PopoverPresenter.h"

#include <QQuickWindow>

namespace ventoral {

QuickPanelWindows::QuickPanelWindows(FanViewModel& engine, Settings settings)
    : engine_(engine), quit_(std::move(settings.quit)),
      services_(engine, std::move(settings.popoverActions), std::string(PopoverText::applicationId),
                std::move(settings.version), std::move(settings.startAtLogin)) {
    // Drawn by Qt Quick's software renderer: no GPU context to hold.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The theme is set before any window exists, so the first window opens in the right colours.
    services_.theme.setDark(settings.dark);
    services_.theme.setTrayPanelDark(settings.trayPanelDark);
    registerPanelModule(services_); // before the QML engine is made
    qml_ = std::make_unique<QQmlEngine>();
    if (settings.applicationIcon) {
        // An empty icon lookup leaves the current AppIcon lookup unchanged.
        AppIcon::setLookup(std::move(settings.applicationIcon));
    }
}

// The windows were built on `*qml_`, so they are reset before the engine, popover first.
QuickPanelWindows::~QuickPanelWindows() {
    popover_.reset();
    dashboard_.reset();
    qml_.reset();
}

PopoverWindow& QuickPanelWindows::popover() {
    if (!popover_) {
        // Made on first use over the shared engine; later calls return the same window.
        popover_ = std::make_unique<PopoverWindow>(*qml_, engine_);
    }
    return *popover_;
}

DashboardWindow& QuickPanelWindows::dashboard() {
    if (!dashboard_) {
        // The dashboard gets the quit callback taken from the settings.
        dashboard_ = std::make_unique<DashboardWindow>(*qml_, engine_, quit_);
    }
    return *dashboard_;
}

void QuickPanelWindows::togglePopover(std::optional<QPoint> nativeAnchor) {
    popover().toggle(nativeAnchor);
}

void QuickPanelWindows::closePopover() {
    // When the popover was never made there is nothing to close, and no window is created just to
    // close it.
    if (popover_) {
        popover_->close();
    }
}

bool QuickPanelWindows::popoverIsOpen() const {
    // This is const and never creates the popover: no popover counts as closed.
    return popover_ && popover_->isOpen();
}

void QuickPanelWindows::showDashboard(std::optional<DashboardSection> section) {
    dashboard().show(section);
}

bool QuickPanelWindows::dashboardIsVisible() const {
    // As with the popover, a dashboard that was never made counts as not visible.
    return dashboard_ && dashboard_->isVisible();
}

void QuickPanelWindows::setTrayNotice(const QString& notice) {
    services_.dashboard.setTrayNotice(notice);
}

void QuickPanelWindows::setTrayPanelDark(bool dark) {
    services_.theme.setTrayPanelDark(dark);
}

void QuickPanelWindows::setDark(bool dark) {
    services_.theme.setDark(dark);
}

} // namespace ventoral
