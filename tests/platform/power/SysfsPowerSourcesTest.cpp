/*
 * Checks the sysfs side of power reporting against fixture trees written into a temporary root:
 * the provider's source descriptions, adapter details and battery registry, the USB port topology,
 * USB device-name parsing, and the low-power-mode flag, switch, watcher and cached mode. The
 * low-power tests share a platform profile whose choices include quiet. Some start a private D-Bus
 * and point DBUS_SYSTEM_BUS_ADDRESS at it before anything opens the system bus, so fake profile
 * daemons can appear and vanish within one test. Open counters show when values are read again and
 * when cached ones are served.
 */
#include "core/power/BatteryTelemetryParser.h"
#include "platform/power/LowPowerModeSwitch.h"
#include "platform/power/PowerProfileWatcher.h"
#include "platform/power/PowerProfiles.h"
#include "platform/power/SysfsPowerSourceProvider.h"
#include "platform/power/SysfsUSBTopologyReader.h"
#include "platform/power/WatchedLowPowerMode.h"
#include "platform/sysfs/SysfsFiles.h"
#include "tests/support/FakeProfileDaemon.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SysfsFixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

namespace ventoral {
namespace {

using testing::SysfsFixture;
using D = LooseDictionary;

TEST(SysfsPowerSourceProvider, ChargingOverUSBC) {
    SysfsFixture f;
    testing::usbCChargingLaptop(f);
    SysfsPowerSourceProvider provider(f.root());
    auto descriptions = provider.powerSourceDescriptions();
    ASSERT_TRUE(descriptions);
    ASSERT_EQ(descriptions->size(), 1u);
    // The whole description is compared at once: a charging battery on mains shows as AC Power
    // with a Time to Full Charge.
    EXPECT_EQ((*descriptions)[0], (D{{"Type", "InternalBattery"},
                                     {"Name", "BAT0"},
                                     {"Is Present", true},
                                     {"Power Source State", "AC Power"},
                                     {"Max Capacity", 100},
                                     {"Is Charging", true},
                                     {"Is Charged", false},
                                     {"Current Capacity", 55},
                                     {"Time to Full Charge", 75}}));
    // The adapter is named after its USB-C connector's power supply and rated at 65 W; the same
    // wattage appears again under AdapterDetails in the registry.
    EXPECT_EQ(provider.externalAdapterDetails(),
              (D{{"Watts", 65}, {"Name", "ucsi-source-psy-USBC000:001"}}));
    EXPECT_EQ(provider.batteryRegistry(), (D{{"ExternalConnected", true},
                                             {"IsCharging", true},
                                             {"CurrentCapacity", 55},
                                             {"Voltage", 16800},
                                             {"InstantAmperage", 1800},
                                             {"DesignCapacity", 5200},
                                             {"FullChargeCapacity", 5000},
                                             {"CycleCount", 87},
                                             {"BatteryHealth", "Good"},
                                             {"PowerTelemetryData", D{{"SystemPowerIn", 45000}}},
                                             {"AdapterDetails", D{{"Watts", 65}}}}));
}

TEST(SysfsPowerSourceProvider, DischargingFullAndDesktop) {
    SysfsFixture thinkpad;
    testing::thinkpadLaptop(thinkpad);
    SysfsPowerSourceProvider onBattery(thinkpad.root());
    auto d = (*onBattery.powerSourceDescriptions())[0];
    EXPECT_EQ(*member(d, "Power Source State"), LooseValue("Battery Power"));
    // 40 Wh left at 18.15 W.
    EXPECT_EQ(*member(d, "Time to Empty"), LooseValue(132));
    // While discharging, only the time to empty is given.
    EXPECT_EQ(member(d, "Time to Full Charge"), nullptr);
    EXPECT_EQ(onBattery.externalAdapterDetails(), std::nullopt);
    auto r = onBattery.batteryRegistry();
    EXPECT_EQ(*member(r, "InstantAmperage"), LooseValue(-1500)); // discharging: negative
    // energy_* over voltage_now, since the battery gives no design voltage.
    EXPECT_EQ(*member(r, "FullChargeCapacity"), LooseValue(4132));
    EXPECT_EQ(*member(r, "CapacityVoltageSource"), LooseValue("voltage_now"));
    EXPECT_EQ(member(r, "DesignCapacity"), nullptr);

    SysfsFixture full;
    testing::fullOnPowerLaptop(full);
    SysfsPowerSourceProvider onMains(full.root());
    d = (*onMains.powerSourceDescriptions())[0];
    EXPECT_EQ(*member(d, "Is Charged"), LooseValue(true));
    EXPECT_EQ(*member(d, "Power Source State"), LooseValue("AC Power"));
    r = onMains.batteryRegistry();
    EXPECT_EQ(*member(r, "DesignCapacity"), LooseValue(5000));
    EXPECT_EQ(*member(r, "FullChargeCapacity"), LooseValue(4500));
    // This battery gives a design voltage, so the conversion uses it instead of voltage_now.
    EXPECT_EQ(*member(r, "CapacityVoltageSource"), LooseValue("voltage_min_design"));
    EXPECT_EQ(*member(r, "BatteryHealth"), LooseValue("Check Battery"));
    EXPECT_EQ(member(r, "PowerTelemetryData"), nullptr);
    // 90.0 is the 4500 full-charge capacity over the 5000 design capacity, as a percentage.
    EXPECT_EQ(BatteryTelemetryParser::parseCapacity(r).healthPercent, 90.0);

    SysfsFixture desktop;
    testing::nct6775Desktop(desktop);
    SysfsPowerSourceProvider none(desktop.root());
    // No battery: a machine on the mains, not one whose adapter was pulled.
    EXPECT_EQ(none.powerSourceDescriptions(),
              (std::vector<D>{D{{"Is Present", false}, {"Power Source State", "AC Power"}}}));
    // With no battery the registry is empty and there is no adapter to report.
    EXPECT_EQ(none.batteryRegistry(), D{});
    EXPECT_EQ(none.externalAdapterDetails(), std::nullopt);
}

TEST(SysfsPowerSourceProvider, UnreadableAttributesAreAbsentNeverZero) {
    SysfsFixture f;
    // Each value is unusable in its own way: a word, an empty string, a negative count.
    f.powerSupply("BAT0", {{"type", "Battery"},
                           {"status", "Discharging"},
                           {"capacity", "lots"},
                           {"voltage_now", ""},
                           {"energy_now", "40000000"},
                           {"cycle_count", "-1"}});
    // Writing a file beneath power_now turns power_now into a folder, so reading it as a value
    // fails.
    f.write("class/power_supply/BAT0/power_now/x", "a folder where a value should be");
    SysfsPowerSourceProvider provider(f.root());
    auto d = (*provider.powerSourceDescriptions())[0];
    // capacity holds "lots", so Current Capacity is left out instead of being read as 0.
    EXPECT_EQ(member(d, "Current Capacity"), nullptr);
    EXPECT_EQ(*member(d, "Time to Empty"), LooseValue(-1)); // no rate: still calculating
    auto r = provider.batteryRegistry();
    // An empty voltage_now drops Voltage; InstantAmperage is absent as well.
    EXPECT_EQ(member(r, "Voltage"), nullptr);
    EXPECT_EQ(member(r, "InstantAmperage"), nullptr);
    // A cycle_count of -1 is treated as unreadable, not as a count.
    EXPECT_EQ(member(r, "CycleCount"), nullptr);
    EXPECT_EQ(member(r, "CurrentCapacity"), nullptr);
}

TEST(SysfsUSBTopologyReader, PortsDevicesAndTheInputPort) {
    SysfsFixture f;
    testing::usbCChargingLaptop(f);
    auto topology = SysfsUSBTopologyReader(f.root()).readTopology();
    // Each port pairs a number with a name and the names of the devices attached to it.
    EXPECT_EQ(topology.ports, (std::vector<USBPortTopologySnapshot::Port>{
                                  {1, "port0", {"YubiKey"}}, {2, "port1", {"Pixel 7"}}}));
    EXPECT_EQ(topology.inputChannel, 1);
    EXPECT_EQ(topology.inputPortType, "USB-C PD");

    SysfsFixture mains;
    testing::fullOnPowerLaptop(mains);
    auto barrel = SysfsUSBTopologyReader(mains.root()).readTopology();
    // A laptop with no USB ports listed has no input channel, yet its input still has the AC
    // Adapter type.
    EXPECT_TRUE(barrel.ports.empty());
    EXPECT_EQ(barrel.inputChannel, std::nullopt);
    EXPECT_EQ(barrel.inputPortType, "AC Adapter");

    SysfsFixture thinkpad;
    testing::thinkpadLaptop(thinkpad);
    // A fixture with no USB ports and no input gives the default, empty snapshot.
    EXPECT_EQ(SysfsUSBTopologyReader(thinkpad.root()).readTopology(), USBPortTopologySnapshot{});
}

TEST(SysfsUSBTopologyReader, DeviceNames) {
    // Names are a bus, a dash, then dot-separated ports, so "1-2.4.1" is bus 1 through ports 2, 4
    // and 1. Interface names with a colon, root hubs named usbN, port 0, empty or non-numeric
    // parts and empty segments all give nothing.
    const std::pair<const char*, std::optional<USBDeviceAddress>> names[] = {
        {"3-2", USBDeviceAddress{3, {2}}},
        {"1-2.4.1", USBDeviceAddress{1, {2, 4, 1}}},
        {"3-2:1.0", std::nullopt},
        {"usb3", std::nullopt},
        {"1-0", std::nullopt},
        {"1-", std::nullopt},
        {"x-1", std::nullopt},
        {"1-1..2", std::nullopt},
    };
    for (auto [name, address] : names) {
        // Streaming the name labels a failing row.
        EXPECT_EQ(parseUSBDeviceName(name), address) << name;
    }
    // Bus 3 fills the top byte as 0x03, then each port takes one hex digit in turn, 2 and then 1,
    // and the rest stays zero: 0x03210000.
    EXPECT_EQ(usbLocationID({3, {2, 1}}), 0x03210000);
    // Port numbers sort in the same order as their location IDs.
    EXPECT_LT(usbLocationID({1, {1}}), usbLocationID({1, {2}}));
}

class LowPowerModeFlagTest : public ::testing::Test {
protected:
    // quiet is both offered and current, so each test starts with low power on.
    void SetUp() override {
        f.write("firmware/acpi/platform_profile_choices", "quiet balanced performance");
        f.write("firmware/acpi/platform_profile", "quiet");
    }
    SysfsFixture f;
};

TEST_F(LowPowerModeFlagTest, FromThePlatformProfile) {
    // A bus opener that returns nothing leaves the platform profile as the only source.
    LowPowerModeFlag flag(f.root(), [] { return nullptr; });
    EXPECT_TRUE(flag.isEnabled());
    f.write("firmware/acpi/platform_profile", "balanced");
    EXPECT_FALSE(flag.isEnabled());
    // With the profile files gone, the flag reads false instead of failing.
    f.remove("firmware");
    EXPECT_FALSE(flag.isEnabled());
}

TEST_F(LowPowerModeFlagTest, AvailableWhereThereIsSomethingToSwitch) {
    LowPowerModeFlag flag(f.root(), [] { return nullptr; });
    EXPECT_TRUE(flag.isAvailable());
    // Only choices that include a low-power profile make the flag switchable.
    f.write("firmware/acpi/platform_profile_choices", "balanced performance");
    EXPECT_FALSE(flag.isAvailable()) << "no low-power choice";
    f.remove("firmware");
    EXPECT_FALSE(flag.isAvailable()) << "no platform profile, no daemon";

    testing::PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    // This must come before openSystemBus is used, so the system bus it opens is the private one.
    testing::ScopedEnvironmentVariable systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    LowPowerModeFlag withBus(f.root(), openSystemBus);
    // A reachable bus with no profile daemon on it is not enough.
    EXPECT_FALSE(withBus.isAvailable());
    testing::FakeProfileDaemon daemon("net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                                      testing::FakeProfileDaemon::Behaviour::obey, "balanced");
    EXPECT_TRUE(withBus.isAvailable()) << "the profile daemon";
}

TEST_F(LowPowerModeFlagTest, TheProfileDaemonWins) {
    testing::PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    testing::ScopedEnvironmentVariable systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    {
        LowPowerModeFlag flag(f.root(), openSystemBus);
        EXPECT_TRUE(flag.isEnabled()); // no daemon yet: the platform profile says quiet
        testing::FakeProfileDaemon daemon("net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                                          testing::FakeProfileDaemon::Behaviour::obey,
                                          "performance");
        // Once the daemon is on the bus, its performance profile overrides the quiet platform
        // profile, without a new flag being made.
        EXPECT_FALSE(flag.isEnabled());
    }
    {
        // The daemon is also looked for under the UPower name and path.
        testing::FakeProfileDaemon daemon(
            "org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
            testing::FakeProfileDaemon::Behaviour::obey, "power-saver");
        f.write("firmware/acpi/platform_profile", "balanced");
        // power-saver from the daemon outranks the balanced platform profile.
        EXPECT_TRUE(LowPowerModeFlag(f.root(), openSystemBus).isEnabled());

        // A switch made elsewhere is heard.
        std::atomic<int> heard{0};
        // heard is atomic because the watcher's callback may run on another thread.
        auto watcher = PowerProfileWatcher::start(openSystemBus, [&] { ++heard; });
        ASSERT_TRUE(watcher);
        // The obeying daemon switches away from power-saver, and the watcher hears that change.
        EXPECT_TRUE(LowPowerModeSwitch(f.root(), openSystemBus).setLowPowerMode(false));
        EXPECT_TRUE(testing::waitUntil([&] { return heard > 0; }, 5));
    }
}

TEST_F(LowPowerModeFlagTest, KeptByEventsAndReadOnlyWhenOneComes) {
    testing::PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    testing::ScopedEnvironmentVariable systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    WatchedLowPowerMode mode(f.root(), openSystemBus);
    std::mutex mutex;
    std::vector<bool> told;
    mode.subscribe([&](bool on) {
        std::lock_guard guard(mutex);
        told.push_back(on);
    });
    auto heard = [&] {
        std::lock_guard guard(mutex);
        return told;
    };
    EXPECT_TRUE(mode.isEnabled()); // the platform profile says quiet
    {
        // Counts sysfs file opens made while it lives.
        sysfs::OpenCounter counter;
        f.write("firmware/acpi/platform_profile", "balanced");
        EXPECT_TRUE(mode.isEnabled()); // nothing said it changed: nothing is read
        // The cached value is served, so no sysfs file was opened.
        EXPECT_TRUE(counter.opens().empty());
    }
    mode.refresh(); // what the platform profile's change signal does
    EXPECT_FALSE(mode.isEnabled());
    // refresh() both reads the profile again and tells subscribers, who hear false once.
    EXPECT_EQ(heard(), std::vector<bool>{false});

    // A profile daemon appearing is heard, and so is a switch made through it.
    testing::FakeProfileDaemon daemon("org.freedesktop.UPower.PowerProfiles",
                                      "/org/freedesktop/UPower/PowerProfiles",
                                      testing::FakeProfileDaemon::Behaviour::obey, "power-saver");
    // The daemon's arrival with power-saver is the second notification, and it is true.
    ASSERT_TRUE(testing::waitUntil([&] { return heard().size() == 2; }, 5));
    EXPECT_TRUE(mode.isEnabled());
    EXPECT_TRUE(LowPowerModeSwitch(f.root(), openSystemBus).setLowPowerMode(false));
    ASSERT_TRUE(testing::waitUntil([&] { return heard().size() == 3; }, 5));
    // There is one notification per change, in order: refresh, daemon arrival, switch.
    EXPECT_EQ(heard(), (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(mode.isEnabled());
}

// A platform that signals nothing is read again once the value is old enough.
TEST_F(LowPowerModeFlagTest, ReadAgainOnItsRhythmWhereNothingSignals) {
    // There is no bus, and 50 ms is how old a cached value may get before it is read again.
    WatchedLowPowerMode mode(
        f.root(), [] { return nullptr; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(mode.isEnabled());
    f.write("firmware/acpi/platform_profile", "balanced");
    EXPECT_TRUE(testing::waitUntil([&] { return !mode.isEnabled(); }, 5))
        << "the watch reads it again";
}

TEST(PowerSupplySet, ListedAgainOnlyWhenTheSetMayHaveChanged) {
    SysfsFixture f;
    f.powerSupply("AC", {{"type", "Mains"}, {"online", "1"}});
    PowerSupplySet set(f.root());
    // Counts how many times one call to current() opens the power_supply class folder.
    auto lists = [&] {
        sysfs::OpenCounter counter;
        (void)set.current();
        return counter.opens().count(f.root() + "/class/power_supply");
    };
    EXPECT_EQ(lists(), 1u); // nothing tells it of changes: every look lists
    EXPECT_EQ(lists(), 1u);
    set.setWatched(true);
    // Watching starts with a stale list, so the first look still lists once; later looks use the
    // cached set.
    EXPECT_EQ(lists(), 1u);
    EXPECT_EQ(lists(), 0u);
    f.powerSupply("BAT0", {{"type", "Battery"}});
    // changed() marks the cached list stale, so the next current() lists again and finds BAT0.
    set.changed();
    EXPECT_EQ(set.current().size(), 2u);
    // The listing done by that current() call leaves the set fresh again.
    EXPECT_EQ(lists(), 0u);
}

} // namespace
} // namespace ventoral
