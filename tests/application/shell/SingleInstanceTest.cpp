/*
 * Checks SingleInstance::claim on a private bus: the first claimer gets first, a second faced with
 * a dbusmock owner that never answers Reopen gets otherwiseRunning, and an unconnected connection
 * gets unshared.
 */
#include "application/shell/SingleInstance.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateBus.h"

#include <csignal>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

using namespace ventoral::testing;

TEST(SingleInstance, TheFirstOwnsTheNameAndASilentOwnerStillStopsASecond) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    {
        QDBusConnection connection = QDBusConnection::connectToBus(
            QString::fromStdString(bus.address()), QStringLiteral("first"));
        SingleInstance first(connection, [] {});
        EXPECT_EQ(first.claim(), SingleInstance::Outcome::first);
    }
    // Disconnecting releases the name so that the dbusmock process can own it.
    QDBusConnection::disconnectFromBus(QStringLiteral("first"));

    // An owner that does not answer Reopen: the second launch ends anyway, never running
    // a second engine beside it.
    BackgroundProcess owner({"/usr/bin/python3", "-m", "dbusmock", SingleInstance::serviceName,
                             SingleInstance::objectPath, SingleInstance::serviceName},
                            {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    // busctl status succeeds once the name has an owner; this waits for that.
    ASSERT_TRUE(waitUntil(
        [&] {
            return runCommand({"/usr/bin/busctl", "--address=" + bus.address(), "status",
                               SingleInstance::serviceName})
                       .exitStatus == 0;
        },
        15));
    QDBusConnection connection = QDBusConnection::connectToBus(
        QString::fromStdString(bus.address()), QStringLiteral("second"));
    bool reopened = false;
    SingleInstance second(connection, [&] { reopened = true; });
    EXPECT_EQ(second.claim(), SingleInstance::Outcome::otherRunning);
    // The callback runs only in the instance that owns the name, never in the one that yields.
    EXPECT_FALSE(reopened);
    owner.stop(SIGTERM);

    SingleInstance offline(QDBusConnection(QStringLiteral("no-such-connection")), [] {});
    EXPECT_EQ(offline.claim(), SingleInstance::Outcome::unshared);
}

} // namespace
} // namespace ventoral
