/*
 * Tests the StatusNotifierItem tray end to end over a private D-Bus. The fixture starts a private
 * bus and a fake tray host, then opens an "item-side" connection and publishes an SniTrayPresence
 * on it. It then wires a StatusBarController whose callbacks append to the fixture's vectors and
 * counters. HostSide opens a second, "host-side" connection and calls the item the way a panel
 * would. Its calls block with the event loop running, and results that arrive later are polled
 * with `eventually` until a timeout. TearDown destroys the objects in dependency order before the
 * named connection is dropped.
 */
#include "application/engine/ScenarioEngine.h"
#include "application/tray/StatusBarController.h"
#include "application/tray/TrayPresences.h"
#include "tests/application/tray/PanelHost.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeTrayHost.h"
#include "tests/support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <gtest/gtest.h>
#include <memory>

namespace ventoral {
namespace {

using testing::eventually;

// The tray's side of the bus: the calls a host makes to the item.
class HostSide {
public:
    // The connection is named, and the destructor disconnects by that same name, so the next test
    // can open it again cleanly.
    HostSide(const std::string& address, QString service)
        : bus_(QDBusConnection::connectToBus(QString::fromStdString(address),
                                             QStringLiteral("host-side"))),
          service_(std::move(service)) {}
    ~HostSide() { QDBusConnection::disconnectFromBus(QStringLiteral("host-side")); }

    QDBusMessage call(const char* path, const char* interface, const char* method,
                      const QVariantList& arguments = {}) {
        // Every call targets the item's own service name, which is taken from the presence after
        // it has been published.
        QDBusMessage message = QDBusMessage::createMethodCall(service_, QString::fromLatin1(path),
                                                              QString::fromLatin1(interface),
                                                              QString::fromLatin1(method));
        message.setArguments(arguments);
        // The item answers on this thread: wait with the event loop running.
        return bus_.call(message, QDBus::BlockWithGui, 5000);
    }
    QVariant property(const char* name) {
        // Properties.Get returns the value wrapped in a QDBusVariant, so the wrapper is removed
        // here. An error reply records a test failure, and an empty reply gives an invalid
        // QVariant.
        const QDBusMessage reply = call(
            StatusNotifierItem::itemPath, "org.freedesktop.DBus.Properties", "Get",
            {QString::fromLatin1(StatusNotifierItem::itemInterface), QString::fromLatin1(name)});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << name << ": " << reply.errorMessage().toStdString();
        return reply.arguments().isEmpty()
                   ? QVariant()
                   : qvariant_cast<QDBusVariant>(reply.arguments().front()).variant();
    }
    QDBusConnection& bus() { return bus_; }

private:
    QDBusConnection bus_;
    QString service_;
};

// Structured D-Bus values arrive as a QDBusArgument inside the QVariant, and streaming into T
// decodes them. T needs a QDBusArgument extraction operator.
template <typename T> T demarshalled(const QVariant& value) {
    T out;
    qvariant_cast<QDBusArgument>(value) >> out;
    return out;
}

class Tray : public ::testing::Test {
protected:
    void SetUp() override {
        // Stop before connecting if the private bus or the fake host failed to start.
        ASSERT_TRUE(bus.isUp());
        ASSERT_TRUE(host->isUp());
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(bus.address()), QStringLiteral("item-side")));
        // The check needs the fake host to have taken the watcher role, and publish follows only
        // once it has.
        ASSERT_TRUE(StatusNotifierItem::hostAvailable(*connection));
        presence = std::make_unique<SniTrayPresence>(*connection, true);
        ASSERT_TRUE(presence->publish());
        StatusBarController::Collaborators c{
            engine(),
            *presence,
            [this](std::optional<QPoint> point) { toggled.push_back(point); },
            [this] { ++closes; },
            [this](std::optional<DashboardSection> section) { opened.push_back(section); },
            [this] { ++quits; },
            [this](const std::vector<StatusMenuItem>&, QPoint point) { menus.push_back(point); },
            [this] { return now; },
            [] { return true; }};
        controller = std::make_unique<StatusBarController>(std::move(c));
        // HostSide needs the published service name, so it is built last.
        side = std::make_unique<HostSide>(bus.address(), presence->item().serviceName());
    }
    void TearDown() override {
        // The controller refers to the presence and the presence to its connection, so they go in
        // that order before the named connection is dropped.
        controller.reset();
        presence.reset();
        side.reset();
        connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("item-side"));
    }
    FanViewModel& engine() { return testing::PanelHost::get().machine->engine(); }

    testing::PrivateBus bus;
    // Members initialise in declaration order, so `bus` already exists when the host reads its
    // address.
    std::unique_ptr<testing::FakeTrayHost> host =
        std::make_unique<testing::FakeTrayHost>(bus.address());
    std::unique_ptr<QDBusConnection> connection;
    std::unique_ptr<SniTrayPresence> presence;
    std::unique_ptr<StatusBarController> controller;
    std::unique_ptr<HostSide> side;
    std::vector<std::optional<QPoint>> toggled;
    std::vector<std::optional<DashboardSection>> opened;
    std::vector<QPoint> menus;
    int closes = 0, quits = 0;
    double now = 100;
};

