#pragma once

#include "application/privileged/PrivilegedWriteMode.h"
#include "application/ui/Palette.h"
#include "core/health/FanStallWatch.h"
#include "core/health/TemperatureAlerts.h"
#include "core/menubar/MenuBarLabel.h"
#include "core/policy/SystemPolicy.h"
#include "core/power/BatteryStateSnapshot.h"
#include "core/presets/FanAssignment.h"
#include "core/presets/PresetModel.h"
#include "core/smc/FanLimits.h"
#include "core/telemetry/DashboardSection.h"
#include "core/telemetry/FanInfo.h"
#include "core/telemetry/ThermalSensor.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ventoral {

// The dashboard's texts, as the user reads them.
namespace DashboardText {
inline constexpr std::string_view windowTitle = "Ventoral Controller";
inline constexpr std::string_view simulationSubtitle = "Simulation Active";
inline constexpr std::string_view identitySubtitle = "Thermal & Power";
inline constexpr std::string_view simulatedHardware = "Simulated Hardware";
inline constexpr std::string_view authRequired = "Auth Required";
inline constexpr std::string_view passiveCooling = "Passive Cooling";
inline constexpr std::string_view simulateHardware = "Simulate Hardware";
inline constexpr std::string_view useRealHardware = "Use Real Hardware";
inline constexpr std::string_view coolingSubtitleSimulated =
    "Virtual dual-fan thermal inertia simulation";
inline constexpr std::string_view coolingSubtitle =
    "Hardware fan speed control, presets, and custom thermal response curves";
inline constexpr std::string_view linkedFans = "Linked Fans";
inline constexpr std::string_view independentFans = "Independent Fans";
inline constexpr std::string_view linkedTooltip =
    "Synchronize manual RPM percentage across all fans";
inline constexpr std::string_view safetyTitle = "Thermal Watchdog Activated";
inline constexpr std::string_view acknowledge = "Acknowledge";
inline constexpr std::string_view authorizationTitle =
    "Administrator Privileges Required to Control Fans";
inline constexpr std::string_view authorizationText =
    "Authorize once to enable hardware fan writes via Privileged Helper.";
inline constexpr std::string_view authorizeButton = "Authorize Fan Control";
inline constexpr std::string_view authorizingButton = "Authorizing\u2026";
inline constexpr std::string_view errorFallback = "Hardware write error";
inline constexpr std::string_view manualPill = "Manual RPM";
inline constexpr std::string_view deletePreset = "Delete Preset";
inline constexpr std::string_view badgeManual = "Manual";
inline constexpr std::string_view badgeAuto = "Auto";
inline constexpr std::string_view rpm = "RPM";
inline constexpr std::string_view restoreAutoTooltip = "Restore System Auto Mode";
inline constexpr std::string_view fanlessTitle = "No Physical Fans Detected";
inline constexpr std::string_view fanlessText =
    "This computer uses passive cooling. Enable Simulation Mode to test virtual dual-fan "
    "curves and thermal response.";
inline constexpr std::string_view thermalOverview = "Thermal Overview";
inline constexpr std::string_view notCalibrated = "Not calibrated";
inline constexpr std::string_view limitsNotMeasured = "Limits not measured";
inline constexpr std::string_view calibrate = "Calibrate\u2026";
inline constexpr std::string_view calibrateTooltip =
    "Measure this fan's slowest and fastest speeds (about two minutes; safe to interrupt)";
inline constexpr std::string_view sensorsSubtitlePrefix = "Live readings across all ";
inline constexpr std::string_view sensorsSubtitleSuffix = " hardware temperature channels";
inline constexpr std::string_view filterPlaceholder = "Filter sensors\u2026";
inline constexpr std::string_view allChipPrefix = "All (";
inline constexpr std::string_view channelsHeadingPrefix = "Detected Thermal Channels (";
inline constexpr std::string_view noSensorsMatch = "No sensors match your current filter.";
inline constexpr std::string_view clearFilterTooltip = "Clear filter";
inline constexpr std::string_view noTrayNotice =
    "This desktop shows no tray, so Ventoral Controller opened its window instead. Closing it "
    "keeps the fans under control; start Ventoral Controller again to bring it back.";
inline constexpr std::string_view noTrayGnomeHint =
    " On GNOME, the \"AppIndicator and KStatusNotifierItem Support\" extension adds a tray.";
inline constexpr std::string_view follows = "Follows";
inline constexpr std::string_view followsActive = "Active preset";
inline constexpr std::string_view builtinSection = "Built-in presets";
inline constexpr std::string_view curvesSection = "Custom curves";
inline constexpr std::string_view ownSection = "Manual";
inline constexpr std::string_view restoreOwnTooltip = "Give this fan back to its driver";
inline constexpr std::string_view editOwnCurve = "Edit this fan's curve";
inline constexpr std::string_view ownManual = "Manual speed";
inline constexpr std::string_view systemDefaultPrefix = "System default: ";
inline constexpr std::string_view noSystemDefault = "No system default";
inline constexpr std::string_view noSystemDefaultText =
    "Before anyone logs in, and once this application quits, the firmware runs the fans.";
inline constexpr std::string_view systemDefaultRunsPrefix =
    "Runs the fans from boot whenever no session holds them. ";
inline constexpr std::string_view systemDefaultLeft =
    "This session has left its fans to it: choose a preset to take them back.";
inline constexpr std::string_view systemDefaultPausedPrefix = "Paused: ";
inline constexpr std::string_view makeSystemDefault = "Make this the system default";
inline constexpr std::string_view makeSystemDefaultTooltip =
    "Run the selected preset, your curves and each fan's own preset from boot, for everyone "
    "(asks for an administrator's password)";
inline constexpr std::string_view leaveToSystemDefault = "Leave fans to the system default";
inline constexpr std::string_view underSystemPolicyPrefix = "Run by the system default: ";
inline constexpr std::string_view stalledBadge = "Stalled";
inline constexpr std::string_view failedBadge = "Failed";
inline constexpr std::string_view alertAbovePrefix = "Alert above ";
inline constexpr std::string_view alertClearsPrefix = ", clears below ";
inline constexpr std::string_view alertAboveField = "Alert above (°C)";
inline constexpr std::string_view alertClearField = "Clears below (°C)";
inline constexpr std::string_view setAlert = "Set Alert";
inline constexpr std::string_view removeAlert = "Remove";
inline constexpr std::string_view alertTooltip = "Be told when this channel runs hot";
inline constexpr std::string_view alertNotANumber = "Enter the temperatures in °C";
inline constexpr std::string_view alertSeparator = " · ";
inline constexpr std::string_view setAlertFor = "Set a temperature alert for ";
inline constexpr std::string_view changeAlertFor = "Change the temperature alert for ";
} // namespace DashboardText

