/*
 * Shows freedesktop.org notifications over D-Bus for the watchdog's trip, the daemon's hand-back
 * and the engine's health alerts, keeping one Bubble per condition key in bubbles_. Engine signals
 * are coalesced into one queued refresh each, and the refresh turns the engine's state into show
 * or end calls. send keeps at most one Notify per bubble in flight: newer content waits in `next`,
 * and a close waits in closeWhenSent, until the reply brings the server's id. The server's
 * capabilities are asked before the first Notify and asked again after a failed call or a change
 * of server owner. Every reply comes back through a DBusAnswer.
 */
#include "application/notify/DesktopNotifications.h"

#include "application/engine/FanViewModel.h"
#include "core/helper/HelperProtocol.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QVariantMap>

namespace ventoral {
namespace {

// Condition keys. Alert keys carry an "alert:" prefix, so they cannot clash with these two.
const QString watchdogCondition = QStringLiteral("watchdog");
const QString handBackCondition = QStringLiteral("hand-back");

// A hung server must not keep a bubble's next state waiting for long.
constexpr int callTimeoutMs = 10000;

QString text(std::string_view value) {
    // The size is passed explicitly because a string_view need not end in a null.
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

DBusAnswer::DBusAnswer(std::function<void(const QDBusMessage&)> answered, QObject* parent)
    : QObject(parent), answered_(std::move(answered)) {}

void DBusAnswer::replied(const QDBusMessage& reply) {
    // deleteLater only takes effect back in the event loop, so answered_ is still alive while it
    // runs. Either slot runs at most once per answer.
    deleteLater();
    answered_(reply);
}

void DBusAnswer::failed(const QDBusError& error) {
    deleteLater();
    // A failure reaches the callback as an error message, so callers only test reply.type().
    answered_(QDBusMessage::createError(error));
}

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    const QString service = QString::fromLatin1(NotificationServer::service);
    const QString path = QString::fromLatin1(NotificationServer::path);
    const QString interface = QString::fromLatin1(NotificationServer::interface);
    // String-based slots for the server's broadcast signals, which reach this object whichever
    // application's bubble they concern.
    bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
    bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    serverWatcher_ = std::make_unique<QDBusServiceWatcher>(
        service, bus_, QDBusServiceWatcher::WatchForOwnerChange);
    connect(serverWatcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            &DesktopNotifications::serverChanged);
}

DesktopNotifications::~DesktopNotifications() {
    // The conditions end with the program: no bubble stays behind it. No answer is awaited.
    for (const auto& [condition, b] : bubbles_) {
        if (b.id != 0) {
            // Without a callback, call only sends the message and sets up no reply handling.
            call(QStringLiteral("CloseNotification"), {QVariant::fromValue(b.id)}, nullptr);
        }
    }
}

void DesktopNotifications::followWatchdog(const FanViewModel& engine) {
    engine_ = &engine;
    // A trip publishes its flag before its message: both are read once they are in place.
    connect(&engine, &FanViewModel::isSafetyTrippedChanged, this,
            &DesktopNotifications::scheduleWatchdogRefresh);
    connect(&engine, &FanViewModel::safetyMessageChanged, this,
            &DesktopNotifications::scheduleWatchdogRefresh);
    // The first refresh picks up a trip that is already in place.
    scheduleWatchdogRefresh();
}

void DesktopNotifications::scheduleWatchdogRefresh() {
    // Any number of signals in one event-loop turn leads to a single refresh.
    if (watchdogRefreshQueued_) {
        return;
    }
    watchdogRefreshQueued_ = true;
    QMetaObject::invokeMethod(this, &DesktopNotifications::refreshWatchdog, Qt::QueuedConnection);
}

void DesktopNotifications::refreshWatchdog() {
    // The flag is cleared first, so a signal raised during the refresh queues another one.
    watchdogRefreshQueued_ = false;
    if (!engine_) {
        return;
    }
    if (!engine_->isSafetyTripped()) {
        // Closes the bubble once when the trip ends. Later untripped refreshes do nothing.
        if (watchdogShown_) {
            watchdogShown_.reset();
            end(watchdogCondition);
        }
        return;
    }
    const auto& message = engine_->safetyMessage();
    const QString body =
        message ? QString::fromStdString(*message) : text(NotificationText::watchdogFallback);
    // An unchanged body is not sent again, so the bubble is not replaced with identical text.
    if (watchdogShown_ == body) {
        return;
    }
    watchdogShown_ = body;
    show(watchdogCondition,
         {text(NotificationText::watchdogTitle), body, NotificationServer::urgencyCritical});
}

void DesktopNotifications::announceHandBack(const DaemonHandBack& handBack) {
    namespace Reason = HelperProtocol::HandBackReason;
    std::string body;
    if (handBack.reason == Reason::thermalBackstop) {
        body = NotificationText::handBackThermal();
    } else if (handBack.reason == Reason::sleep) {
        body = NotificationText::handBackSleep;
    } else if (handBack.reason == Reason::stop) {
        body = NotificationText::handBackStop;
    } else {
        return; // a client that left is this process going away
    }
    show(handBackCondition,
         {text(NotificationText::handBackTitle), text(body), NotificationServer::urgencyNormal});
}

DaemonHandBackListener DesktopNotifications::handBackListener() {
    // The QPointer and the copied hand-back travel with the queued call. The pointer is only
    // checked on the application's thread.
    return [self = QPointer<DesktopNotifications>(this)](const DaemonHandBack& handBack) {
        // The application object outlives this one; whether this one is still there is only
        // asked on its own thread.
        if (auto* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application,
                [self, handBack] {
                    if (self) {
                        self->announceHandBack(handBack);
                    }
                },
                Qt::QueuedConnection);
        }
    };
}

void DesktopNotifications::followAlerts(const FanViewModel& engine) {
    alertsEngine_ = &engine;
    connect(&engine, &FanViewModel::healthAlertsChanged, this,
            &DesktopNotifications::scheduleAlertsRefresh);
    scheduleAlertsRefresh();
}

void DesktopNotifications::scheduleAlertsRefresh() {
    if (alertsRefreshQueued_) {
        return;
    }
    alertsRefreshQueued_ = true;
    QMetaObject::invokeMethod(this, &DesktopNotifications::refreshAlerts, Qt::QueuedConnection);
}

void DesktopNotifications::refreshAlerts() {
    alertsRefreshQueued_ = false;
    if (!alertsEngine_) {
        return;
    }
    // Collects this refresh's alerts. Keys that were shown before but are missing here are closed
    // below.
    std::map<Condition, QString> shown;
    for (const HealthAlert& alert : alertsEngine_->healthAlerts()) {
        const Condition condition = QStringLiteral("alert:") + QString::fromStdString(alert.key());
        const QString body = QString::fromStdString(alert.message);
        auto before = alertsShown_.find(condition);
        // Only new alerts and alerts whose text changed are sent. An unchanged alert keeps its
        // bubble untouched.
        if (before == alertsShown_.end() || before->second != body) {
            const bool fanTrouble =
                alert.kind == AlertKind::fanStalled || alert.kind == AlertKind::fanFailed;
            show(condition, {text(AlertText::title(alert.kind)), body,
                             fanTrouble ? NotificationServer::urgencyCritical
                                        : NotificationServer::urgencyNormal});
        }
        shown[condition] = body;
    }
    for (const auto& [condition, body] : alertsShown_) {
        if (!shown.contains(condition)) {
            end(condition);
        }
    }
    alertsShown_ = std::move(shown);
}

void DesktopNotifications::show(const Condition& condition, Content content) {
    Bubble& b = bubble(condition);
    b.next = std::move(content);
    // Newer content cancels a close that was waiting for an in-flight call.
    b.closeWhenSent = false;
    send(condition);
}

void DesktopNotifications::end(const Condition& condition) {
    Bubble& b = bubble(condition);
    // Pending content is dropped, so a bubble that ends before its turn is never sent.
    b.next.reset();
    if (b.sending) {
        b.closeWhenSent = true; // its id is known only once the server answers
        return;
    }
    if (b.id != 0) {
        call(QStringLiteral("CloseNotification"), {QVariant::fromValue(b.id)}, nullptr);
        // Bubbles are never removed from bubbles_. An id of 0 marks one with nothing shown.
        b.id = 0;
    }
}

void DesktopNotifications::send(const Condition& condition) {
    Bubble& b = bubble(condition);
    if (b.sending || !b.next) {
        return; // sent when the call in flight has answered
    }
    // Capabilities must be known first. askCapabilities' reply then calls send for every bubble.
    if (!actionsSupported_) {
        askCapabilities();
        return;
    }
    const Content content = std::move(*b.next);
    b.next.reset();
    QStringList actions;
    // The actions list pairs each key with its label.
    if (*actionsSupported_) {
        actions << text(NotificationText::openDashboardAction)
                << text(NotificationText::openDashboardLabel);
    }
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue<uchar>(content.urgency)},
        {QStringLiteral("category"), text(NotificationText::category)},
        {QStringLiteral("desktop-entry"), text(NotificationText::desktopEntry)},
    };
    b.sending = true;
    // Arguments follow the Notify signature. Passing b.id as replaces_id updates the bubble that
    // is shown, while 0 asks for a new one. The final -1 leaves the expiry to the server.
    call(QStringLiteral("Notify"),
         {text(NotificationText::appName), QVariant::fromValue(b.id),
          text(NotificationText::appIcon), content.summary, content.body, actions, hints,
          QVariant::fromValue<qint32>(-1)},
         [this, condition](const QDBusMessage& reply) {
             Bubble& sent = bubble(condition);
             sent.sending = false;
             const QVariantList values = reply.arguments();
             if (reply.type() != QDBusMessage::ReplyMessage || values.size() != 1 ||
                 values.front().metaType() != QMetaType::fromType<uint>()) {
                 // The server went away or is stuck: what it shows is unknown, and a new one
                 // is asked afresh.
                 sent.id = 0;
                 // Content that queued during the call is dropped with the id. Clearing
                 // actionsSupported_ makes the next send ask for capabilities again.
                 sent.next.reset();
                 sent.closeWhenSent = false;
                 actionsSupported_.reset();
                 return;
             }
             sent.id = values.front().toUInt();
             // An end that arrived while the call was in flight closes the bubble now that its id
             // is known. Otherwise any content that queued meanwhile is sent.
             if (sent.closeWhenSent) {
                 sent.closeWhenSent = false;
                 end(condition);
             } else {
                 send(condition);
             }
         });
}