TEST_F(Tray, RegistersWithTheWatcherAndShowsItsProperties) {
    const std::string name = presence->item().serviceName().toStdString();
    // Registration with the watcher happens asynchronously, so the test polls for up to five
    // seconds.
    ASSERT_TRUE(eventually(
        [&] {
            const auto items = host->registeredItems();
            return std::find(items.begin(), items.end(), name) != items.end();
        },
        5000));
    EXPECT_EQ(side->property("Id").toString(), "com.tesvane.VentoralController");
    EXPECT_EQ(side->property("Title").toString(), "Ventoral Controller");
    EXPECT_EQ(side->property("Category").toString(), "Hardware");
    EXPECT_EQ(side->property("Status").toString(), "Active");
    EXPECT_FALSE(side->property("ItemIsMenu").toBool());
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(side->property("Menu")).path(), "/MenuBar");

    // Two pixmaps are expected, 22 and 44 pixels wide. Each has 4 bytes per pixel, so the larger
    // holds 44 × 44 × 4 = 7744 bytes.
    const auto pixmaps = demarshalled<SniPixmapList>(side->property("IconPixmap"));
    ASSERT_EQ(pixmaps.size(), 2);
    EXPECT_EQ(pixmaps[0].width, 22);
    EXPECT_EQ(pixmaps[1].width, 44);
    EXPECT_EQ(pixmaps[1].pixels.size(), 44 * 44 * 4);
    // ARGB in network byte order: a corner of the ring's square is clear, so alpha comes first.
    EXPECT_EQ(static_cast<unsigned char>(pixmaps[1].pixels.at(0)), 0);

    // Hosts read everything at once.
    const QDBusMessage all =
        side->call(StatusNotifierItem::itemPath, "org.freedesktop.DBus.Properties", "GetAll",
                   {QString::fromLatin1(StatusNotifierItem::itemInterface)});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    const QDBusMessage menuAll =
        side->call(DBusMenuExporter::path, "org.freedesktop.DBus.Properties", "GetAll",
                   {QString::fromLatin1(DBusMenuExporter::interface)});
    ASSERT_EQ(menuAll.type(), QDBusMessage::ReplyMessage) << menuAll.errorMessage().toStdString();
    EXPECT_EQ(
        side->call(DBusMenuExporter::path, "org.freedesktop.DBus.Introspectable", "Introspect")
            .type(),
        QDBusMessage::ReplyMessage);

    // The label comes from the engine, so this checks the bus shows the live value rather than a
    // fixed string.
    const std::string label = engine().menuBarLabelText();
    EXPECT_EQ(side->property("XAyatanaLabel").toString().toStdString(), label);
    // Room for the widest the settings can show: "100%", "100°C" and the like.
    EXPECT_EQ(side->property("XAyatanaLabelGuide").toString().toStdString(),
              engine().menuBarLabelGuide());
    // If the guide equalled the label, the guide check above could pass by echoing the label.
    EXPECT_NE(engine().menuBarLabelGuide(), label);
    const auto tip = demarshalled<SniToolTip>(side->property("ToolTip"));
    EXPECT_EQ(tip.title, "Ventoral Controller");
    EXPECT_EQ(tip.description.toStdString(), label);
}

