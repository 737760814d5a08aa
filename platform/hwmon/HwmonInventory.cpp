/*
 * Scans the hwmon class folder under a sysfs root and turns it into fan and temperature channels.
 * Each chip gets a name and a device path relative to the resolved root, and chips are sorted by
 * that path and name, so the result does not depend on listing order. For each chip, channels
 * found by their "_input" files become entries whose id joins a boot-stable device path, the chip
 * name and the channel. Optional fan attributes are kept as paths without being read. Only a
 * temperature label is read at scan time.
 */
#include "platform/hwmon/HwmonInventory.h"

#include "platform/sysfs/SysfsFiles.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

namespace ventoral {
namespace {

// `dir` is the chip's folder under class/hwmon, `devicePath` is root-relative (see describeChip),
// and `name` is what the chip reports or, failing that, its folder entry.
struct Chip {
    std::string dir;
    std::string devicePath;
    std::string name;
};

// "fan12_input" → 12 for prefix "fan" and suffix "_input".
std::optional<int> channelNumber(const std::string& file, const std::string& prefix,
                                 const std::string& suffix) {
    // The length test leaves room for at least one digit. For "fan12_input", 11 > 3 + 6, the
    // prefix "fan" and the suffix "_input" both match, and the digits are "12".
    if (file.size() <= prefix.size() + suffix.size() || file.rfind(prefix, 0) != 0 ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    std::string digits = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
    // Anything that is not one to three decimal digits is rejected, such as "fanx_input" or
    // "fan1234_input". This keeps std::stoi within int range so it cannot throw.
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    return std::stoi(digits);
}

// The path comes back unchanged when the prefix is empty or does not lead it. For example,
// "/sys/devices/x" with "/sys" gives "/devices/x".
std::string withoutPrefix(const std::string& path, const std::string& prefix) {
    if (!prefix.empty() && path.rfind(prefix, 0) == 0) {
        return path.substr(prefix.size());
    }
    return path;
}

Chip describeChip(const std::string& dir, const std::string& entry, const std::string& rootReal) {
    Chip chip;
    chip.dir = dir;
    // The name comes from the hwmon folder's own name file, then the device's, and last the folder
    // entry (such as "hwmon3"). Both files are read on every call because value_or takes an
    // already evaluated argument.
    chip.name = sysfs::readText(dir + "/name")
                    .value_or(sysfs::readText(dir + "/device/name").value_or(entry));
    if (auto device = sysfs::resolve(dir + "/device")) {
        chip.devicePath = withoutPrefix(*device, rootReal);
    } else {
        // Virtual devices have no device link: their own folder, less ".../hwmon/hwmonN".
        std::string own = withoutPrefix(sysfs::resolve(dir).value_or(dir), rootReal);
        // Example: "/devices/virtual/thermal/thermal_zone0/hwmon/hwmon2" is cut at the last
        // "/hwmon/" to give "/devices/virtual/thermal/thermal_zone0". Without that segment, the
        // path stays whole.
        auto cut = own.rfind("/hwmon/");
        chip.devicePath = cut == std::string::npos ? own : own.substr(0, cut);
    }
    return chip;
}

// An attribute lives in the hwmon folder or, for older drivers, in its device folder.
std::optional<std::string> attribute(const Chip& chip, const std::string& name) {
    // The hwmon folder is tried first, so when both folders have the attribute, its copy is used.
    // The result is a path and the file is not read.
    for (const std::string& dir : {chip.dir, chip.dir + "/device"}) {
        std::string path = dir + "/" + name;
        if (sysfs::exists(path)) {
            return path;
        }
    }
    return std::nullopt;
}

std::vector<std::pair<int, std::string>> channels(const Chip& chip, const std::string& prefix) {
    std::map<int, std::string> found;
    // The device folder is listed before the hwmon folder, so a channel present in both ends with
    // the hwmon folder's path. The map also removes duplicates and orders channels by number.
    for (const std::string& dir : {chip.dir + "/device", chip.dir}) {
        for (const auto& file : sysfs::list(dir)) {
            if (auto n = channelNumber(file, prefix, "_input")) {
                found[*n] = dir + "/" + file; // the hwmon folder wins over the device folder
            }
        }
    }
    // The pairs are returned in ascending channel number.
    return {found.begin(), found.end()};
}

// The device as it stays across boots: a drive's controller by its bus address, without the
// "nvme/nvmeN" the kernel numbers in probe order.
std::string stableDevicePath(const std::string& devicePath) {
    // Only a path ending in "/nvme/nvme" plus digits is shortened. "…/0000:3d:00.0/nvme/nvme0"
    // becomes "…/0000:3d:00.0", while "…/nvme/nvme0n1" or a bare "…/nvme/nvme" stays as is. The
    // offset 10 is the length of "/nvme/nvme".
    const auto cut = devicePath.rfind("/nvme/nvme");
    if (cut == std::string::npos) {
        return devicePath;
    }
    const std::string number = devicePath.substr(cut + 10);
    const bool numbered =
        !number.empty() &&
        std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); });
    return numbered ? devicePath.substr(0, cut) : devicePath;
}

