/*
 * Runs the program's tray presence and its windows. launch tries a StatusNotifierItem first, then
 * an XEmbed icon through Qt's system tray. With neither, it shows the dashboard with a notice and
 * watches the session bus for a host to appear. A StatusBarController is attached to whichever
 * presence exists and calls back here to toggle the popover, show the menu and open the dashboard.
 * Panel windows are made on first need. refreshPanelTone works out the tray's panel tone again
 * before each popover or menu is shown and whenever the scheme or the menu-bar settings change.
 */
#include "application/shell/TrayApplication.h"

#include "application/engine/FanViewModel.h"
#include "application/tray/X11TrayColors.h"
#include "application/ui/DashboardPresenter.h"
#include "application/ui/PopoverPresenter.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QPalette>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace ventoral {

TrayApplication::TrayApplication(FanViewModel& engine, Settings settings, QObject* parent)
    : QObject(parent), engine_(engine), settings_(std::move(settings)),
      colors_(settings_.sessionBus,
              [] {
                  // Dark when the window colour is darker than its text; for example, a window
                  // lightness of 30 against a text lightness of 220 gives dark.
                  const QPalette palette = QGuiApplication::palette();
                  return palette.color(QPalette::Window).lightness() <
                         palette.color(QPalette::WindowText).lightness();
              }),
      applications_(DesktopApplications::settingsFromEnvironment("/proc", getuid())) {
    // The controller's time callback below returns the seconds since this start.
    clock_.start();
    // Windows that do not exist yet take the scheme from colors_.isDark() when panels() makes
    // them.
    connect(&colors_, &DesktopColorScheme::changed, this, [this](bool dark) {
        if (panels_) {
            panels_->setDark(dark);
        }
        refreshPanelTone();
    });
    connect(&colors_, &DesktopColorScheme::preferenceChanged, this,
            &TrayApplication::refreshPanelTone);
    connect(&engine_, &FanViewModel::menuBarSettingsChanged, this,
            &TrayApplication::refreshPanelTone);
    refreshPanelTone();
    notifications_ = std::make_unique<DesktopNotifications>(settings_.sessionBus);
    notifications_->followWatchdog(engine_);
    notifications_->followAlerts(engine_);
    // As the tray menu's "Open Dashboard" does: the cooling page, where the watchdog shows.
    connect(notifications_.get(), &DesktopNotifications::openDashboardRequested, this,
            [this] { showDashboard(DashboardSection::cooling); });
    // The hook is optional; when set, it gets the notifications' listener for hand-backs.
    if (settings_.hearDaemonHandBacks) {
        settings_.hearDaemonHandBacks(notifications_->handBackListener());
    }
}

// The tray goes first, so the controller is invalidated while the panel windows still exist.
TrayApplication::~TrayApplication() {
    removeTray();
    panels_.reset();
}

PopoverModel::Actions TrayApplication::popoverActions() {
    PopoverModel::Actions actions = settings_.popoverActions;
    // These two actions replace any that settings_ gave, so they act on this object's windows.
    actions.dismissPopover = [this] {
        if (panels_) {
            panels_->closePopover();
        }
    };
    actions.openDashboard = [this] { showDashboard(); };
    return actions;
}

PanelWindows* TrayApplication::panels() {
    // Without makePanels this returns null, so every caller checks the pointer.
    if (!panels_ && settings_.makePanels) {
        panels_ = settings_.makePanels(
            engine_,
            PanelWindows::Settings{
                popoverActions(), settings_.startAtLogin, settings_.version, settings_.quit,
                [this](const std::string& bundle) { return applications_.iconFor(bundle); },
                colors_.isDark(), detectedPanelDark_});
    }
    return panels_.get();
}

void TrayApplication::showDashboard(std::optional<DashboardSection> section) {
    if (PanelWindows* windows = panels()) {
        windows->showDashboard(section);
    }
}

void TrayApplication::launch() {
    // The short circuit means XEmbed is tried only when no StatusNotifierItem could be published.
    if (createStatusNotifierItem() || createXEmbedTray()) {
        return;
    }
    // No tray shows an item: the window is the program's face until one does.
    if (PanelWindows* windows = panels()) {
        windows->setTrayNotice(
            QString::fromStdString(Dashboard::noTrayNotice(settings_.currentDesktop)));
        windows->showDashboard();
    }
    // Hosts are watched only in this case; once a tray exists, none is added later.
    watchForHosts();
}

bool TrayApplication::createStatusNotifierItem() {
    if (!StatusNotifierItem::hostAvailable(settings_.sessionBus)) {
        return false;
    }
    // Plasma shows the tool tip, not XAyatanaLabel.
    const bool showsLabel = !isPlasma(settings_.currentDesktop);
    // A failed publish returns false, and launch goes on to XEmbed.
    auto sni = std::make_unique<SniTrayPresence>(settings_.sessionBus, showsLabel);
    if (!sni->publish()) {
        return false;
    }
    sni_ = std::move(sni);
    trayKind_ = Tray::statusNotifierItem;
    attachController(*sni_);
    return true;
}

bool TrayApplication::createXEmbedTray() {
    // Only after no StatusNotifierItem host answered: Qt remembers its first answer here.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("xcb")) ||
        !QSystemTrayIcon::isSystemTrayAvailable()) {
        return false;
    }
    xembed_ = std::make_unique<XEmbedTrayPresence>();
    trayKind_ = Tray::xembed;
    attachController(*xembed_);
    return true;
}

