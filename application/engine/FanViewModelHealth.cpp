// Fan health and alerts: fans this session holds that stall, curves that lose a channel,
// channels above the user's thresholds, and what the daemon's policy reports of its own.
#include "application/engine/FanViewModel.h"

#include <algorithm>

namespace ventoral {
namespace {

// Only differences of these values are used, so the clock's epoch does not matter.
double seconds(TimePoint at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

// Polls further apart than this mean the machine slept.
constexpr double sleptAfter = 30;

} // namespace

// The first pass has no previous time, so the gap counts as 0. For example, a gap of 45 seconds or
// one of -2 both call resumed, since neither can be trusted for stall timing.
void FanViewModel::watchFanHealth(ControlPass& pass) {
    const TimePoint at = now();
    const double since = lastHealthPass_ ? seconds(at) - seconds(*lastHealthPass_) : 0;
    // A long pause is a sleep; a clock set back is as untrustworthy.
    if (since > sleptAfter || since < 0) {
        stallWatch_.resumed(seconds(at));
    }
    lastHealthPass_ = at;
    const auto& written = controller_.pipeline().lastWrittenState();
    const auto& contested = controller_.pipeline().contestedFans();
    std::vector<FanWatchInput> watched;
    for (const FanCommand& command : pass.commands) {
        const std::int64_t id = command.fan.id;
        // Only a fan this session has set manual, and nobody changed since, is judged.
        const auto ours = written.find(id);
        // A fan is also not held while the fans are left to the system default, or while that same
        // fan is being calibrated.
        const bool held = command.mode == FanMode::manual && ours != written.end() &&
                          ours->second.mode == FanMode::manual && !contested.contains(id) &&
                          !fansLeftToSystemDefault_.value &&
                          !(calibration_.value.running && calibration_.value.index == id);
        // The speed reader is passed as a callable that captures by reference. The SMC is read
        // through it, on the stall watch's terms.
        watched.push_back(stallWatch_.input(command, held, fanLimits_.value,
                                            [&] { return collaborators_.smc.readFanSpeed(id); }));
    }
    const std::vector<FanVerdict> verdicts = stallWatch_.observe(watched, seconds(at));
    // Verdicts are applied with a lookup of the selection each fan actually follows: its own
    // preset or the shared one.
    applyFanVerdicts(pass.commands, verdicts, [&](std::int64_t fan) {
        return controller_.follows(fan, activeSelection_.value).selection;
    });
}

// Replaces the previous temperature alerts outright, then republishes the merged list.
void FanViewModel::watchTemperatures(const TelemetrySnapshot& snapshot) {
    temperatureAlerts_ = temperatureWatch_.observe(temperatureThresholds_.value, snapshot.sensors);
    publishHealthAlerts();
}

// Merge order sets precedence on duplicate keys. Stall alerts come first, then lost-channel curve
// alerts, temperature alerts and the policy's alerts. The first alert with a given key wins.
// stable_sort keeps that insertion order within a rank. For example, a temperature alert followed
// by a fanStalled alert ends with the stalled one first.
void FanViewModel::publishHealthAlerts() {
    std::vector<HealthAlert> alerts = stallWatch_.alerts();
    auto add = [&](const std::vector<HealthAlert>& more) {
        for (const HealthAlert& alert : more) {
            if (std::none_of(alerts.begin(), alerts.end(),
                             [&](const HealthAlert& a) { return a.key() == alert.key(); })) {
                alerts.push_back(alert);
            }
        }
    };
    add(curveAlerts_);
    add(temperatureAlerts_);
    if (systemPolicy_.value) {
        // Said as the system default's: its fans and thresholds are not this session's to change.
        std::vector<HealthAlert> policy = systemPolicy_.value->alerts;
        for (HealthAlert& alert : policy) {
            alert.message = EngineText::systemDefaultAlertPrefix + alert.message;
        }
        add(policy);
    }
    // Fans that failed or stalled first: they are what most needs a hand.
    auto rank = [](AlertKind kind) {
        switch (kind) {
        case AlertKind::fanFailed:
            return 0;
        case AlertKind::fanStalled:
            return 1;
        case AlertKind::sensorLost:
            return 2;
        case AlertKind::temperature:
            return 3;
        }
        // Reached only for a value outside the listed kinds, which then ranks with temperature
        // alerts.
        return 3;
    };
    std::stable_sort(alerts.begin(), alerts.end(), [&](const HealthAlert& a, const HealthAlert& b) {
        return rank(a.kind) < rank(b.kind);
    });
    publish(healthAlerts_, std::move(alerts));
}

// This session's own stall verdict wins. Otherwise the policy decides: a fan it lists as stalled
// becomes failed only if a fanFailed alert carries that fan's alert id, and stalled otherwise.
FanCondition FanViewModel::fanCondition(std::int64_t index) const {
    if (FanCondition own = stallWatch_.condition(index); own != FanCondition::healthy) {
        return own;
    }
    if (!systemPolicy_.value) {
        return FanCondition::healthy;
    }
    const PolicyStatus& policy = *systemPolicy_.value;
    const bool stalled = std::any_of(policy.fans.begin(), policy.fans.end(), [&](const auto& fan) {
        return fan.index == index && fan.stalled;
    });
    if (!stalled) {
        return FanCondition::healthy;
    }
    const bool failed = std::any_of(policy.alerts.begin(), policy.alerts.end(), [&](const auto& a) {
        return a.kind == AlertKind::fanFailed && a.id == FanStallWatch::alertId(index);
    });
    return failed ? FanCondition::failed : FanCondition::stalled;
}

// True when a poll must read the channels behind curves or behind temperature thresholds.
bool FanViewModel::watchesChannels() const {
    return curvesFollowChannels() || !temperatureThresholds_.value.empty();
}

// Returns the problem text and changes nothing if the threshold is rejected. Otherwise it saves,
// publishes, and re-checks at once against the last snapshot so alerts do not wait for the next
// poll.
std::optional<std::string>
FanViewModel::setTemperatureAlert(const TemperatureThreshold& threshold) {
    if (auto problem = thresholdProblem(threshold)) {
        return problem;
    }
    auto thresholds = withThreshold(temperatureThresholds_.value, threshold);
    collaborators_.presetManager.saveTemperatureThresholds(thresholds);
    publish(temperatureThresholds_, std::move(thresholds));
    if (latestSnapshot_) {
        watchTemperatures(*latestSnapshot_);
    }
    return std::nullopt;
}

// Unlike setting a threshold, removal is not validated. An unknown sensor name still saves and
// republishes the list.
void FanViewModel::removeTemperatureAlert(const std::string& sensor) {
    auto thresholds = withoutThreshold(temperatureThresholds_.value, sensor);
    collaborators_.presetManager.saveTemperatureThresholds(thresholds);
    publish(temperatureThresholds_, std::move(thresholds));
    if (latestSnapshot_) {
        watchTemperatures(*latestSnapshot_);
    }
}

} // namespace ventoral