// This is a substring test on already lowercased text, so "core" also matches inside a longer
// word.
bool hasWord(const std::string& lower, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char* w) { return lower.find(w) != std::string::npos; });
}

} // namespace

// Appends a kind word when the chip is one of the listed kinds and the text names no such kind
// yet. Checks run in order and the first match wins. For example, chip "k10temp" with label "Tctl"
// gives "k10temp Tctl CPU", and chip "BAT0" without a label gives "BAT0 temp1 Battery". Chip names
// compare exactly after lowercasing, except the "bat" prefix test.
std::string HwmonTemperatureChannel::product() const {
    std::string name = chip + " " + label.value_or("temp" + std::to_string(number));
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string chipLower = chip;
    std::transform(chipLower.begin(), chipLower.end(), chipLower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Make the kind of chip visible to the name-based classification.
    auto chipIs = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(),
                           [&](const char* n) { return chipLower == n; });
    };
    if (chipIs({"k10temp", "zenpower", "k8temp", "cpu_thermal", "via_cputemp"}) &&
        !hasWord(lower, {"cpu", "core", "die"})) {
        return name + " CPU";
    }
    if (chipIs({"amdgpu", "radeon", "nouveau", "i915", "xe"}) && !hasWord(lower, {"gpu"})) {
        return name + " GPU";
    }
    if (chipIs({"nvme", "drivetemp"}) && !hasWord(lower, {"ssd", "nand", "storage"})) {
        return name + " SSD";
    }
    if (chipLower.rfind("bat", 0) == 0 && !hasWord(lower, {"batt"})) {
        return name + " Battery";
    }
    return name;
}

// Symlinked chip folders are resolved against the real root path, so device paths compare equal
// however the root was named.
HwmonInventory scanHwmon(const std::string& sysfsRoot) {
    const std::string classDir = sysfsRoot + "/class/hwmon";
    const std::string rootReal = sysfs::resolve(sysfsRoot).value_or(sysfsRoot);
    std::vector<Chip> chips;
    for (const auto& entry : sysfs::list(classDir)) {
        chips.push_back(describeChip(classDir + "/" + entry, entry, rootReal));
    }
    // The sort is stable, so chips with equal device path and name keep their listing order. That
    // order then decides channel order in the inventory.
    std::stable_sort(chips.begin(), chips.end(), [](const Chip& a, const Chip& b) {
        return std::tie(a.devicePath, a.name) < std::tie(b.devicePath, b.name);
    });

    HwmonInventory inventory;
    for (const auto& chip : chips) {
        // The id uses the stable device path, but `devicePath` on fan channels keeps the full one.
        const std::string base = stableDevicePath(chip.devicePath) + ":" + chip.name;
        // Each fan's pwm attributes use the fan's own number, so fan2 pairs with pwm2 and
        // pwm2_enable.
        for (const auto& [n, input] : channels(chip, "fan")) {
            const std::string fan = "fan" + std::to_string(n);
            const std::string pwm = "pwm" + std::to_string(n);
            HwmonFanChannel channel;
            channel.id = base + ":" + fan;
            channel.devicePath = chip.devicePath;
            channel.chip = chip.name;
            channel.number = n;
            channel.input = input;
            channel.label = attribute(chip, fan + "_label");
            channel.min = attribute(chip, fan + "_min");
            channel.max = attribute(chip, fan + "_max");
            channel.target = attribute(chip, fan + "_target");
            channel.output = attribute(chip, fan + "_output");
            channel.manual = attribute(chip, fan + "_manual");
            channel.pwm = attribute(chip, pwm);
            channel.pwmEnable = attribute(chip, pwm + "_enable");
            inventory.fans.push_back(std::move(channel));
        }
        for (const auto& [n, input] : channels(chip, "temp")) {
            HwmonTemperatureChannel channel;
            channel.id = base + ":temp" + std::to_string(n);
            channel.chip = chip.name;
            channel.number = n;
            channel.input = input;
            // The label stays empty when there is no label file or it cannot be read. product()
            // then falls back to "tempN".
            if (auto labelPath = attribute(chip, "temp" + std::to_string(n) + "_label")) {
                channel.label = sysfs::readText(*labelPath);
            }
            inventory.temperatures.push_back(std::move(channel));
        }
    }
    return inventory;
}

} // namespace ventoral
