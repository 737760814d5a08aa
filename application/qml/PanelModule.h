#pragma once

#include "application/ui/DashboardModel.h"
#include "application/ui/DashboardPagesModel.h"
#include "application/ui/EngineAdapter.h"
#include "application/ui/PanelRules.h"
#include "application/ui/PanelTheme.h"
#include "application/ui/PopoverModel.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace ventoral {

// What the views reach by name: the engine, the theme, the rules and the panels' models.
struct PanelServices {
    PanelServices(FanViewModel& engine, PopoverModel::Actions popoverActions,
                  std::string applicationId, std::optional<std::string> version,
                  MenuBarPageModel::StartAtLogin startAtLogin = {})
        : adapter(engine), popover(engine, theme, std::move(popoverActions),
                                   std::move(applicationId), std::move(version)),
          dashboard(engine, theme), powerPage(engine, theme),
          menuBarPage(engine, theme, dashboard, std::move(startAtLogin)) {}
    explicit PanelServices(FanViewModel& engine) : PanelServices(engine, {}, {}, std::nullopt) {}
    EngineAdapter adapter;
    PanelTheme theme;
    PanelRules rules;
    PopoverModel popover;
    DashboardModel dashboard;
    BatteryPowerPageModel powerPage;
    MenuBarPageModel menuBarPage;
};

// Makes the panels' types and the services known to QML (import "Ventoral 1.0") and loads the
// symbol font. Call once, before the first view is loaded.
void registerPanelModule(PanelServices& services);

namespace PanelViews {
// The views that can be loaded by name: the snapshot tool's list.
QStringList names();
// The address of a named view, or an empty address for a name it does not know.
QUrl url(const QString& name);
} // namespace PanelViews

} // namespace ventoral
