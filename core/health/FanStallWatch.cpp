/*
 * Watches each held fan for a stall and moves it through phases: watching; checking, where it is
 * driven at full speed; then turning at full or failed. `observe` takes one input per fan each
 * pass, built by `input`, and returns verdicts. `applyFanVerdicts` rewrites the pass's commands
 * from those verdicts, while `alerts` and `condition` report the phases. `resumed` opens a grace
 * period and restarts every watch; `forgetFailures` drops failed and turning-at-full watches so
 * the fans are judged afresh.
 */
#include "core/health/FanStallWatch.h"

#include <algorithm>
#include <cmath>

namespace ventoral {

std::vector<FanVerdict> FanStallWatch::observe(const std::vector<FanWatchInput>& fans, double now) {
    std::vector<FanVerdict> verdicts;
    // A fan no longer listed has nothing left to say.
    std::erase_if(watches_, [&](const auto& entry) {
        return std::none_of(fans.begin(), fans.end(),
                            [&](const FanWatchInput& f) { return f.fan == entry.first; });
    });
    for (const FanWatchInput& fan : fans) {
        auto found = watches_.find(fan.fan);
        // Only a held fan with a finite speed reading is judged.
        const bool judged = fan.held && fan.speedRPM && std::isfinite(*fan.speedRPM);
        // An unjudged fan with no watch gets a healthy verdict and no watch is made; a new watch
        // starts with `lastSeen` at now, so its first gap is zero.
        if (found == watches_.end()) {
            if (!judged) {
                verdicts.push_back({fan.fan});
                continue;
            }
            found = watches_.emplace(fan.fan, Watch{}).first;
            found->second.lastSeen = now;
        }
        Watch& watch = found->second;
        watch.name = fan.name;
        const double since = now - watch.lastSeen;
        watch.lastSeen = now;
        // A failed fan stays failed even when it is no longer held or read, because this comes
        // before the unjudged case.
        if (watch.phase == Phase::failed) {
            // Left to the firmware until someone takes it back.
            verdicts.push_back({fan.fan, FanCondition::failed, std::nullopt, true});
            continue;
        }
        if (!judged) {
            // Another program has it, or its reading is gone: nothing it does now is ours to
            // judge, and a stall seen before ends with our hold.
            watches_.erase(found);
            verdicts.push_back({fan.fan});
            continue;
        }
        // A long gap between observations, or a clock that went backwards, drops the settle and
        // stall timers.
        if (since > timing_.gap || since < 0) {
            restart(watch);
        }
        verdicts.push_back(judge(watch, fan, now));
    }
    return verdicts;
}

// Leaves `settledAt`, `checkingSince` and the texts as they are; a failed watch is never
// restarted.
void FanStallWatch::restart(Watch& watch) {
    if (watch.phase == Phase::failed) {
        return;
    }
    watch.phase = Phase::watching;
    watch.lastTarget.reset();
    watch.stillSince.reset();
    watch.slowSince.reset();
}

FanVerdict FanStallWatch::judge(Watch& watch, const FanWatchInput& fan, double now) {
    const float speed = *fan.speedRPM;
    const float full = fan.maximumRPM;
    // While checking, the fan is driven at full. It becomes turning-at-full once it reaches the
    // stopped threshold, or fails and is handed back after `checkAtFull` seconds without doing so.
    if (watch.phase == Phase::checking) {
        if (speed >= timing_.stoppedRPM) {
            watch.phase = Phase::turningAtFull;
            watch.alert = AlertText::turnsAtFull(watch.stalled);
        } else if (now - watch.checkingSince >= timing_.checkAtFull) {
            watch.phase = Phase::failed;
            watch.alert = AlertText::failed(fan.name);
            return {fan.fan, FanCondition::failed, std::nullopt, true};
        }
        return {fan.fan, FanCondition::stalled, full, false};
    }
    // Stays at full until `forgetFailures`, a restart, or the fan dropping out of the list.
    if (watch.phase == Phase::turningAtFull) {
        return {fan.fan, FanCondition::stalled, full, false};
    }

    if (fan.targetRPM < fan.startRPM) {
        // It may stand still here by right; a rise from here starts a new settle.
        restart(watch);
        return {fan.fan};
    }
    const bool still = speed < timing_.stoppedRPM;
    const float range = fan.maximumRPM - fan.minimumRPM;
    // A target counts as changed the first time, or when it moves more than `changeFraction` of
    // the range; each change restarts the settle period and clears both stall timers.
    const bool changed = !watch.lastTarget || std::fabs(fan.targetRPM - *watch.lastTarget) >
                                                  timing_.changeFraction * std::fabs(range);
    if (changed) {
        watch.lastTarget = fan.targetRPM;
        watch.settledAt = now + (still ? timing_.startSettle : timing_.settle);
        watch.stillSince.reset();
        watch.slowSince.reset();
    }
    // During the grace period the target is still tracked, but no stall timer may start.
    if (now < graceUntil_) {
        watch.stillSince.reset();
        watch.slowSince.reset();
        return {fan.fan};
    }
    // Slow counts only when the fan's limits were measured and it turns below a third of its
    // target; a 3000 RPM target is slow below 1000.
    const bool slow = fan.speedExpected && speed < fan.targetRPM / 3;
    if (still) {
        watch.stillSince = watch.stillSince.value_or(now);
    } else {
        watch.stillSince.reset();
    }
    if (slow) {
        watch.slowSince = watch.slowSince.value_or(now);
    } else {
        watch.slowSince.reset();
    }
    // The timers run during the settle period, but no stall is declared before `settledAt`.
    if (now < watch.settledAt) {
        return {fan.fan};
    }
    const bool stalledStill = watch.stillSince && now - *watch.stillSince >= timing_.stillFor;
    const bool stalledSlow = watch.slowSince && now - *watch.slowSince >= timing_.slowFor;
    if (!stalledStill && !stalledSlow) {
        return {fan.fan};
    }
    // The message depends on whether the fan is still now, not on which of the two timers ran out.
    watch.stalled = still ? AlertText::stalledStill(fan.name, fan.targetRPM)
                          : AlertText::stalledSlow(fan.name, speed, fan.targetRPM);
    watch.phase = Phase::checking;
    watch.checkingSince = now;
    watch.alert = AlertText::checkingAtFull(watch.stalled);
    return {fan.fan, FanCondition::stalled, full, false};
}

FanWatchInput FanStallWatch::input(const FanCommand& command, bool held,
                                   const std::vector<FanLimitsInfo>& limits,
                                   const std::function<std::optional<double>()>& readSpeed) const {
    const std::int64_t id = command.fan.id;
    FanWatchInput fan;
    fan.fan = id;
    fan.name = command.fan.name;
    fan.held = held;
    fan.targetRPM = command.rpm;
    fan.minimumRPM = command.fan.minRPM;
    fan.maximumRPM = command.fan.maxRPM;
    // The speed is read only for a held fan or one already not healthy, so `readSpeed` is called
    // at most once and is skipped otherwise.
    if (held || condition(id) != FanCondition::healthy) {
        if (auto speed = readSpeed()) {
            fan.speedRPM = static_cast<float>(*speed);
        }
    }
    auto known = std::find_if(limits.begin(), limits.end(),
                              [&](const FanLimitsInfo& l) { return l.index == id; });
    // A fan absent from `limits` is treated as having driver-reported limits.
    const FanLimitsSource source = known == limits.end() ? FanLimitsSource::driver : known->source;
    fan.speedExpected = source == FanLimitsSource::measured;
    // Measured: its start; assumed: the duty floor keeps every target at or above it.
    fan.startRPM = command.fan.minRPM;
    // Driver limits whose minimum is at or below the stopped threshold get an assumed start speed
    // at `assumedStartFraction` of the range above the minimum.
    if (source == FanLimitsSource::driver && command.fan.minRPM <= timing_.stoppedRPM) {
        fan.startRPM =
            command.fan.minRPM + assumedStartFraction * (command.fan.maxRPM - command.fan.minRPM);
    }
    return fan;
}

void FanStallWatch::resumed(double now) {
    graceUntil_ = now + timing_.resumeGrace;
    for (auto& [fan, watch] : watches_) {
        restart(watch);
    }
}

void FanStallWatch::forgetFailures() {
    std::erase_if(watches_, [](const auto& entry) {
        return entry.second.phase == Phase::failed || entry.second.phase == Phase::turningAtFull;
    });
}

std::string FanStallWatch::alertId(std::int64_t fan) {
    return "fan " + std::to_string(fan);
}

std::vector<HealthAlert> FanStallWatch::alerts() const {
    std::vector<HealthAlert> alerts;
    for (const auto& [fan, watch] : watches_) {
        if (watch.phase == Phase::watching) {
            continue;
        }
        alerts.push_back(
            {watch.phase == Phase::failed ? AlertKind::fanFailed : AlertKind::fanStalled,
             watch.name, watch.alert, alertId(fan)});
    }
    return alerts;
}

// Checking and turning-at-full both report as stalled.
FanCondition FanStallWatch::condition(std::int64_t fan) const {
    auto found = watches_.find(fan);
    if (found == watches_.end() || found->second.phase == Phase::watching) {
        return FanCondition::healthy;
    }
    return found->second.phase == Phase::failed ? FanCondition::failed : FanCondition::stalled;
}

// First gathers the temperature-driven selections of troubled fans; then, for each command, a
// hand-back sets automatic, an override sets manual at the override speed, and a manual command
// that shares a troubled selection is raised to at least `curveMatesFloor` of its range.
void applyFanVerdicts(std::vector<FanCommand>& commands, const std::vector<FanVerdict>& verdicts,
                      const std::function<ActivePresetSelection(std::int64_t)>& follows) {
    std::vector<ActivePresetSelection> troubled;
    for (const FanVerdict& verdict : verdicts) {
        if (verdict.condition == FanCondition::healthy) {
            continue;
        }
        const ActivePresetSelection selection = follows(verdict.fan);
        // Every preset that follows a temperature: a custom curve, or a built-in but Auto and
        // Max (whose fans are the firmware's, or already at full speed).
        const bool curve =
            selection.kind() == ActivePresetSelection::Kind::custom ||
            (selection.kind() == ActivePresetSelection::Kind::builtin && !selection.isAutomatic() &&
             selection.builtinType() != BuiltinPresetType::max);
        if (curve) {
            troubled.push_back(selection);
        }
    }
    for (FanCommand& command : commands) {
        auto verdict = std::find_if(verdicts.begin(), verdicts.end(),
                                    [&](const FanVerdict& v) { return v.fan == command.fan.id; });
        if (verdict != verdicts.end() && verdict->handBack) {
            command.mode = FanMode::automatic;
            continue;
        }
        if (verdict != verdicts.end() && verdict->overrideRPM) {
            command.mode = FanMode::manual;
            command.rpm = *verdict->overrideRPM;
            continue;
        }
        if (command.mode != FanMode::manual || troubled.empty()) {
            continue;
        }
        const ActivePresetSelection selection = follows(command.fan.id);
        if (std::find(troubled.begin(), troubled.end(), selection) != troubled.end()) {
            const FanInfo& fan = command.fan;
            command.rpm =
                std::max(command.rpm, fan.minRPM + curveMatesFloor * (fan.maxRPM - fan.minRPM));
        }
    }
}

// Makes one alert for each key across all curves: the first one seen is kept, unless a later curve
// has lost every channel, in which case that full-speed message replaces it.
std::vector<HealthAlert> lostSensorAlerts(const std::vector<LostCurveSensors>& lost) {
    std::vector<HealthAlert> alerts;
    for (const LostCurveSensors& curve : lost) {
        for (const CurveChannel& channel : curve.channels) {
            HealthAlert alert{AlertKind::sensorLost,
                              channel.name.empty() ? channel.id : channel.name, "", channel.id};
            alert.message = curve.allGone
                                ? ControlText::curveSensorsGone(curve)
                                : AlertText::sensorLostPartly(alert.subject, curve.presetName);
            auto said = std::find_if(alerts.begin(), alerts.end(),
                                     [&](const HealthAlert& a) { return a.key() == alert.key(); });
            if (said == alerts.end()) {
                alerts.push_back(std::move(alert));
            } else if (curve.allGone) {
                *said = std::move(alert); // the fans at full speed are what matters
            }
        }
    }
    return alerts;
}

} // namespace ventoral
