#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

// What an alert is about. The label is what metrics and the journal call it.
enum class AlertKind { fanStalled, fanFailed, sensorLost, temperature };
inline constexpr std::array<AlertKind, 4> allAlertKinds{
    AlertKind::fanStalled, AlertKind::fanFailed, AlertKind::sensorLost, AlertKind::temperature};
const char* alertLabel(AlertKind kind);
std::optional<AlertKind> alertKindFromLabel(std::string_view label);

// One condition that lasts: a fan that stalled or failed, a sensor a curve lost, a channel
// above its threshold. `subject` names what it is about, the same while it lasts.
struct HealthAlert {
    AlertKind kind = AlertKind::fanStalled;
    std::string subject; // what people call it
    std::string message;
    // What it is known by when two have one name (a fan's index, a channel's id); empty: the
    // subject.
    std::string id = {};
    // Tells one condition from another, whatever its message says now.
    std::string key() const;
    friend bool operator==(const HealthAlert&, const HealthAlert&) = default;
};

// What changed since the alerts were last looked at.
struct AlertChanges {
    std::vector<HealthAlert> raised;
    std::vector<HealthAlert> updated; // still there, with a new message
    std::vector<HealthAlert> cleared;
    bool empty() const { return raised.empty() && updated.empty() && cleared.empty(); }
};

// The alerts in force, and how many of each kind were raised since it began.
class AlertBook {
public:
    // `current` is every alert in force now, in the order to show them.
    AlertChanges update(const std::vector<HealthAlert>& current);
    const std::vector<HealthAlert>& active() const { return active_; }
    std::uint64_t raisedCount(AlertKind kind) const;
    bool has(AlertKind kind, const std::string& subject) const;

private:
    std::vector<HealthAlert> active_;
    std::map<AlertKind, std::uint64_t> raised_;
};

namespace AlertText {
// "GPU Fan has stalled: it reads 0 RPM while held at 2400 RPM"
std::string stalledStill(const std::string& fan, float heldRPM);
// "GPU Fan has stalled: it turns at 500 RPM while held at 2400 RPM"
std::string stalledSlow(const std::string& fan, float speedRPM, float heldRPM);
// "… It runs at full speed while it is checked."
std::string checkingAtFull(const std::string& stalled);
// "… It turns at full speed, and stays there."
std::string turnsAtFull(const std::string& stalled);
// "GPU Fan has failed: it reads 0 RPM at full speed. It is back under the firmware's
// control."
std::string failed(const std::string& fan);
// "No reading from nvme Composite: "Case" follows its other channels until it returns."
std::string sensorLostPartly(const std::string& sensor, const std::string& curve);
// "nvme Composite reached 72.0°C: its alert is at 70°C and clears below 65°C"
std::string temperatureAbove(const std::string& sensor, double celsius, double threshold,
                             double clearBelow);
// A temperature as an alert sets it: "70°C", "35.5°C".
std::string celsius(double value);
// How a notification heads each kind.
const char* title(AlertKind kind);
} // namespace AlertText

} // namespace ventoral