TEST_F(Tray, TheExportedMenuListsAndRunsTheItems) {
    int updates = 0;
    // `counter` is the connection's context object, so the connection ends with it when the test
    // returns.
    QObject counter;
    QObject::connect(&presence->menu(), &DBusMenuExporter::ItemsPropertiesUpdated, &counter,
                     [&] { ++updates; });
    engine().selectPreset(ActivePresetSelection::builtin(BuiltinPresetType::balanced));
    ASSERT_TRUE(eventually([&] { return updates == 1; }, 2000)) << "a tick moved in place";
    // GetLayout is given parent id 0 (the root), depth -1 (all levels) and an empty property list
    // (all properties). The reply carries a revision first and the layout second, hence at(1).
    const QDBusMessage reply = side->call(DBusMenuExporter::path, DBusMenuExporter::interface,
                                          "GetLayout", {0, -1, QStringList()});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const auto root = demarshalled<DBusMenuLayoutItem>(reply.arguments().at(1));
    QStringList labels;
    int balancedId = -1, quitId = -1;
    for (const DBusMenuLayoutItem& item : root.children) {
        // Separators are recorded as "-" so that the order check below covers them too.
        if (item.properties.value("type").toString() == "separator") {
            labels << "-";
            continue;
        }
        const QString label = item.properties.value("label").toString();
        labels << label;
        // The presets are one choice; Low Power Mode is a switch of its own.
        const bool preset = label == "Auto (System)" || label == "Silent" || label == "Balanced" ||
                            label == "Turbo" || label == "Max (Full Blast)";
        // Always said, so that a host merging updates sees an item come back.
        EXPECT_TRUE(item.properties.contains("enabled")) << label.toStdString();
        if (preset || label == "Low Power Mode") {
            EXPECT_EQ(item.properties.value("toggle-type").toString(),
                      preset ? "radio" : "checkmark")
                << label.toStdString();
        }
        if (label == "Balanced") {
            balancedId = item.id;
            EXPECT_EQ(item.properties.value("toggle-state").toInt(), 1) << "ticked while active";
        }
        if (label == "Silent") {
            EXPECT_EQ(item.properties.value("toggle-state").toInt(), 0);
        }
        if (label == "Quit Ventoral Controller") {
            quitId = item.id;
        }
    }
    EXPECT_EQ(labels, (QStringList{"Open Dashboard\u2026", "Battery & Power\u2026",
                                   "Menu Bar & Icon Settings\u2026", "-", "Low Power Mode", "-",
                                   "Auto (System)", "Silent", "Balanced", "Turbo",
                                   "Max (Full Blast)", "-", "Quit Ventoral Controller"}));

    // The engine is moved to Turbo first, so clicking Balanced is a real change the poll can
    // observe.
    engine().selectPreset(ActivePresetSelection::builtin(BuiltinPresetType::turbo));
    // Event takes the item id, the event name, a variant payload and a timestamp.
    side->call(DBusMenuExporter::path, DBusMenuExporter::interface, "Event",
               {balancedId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(eventually(
        [&] {
            return engine().activeSelection() ==
                   ActivePresetSelection::builtin(BuiltinPresetType::balanced);
        },
        2000));
    // Id 1 is used directly; the test expects it to open the dashboard at the cooling section.
    side->call(DBusMenuExporter::path, DBusMenuExporter::interface, "Event",
               {1, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(eventually([&] { return opened.size() == 1; }, 2000));
    EXPECT_EQ(opened.front(), DashboardSection::cooling);
    side->call(DBusMenuExporter::path, DBusMenuExporter::interface, "Event",
               {quitId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(eventually([&] { return quits == 1; }, 2000));
}

TEST_F(Tray, ClicksOpenThePopoverAndTheMenu) {
    // Activate carries the click position, which should reach the toggle callback unchanged.
    side->call(StatusNotifierItem::itemPath, StatusNotifierItem::itemInterface, "Activate",
               {640, 12});
    ASSERT_TRUE(eventually([&] { return toggled.size() == 1; }, 2000));
    EXPECT_EQ(toggled.front(), QPoint(640, 12));
    const int closesBefore = closes;
    side->call(StatusNotifierItem::itemPath, StatusNotifierItem::itemInterface, "ContextMenu",
               {600, 10});
    ASSERT_TRUE(eventually([&] { return menus.size() == 1; }, 2000));
    EXPECT_EQ(menus.front(), QPoint(600, 10));
    EXPECT_EQ(closes, closesBefore + 1) << "the menu closes an open popover";
    // A host that draws the exported menu itself says so before showing it.
    side->call(DBusMenuExporter::path, DBusMenuExporter::interface, "AboutToShow", {0});
    EXPECT_EQ(closes, closesBefore + 2) << "and its menu closes the popover too";
    // An "opened" event on the root, id 0, is the third way the popover is closed, and it arrives
    // asynchronously, hence the poll.
    side->call(DBusMenuExporter::path, DBusMenuExporter::interface, "Event",
               {0, QStringLiteral("opened"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(eventually([&] { return closes == closesBefore + 3; }, 2000));
}

TEST_F(Tray, AWatcherThatRestartsGetsTheItemAgain) {
    const std::string name = presence->item().serviceName().toStdString();
    // Waiting for registration first makes the later loss of registration a real change.
    ASSERT_TRUE(eventually([&] { return presence->item().isRegistered(); }, 5000));
    host->stop();
    ASSERT_TRUE(eventually([&] { return !presence->item().isRegistered(); }, 5000));
    // A fresh host on the same bus stands in for a restarted watcher. The item must register again
    // without any call from the test.
    host = std::make_unique<testing::FakeTrayHost>(bus.address());
    ASSERT_TRUE(host->isUp());
    EXPECT_TRUE(eventually(
        [&] {
            const auto items = host->registeredItems();
            return std::find(items.begin(), items.end(), name) != items.end();
        },
        5000));
    EXPECT_TRUE(eventually([&] { return presence->item().isRegistered(); }, 5000));
}

TEST_F(Tray, NothingIsSentWhenNothingShownChanged) {
    int newIcons = 0, newLabels = 0;
    QObject counter;
    QObject::connect(&presence->item(), &StatusNotifierItem::NewIcon, &counter,
                     [&] { ++newIcons; });
    QObject::connect(&presence->item(), &StatusNotifierItem::XAyatanaNewLabel, &counter,
                     [&] { ++newLabels; });
    // Reapplying the last presented state must be a no-op both in the controller's count and in
    // the signals sent on the bus.
    const int updates = controller->iconUpdates();
    controller->applyButtonStateIfChanged(*controller->lastPresentedState());
    EXPECT_EQ(controller->iconUpdates(), updates);
    EXPECT_EQ(newIcons, 0);
    EXPECT_EQ(newLabels, 0);

    // A different label with the same icon: only the label is sent.
    auto state = *controller->lastPresentedState();
    // Appending to the label leaves the image unchanged, so only the label signal should fire.
    state.labelText += " 1";
    controller->applyButtonStateIfChanged(state);
    EXPECT_EQ(newLabels, 1);
    EXPECT_EQ(newIcons, 0) << "the same image is not sent again";
}

} // namespace
} // namespace ventoral