void DesktopNotifications::askCapabilities() {
    // Only one capabilities query is in flight at a time. Bubbles that need it wait in `next`.
    if (askingCapabilities_) {
        return;
    }
    askingCapabilities_ = true;
    call(QStringLiteral("GetCapabilities"), {}, [this](const QDBusMessage& reply) {
        askingCapabilities_ = false;
        const QVariantList values = reply.arguments();
        if (reply.type() != QDBusMessage::ReplyMessage || values.size() != 1 ||
            values.front().metaType() != QMetaType::fromType<QStringList>()) {
            // No server: nothing is shown, and what waited is dropped, not queued.
            for (auto& [condition, b] : bubbles_) {
                b.next.reset();
            }
            return;
        }
        actionsSupported_ = values.front().toStringList().contains(
            QString::fromLatin1(NotificationServer::actionsCapability));
        for (const auto& [condition, b] : bubbles_) {
            // send returns at once for bubbles with nothing waiting. Looking up an existing key
            // through bubble() adds no entry while the loop runs.
            send(condition);
        }
    });
}

void DesktopNotifications::call(const QString& method, const QVariantList& arguments,
                                std::function<void(const QDBusMessage&)> answered) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(NotificationServer::service),
                                       QString::fromLatin1(NotificationServer::path),
                                       QString::fromLatin1(NotificationServer::interface), method);
    message.setArguments(arguments);
    if (!answered) {
        bus_.send(message);
        return;
    }
    // The answer is this object's child, so it is destroyed with this object, and a reply arriving
    // later cannot reach a callback that holds `this`.
    auto* answer = new DBusAnswer(std::move(answered), this);
    if (!bus_.callWithCallback(message, answer, SLOT(replied(QDBusMessage)),
                               SLOT(failed(QDBusError)), callTimeoutMs)) {
        // A call that could not be sent fails at once, before callWithCallback's caller returns.
        answer->failed(bus_.lastError());
    }
}

