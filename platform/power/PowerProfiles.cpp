/*
 * Decides whether Low Power Mode is on, asking a power-profiles daemon over the system bus first
 * and falling back to the ACPI platform_profile files in sysfs. LowPowerModeFlag opens its bus
 * lazily through the supplied opener, keeps it between calls, and drops it after a bus error so
 * that the next call opens a new one. platformProfileFor maps on or off to one of the words the
 * machine offers, and the sysfs fallback compares the current word with the word chosen for on.
 */
#include "platform/power/PowerProfiles.h"

#include "platform/sysfs/SysfsFiles.h"

#include <algorithm>
#include <sdbus-c++/sdbus-c++.h>
#include <sstream>
#include <vector>

namespace ventoral {

std::unique_ptr<sdbus::IConnection> openSystemBus() {
    try {
        // An sdbus error while connecting becomes a null connection, which LowPowerModeFlag treats
        // as having no daemon.
        return sdbus::createSystemBusConnection();
    } catch (const sdbus::Error&) {
        return nullptr;
    }
}

const PowerProfilesService* activeProfilesService(sdbus::IConnection& bus) {
    auto dbus = sdbus::createProxy(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    // Names are asked in table order, so when both are owned the first one listed wins.
    for (const auto& service : powerProfilesServices) {
        bool owned = false;
        dbus->callMethod("NameHasOwner")
            .onInterface("org.freedesktop.DBus")
            .withArguments(std::string(service.busName))
            .storeResultsTo(owned);
        if (owned) {
            return &service;
        }
    }
    return nullptr;
}

std::optional<std::string> platformProfileFor(bool enabled, const std::string& choices) {
    std::istringstream in(choices);
    std::vector<std::string> offered;
    // Splits on whitespace; empty or blank choices leave nothing offered, so both states yield
    // none.
    for (std::string word; in >> word;) {
        offered.push_back(word);
    }
    auto offers = [&](const char* name) {
        return std::find(offered.begin(), offered.end(), name) != offered.end();
    };
    if (!enabled) {
        return offers("balanced") ? std::optional<std::string>("balanced") : std::nullopt;
    }
    // Preference order: choices "quiet cool low-power" give "low-power", and "cool quiet" gives
    // "quiet".
    for (const char* name : {"low-power", "quiet", "cool"}) {
        if (offers(name)) {
            return std::string(name);
        }
    }
    return std::nullopt;
}

std::string platformProfileFolder(const std::string& sysfsRoot) {
    return sysfsRoot + "/firmware/acpi";
}

LowPowerModeFlag::LowPowerModeFlag(std::string sysfsRoot, BusOpener systemBus)
    : sysfsRoot_(std::move(sysfsRoot)), systemBus_(std::move(systemBus)) {}

LowPowerModeFlag::~LowPowerModeFlag() = default;

std::optional<bool> LowPowerModeFlag::fromDaemon() {
    if (!bus_ && systemBus_) {
        bus_ = systemBus_();
    }
    if (!bus_) {
        return std::nullopt;
    }
    try {
        const PowerProfilesService* service = activeProfilesService(*bus_);
        if (!service) {
            return std::nullopt;
        }
        auto proxy = sdbus::createProxy(*bus_, service->busName, service->objectPath);
        sdbus::Variant profile =
            proxy->getProperty(activeProfileProperty).onInterface(service->interfaceName);
        // Any profile other than power-saver, balanced included, reads as off.
        return profile.get<std::string>() == powerSaverProfile;
    } catch (const sdbus::Error&) {
        bus_.reset(); // a broken connection is opened again on the next read
        return std::nullopt;
    }
}

bool LowPowerModeFlag::fromPlatformProfile() {
    const std::string folder = platformProfileFolder(sysfsRoot_);
    auto choices = sysfs::readText(folder + "/platform_profile_choices");
    auto current = sysfs::readText(folder + "/platform_profile");
    if (!choices || !current) {
        return false;
    }
    // On only when the current word equals the preferred choice: with choices "quiet cool" and
    // current "cool", this reads as off because "quiet" is preferred.
    return platformProfileFor(true, *choices) == *current;
}

bool LowPowerModeFlag::isAvailable() {
    if (!bus_ && systemBus_) {
        bus_ = systemBus_();
    }
    if (bus_) {
        try {
            if (activeProfilesService(*bus_)) {
                return true;
            }
        } catch (const sdbus::Error&) {
            bus_.reset();
        }
    }
    auto choices = sysfs::readText(platformProfileFolder(sysfsRoot_) + "/platform_profile_choices");
    // Without a daemon, the flag is available only if some low-power word is offered; "balanced"
    // alone is not enough.
    return choices && platformProfileFor(true, *choices).has_value();
}

bool LowPowerModeFlag::isEnabled() {
    // A daemon answer wins even when it is false; only having no answer falls back to the platform
    // profile.
    if (auto viaDaemon = fromDaemon()) {
        return *viaDaemon;
    }
    return fromPlatformProfile();
}

} // namespace ventoral
