/*
 * Turns a metrics snapshot into the text exposition format. Each Family collects sample lines as
 * they are added, and formatExposition writes the families in a fixed order, each with its HELP
 * and TYPE header only when it has at least one sample. Absent and non-finite readings produce no
 * line, label values are escaped, and repeated names in a sensor or alert label are numbered, so
 * series stay unique. Counters, policy and alerts appear only when the snapshot carries them;
 * readMachineMetrics fills none of these.
 */
#include "helper/metrics/MetricsExposition.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace ventoral {
namespace {

using Labels = std::vector<std::pair<const char*, std::string>>;

// Backslash, double quote and newline are escaped, as a quoted label value needs; a"b becomes
// a\"b, and every other character passes through.
std::string escapedLabelValue(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '"':
            escaped += "\\\"";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The shortest text that reads back as the value; a value that came from a 32-bit float (as
// the controller's readings do) as the shortest that reads back as that float.
std::string sampleValue(double value) {
    // 64 characters hold the shortest round-trip text of any double; a conversion error still
    // yields "NaN" rather than a cut value.
    char text[64];
    // A float 0.1f widened to double equals its own float round-trip, so it prints "0.1" rather
    // than "0.10000000149011612". A true double 0.1 fails that test and prints as a double, also
    // "0.1".
    const auto single = static_cast<float>(value);
    const auto [end, error] = static_cast<double>(single) == value
                                  ? std::to_chars(text, text + sizeof text, single)
                                  : std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("NaN");
}

// One metric family: its header, then a line per sample; nothing at all without samples.
class Family {
public:
    Family(const char* name, const char* type, const char* help)
        : name_(name), type_(type), help_(help) {}

    // Labels keep the order given: fan="0" and label="Fan 0" give
    // ventoral_fan_speed_rpm{fan="0",label="Fan 0"} 1200.
    void add(const Labels& labels, std::optional<double> value) {
        if (!value || !std::isfinite(*value)) {
            return; // an absent reading is an absent series
        }
        std::string line = name_;
        if (!labels.empty()) {
            line += '{';
            for (std::size_t i = 0; i < labels.size(); ++i) {
                line += (i ? "," : "") + std::string(labels[i].first) + "=\"" +
                        escapedLabelValue(labels[i].second) + "\"";
            }
            line += '}';
        }
        samples_ += line + " " + sampleValue(*value) + "\n";
    }

    // A family with no samples writes nothing, header included, so an unread metric leaves no
    // trace.
    void writeTo(std::string& out) const {
        if (samples_.empty()) {
            return;
        }
        out += std::string("# HELP ") + name_ + " " + help_ + "\n# TYPE " + name_ + " " + type_ +
               "\n" + samples_;
    }

private:
    // Not owned: every caller passes string literals, which outlive the Family.
    const char* name_;
    const char* type_;
    const char* help_;
    std::string samples_;
};

// true gives 1, false gives 0, and an empty value gives no sample.
std::optional<double> flag(std::optional<bool> value) {
    return value ? std::optional<double>(*value ? 1 : 0) : std::nullopt;
}

} // namespace

const char* metricLabel(HandBackKind reason) {
    switch (reason) {
    case HandBackKind::clientLeft:
        return "client_left";
    case HandBackKind::sleep:
        return "sleep";
    case HandBackKind::stop:
        return "stop";
    case HandBackKind::thermalBackstop:
        return "thermal_backstop";
    }
    // Reached only for a value outside the named cases.
    return "unknown";
}

namespace {
// `name`, or "name (2)" and on where it is taken already; kept as taken.
std::string distinctName(std::set<std::string>& taken, const std::string& name) {
    // insert fails while the name is taken, so " (2)", " (3)" are tried in turn: "Drive" three
    // times gives "Drive", "Drive (2)", "Drive (3)".
    std::string distinct = name;
    for (int n = 2; !taken.insert(distinct).second; ++n) {
        distinct = name + " (" + std::to_string(n) + ")";
    }
    return distinct;
}
} // namespace

std::string formatExposition(const MetricsSnapshot& s) {
    Family speed("ventoral_fan_speed_rpm", "gauge", "Fan speed in revolutions per minute.");
    Family target("ventoral_fan_target_rpm", "gauge",
                  "Speed the fan is asked to turn at, in revolutions per minute.");
    Family minimum("ventoral_fan_min_rpm", "gauge",
                   "Slowest speed the fan reliably holds, in revolutions per minute.");
    Family maximum("ventoral_fan_max_rpm", "gauge",
                   "Fan speed at full duty, in revolutions per minute.");
    Family manual("ventoral_fan_manual", "gauge",
                  "1 while the fan is under manual control, 0 under its own.");
    Family held("ventoral_fan_held", "gauge",
                "1 while this helper daemon holds the fan for a client, else 0.");
    Family source("ventoral_fan_source", "gauge",
                  "1 for who has the fan now (firmware, policy or client), 0 for the others.");
    Family stalled("ventoral_fan_stalled", "gauge",
                   "1 while the fan is stalled or failed under the system policy, else 0.");
    for (const auto& fan : s.fans) {
        const Labels labels{{"fan", std::to_string(fan.index)}, {"label", fan.label}};
        speed.add(labels, fan.speedRPM);
        target.add(labels, fan.targetRPM);
        minimum.add(labels, fan.minimumRPM);
        maximum.add(labels, fan.maximumRPM);
        manual.add(labels, flag(fan.manual));
        held.add(labels, flag(fan.heldByDaemon));
        stalled.add(labels, flag(fan.stalled));
        // One series per name in fanSources: 1 for the name equal to the fan's source, 0 for the
        // rest; a source not in that list gives all zeros.
        if (fan.source) {
            for (const char* name : fanSources) {
                Labels each = labels;
                each.emplace_back("source", name);
                source.add(each, *fan.source == name ? 1 : 0);
            }
        }
    }
    Family policyActive("ventoral_system_policy_active", "gauge",
                        "1 while the helper daemon runs a system policy, else 0.");
    Family policyInfo("ventoral_system_policy_info", "gauge",
                      "The system policy in effect: what the fans without a preset of their own "
                      "follow; 1 while it runs the fans, 0 while it is paused.");
    // Active is written whenever the snapshot has a policy; info only while it is in effect,
    // labelled by preset, 1 while running and 0 while paused.
    if (s.policy) {
        policyActive.add({}, s.policy->inEffect ? 1 : 0);
        if (s.policy->inEffect) {
            policyInfo.add({{"preset", s.policy->preset}}, s.policy->paused ? 0 : 1);
        }
    }
    Family temperature("ventoral_temperature_celsius", "gauge",
                       "Temperature of a sensor channel in degrees Celsius.");
    // Two channels may share a name (two NVMe drives): series must be unique, so the later
    // ones are numbered, in the source's stable order.
    std::set<std::string> sensors;
    // One set for every channel, so numbering runs across the whole list, in its given order.
    for (const auto& t : s.temperatures) {
        temperature.add({{"sensor", distinctName(sensors, t.sensor)}}, t.celsius);
    }
    Family power("ventoral_power_watts", "gauge",
                 "Power of a rail in watts; the battery's is positive while it charges.");
    // Fixed rail labels; an unread rail has no series.
    power.add({{"rail", "system"}}, s.systemWatts);
    power.add({{"rail", "cpu_package"}}, s.cpuPackageWatts);
    power.add({{"rail", "battery"}}, s.batteryWatts);
    power.add({{"rail", "adapter"}}, s.adapterWatts);
    Family charge("ventoral_battery_charge_ratio", "gauge",
                  "Charge of the system battery, from 0 to 1.");
    charge.add({}, s.batteryChargeRatio);

    Family handBacks("ventoral_fan_handbacks_total", "counter",
                     "Fans the helper daemon handed back to their own control, by reason.");
    Family refused("ventoral_refused_writes_total", "counter",
                   "Fan and power writes the helper daemon refused.");
    Family errors("ventoral_write_errors_total", "counter",
                  "Fan and power writes the hardware did not take.");
    Family started("ventoral_helper_start_time_seconds", "gauge",
                   "Start time of the helper daemon since the Unix epoch in seconds.");
    // Zero is finite, so every counter and every hand-back reason gets a line once counters are
    // present.
    if (s.counters) {
        for (std::size_t i = 0; i < std::size(allHandBackKinds); ++i) {
            handBacks.add({{"reason", metricLabel(allHandBackKinds[i])}},
                          static_cast<double>(s.counters->handBacks[i]));
        }
        refused.add({}, static_cast<double>(s.counters->refusedWrites));
        errors.add({}, static_cast<double>(s.counters->writeErrors));
        started.add({}, s.counters->startTimeSeconds);
    }

    Family alertActive("ventoral_alert_active", "gauge",
                       "1 for each alert in force: a stalled or failed fan, a lost curve sensor.");
    Family alertsRaised("ventoral_alerts_raised_total", "counter",
                        "Alerts raised since the helper daemon started, by kind.");
    if (s.alerts) {
        // Two drives or two cards may share a name: numbered as the temperatures are.
        std::map<AlertKind, std::set<std::string>> said;
        for (const HealthAlert& alert : s.alerts->active) {
            alertActive.add({{"kind", alertLabel(alert.kind)},
                             {"subject", distinctName(said[alert.kind], alert.subject)}},
                            1);
        }
        // raised[i] counts allAlertKinds[i], so both must keep the same order.
        for (std::size_t i = 0; i < allAlertKinds.size(); ++i) {
            alertsRaised.add({{"kind", alertLabel(allAlertKinds[i])}},
                             static_cast<double>(s.alerts->raised[i]));
        }
    }

    std::string out;
    // This output order, not the order of declaration above, decides where each family appears in
    // the text.
    for (const Family* family :
         {&speed, &target, &minimum, &maximum, &manual, &held, &source, &temperature, &power,
          &charge, &handBacks, &refused, &errors, &started, &policyActive, &policyInfo, &stalled,
          &alertActive, &alertsRaised}) {
        family->writeTo(out);
    }
    return out;
}

} // namespace ventoral
