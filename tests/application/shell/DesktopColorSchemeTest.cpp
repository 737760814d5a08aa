/*
 * Tests DesktopColorScheme against a fake settings portal exported on a private bus. FakePortal
 * answers ReadOne or, when told not to know it, refuses ReadOne so that the older Read is used,
 * and it emits SettingChanged on demand. The fixture opens the watcher's named connection and
 * drops it in TearDown. A table test checks the pure darkFor rule, then the bus tests check
 * following changes, falling back to Read, and falling back to the palette without a portal, a
 * value or a bus.
 */
#include "application/shell/DesktopColorScheme.h"

#include "tests/support/EventLoop.h"
#include "tests/support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

using testing::eventually;

// The desktop portal's settings, as a portal of version 2 (ReadOne) or older (Read only) has
// them, on a private bus.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The fake uses its own named connection, so it owns the service apart from the watcher's
    // connection.
    FakePortal(const std::string& address, bool knowsReadOne, QVariant scheme)
        : bus_(QDBusConnection::connectToBus(QString::fromStdString(address),
                                             QStringLiteral("portal"))),
          knowsReadOne_(knowsReadOne), scheme_(std::move(scheme)) {
        bus_.registerObject(QString::fromLatin1(DesktopColorScheme::portalPath), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        bus_.registerService(QString::fromLatin1(DesktopColorScheme::portalService));
    }
    // The named connection is dropped so that the next test's portal connects afresh instead of
    // reusing this one.
    ~FakePortal() override {
        bus_.unregisterService(QString::fromLatin1(DesktopColorScheme::portalService));
        bus_.unregisterObject(QString::fromLatin1(DesktopColorScheme::portalPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }
    void change(const QString& nameSpace, const QString& key, uint value) {
        emit SettingChanged(nameSpace, key, QDBusVariant(value));
    }
    // Counts every ReadOne and Read call, refused ones included; the older-portal test expects 2.
    int reads = 0;

public slots:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key) {
        ++reads;
        // An UnknownMethod reply is what makes the scheme retry with Read.
        if (!knowsReadOne_) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
            return {};
        }
        return answer(nameSpace, key);
    }
    // Read is answered whatever knowsReadOne_ says.
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        ++reads;
        // The older method wraps the value once more.
        return QDBusVariant(QVariant::fromValue(answer(nameSpace, key)));
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    // Only appearance/color-scheme with a valid scheme_ gets a value, so an invalid QVariant in
    // the constructor makes the portal answer NotFound.
    QDBusVariant answer(const QString& nameSpace, const QString& key) {
        if (nameSpace != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme") || !scheme_.isValid()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(scheme_);
    }
    QDBusConnection bus_;
    bool knowsReadOne_;
    QVariant scheme_;
};

class ColorSchemeOnABus : public ::testing::Test {
protected:
    QDBusConnection watcherBus() {
        return QDBusConnection::connectToBus(QString::fromStdString(bus.address()),
                                             QStringLiteral("watcher"));
    }
    // Without this, the next test's watcherBus would get back this test's connection under the
    // same name.
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("watcher")); }
    testing::PrivateBus bus;
};

// Each row is portal value, palette darkness, expected darkness: 1 is dark and 2 is light whatever
// the palette, while 0, 7 and no value follow the palette.
TEST(DesktopColorSchemeRule, ThePortalsValueDecidesUnlessItHasNoPreference) {
    const struct {
        std::optional<uint> portal;
        bool palette, dark;
    } cases[] = {{1u, false, true},  {2u, true, false}, {0u, true, true},
                 {0u, false, false}, {7u, true, true},  {std::nullopt, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopColorScheme::darkFor(c.portal, c.palette), c.dark)
            << (c.portal ? static_cast<int>(*c.portal) : -1) << " " << c.palette;
    }
}

TEST_F(ColorSchemeOnABus, FollowsThePortalAndItsChanges) {
    ASSERT_TRUE(bus.isUp());
    FakePortal portal(bus.address(), true, QVariant::fromValue(1u));
    bool paletteDark = false;
    DesktopColorScheme scheme(watcherBus(), [&] { return paletteDark; });
    QSignalSpy changed(&scheme, &DesktopColorScheme::changed);
    // The first answer already emits changed once, so later changes are counted from 1.
    ASSERT_TRUE(eventually([&] { return scheme.hasAsked(); }));
    EXPECT_TRUE(scheme.isDark());
    EXPECT_EQ(scheme.preference(), true);
    EXPECT_EQ(changed.count(), 1);

    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
    ASSERT_TRUE(eventually([&] { return changed.count() == 2; }));
    EXPECT_FALSE(scheme.isDark());

    // Another setting changing says nothing about the scheme.
    portal.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 1);
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 1);
    // Waits out the timeout with a condition that never holds, so the two unrelated signals have
    // time to arrive before checking that nothing changed.
    eventually([] { return false; }, 200);
    EXPECT_FALSE(scheme.isDark());

    // No preference: the desktop's palette decides, and is followed when it changes.
    paletteDark = true;
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0);
    EXPECT_TRUE(eventually([&] { return scheme.isDark(); }));
    EXPECT_EQ(scheme.preference(), std::nullopt) << "a dark palette is no stated preference";
    paletteDark = false;
    QEvent paletteChange(QEvent::ApplicationPaletteChange);
    // sendEvent delivers the palette change at once, so isDark is checked without waiting.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &paletteChange);
    EXPECT_FALSE(scheme.isDark());
}

TEST_F(ColorSchemeOnABus, AnOlderPortalIsAskedWithRead) {
    ASSERT_TRUE(bus.isUp());
    FakePortal portal(bus.address(), false, QVariant::fromValue(2u));
    DesktopColorScheme scheme(watcherBus(), [] { return true; });
    QSignalSpy stated(&scheme, &DesktopColorScheme::preferenceChanged);
    ASSERT_TRUE(eventually([&] { return scheme.hasAsked(); }));
    EXPECT_FALSE(scheme.isDark()); // the portal's light, not the palette's dark
    EXPECT_EQ(stated.count(), 1) << "the stated preference is told";
    EXPECT_EQ(scheme.preference(), false);
    // The refused ReadOne counts as the first read, and Read as the second.
    EXPECT_EQ(portal.reads, 2); // ReadOne refused, then Read
}

TEST_F(ColorSchemeOnABus, WithoutAPortalOrAValueThePaletteDecides) {
    ASSERT_TRUE(bus.isUp());
    {
        // Runs before the portal is registered and is destroyed in this scope, so this scheme sees
        // no portal at all.
        DesktopColorScheme scheme(watcherBus(), [] { return true; });
        ASSERT_TRUE(eventually([&] { return scheme.hasAsked(); }));
        EXPECT_TRUE(scheme.isDark());
    }
    FakePortal portal(bus.address(), true, QVariant());
    DesktopColorScheme scheme(watcherBus(), [] { return false; });
    ASSERT_TRUE(eventually([&] { return scheme.hasAsked(); }));
    EXPECT_FALSE(scheme.isDark());
    // And no bus at all.
    DesktopColorScheme offline(QDBusConnection(QStringLiteral("nowhere")), [] { return true; });
    EXPECT_TRUE(offline.hasAsked());
    EXPECT_TRUE(offline.isDark());
}

} // namespace
} // namespace ventoral

#include "DesktopColorSchemeTest.moc"
