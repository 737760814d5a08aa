#pragma once

#include "core/health/HealthAlert.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ventoral {

// Where the daemon writes its metrics for node_exporter's textfile collector.
namespace MetricsTextfile {
inline constexpr const char* defaultFolder = "/var/lib/prometheus/node-exporter";
inline constexpr const char* fileName = "ventoral.prom";
inline constexpr const char* folderArgument = "--metrics-textfile-dir";
inline constexpr int intervalSeconds = 10;
} // namespace MetricsTextfile

// Why fans went back to their own control, as the counters' `reason` label says it.
enum class HandBackKind { clientLeft, sleep, stop, thermalBackstop };
inline constexpr HandBackKind allHandBackKinds[] = {HandBackKind::clientLeft, HandBackKind::sleep,
                                                    HandBackKind::stop,
                                                    HandBackKind::thermalBackstop};
const char* metricLabel(HandBackKind reason);
// Each value the fan source series takes, one series each.
inline constexpr const char* fanSources[] = {"firmware", "policy", "client"};

// One look at the machine and at what the daemon has done since it started.
struct MetricsSnapshot {
    struct Fan {
        std::int64_t index = 0;
        std::string label; // the hardware's own name, or "Fan <index>"
        std::optional<double> speedRPM, targetRPM, minimumRPM, maximumRPM;
        std::optional<bool> manual;
        std::optional<bool> heldByDaemon; // none outside the daemon
        // Who has it: "firmware", "policy" or "client"; none outside the daemon.
        std::optional<std::string> source;
        // Whether it stalled or failed under the system policy; none outside the daemon.
        std::optional<bool> stalled = {};
        friend bool operator==(const Fan&, const Fan&) = default;
    };
    struct Temperature {
        std::string sensor; // chip and channel, as the thermal source names them
        double celsius = 0;
        friend bool operator==(const Temperature&, const Temperature&) = default;
    };
    struct Counters {
        std::uint64_t handBacks[std::size(allHandBackKinds)] = {};
        std::uint64_t refusedWrites = 0;
        std::uint64_t writeErrors = 0;
        double startTimeSeconds = 0; // since the epoch
        friend bool operator==(const Counters&, const Counters&) = default;
    };

    std::vector<Fan> fans;
    std::vector<Temperature> temperatures;
    std::optional<double> systemWatts, cpuPackageWatts, batteryWatts, adapterWatts;
    std::optional<double> batteryChargeRatio;
    std::optional<Counters> counters; // the daemon's own; none for a one-shot look
    // The system policy the daemon runs; none for a one-shot look.
    struct Policy {
        bool inEffect = false;
        std::string preset;
        bool paused = false;
        friend bool operator==(const Policy&, const Policy&) = default;
    };
    std::optional<Policy> policy;
    // What the daemon's policy ran into; none for a one-shot look.
    struct Alerts {
        std::vector<HealthAlert> active;
        std::uint64_t raised[std::size(allAlertKinds)] = {};
        friend bool operator==(const Alerts&, const Alerts&) = default;
    };
    std::optional<Alerts> alerts = {};

    friend bool operator==(const MetricsSnapshot&, const MetricsSnapshot&) = default;
};

// The Prometheus text exposition format, version 0.0.4: HELP and TYPE for every family, a
// series for every reading there is and none for one that is missing, label values escaped.
std::string formatExposition(const MetricsSnapshot& snapshot);

} // namespace ventoral