// One choice of a fan card's "Follows" picker: none follows the active selection.
struct FanFollowChoice {
    std::string title;
    std::string section;
    std::optional<FanAssignment> assignment;
    friend bool operator==(const FanFollowChoice&, const FanFollowChoice&) = default;
};

// One row of the sidebar.
struct SidebarRow {
    DashboardSection section = DashboardSection::cooling;
    std::string title;
    std::string symbol;
    ColorRole tint = ColorRole::blue;
    std::string trailing; // empty: nothing at the end
    ColorRole trailingColor = ColorRole::secondary;
    bool selected = false;
    friend bool operator==(const SidebarRow&, const SidebarRow&) = default;
};

// The sidebar's bottom: the hardware dot, its text and the simulation button.
struct HardwareFooter {
    ColorRole dot = ColorRole::cyan;
    std::string text;
    std::string buttonTitle;
    std::string buttonSymbol;
    friend bool operator==(const HardwareFooter&, const HardwareFooter&) = default;
};

// A pill of the cooling page's preset selector.
struct DashboardPresetPill {
    enum class Kind { builtin, custom, manual };
    Kind kind = Kind::builtin;
    std::string title;
    std::string symbol;
    bool active = false;
    ColorRole activeFill = ColorRole::accent; // the sliding capsule's colour under it
    friend bool operator==(const DashboardPresetPill&, const DashboardPresetPill&) = default;
};

