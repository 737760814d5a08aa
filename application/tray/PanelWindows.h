#pragma once

#include "application/ui/DashboardPagesModel.h"
#include "application/ui/PopoverModel.h"
#include "core/telemetry/DashboardSection.h"

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ventoral {

class FanViewModel;

// The popover and the dashboard as the tray side sees them. They are Qt Quick windows, made
// by a module loaded when one is first opened, so that a tray item alone never loads Qt Quick.
class PanelWindows {
public:
    struct Settings {
        PopoverModel::Actions popoverActions;
        MenuBarPageModel::StartAtLogin startAtLogin;
        std::optional<std::string> version;
        std::function<void()> quit;
        // The icon of an application's desktop entry, for the energy lists.
        std::function<std::optional<std::string>(const std::string& bundle)> applicationIcon;
        bool dark = false;
        // The panel the tray item sits on, as detected.
        bool trayPanelDark = true;
    };

    virtual ~PanelWindows() = default;

    // Activate at the tray's point (native pixels) when it gave one: opens or closes.
    virtual void togglePopover(std::optional<QPoint> nativeAnchor) = 0;
    virtual void closePopover() = 0;
    virtual bool popoverIsOpen() const = 0;
    virtual void showDashboard(std::optional<DashboardSection> section = std::nullopt) = 0;
    virtual bool dashboardIsVisible() const = 0;
    // Why there is no tray item, said once in the dashboard; empty once there is one.
    virtual void setTrayNotice(const QString& notice) = 0;
    virtual void setDark(bool dark) = 0;
    virtual void setTrayPanelDark(bool dark) = 0;
};

// Makes the panels. Tests make them in process; the program loads them as a module.
using PanelWindowsFactory =
    std::function<std::unique_ptr<PanelWindows>(FanViewModel& engine, PanelWindows::Settings)>;

} // namespace ventoral
