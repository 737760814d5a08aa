/*
 * Declares the Qt Quick implementation of PanelWindows: it holds the view model by reference, the
 * quit callback, the shared services, one QML engine and the two windows that are made lazily.
 */
#pragma once

#include "application/qml/PanelModule.h"
#include "application/tray/DashboardWindow.h"
#include "application/tray/PanelWindows.h"
#include "application/tray/PopoverWindow.h"

#include <QQmlEngine>
#include <memory>

namespace ventoral {

// The panels over the engine: their models, one QML engine, the popover and the dashboard,
// each window made when first opened.
class QuickPanelWindows final : public PanelWindows {
public:
    QuickPanelWindows(FanViewModel& engine, Settings settings);
    ~QuickPanelWindows() override;

    void togglePopover(std::optional<QPoint> nativeAnchor) override;
    void closePopover() override;
    bool popoverIsOpen() const override;
    void showDashboard(std::optional<DashboardSection> section) override;
    bool dashboardIsVisible() const override;
    void setTrayNotice(const QString& notice) override;
    void setDark(bool dark) override;
    void setTrayPanelDark(bool dark) override;

    // Gives direct access to the models the QML is registered with.
    PanelServices& services() { return services_; }
    PopoverWindow& popover();
    DashboardWindow& dashboard();

private:
    // Held by reference, so the view model must outlive these panels and both windows made from
    // it.
    FanViewModel& engine_;
    std::function<void()> quit_;
    // Declared before `qml_` so it exists when the constructor registers it ahead of making the
    // engine.
    PanelServices services_;
    std::unique_ptr<QQmlEngine> qml_;
    // Declared after `qml_`, so they would be destroyed before it even without the explicit resets
    // in the destructor.
    std::unique_ptr<DashboardWindow> dashboard_;
    std::unique_ptr<PopoverWindow> popover_;
};

} // namespace ventoral