void TrayApplication::attachController(TrayPresence& presence) {
    // The menu goes through controller_, which removeTray resets, so the call is guarded.
    menu_ = std::make_unique<TrayMenu>([this](int id) {
        if (controller_) {
            controller_->runMenuItem(id);
        }
    });
    StatusBarController::Collaborators c{
        engine_,
        presence,
        [this](std::optional<QPoint> point) {
            refreshPanelTone();
            if (PanelWindows* windows = panels()) {
                windows->togglePopover(point);
            }
        },
        [this] {
            if (panels_) {
                panels_->closePopover();
            }
        },
        [this](std::optional<DashboardSection> section) { showDashboard(section); },
        settings_.quit,
        [this](const std::vector<StatusMenuItem>& items, QPoint point) {
            refreshPanelTone();
            menu_->show(items, point);
        },
        [this] { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; },
        [this] { return panelIsDark(); }};
    // This runs while controller_ is still the old one or null, so panelDark_ is current before
    // the new controller first asks.
    refreshPanelTone();
    controller_ = std::make_unique<StatusBarController>(std::move(c));
    // Clears the no-tray notice that launch may have put on the windows.
    if (panels_) {
        panels_->setTrayNotice({});
    }
    emit trayChanged();
}

void TrayApplication::watchForHosts() {
    // A host can appear in either of two ways: the watcher service registering, or the watcher's
    // StatusNotifierHostRegistered signal. Both lead to hostRegistered.
    hostWatcher_ = std::make_unique<QDBusServiceWatcher>(
        QString::fromLatin1(StatusNotifierItem::watcherService), settings_.sessionBus,
        QDBusServiceWatcher::WatchForRegistration);
    connect(hostWatcher_.get(), &QDBusServiceWatcher::serviceRegistered, this,
            &TrayApplication::hostRegistered);
    settings_.sessionBus.connect(QString::fromLatin1(StatusNotifierItem::watcherService),
                                 QString::fromLatin1(StatusNotifierItem::watcherPath),
                                 QString::fromLatin1(StatusNotifierItem::watcherInterface),
                                 QStringLiteral("StatusNotifierHostRegistered"), this,
                                 SLOT(hostRegistered()));
}

void TrayApplication::hostRegistered() {
    // Ignored once a tray exists or after removal, so repeated signals do not make a second
    // presence.
    if (trayKind_ != Tray::none || removed_) {
        return;
    }
    // Only a StatusNotifierItem is tried again; if that fails, watching goes on.
    if (createStatusNotifierItem()) {
        settings_.sessionBus.disconnect(QString::fromLatin1(StatusNotifierItem::watcherService),
                                        QString::fromLatin1(StatusNotifierItem::watcherPath),
                                        QString::fromLatin1(StatusNotifierItem::watcherInterface),
                                        QStringLiteral("StatusNotifierHostRegistered"), this,
                                        SLOT(hostRegistered()));
        // Inside the watcher's own signal: it goes once the signal is done.
        hostWatcher_.release()->deleteLater();
    }
}

void TrayApplication::reopen() {
    // As re-activation does: the dashboard where it was when no window is shown. A shown
    // dashboard is raised, as activating an application raises its windows.
    if (panels_ && panels_->popoverIsOpen() && !panels_->dashboardIsVisible()) {
        return;
    }
    showDashboard();
}

void TrayApplication::removeTray() {
    // A second call does nothing; the destructor calls this too.
    if (removed_) {
        return;
    }
    removed_ = true;
    if (controller_) {
        // The controller is invalidated before it is destroyed, and the presences go after it.
        controller_->invalidate();
    }
    controller_.reset();
    sni_.reset();
    xembed_.reset();
    trayKind_ = Tray::none;
}

TrayPanelHints TrayApplication::panelHints() const {
    TrayPanelHints hints;
    hints.currentDesktop = settings_.currentDesktop;
    // The tray manager's hint is filled in only when its colours can be read.
    if (const auto colors = trayManagerColors()) {
        hints.trayManagerIsDark = trayColorsAreForDarkPanel(*colors);
    }
    if (isPlasma(hints.currentDesktop)) {
        // On Plasma, kdeglobals is read again on each refresh, so edits to it are picked up.
        std::ifstream file(kdeglobalsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
        if (file) {
            const std::string text{std::istreambuf_iterator<char>(file), {}};
            hints.plasmaPanelIsDark = plasmaPanelIsDark(text);
        }
    }
    hints.preferenceIsDark = colors_.preference();
    return hints;
}

void TrayApplication::refreshPanelTone() {
    const TrayPanelHints hints = panelHints();
    // detected ignores the user's setting, while dark follows it. For example, if the setting
    // forces light and detection says dark, the windows get dark and the controller gets light.
    const bool detected = trayPanelIsDark(TrayIconPanel::automatic, hints);
    const bool dark = trayPanelIsDark(engine_.menuBarSettings().trayIconPanel, hints);
    // Each value is passed on only when it changes, and only to windows and a controller that
    // exist.
    if (detected != detectedPanelDark_) {
        detectedPanelDark_ = detected;
        if (panels_) {
            panels_->setTrayPanelDark(detected);
        }
    }
    if (dark != panelDark_) {
        panelDark_ = dark;
        if (controller_) {
            controller_->appearanceChanged();
        }
    }
}

} // namespace ventoral
