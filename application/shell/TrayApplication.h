#pragma once

#include "application/menubar/TrayPanelTone.h"
#include "application/notify/DesktopNotifications.h"
#include "application/shell/DesktopColorScheme.h"
#include "application/tray/PanelWindows.h"
#include "application/tray/StatusBarController.h"
#include "application/tray/TrayPresences.h"
#include "platform/process/DesktopApplications.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QDBusServiceWatcher;

namespace ventoral {

class FanViewModel;

// The graphical half of the application: the panels over the engine, the tray item (a
// StatusNotifierItem where a host shows one, else an XEmbed icon on X11, else none and the
// dashboard instead, until a host appears), the popover and the dashboard windows.
class TrayApplication : public QObject {
    Q_OBJECT
public:
    enum class Tray { none, statusNotifierItem, xembed };

    struct Settings {
        QDBusConnection sessionBus;
        std::string currentDesktop; // XDG_CURRENT_DESKTOP
        std::function<void()> quit;
        PopoverModel::Actions popoverActions;
        MenuBarPageModel::StartAtLogin startAtLogin;
        std::optional<std::string> version;
        // Lets the helper daemon's hand-backs of this process's fans be heard.
        std::function<void(DaemonHandBackListener)> hearDaemonHandBacks;
        // Makes the popover and the dashboard when one is first opened.
        PanelWindowsFactory makePanels;
    };

    TrayApplication(FanViewModel& engine, Settings settings, QObject* parent = nullptr);
    ~TrayApplication() override;

    // The launch: the tray item, or the dashboard where no tray shows one.
    void launch();
    // Re-activation (a second launch): the dashboard, on the section it showed last.
    void reopen();
    // The tray item goes: first of the termination steps, before the fans are handed back.
    void removeTray();

    Tray tray() const { return trayKind_; }
    // The panels, made when first needed: a tray item alone holds no view. None when they
    // cannot be made.
    PanelWindows* panels();
    StatusBarController* controller() { return controller_.get(); }
    SniTrayPresence* statusNotifierItem() { return sni_.get(); }

signals:
    void trayChanged();

private:
    bool createStatusNotifierItem();
    bool createXEmbedTray();
    void attachController(TrayPresence& presence);
    void watchForHosts();
    bool panelIsDark() const { return panelDark_; }
    // Asks the session again which panel the item sits on; redraws when that changed.
    void refreshPanelTone();
    TrayPanelHints panelHints() const;
    void showDashboard(std::optional<DashboardSection> section = std::nullopt);
    PopoverModel::Actions popoverActions();

    FanViewModel& engine_;
    Settings settings_;
    DesktopColorScheme colors_;
    DesktopApplications applications_;
    std::unique_ptr<PanelWindows> panels_;
    std::unique_ptr<SniTrayPresence> sni_;
    std::unique_ptr<XEmbedTrayPresence> xembed_;
    std::unique_ptr<TrayMenu> menu_;
    std::unique_ptr<StatusBarController> controller_;
    std::unique_ptr<QDBusServiceWatcher> hostWatcher_;
    std::unique_ptr<DesktopNotifications> notifications_;
    QElapsedTimer clock_;
    Tray trayKind_ = Tray::none;
    bool panelDark_ = true;
    bool detectedPanelDark_ = true;
    bool removed_ = false;

public slots:
    // The watcher's StatusNotifierHostRegistered: a tray appeared.
    void hostRegistered();
};

} // namespace ventoral
