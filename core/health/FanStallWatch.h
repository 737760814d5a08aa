#pragma once

#include "core/control/FanController.h"
#include "core/health/HealthAlert.h"
#include "core/smc/FanLimits.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ventoral {

// How long a fan is given before its readings count, and how long they must be wrong. The
// settle times are the ones a calibration allows each step.
struct FanHealthTiming {
    double settle = 2;       // after a change of speed
    double startSettle = 5;  // after a start from standstill
    double stillFor = 5;     // at 0 RPM this long: stalled
    double slowFor = 15;     // below a third of the expected speed this long: stalled
    double checkAtFull = 5;  // at full speed this long, and still 0 RPM: failed
    double resumeGrace = 10; // readings after a resume are not judged
    double gap = 10;         // passes further apart (or back in time): as after a resume
    float stoppedRPM = 50;   // slower than this is standing still
    // A change smaller than this share of the range does not start a new settle.
    float changeFraction = 0.05f;
};

// Where nothing measured a fan's start, the share of its range that surely turns it.
inline constexpr float assumedStartFraction = 0.3f;

// One fan as a pass sees it.
struct FanWatchInput {
    std::int64_t fan = 0;
    std::string name;
    // We hold it manual and nobody else changed it: only such a fan is judged.
    bool held = false;
    float targetRPM = 0; // what its preset asks
    float minimumRPM = 0;
    float maximumRPM = 0;
    // The slowest target that surely turns it: below it the fan may stop, and is not judged.
    float startRPM = 0;
    std::optional<float> speedRPM; // none: it has no speed reading and is never judged
    // Its calibration says how fast it turns at the target; without that only a fan standing
    // still is judged.
    bool speedExpected = false;
};

enum class FanCondition { healthy, stalled, failed };

// What the pass must do with one fan.
struct FanVerdict {
    std::int64_t fan = 0;
    FanCondition condition = FanCondition::healthy;
    std::optional<float> overrideRPM = {}; // run it at this instead of its target
    bool handBack = false;                 // give it back to the firmware and leave it there
    friend bool operator==(const FanVerdict&, const FanVerdict&) = default;
};

// Notices fans that stop or crawl while held at a speed that should turn them: such a fan runs
// at full speed for a moment, and one still standing still then has failed and goes back to
// the firmware. Times are seconds on a monotonic clock.
class FanStallWatch {
public:
    explicit FanStallWatch(FanHealthTiming timing = {}) : timing_(timing) {}

    // One verdict for each input, in its order.
    std::vector<FanVerdict> observe(const std::vector<FanWatchInput>& fans, double now);
    // After sleep: nothing read in the grace time is judged, and a check under way starts again.
    void resumed(double now);
    // The user or an administrator takes the fans back: failed fans are tried again, and fans
    // kept at full speed go back to their targets.
    void forgetFailures();
    // The fan alerts in force, by fan.
    std::vector<HealthAlert> alerts() const;
    // What a fan's alert is known by, whatever its name: "fan 2".
    static std::string alertId(std::int64_t fan);
    FanCondition condition(std::int64_t fan) const;
    // One pass's command as the watch sees its fan: judged when `held`; its speed is read only
    // for a fan judged or already found wanting. The start is the calibration's, else the
    // driver's slowest speed, else 30 % of the range for a driver that says none.
    FanWatchInput input(const FanCommand& command, bool held,
                        const std::vector<FanLimitsInfo>& limits,
                        const std::function<std::optional<double>()>& readSpeed) const;

private:
    enum class Phase { watching, checking, turningAtFull, failed };
    struct Watch {
        Phase phase = Phase::watching;
        std::string name;
        std::optional<float> lastTarget;
        double settledAt = 0;
        std::optional<double> stillSince, slowSince;
        double checkingSince = 0;
        double lastSeen = 0;
        std::string stalled; // how it stalled
        std::string alert;   // what its alert says now
    };
    FanVerdict judge(Watch& watch, const FanWatchInput& fan, double now);
    // Back to watching from scratch: a check under way is not finished on stale readings.
    static void restart(Watch& watch);

    FanHealthTiming timing_;
    double graceUntil_ = 0;
    std::map<std::int64_t, Watch> watches_;
};

// Fans that follow the same curve as a stalled or failed fan run at least at this share of
// their range.
inline constexpr float curveMatesFloor = 0.7f;

// A pass's commands as the verdicts say: a stalled fan at its override, a failed one back to
// the firmware, and the fans of a curve one of whose fans stalled at least at the floor.
// `follows` tells what a fan follows.
void applyFanVerdicts(std::vector<FanCommand>& commands, const std::vector<FanVerdict>& verdicts,
                      const std::function<ActivePresetSelection(std::int64_t)>& follows);

// One alert for each channel a curve lost, naming it; a channel lost by several curves is
// said once.
std::vector<HealthAlert> lostSensorAlerts(const std::vector<LostCurveSensors>& lost);

} // namespace ventoral