// What a fan card shows of one fan.
struct FanCard {
    std::int64_t fanId = 0;
    std::string name;
    bool manual = false;
    ColorRole tint = ColorRole::blue; // spinner and badge
    std::string badge;
    std::string speedText;  // "2,150"
    std::string targetText; // "Target 2,400 (45%)"
    std::string minText;    // "Min 1,200"
    std::string maxText;    // "Max 6,000"
    double lower = 0;
    double upper = 1;
    bool animatesExternalChanges = true;
    friend bool operator==(const FanCard&, const FanCard&) = default;
};

// How the fan cards flow: as many columns as fit at a card's least width, no more than there
// are cards, so that a board with many fans wraps into rows instead of squeezing its sliders.
struct FanCardGrid {
    int columns = 1;
    double cardWidth = 0;
    friend bool operator==(const FanCardGrid&, const FanCardGrid&) = default;
};

// The machine's own fan policy on the cooling page; not shown where no daemon keeps one.
struct SystemDefaultBanner {
    bool shown = false;
    std::string title;
    std::string text;
    bool canLeave = false; // "Leave fans to the system default"
    friend bool operator==(const SystemDefaultBanner&, const SystemDefaultBanner&) = default;
};

// A fan whose limits are only assumed, and its calibration as it stands.
struct FanCalibrationBadge {
    bool shown = false;   // "Not calibrated" and its button
    bool running = false; // measuring this fan now
    double fraction = 0;  // while running
    std::string message;  // the last word of a measurement of this fan
    friend bool operator==(const FanCalibrationBadge&, const FanCalibrationBadge&) = default;
};

// One gauge of the thermal overview.
struct OverviewGauge {
    std::string title;
    std::string symbol;
    double temperature = 0; // NaN when it is not a reading of its own
    double lower = 0;
    double upper = 0;
    friend bool operator==(const OverviewGauge&, const OverviewGauge&) = default;
};

// A category chip of the sensors page; no category is "All".
struct SensorChip {
    std::optional<SensorCategory> category;
    std::string title;
    std::string symbol;
    bool selected = false;
    friend bool operator==(const SensorChip&, const SensorChip&) = default;
};

// Lower-cases a text as the user's locale does.
using LocaleLowercase = std::function<std::string(const std::string&)>;

