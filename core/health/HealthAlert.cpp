/*
 * Maps alert kinds to labels and back, gives each alert a key, tracks which alerts are in force,
 * and builds the text that alerts and notifications show. AlertBook::update gets the full list of
 * current alerts on each call and compares it with the last list by key. So an alert whose message
 * changes is reported as updated, not as cleared and raised again. The AlertText functions only
 * put strings together from the values they are given.
 */
#include "core/health/HealthAlert.h"

#include "core/common/Format.h"

#include <algorithm>
#include <cmath>

namespace ventoral {

// The return after the switch covers a value outside the enumerators, which no case catches; it
// falls back to the first kind's label.
const char* alertLabel(AlertKind kind) {
    switch (kind) {
    case AlertKind::fanStalled:
        return "fan_stalled";
    case AlertKind::fanFailed:
        return "fan_failed";
    case AlertKind::sensorLost:
        return "sensor_lost";
    case AlertKind::temperature:
        return "temperature";
    }
    return "fan_stalled";
}

// Searches allAlertKinds in order, so a label maps back only for the kinds listed there; an
// unknown label gives none.
std::optional<AlertKind> alertKindFromLabel(std::string_view label) {
    for (AlertKind kind : allAlertKinds) {
        if (label == alertLabel(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string HealthAlert::key() const {
    // An empty id falls back to the subject. Kind fanStalled with id "fan 2" gives
    // "fan_stalled:fan 2", and with no id and subject "GPU Fan" it gives "fan_stalled:GPU Fan".
    return std::string(alertLabel(kind)) + ":" + (id.empty() ? subject : id);
}

AlertChanges AlertBook::update(const std::vector<HealthAlert>& current) {
    AlertChanges changes;
    // Each current alert is matched against the previous list by key. A new key is raised and
    // counted, a known key with a different message is updated, and an unchanged one adds nothing.
    for (const HealthAlert& alert : current) {
        auto before = std::find_if(active_.begin(), active_.end(),
                                   [&](const HealthAlert& a) { return a.key() == alert.key(); });
        if (before == active_.end()) {
            changes.raised.push_back(alert);
            ++raised_[alert.kind];
        } else if (before->message != alert.message) {
            changes.updated.push_back(alert);
        }
    }
    // Keys that were present before but are absent now are cleared, in the previous list's order.
    for (const HealthAlert& alert : active_) {
        if (std::none_of(current.begin(), current.end(),
                         [&](const HealthAlert& a) { return a.key() == alert.key(); })) {
            changes.cleared.push_back(alert);
        }
    }
    // The new list replaces the old one whole, so its order becomes the order that active()
    // returns.
    active_ = current;
    return changes;
}

std::uint64_t AlertBook::raisedCount(AlertKind kind) const {
    auto found = raised_.find(kind);
    // A kind that was never raised counts 0.
    return found == raised_.end() ? 0 : found->second;
}

bool AlertBook::has(AlertKind kind, const std::string& subject) const {
    // Matches by subject, not by key, so alerts of one kind that share a subject but differ in id
    // all answer true.
    return std::any_of(active_.begin(), active_.end(), [&](const HealthAlert& a) {
        return a.kind == kind && a.subject == subject;
    });
}

namespace AlertText {
namespace {
std::string rpm(float value) {
    // Rounds to the nearest whole RPM: 2399.6 gives "2400 RPM".
    return std::to_string(std::lround(value)) + " RPM";
}
} // namespace

std::string stalledStill(const std::string& fan, float heldRPM) {
    return fan + " has stalled: it reads 0 RPM while held at " + rpm(heldRPM);
}

std::string stalledSlow(const std::string& fan, float speedRPM, float heldRPM) {
    return fan + " has stalled: it turns at " + rpm(speedRPM) + " while held at " + rpm(heldRPM);
}

std::string checkingAtFull(const std::string& stalled) {
    return stalled + ". It runs at full speed while it is checked.";
}

std::string turnsAtFull(const std::string& stalled) {
    return stalled + ". It turns at full speed, and stays there.";
}

std::string failed(const std::string& fan) {
    return fan + " has failed: it reads 0 RPM at full speed. It is back under the firmware's "
                 "control.";
}

std::string sensorLostPartly(const std::string& sensor, const std::string& curve) {
    return "No reading from " + sensor + ": \"" + curve +
           "\" follows its other channels until it returns.";
}

std::string temperatureAbove(const std::string& sensor, double celsius, double threshold,
                             double clearBelow) {
    // The reading is shown with one decimal, while the thresholds go through celsius. So 72 with
    // thresholds 70 and 65 gives "72.0°C", "70°C" and "65°C".
    return sensor + " reached " + cformat("%.1f", celsius) + "\u00B0C: its alert is at " +
           AlertText::celsius(threshold) + " and clears below " + AlertText::celsius(clearBelow);
}

std::string celsius(double value) {
    // %g drops trailing zeros: 70 gives "70°C" and 35.5 gives "35.5°C".
    return cformat("%g", value) + "\u00B0C";
}

const char* title(AlertKind kind) {
    switch (kind) {
    case AlertKind::fanStalled:
        return "Fan stalled";
    case AlertKind::fanFailed:
        return "Fan failed";
    case AlertKind::sensorLost:
        return "Sensor lost";
    case AlertKind::temperature:
        return "Temperature alert";
    }
    // The same fallback as alertLabel, for a value no case matches.
    return "Fan stalled";
}
} // namespace AlertText

} // namespace ventoral
