#pragma once

#include "application/privileged/HelperDaemonRoute.h"
#include "application/ui/DashboardPresenter.h"
#include "application/ui/PopoverPresenter.h"
#include "core/control/ThermalPolicy.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

class QDBusError;
class QDBusMessage;
class QDBusServiceWatcher;

namespace ventoral {

class FanViewModel;

// What the bubbles say and carry.
namespace NotificationText {
inline constexpr std::string_view appName = DashboardText::windowTitle;
inline constexpr std::string_view appIcon = PopoverText::applicationId;
inline constexpr std::string_view desktopEntry = PopoverText::applicationId;
inline constexpr std::string_view category = "device.error";
inline constexpr std::string_view openDashboardAction = "open-dashboard";
inline constexpr std::string_view openDashboardLabel = "Open Dashboard";
inline constexpr std::string_view watchdogTitle = DashboardText::safetyTitle;
inline constexpr std::string_view watchdogFallback = PopoverText::safetyFallback;
inline constexpr std::string_view handBackTitle = "Fans Back on Automatic Control";
inline std::string handBackThermal() {
    return "The helper daemon handed the fans back to automatic control: the CPU stayed at or "
           "above " +
           ThermalPolicy::degrees(ThermalPolicy::tripCelsius) + " for " +
           ThermalPolicy::seconds(ThermalPolicy::backstopHoldSeconds) +
           ". Manual control returns once the CPU is below " +
           ThermalPolicy::degrees(ThermalPolicy::rearmCelsius) + ".";
}
inline constexpr std::string_view handBackSleep =
    "The helper daemon handed the fans back to automatic control before the computer went to "
    "sleep.";
inline constexpr std::string_view handBackStop =
    "The helper daemon stopped and handed the fans back to automatic control.";
} // namespace NotificationText

// The desktop's notification server, by the names freedesktop.org gives it.
namespace NotificationServer {
inline constexpr const char* service = "org.freedesktop.Notifications";
inline constexpr const char* path = "/org/freedesktop/Notifications";
inline constexpr const char* interface = "org.freedesktop.Notifications";
inline constexpr const char* actionsCapability = "actions";
inline constexpr unsigned char urgencyNormal = 1;
inline constexpr unsigned char urgencyCritical = 2;
} // namespace NotificationServer

// One call's answer, delivered through the connection's own queue: heard in the bus's order
// with the server's signals, which a QDBusPendingCallWatcher does not promise when the reply
// comes before the watcher exists.
class DBusAnswer : public QObject {
    Q_OBJECT
public:
    DBusAnswer(std::function<void(const QDBusMessage&)> answered, QObject* parent);

public slots:
    void replied(const QDBusMessage& reply);
    void failed(const QDBusError& error);

private:
    std::function<void(const QDBusMessage&)> answered_;
};

// Desktop notifications for conditions the user should know of while no window is open: the
// thermal watchdog's trip and the helper daemon handing the fans back by itself. One bubble per
// condition, replaced while the condition lasts and closed when it ends. Every call is
// asynchronous; without a server nothing is shown and nothing is reported. Main thread only.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifications(QDBusConnection bus, QObject* parent = nullptr);
    ~DesktopNotifications() override;

    // The watchdog's trip, followed for as long as this object lives.
    void followWatchdog(const FanViewModel& engine);
    // The engine's health alerts: a bubble for each, replaced as its words change, closed when
    // it clears.
    void followAlerts(const FanViewModel& engine);
    // A hand-back of this process's fans; those the user caused or that need no word are not
    // shown.
    void announceHandBack(const DaemonHandBack& handBack);
    // For the daemon route: callable on any thread, handled on this object's thread.
    DaemonHandBackListener handBackListener();

signals:
    // The user chose "Open Dashboard" on one of our bubbles.
    void openDashboardRequested();

public slots:
    // The server's signals.
    void notificationClosed(uint id, uint reason);
    void actionInvoked(uint id, const QString& actionKey);

private:
    // What a bubble is about: the watchdog, the daemon's hand-back, or one alert by its key.
    using Condition = QString;
    struct Content {
        QString summary;
        QString body;
        unsigned char urgency = NotificationServer::urgencyNormal;
    };
    // One condition's bubble: the server's id while shown, and what waits for a call in flight.
    struct Bubble {
        uint id = 0;
        bool sending = false;
        std::optional<Content> next;
        bool closeWhenSent = false;
    };

    void show(const Condition& condition, Content content);
    void end(const Condition& condition);
    void send(const Condition& condition);
    void askCapabilities();
    void serverChanged();
    void scheduleWatchdogRefresh();
    void refreshWatchdog();
    void scheduleAlertsRefresh();
    void refreshAlerts();
    Bubble& bubble(const Condition& condition) { return bubbles_[condition]; }
    // `answered` hears the reply, or an error message, on this object's thread.
    void call(const QString& method, const QVariantList& arguments,
              std::function<void(const QDBusMessage&)> answered);

    QDBusConnection bus_;
    std::unique_ptr<QDBusServiceWatcher> serverWatcher_;
    std::map<Condition, Bubble> bubbles_;  // references stay valid as others are added
    std::optional<bool> actionsSupported_; // known once the server answered
    bool askingCapabilities_ = false;
    const FanViewModel* engine_ = nullptr;
    bool watchdogRefreshQueued_ = false;
    std::optional<QString> watchdogShown_; // the body of the trip's bubble
    const FanViewModel* alertsEngine_ = nullptr;
    bool alertsRefreshQueued_ = false;
    std::map<Condition, QString> alertsShown_; // each alert's bubble by what it says
};

} // namespace ventoral