namespace Dashboard {

ColorRole sectionTint(DashboardSection section);
std::string identitySubtitle(bool isSimulatedMode);
// `batteryPercent` with `charging` describe a present battery; none when there is no battery.
std::vector<SidebarRow> sidebarRows(DashboardSection selected, std::size_t sensorCount,
                                    const BatteryStateSnapshot& battery);
// The selected row's fill; none means the desktop's inactive selection colour.
std::optional<RoleColor> selectionFill(bool windowActive, ColorScheme scheme);
// The privilege's title as a panel shows it.
std::string privilegeTitle(PrivilegedWriteMode mode);
HardwareFooter hardwareFooter(bool isSimulatedMode, int hardwareFanCount, bool isAuthorized,
                              PrivilegedWriteMode privilegeStatus);

std::string coolingSubtitle(bool isSimulatedMode);
bool showsLinkedButton(std::size_t fanCount);
// A sideways strip's offset that shows [itemStart, itemStart + itemLength] with `margin` to
// spare, moving as little as it can; and its offset after a wheel turn (either axis; a notch
// is 120).
double revealOffset(double offset, double viewport, double content, double itemStart,
                    double itemLength, double margin);
double wheelOffset(double offset, double viewport, double content, double angleDeltaX,
                   double angleDeltaY);
inline constexpr double minimumFanCardWidth = 300;
inline constexpr double fanCardSpacing = 14;
FanCardGrid fanCardGrid(double availableWidth, std::size_t cards);
bool showsAuthorizationBanner(bool isSimulatedMode, int hardwareFanCount, bool isAuthorized);
std::string errorText(const std::string& message);
std::vector<DashboardPresetPill> presetPills(const ActivePresetSelection& selection,
                                             const std::vector<CustomCurvePreset>& presets);
// The active selection ("Active preset: Balanced"), each built-in, each custom curve, and a
// manual speed of the fan's own, held at `manualRPM`.
std::vector<FanFollowChoice> fanFollowChoices(const ActivePresetSelection& active,
                                              const std::vector<CustomCurvePreset>& curves,
                                              float manualRPM);
// A picker's headings: each entry's section where a section starts, empty elsewhere and for
// entries of no section.
std::vector<std::string> pickerHeadings(const std::vector<std::string>& sections);
// The reset button's tooltip: for a fan with a preset of its own, the reset is its alone.
std::string restoreTooltip(bool ownPreset);
// The choice `own` is; the first (the active selection) when it is none.
std::size_t fanFollowIndex(const std::optional<FanAssignment>& own,
                           const std::vector<FanFollowChoice>& choices);

FanCard fanCard(const FanInfo& fan, const ActivePresetSelection& selection,
                const GroupedInteger& grouped);
// A fan whose limits are only assumed: no figure computed from them reads as a measurement. Its
// target's percentage is its driver's duty (when known) and its limits are said not measured.
FanCard withAssumedLimits(FanCard card, const FanInfo& fan, std::optional<double> duty,
                          const GroupedInteger& grouped);
FanCalibrationBadge calibrationBadge(std::int64_t fanIndex,
                                     const std::vector<FanLimitsInfo>& limits,
                                     const FanCalibrationStatus& calibration);
// The four gauges. A figure that is no reading of its own is absent (NaN): a GPU or
// neural-engine figure that only follows the CPU's, and the battery's stand-in where neither
// the battery nor a sensor gave a temperature.
std::vector<OverviewGauge> overviewGauges(double cpu, double gpu, bool gpuMeasured, double ane,
                                          bool aneMeasured, double battery, bool batteryMeasured);

// `leftToIt`: this session left its fans to the system default.
SystemDefaultBanner systemDefaultBanner(const std::optional<PolicyStatus>& status, bool leftToIt);
// "Run by the system default: Balanced" for a fan the policy runs now; empty for any other.
std::string systemPolicyNote(std::int64_t fan, const std::optional<PolicyStatus>& status);

// A fan card's word on the fan's health: "Stalled" or "Failed" with the alert's own words;
// empty for a healthy fan.
struct FanHealthMark {
    std::string badge;
    std::string note;
    friend bool operator==(const FanHealthMark&, const FanHealthMark&) = default;
};
FanHealthMark fanHealthMark(FanCondition condition, std::int64_t fan,
                            const std::vector<HealthAlert>& alerts);

// A sensor row's temperature alert: what is set, and whether it is raised now.
struct SensorAlertMark {
    std::string thresholdText; // "Alert above 70°C, clears below 65°C"; empty: none set
    bool raised = false;
    std::string subtitle;   // its category, and its alert where one is set
    std::string bellSymbol; // "bell", "bell.fill" once set, "bell.badge.fill" while raised
    ColorRole bellTint = ColorRole::secondary;
    std::string accessibleName; // the bell's, saying what is set
    bool removable = false;
    std::string aboveText; // the editor's fields: what is set, or what is suggested
    std::string clearBelowText;
    friend bool operator==(const SensorAlertMark&, const SensorAlertMark&) = default;
};
// `categoryTitle`: how the row names the sensor's category.
SensorAlertMark sensorAlertMark(const ThermalSensor& sensor, const std::string& categoryTitle,
                                const std::vector<TemperatureThreshold>& thresholds,
                                const std::vector<HealthAlert>& alerts);
// The editor's fields as a threshold for `sensor`, or why they are not one. A clear
// temperature left empty is 5 °C below the alert's.
std::variant<TemperatureThreshold, std::string> thresholdFromFields(const std::string& sensor,
                                                                    const std::string& above,
                                                                    const std::string& clearBelow);

// Why there is no tray item; `currentDesktop` is XDG_CURRENT_DESKTOP.
std::string noTrayNotice(std::string_view currentDesktop);

std::string sensorsSubtitle(std::size_t sensorCount);
std::vector<SensorChip> sensorChips(const std::vector<ThermalSensor>& sensors,
                                    std::optional<SensorCategory> selected);
std::string channelsHeading(std::size_t filteredCount);
// The sensors the list shows: by category and search text, sorted by category title, then
// hottest first.
std::vector<ThermalSensor> filteredSensors(const std::vector<ThermalSensor>& sensors,
                                           std::optional<SensorCategory> category,
                                           const std::string& searchText,
                                           const LocaleLowercase& lowercase);
std::string sensorTemperatureText(double temperature);
ColorRole sensorTemperatureColor(double temperature);

} // namespace Dashboard
} // namespace ventoral
