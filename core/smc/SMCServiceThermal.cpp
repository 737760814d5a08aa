/*
 * Gathers temperatures from two places: the thermal channel source, whose channels are enumerated
 * once and cached, and a fixed table of controller keys. `lock` is taken briefly to learn which
 * keys read the same file as a channel. Such a channel is listed under the key's category, and the
 * key is then skipped, so one reading is not listed twice. Channels are read under `hidLock` and
 * keys after it, all between `beginPass` and `endPass`.
 */
#include "core/smc/SMCKeys.h"
#include "core/smc/SMCService.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

namespace ventoral {
namespace {

struct SMCTemperatureKey {
    const char* key;
    const char* name;
    SensorCategory category;
};

// Key readings appear in table order. The memory key is system, so it is dropped when only primary
// categories are asked for.
constexpr SMCTemperatureKey temperatureKeys[] = {
    {SMCKey::cpuPerformanceCores, "CPU P-Core Temp", SensorCategory::cpu},
    {SMCKey::cpuEfficiencyCores, "CPU E-Core Temp", SensorCategory::cpu},
    {SMCKey::cpuCoreCluster, "CPU Core Cluster", SensorCategory::cpu},
    {SMCKey::cpuPackage, "CPU Proximity", SensorCategory::cpu},
    {SMCKey::gpu, "GPU Proximity", SensorCategory::gpu},
    {SMCKey::memory, "Memory Proximity", SensorCategory::system},
};

bool isPrimary(SensorCategory category) {
    return category == SensorCategory::cpu || category == SensorCategory::gpu ||
           category == SensorCategory::ane;
}

} // namespace

// Matches lower-cased substrings, rule by rule in order, so "GPU die" is cpu because "die" is
// checked first; a name matching nothing is system.
SensorCategory classifyThermalChannelName(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct Rule {
        std::initializer_list<const char*> words;
        SensorCategory category;
    };
    const Rule rules[] = {
        {{"die", "cpu", "core"}, SensorCategory::cpu},
        {{"gpu"}, SensorCategory::gpu},
        {{"ane", "npu", "neural"}, SensorCategory::ane},
        {{"batt", "gas gauge"}, SensorCategory::battery},
        {{"nand", "storage", "ssd"}, SensorCategory::storage},
    };
    for (const auto& rule : rules) {
        for (const char* word : rule.words) {
            if (lower.find(word) != std::string::npos) {
                return rule.category;
            }
        }
    }
    return SensorCategory::system;
}

// Called with `hidLock` held and a source present. The first call that finds channels caches each
// with its position, name and category. An empty enumeration caches nothing, so the next pass asks
// again.
void SMCService::appendHIDReadings(
    bool onlyPrimaryCategories, std::vector<ThermalSensor>& out,
    const std::map<std::string, std::pair<std::string, SensorCategory>>& aliases,
    std::set<std::string>& covered) {
    if (!cachedHIDServices_) {
        auto services = hidClient_->copyServices();
        if (services.empty()) {
            return;
        }
        std::vector<CachedHIDChannel> channels;
        for (std::size_t i = 0; i < services.size(); ++i) {
            if (!services[i]) {
                continue;
            }
            // An unnamed channel is named by its position, and an unidentified one's id is its
            // position too.
            std::string name = services[i]->product().value_or("Sensor " + std::to_string(i));
            // A channel that names itself keeps its name when others come and go.
            std::string id = services[i]->identity().value_or("hid_" + std::to_string(i));
            channels.push_back(
                {i, std::move(id), name, classifyThermalChannelName(name), services[i]->source()});
        }
        cachedHIDServices_ = std::move(services);
        cachedHIDChannels_ = std::move(channels);
    }
    for (const auto& channel : cachedHIDChannels_) {
        if (channel.index >= cachedHIDServices_->size()) {
            continue;
        }
        // A channel a key reads too is one reading, listed once under the channel's own name
        // with what the key knows it to be.
        SensorCategory category = channel.category;
        const std::string* aliasedKey = nullptr;
        if (channel.source) {
            if (auto alias = aliases.find(*channel.source); alias != aliases.end()) {
                aliasedKey = &alias->second.first;
                category = alias->second.second;
            }
        }
        // The filter uses the aliased category, so a channel that a CPU key also reads is kept
        // even when its name classifies it otherwise.
        if (onlyPrimaryCategories && !isPrimary(category)) {
            continue;
        }
        const auto& service = (*cachedHIDServices_)[channel.index];
        if (!service) {
            continue;
        }
        auto value = service->currentTemperature();
        // Only readings strictly between 15 and 135 °C are kept. A key is marked covered only
        // then, so a channel with no usable reading leaves its key to be read directly.
        if (value && std::isfinite(*value) && *value > 15 && *value < 135) {
            out.push_back({channel.id, channel.name, *value, category});
            if (aliasedKey) {
                covered.insert(*aliasedKey);
            }
        }
    }
}

std::vector<ThermalSensor> SMCService::readThermalSensors(bool onlyPrimaryCategories) {
    std::vector<ThermalSensor> sensors;
    // Copied so that `endPass` can be called after `hidLock` is released, pairing the `beginPass`
    // made under it.
    std::shared_ptr<ThermalChannelSource> source;
    std::set<std::string> covered;
    {
        std::lock_guard guard(hidLock_);
        source = hidClient_;
        if (hidClient_) {
            std::map<std::string, std::pair<std::string, SensorCategory>> aliases;
            {
                std::lock_guard transportGuard(lock_);
                for (const auto& entry : temperatureKeys) {
                    if (auto file = transport_->drivers().keySource(entry.key)) {
                        // `emplace` keeps the first key for a file, so when two keys share a file,
                        // only the earlier table entry aliases it.
                        aliases.emplace(*file, std::pair(std::string(entry.key), entry.category));
                    }
                }
            }
            hidClient_->beginPass();
            appendHIDReadings(onlyPrimaryCategories, sensors, aliases, covered);
        }
    }
    for (const auto& entry : temperatureKeys) {
        // Only the system entry needs filtering here; every other table entry is cpu or gpu.
        if (onlyPrimaryCategories && entry.category == SensorCategory::system) {
            continue;
        }
        if (covered.count(entry.key)) {
            continue; // listed as its channel
        }
        auto value = readNumberOrNothing(entry.key);
        // Key readings must lie strictly between 10 and 130 °C.
        if (value && *value > 10 && *value < 130) {
            sensors.push_back(
                {std::string("smc_") + entry.key, entry.name, *value, entry.category});
        }
    }
    if (source) {
        source->endPass();
    }
    return sensors;
}

TelemetrySnapshot SMCService::readSnapshot(bool includeThermalSensors,
                                           bool onlyPrimaryThermalCategories) {
    TelemetrySnapshot snapshot;
    snapshot.fans = readFans();
    if (includeThermalSensors) {
        snapshot.sensors = readThermalSensors(onlyPrimaryThermalCategories);
    }
    // The timestamp is taken after all reads, so it marks the end of the reading.
    snapshot.timestamp = clock_();
    return snapshot;
}

} // namespace ventoral
