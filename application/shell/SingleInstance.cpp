/*
 * Keeps one running process per session. claim exports this object and tries to own the
 * application's bus name; if another process holds the name, it calls that process's Reopen and
 * reports whether it answered. The destructor unregisters only when this process became the owner.
 */
#include "application/shell/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace ventoral {

SingleInstance::SingleInstance(QDBusConnection bus, std::function<void()> reopen, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), reopen_(std::move(reopen)) {}

SingleInstance::~SingleInstance() {
    if (owner_) {
        bus_.unregisterObject(QString::fromLatin1(objectPath));
        bus_.unregisterService(QString::fromLatin1(serviceName));
    }
}

SingleInstance::Outcome SingleInstance::claim() {
    // No connected bus, or no bus-daemon interface: the process runs alone.
    if (!bus_.isConnected() || !bus_.interface()) {
        return Outcome::unshared;
    }
    // The object first: a second launch that sees the name finds it to call.
    const QString path = QString::fromLatin1(objectPath);
    const bool exported = bus_.registerObject(path, QString::fromLatin1(serviceName), this,
                                              QDBusConnection::ExportAllSlots);
    const QString name = QString::fromLatin1(serviceName);
    const auto reply =
        bus_.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    // DontQueueService makes the request fail at once instead of waiting in line for the name.
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owner_ = true;
        return Outcome::first;
    }
    // The export is withdrawn, so this object no longer answers at the shared path.
    if (exported) {
        bus_.unregisterObject(path);
    }
    // An invalid reply means the bus daemon gave no answer about the name, so the process runs
    // alone.
    if (!reply.isValid()) {
        return Outcome::unshared;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(name, path, QString::fromLatin1(serviceName),
                                                       QStringLiteral("Reopen"));
    // Waits up to ten seconds for the owner's answer; BlockWithGui keeps GUI events running while
    // it waits.
    const QDBusMessage answer = bus_.call(call, QDBus::BlockWithGui, 10000);
    return answer.type() == QDBusMessage::ReplyMessage ? Outcome::reopened : Outcome::otherRunning;
}

void SingleInstance::Reopen() {
    if (reopen_) {
        reopen_();
    }
}

} // namespace ventoral