void DesktopNotifications::serverChanged() {
    // Another server knows none of our bubbles and may offer other capabilities; the alerts
    // still in force are told to it afresh.
    actionsSupported_.reset();
    // Clearing alertsShown_ makes the queued refresh send every current alert again.
    alertsShown_.clear();
    scheduleAlertsRefresh();
    for (auto& [condition, b] : bubbles_) {
        // Ids of bubbles with a call in flight stay as they are; the reply sets or clears them.
        if (!b.sending) {
            b.id = 0;
        }
    }
}

void DesktopNotifications::notificationClosed(uint id, uint /*reason*/) {
    for (auto& [condition, b] : bubbles_) {
        // The server closed the bubble, for example because it expired or was dismissed.
        // Forgetting the id makes the next show open a new bubble instead of replacing it.
        if (id != 0 && b.id == id) {
            b.id = 0;
        }
    }
}

void DesktopNotifications::actionInvoked(uint id, const QString& actionKey) {
    // The broadcast also carries other applications' ids. Only our action key on one of our
    // bubbles emits, and it emits at most once.
    if (id == 0 || actionKey != text(NotificationText::openDashboardAction)) {
        return;
    }
    for (const auto& [condition, b] : bubbles_) {
        if (b.id == id) {
            emit openDashboardRequested();
            return;
        }
    }
}

} // namespace ventoral
