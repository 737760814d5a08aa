/*
 * Pure functions that turn snapshots of engine and settings values into the dashboard's display
 * records: sidebar rows, footer, preset pills, fan cards, banners, gauges, sensor chips and
 * alert-editor fields. They keep no state and use no Qt types; callers get back plain structs of
 * strings, numbers and colour roles. Several functions work in pairs. fanFollowChoices builds the
 * list that fanFollowIndex searches and pickerHeadings labels, and sensorAlertMark fills the
 * editor fields that thresholdFromFields parses back. The geometry helpers clamp horizontal scroll
 * offsets and size the fan-card grid.
 */
#include "application/ui/DashboardPresenter.h"

#include "application/ui/ErrorWording.h"
#include "core/common/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ventoral::Dashboard {
namespace {

std::string text(std::string_view view) {
    return std::string(view);
}

// Rounds to the nearest integer, with halves going away from zero. NaN or infinity becomes 0, so a
// missing reading shows as 0 instead of reaching llround.
long long whole(double value) {
    return std::isfinite(value) ? std::llround(value) : 0;
}

} // namespace

// The switch covers each section. The trailing return serves values outside the enum.
ColorRole sectionTint(DashboardSection section) {
    switch (section) {
    case DashboardSection::cooling:
        return ColorRole::blue;
    case DashboardSection::batteryPower:
        return ColorRole::green;
    case DashboardSection::sensors:
        return ColorRole::orange;
    case DashboardSection::menuBar:
        return ColorRole::indigo;
    }
    return ColorRole::blue;
}

std::string identitySubtitle(bool isSimulatedMode) {
    return text(isSimulatedMode ? DashboardText::simulationSubtitle
                                : DashboardText::identitySubtitle);
}

// One row per section, in allDashboardSections order; only the selected section's row is marked.
// Sensors get a count only when there is at least one. Battery gets its percentage only when a
// battery is present, green while charging: 72 while charging gives "72%" in green.
std::vector<SidebarRow> sidebarRows(DashboardSection selected, std::size_t sensorCount,
                                    const BatteryStateSnapshot& battery) {
    std::vector<SidebarRow> rows;
    for (DashboardSection section : allDashboardSections) {
        SidebarRow row{section, text(title(section)), text(iconName(section)), sectionTint(section),
                       {},      ColorRole::secondary, section == selected};
        if (section == DashboardSection::sensors && sensorCount > 0) {
            row.trailing = std::to_string(sensorCount);
        } else if (section == DashboardSection::batteryPower && battery.isPresent) {
            row.trailing = std::to_string(battery.percentage) + "%";
            row.trailingColor = battery.isCharging ? ColorRole::green : ColorRole::secondary;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// An inactive window gets no accent fill, and the caller chooses its grey. An active one uses the
// accent role with 0.22 for the dark scheme and 0.14 otherwise.
std::optional<RoleColor> selectionFill(bool windowActive, ColorScheme scheme) {
    if (!windowActive) {
        return std::nullopt;
    }
    return RoleColor{ColorRole::accent, scheme == ColorScheme::dark ? 0.22 : 0.14};
}

// Every mode except dbusDaemon shows its raw value.
std::string privilegeTitle(PrivilegedWriteMode mode) {
    // The route is D-Bus here; the stored and reported name stays as it is.
    if (mode == PrivilegedWriteMode::dbusDaemon) {
        return "Privileged D-Bus Daemon";
    }
    return text(rawValue(mode));
}

// Simulation wins over everything else: an orange dot and a button back to real hardware, returned
// early. With fans, the dot is green with the privilege route when authorized, or yellow with an
// auth-required note. With no fans, it is cyan for passive cooling. Both non-simulated cases offer
// the simulate button.
HardwareFooter hardwareFooter(bool isSimulatedMode, int hardwareFanCount, bool isAuthorized,
                              PrivilegedWriteMode privilegeStatus) {
    HardwareFooter footer;
    if (isSimulatedMode) {
        footer.dot = ColorRole::orange;
        footer.text = text(DashboardText::simulatedHardware);
        footer.buttonTitle = text(DashboardText::useRealHardware);
        footer.buttonSymbol = "cpu";
        return footer;
    }
    if (hardwareFanCount > 0) {
        footer.dot = isAuthorized ? ColorRole::green : ColorRole::yellow;
        footer.text =
            isAuthorized ? privilegeTitle(privilegeStatus) : text(DashboardText::authRequired);
    } else {
        footer.dot = ColorRole::cyan;
        footer.text = text(DashboardText::passiveCooling);
    }
    footer.buttonTitle = text(DashboardText::simulateHardware);
    footer.buttonSymbol = "wand.and.stars";
    return footer;
}

std::string coolingSubtitle(bool isSimulatedMode) {
    return text(isSimulatedMode ? DashboardText::coolingSubtitleSimulated
                                : DashboardText::coolingSubtitle);
}

namespace {
// Keeps the offset within [0, content − viewport]. When the content fits in the viewport, that
// upper bound is 0, so the strip stays at 0.
double clampOffset(double offset, double viewport, double content) {
    return std::clamp(offset, 0.0, std::max(0.0, content - viewport));
}
} // namespace

// Scrolls the least needed to show the item with `margin` on both sides, checking the leading edge
// first. Example: offset 100, viewport 300, item at 350 with length 80 and margin 10. 340 is not
// below 100, but 440 > 400, so the offset becomes 140. The result is then clamped.
double revealOffset(double offset, double viewport, double content, double itemStart,
                    double itemLength, double margin) {
    if (itemStart - margin < offset) {
        offset = itemStart - margin;
    } else if (itemStart + itemLength + margin > offset + viewport) {
        offset = itemStart + itemLength + margin - viewport;
    }
    return clampOffset(offset, viewport, content);
}

// Horizontal delta is preferred, and vertical is used only when horizontal is zero. Each 120 units
// of angle delta, one standard notch, moves 48 points. A positive delta scrolls back: offset 100
// with dy = 120 gives 52, clamped.
double wheelOffset(double offset, double viewport, double content, double angleDeltaX,
                   double angleDeltaY) {
    constexpr double pointsPerNotch = 48;
    const double delta = angleDeltaX != 0 ? angleDeltaX : angleDeltaY;
    return clampOffset(offset - delta / 120 * pointsPerNotch, viewport, content);
}

// Columns are the largest n with n·minimum + (n−1)·spacing ≤ width, held between 1 and the card
// count; with no cards, that is 1. Negative width counts as 0. Card width shares what remains
// after the n−1 gaps, so a single column can be narrower than the minimum, down to 0.
FanCardGrid fanCardGrid(double availableWidth, std::size_t cards) {
    const double width = std::max(0.0, availableWidth);
    const auto fitting = static_cast<std::size_t>(
        std::floor((width + fanCardSpacing) / (minimumFanCardWidth + fanCardSpacing)));
    const std::size_t columns =
        std::clamp<std::size_t>(fitting, 1, std::max<std::size_t>(cards, 1));
    return {static_cast<int>(columns), (width - fanCardSpacing * static_cast<double>(columns - 1)) /
                                           static_cast<double>(columns)};
}

bool showsLinkedButton(std::size_t fanCount) {
    return fanCount >= 2;
}

// Shown only on real hardware that has fans but lacks authorization.
bool showsAuthorizationBanner(bool isSimulatedMode, int hardwareFanCount, bool isAuthorized) {
    return !isSimulatedMode && hardwareFanCount > 0 && !isAuthorized;
}

// An empty message gets the fallback text; any other is reworded by inLinuxWords.
std::string errorText(const std::string& message) {
    return message.empty() ? text(DashboardText::errorFallback) : inLinuxWords(message);
}

// Order is built-ins, then custom presets, then the manual pill. The manual pill exists, and is
// always selected, only while a fixed manual selection is active. This order defines the index
// that selectPill and deletePill receive.
std::vector<DashboardPresetPill> presetPills(const ActivePresetSelection& selection,
                                             const std::vector<CustomCurvePreset>& presets) {
    using Kind = ActivePresetSelection::Kind;
    std::vector<DashboardPresetPill> pills;
    for (BuiltinPresetType type : allBuiltinPresetTypes) {
        pills.push_back({DashboardPresetPill::Kind::builtin, text(rawValue(type)),
                         text(iconName(type)),
                         selection.kind() == Kind::builtin && selection.builtinType() == type,
                         ColorRole::accent});
    }
    for (const CustomCurvePreset& preset : presets) {
        pills.push_back({DashboardPresetPill::Kind::custom, preset.name, "chart.xyaxis.line",
                         selection.kind() == Kind::custom && selection.customId() == preset.id,
                         ColorRole::indigo});
    }
    if (selection.kind() == Kind::manualFixed) {
        pills.push_back({DashboardPresetPill::Kind::manual, text(DashboardText::manualPill),
                         "slider.horizontal.3", true, ColorRole::teal});
    }
    return pills;
}

// Index 0 is "follows active" and carries no assignment. After it come built-ins, then curves,
// then own manual at the given RPM. setFanFollows's `choice`, fanFollowIndex and pickerHeadings
// all rely on this order.
std::vector<FanFollowChoice> fanFollowChoices(const ActivePresetSelection& active,
                                              const std::vector<CustomCurvePreset>& curves,
                                              float manualRPM) {
    std::vector<FanFollowChoice> choices;
    choices.push_back({text(DashboardText::followsActive) + ": " + presetTitle(active, curves), "",
                       std::nullopt});
    for (BuiltinPresetType type : allBuiltinPresetTypes) {
        choices.push_back({std::string(rawValue(type)), text(DashboardText::builtinSection),
                           FanAssignment{ActivePresetSelection::builtin(type), 0}});
    }
    for (const CustomCurvePreset& curve : curves) {
        choices.push_back({curve.name, text(DashboardText::curvesSection),
                           FanAssignment{ActivePresetSelection::custom(curve.id), 0}});
    }
    choices.push_back({text(DashboardText::ownManual), text(DashboardText::ownSection),
                       FanAssignment::manual(manualRPM)});
    return choices;
}

// A section name appears only where a run of equal names starts, and empty names never get a
// heading. Example: ["", "Built-in", "Built-in", "Curves"] gives ["", "Built-in", "", "Curves"].
std::vector<std::string> pickerHeadings(const std::vector<std::string>& sections) {
    std::vector<std::string> headings;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const bool starts = !sections[i].empty() && (i == 0 || sections[i - 1] != sections[i]);
        headings.push_back(starts ? sections[i] : std::string());
    }
    return headings;
}

std::string restoreTooltip(bool ownPreset) {
    return text(ownPreset ? DashboardText::restoreOwnTooltip : DashboardText::restoreAutoTooltip);
}

// No assignment of its own means the fan follows the active preset, which is choice 0. The search
// starts at 1 and compares only `selection`, not the assignment's other field; the first match
// wins. No match also falls back to 0.
std::size_t fanFollowIndex(const std::optional<FanAssignment>& own,
                           const std::vector<FanFollowChoice>& choices) {
    if (!own) {
        return 0;
    }
    for (std::size_t i = 1; i < choices.size(); ++i) {
        if (choices[i].assignment && choices[i].assignment->selection == own->selection) {
            return i;
        }
    }
    return 0;
}

// Speed, target and limits are rounded and grouped. The target percentage is targetPercentage ×
// 100, rounded. `upper` is at least min + 1, so the slider range is never empty: min = max = 1200
// gives 1201. Cards animate outside changes unless a fixed manual selection is active.
FanCard fanCard(const FanInfo& fan, const ActivePresetSelection& selection,
                const GroupedInteger& grouped) {
    FanCard card;
    card.fanId = fan.id;
    card.name = fan.name;
    card.manual = fan.mode == FanMode::manual;
    card.tint = card.manual ? ColorRole::teal : ColorRole::blue;
    card.badge = text(card.manual ? DashboardText::badgeManual : DashboardText::badgeAuto);
    card.speedText = grouped(whole(fan.currentRPM));
    card.targetText = "Target " + grouped(whole(fan.targetRPM)) + " (" +
                      std::to_string(whole(fan.targetPercentage() * 100)) + "%)";
    card.minText = "Min " + grouped(whole(fan.minRPM));
    card.maxText = "Max " + grouped(whole(fan.maxRPM));
    card.lower = fan.minRPM;
    card.upper = std::max<double>(fan.maxRPM, static_cast<double>(fan.minRPM) + 1);
    card.animatesExternalChanges = selection.kind() != ActivePresetSelection::Kind::manualFixed;
    return card;
}

// Drops the percentage from the target. When a duty is known, it is clamped to 0..1 and shown
// instead: 0.456 gives "(duty 46%)". The min text becomes the not-measured note, and max is
// cleared.
FanCard withAssumedLimits(FanCard card, const FanInfo& fan, std::optional<double> duty,
                          const GroupedInteger& grouped) {
    card.targetText = "Target " + grouped(whole(fan.targetRPM));
    if (duty) {
        card.targetText +=
            " (duty " + std::to_string(whole(std::clamp(*duty, 0.0, 1.0) * 100)) + "%)";
    }
    card.minText = text(DashboardText::limitsNotMeasured);
    card.maxText.clear();
    return card;
}

// Progress and message count only when the calibration status names this fan. The badge shows
// while this fan calibrates, or when its limits are assumed and calibratable. A fan missing from
// `limits` shows it only while calibrating.
FanCalibrationBadge calibrationBadge(std::int64_t fanIndex,
                                     const std::vector<FanLimitsInfo>& limits,
                                     const FanCalibrationStatus& calibration) {
    FanCalibrationBadge badge;
    const auto it = std::find_if(limits.begin(), limits.end(),
                                 [&](const FanLimitsInfo& l) { return l.index == fanIndex; });
    const bool thisFan = calibration.index == fanIndex;
    badge.running = thisFan && calibration.running;
    badge.fraction = badge.running ? calibration.fraction : 0;
    badge.message = thisFan ? calibration.message : std::string();
    badge.shown = badge.running || (it != limits.end() && it->calibratable &&
                                    it->source == FanLimitsSource::assumed);
    return badge;
}

// Unmeasured readings become NaN so that the view can mark the gauge absent. The CPU value is
// always passed through.
std::vector<OverviewGauge> overviewGauges(double cpu, double gpu, bool gpuMeasured, double ane,
                                          bool aneMeasured, double battery, bool batteryMeasured) {
    const double absent = std::numeric_limits<double>::quiet_NaN();
    return {{"CPU Average", "cpu", cpu, 25, 105},
            {"GPU Peak", "display", gpuMeasured ? gpu : absent, 25, 105},
            {"Neural Engine", "brain", aneMeasured ? ane : absent, 25, 105},
            {"Battery Pack", "battery.100percent", batteryMeasured ? battery : absent, 20, 60}};
}

// No status gives the default-constructed banner. Once a status exists, the banner is shown. Its
// text goes to a pause reason first, then to the left note, then to a fan count. Example: 3 fans
// with 2 running gives "It runs 2 of the 3 fans now." A single fan gets the yes-or-no wording.
SystemDefaultBanner systemDefaultBanner(const std::optional<PolicyStatus>& status, bool leftToIt) {
    SystemDefaultBanner banner;
    if (!status) {
        return banner;
    }
    banner.shown = true;
    if (!status->inEffect) {
        banner.title = text(DashboardText::noSystemDefault);
        banner.text = text(DashboardText::noSystemDefaultText);
        return banner;
    }
    banner.title = text(DashboardText::systemDefaultPrefix) + status->preset;
    banner.canLeave = !leftToIt;
    if (!status->pausedBecause.empty()) {
        banner.text = text(DashboardText::systemDefaultPausedPrefix) + status->pausedBecause;
    } else if (leftToIt) {
        banner.text = text(DashboardText::systemDefaultLeft);
    } else {
        const std::size_t runs = status->fansRun();
        const std::size_t fans = status->fans.size();
        banner.text = text(DashboardText::systemDefaultRunsPrefix) +
                      (fans == 1 ? (runs ? "It runs the fan now." : "It does not run the fan now.")
                                 : "It runs " + std::to_string(runs) + " of the " +
                                       std::to_string(fans) + " fans now.");
    }
    return banner;
}

// Gives a note only for the first entry of this fan whose source is the policy; otherwise the
// result is empty, as it is with no status.
std::string systemPolicyNote(std::int64_t fan, const std::optional<PolicyStatus>& status) {
    if (!status) {
        return {};
    }
    for (const PolicyFanStatus& each : status->fans) {
        if (each.index == fan && each.source == FanSource::policy) {
            return text(DashboardText::underSystemPolicyPrefix) + each.preset;
        }
    }
    return {};
}

// A healthy fan gets an empty mark. Otherwise the badge says failed or stalled. The note is taken
// from the first stall or fail alert whose id is this fan's FanStallWatch id, and is left empty
// when there is none.
FanHealthMark fanHealthMark(FanCondition condition, std::int64_t fan,
                            const std::vector<HealthAlert>& alerts) {
    if (condition == FanCondition::healthy) {
        return {};
    }
    FanHealthMark mark;
    mark.badge = text(condition == FanCondition::failed ? DashboardText::failedBadge
                                                        : DashboardText::stalledBadge);
    for (const HealthAlert& alert : alerts) {
        if ((alert.kind == AlertKind::fanStalled || alert.kind == AlertKind::fanFailed) &&
            alert.id == FanStallWatch::alertId(fan)) {
            mark.note = alert.message;
            break;
        }
    }
    return mark;
}

namespace {
// %g drops trailing zeros: 55 gives "55", 52.5 gives "52.5".
std::string celsiusField(double value) {
    return cformat("%g", value);
}

// Trims, accepts a comma as the decimal mark, and drops one leading '+', which from_chars rejects.
// The whole string must parse, and inf or nan are refused. " 72,5 " gives 72.5 and "+80" gives 80,
// while "80C" and "" give nothing.
std::optional<double> parseCelsius(const std::string& field) {
    std::string value(trimWhitespace(field));
    // Either decimal mark, whatever the locale.
    std::replace(value.begin(), value.end(), ',', '.');
    if (value.starts_with('+')) {
        value.erase(0, 1);
    }
    if (value.empty()) {
        return std::nullopt;
    }
    double parsed = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(parsed)) {
        return std::nullopt;
    }
    return parsed;
}

// The gap between raising and clearing: used for the suggested clear field and when the clear
// field is left blank.
constexpr double suggestedHysteresis = 5;
} // namespace

// The name falls back to the sensor's id. Without an alert, the fields are prefilled with max(now
// + 10, 50) rounded up to a multiple of 5, clamped to [50, highest], with an unreadable
// temperature taken as 40. So 63 °C suggests 75 and 70. With an alert, the fields hold its values,
// and the mark counts as raised while a temperature alert carries this sensor's id.
SensorAlertMark sensorAlertMark(const ThermalSensor& sensor, const std::string& categoryTitle,
                                const std::vector<TemperatureThreshold>& thresholds,
                                const std::vector<HealthAlert>& alerts) {
    SensorAlertMark mark;
    const std::string name = sensor.name.empty() ? sensor.id : sensor.name;
    mark.subtitle = categoryTitle;
    mark.bellSymbol = "bell";
    mark.accessibleName = text(DashboardText::setAlertFor) + name;
    auto set = std::find_if(thresholds.begin(), thresholds.end(),
                            [&](const TemperatureThreshold& t) { return t.sensor == sensor.id; });
    if (set == thresholds.end()) {
        // A little above where it runs now, as a start; within what may be set.
        const double now = std::isfinite(sensor.temperature) ? sensor.temperature : 40;
        const double above = std::clamp(std::ceil(std::max(now + 10, 50.0) / 5) * 5, 50.0,
                                        TemperatureThresholdLimits::highest);
        mark.aboveText = celsiusField(above);
        mark.clearBelowText = celsiusField(above - suggestedHysteresis);
        return mark;
    }
    mark.thresholdText = text(DashboardText::alertAbovePrefix) + AlertText::celsius(set->above) +
                         text(DashboardText::alertClearsPrefix) +
                         AlertText::celsius(set->clearBelow);
    mark.aboveText = celsiusField(set->above);
    mark.clearBelowText = celsiusField(set->clearBelow);
    mark.raised = std::any_of(alerts.begin(), alerts.end(), [&](const HealthAlert& a) {
        return a.kind == AlertKind::temperature && a.id == sensor.id;
    });
    mark.subtitle += text(DashboardText::alertSeparator) + mark.thresholdText;
    mark.bellSymbol = mark.raised ? "bell.badge.fill" : "bell.fill";
    mark.bellTint = mark.raised ? ColorRole::red : ColorRole::accent;
    mark.accessibleName = text(DashboardText::changeAlertFor) + name + ": " + mark.thresholdText;
    mark.removable = true;
    return mark;
}

// The raise field must parse. A blank clear field becomes raise − 5, but non-blank text that fails
// to parse is an error. thresholdProblem then checks the pair. Example: "80" and "" give 80 and
// 75.
std::variant<TemperatureThreshold, std::string> thresholdFromFields(const std::string& sensor,
                                                                    const std::string& above,
                                                                    const std::string& clearBelow) {
    const auto raise = parseCelsius(above);
    if (!raise) {
        return text(DashboardText::alertNotANumber);
    }
    std::optional<double> clear = parseCelsius(clearBelow);
    if (!clear) {
        if (!trimWhitespace(clearBelow).empty()) {
            return text(DashboardText::alertNotANumber);
        }
        clear = *raise - suggestedHysteresis;
    }
    TemperatureThreshold threshold{sensor, *raise, *clear};
    if (auto problem = thresholdProblem(threshold)) {
        return *problem;
    }
    return threshold;
}

// The GNOME hint is added when the desktop string contains "GNOME", case-sensitively, anywhere in
// it.
std::string noTrayNotice(std::string_view currentDesktop) {
    std::string notice = text(DashboardText::noTrayNotice);
    if (currentDesktop.find("GNOME") != std::string_view::npos) {
        notice += DashboardText::noTrayGnomeHint;
    }
    return notice;
}

std::string sensorsSubtitle(std::size_t sensorCount) {
    return text(DashboardText::sensorsSubtitlePrefix) + std::to_string(sensorCount) +
           text(DashboardText::sensorsSubtitleSuffix);
}

// "All (n)" comes first and is selected when no category is chosen. Then comes one chip per
// category with at least one sensor, in allSensorCategories order. A selected category with no
// sensors gets no chip, so no chip shows as selected.
std::vector<SensorChip> sensorChips(const std::vector<ThermalSensor>& sensors,
                                    std::optional<SensorCategory> selected) {
    std::vector<SensorChip> chips;
    chips.push_back({std::nullopt,
                     text(DashboardText::allChipPrefix) + std::to_string(sensors.size()) + ")",
                     "square.grid.2x2", !selected.has_value()});
    for (SensorCategory category : allSensorCategories) {
        const auto count =
            std::count_if(sensors.begin(), sensors.end(),
                          [&](const ThermalSensor& s) { return s.category == category; });
        if (count > 0) {
            chips.push_back({category,
                             text(rawValue(category)) + " (" + std::to_string(count) + ")",
                             text(iconName(category)), selected == category});
        }
    }
    return chips;
}

std::string channelsHeading(std::size_t filteredCount) {
    return text(DashboardText::channelsHeadingPrefix) + std::to_string(filteredCount) + ")";
}

// The category filter comes first, then the search. A trimmed, lowercased needle must occur in the
// sensor's name or its category's raw name, and a blank needle keeps all. Results sort by category
// raw name, then hottest first; stable_sort keeps input order for equal temperatures.
std::vector<ThermalSensor> filteredSensors(const std::vector<ThermalSensor>& sensors,
                                           std::optional<SensorCategory> category,
                                           const std::string& searchText,
                                           const LocaleLowercase& lowercase) {
    const std::string needle = lowercase(std::string(trimWhitespace(searchText)));
    std::vector<ThermalSensor> kept;
    for (const ThermalSensor& sensor : sensors) {
        if (category && sensor.category != *category) {
            continue;
        }
        if (!needle.empty() && lowercase(sensor.name).find(needle) == std::string::npos &&
            lowercase(text(rawValue(sensor.category))).find(needle) == std::string::npos) {
            continue;
        }
        kept.push_back(sensor);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const ThermalSensor& a, const ThermalSensor& b) {
        const std::string_view ta = rawValue(a.category);
        const std::string_view tb = rawValue(b.category);
        if (ta != tb) {
            return ta < tb;
        }
        return a.temperature > b.temperature;
    });
    return kept;
}

// One decimal with a degree sign: 72.46 gives "72.5 °C".
std::string sensorTemperatureText(double temperature) {
    return cformat("%.1f \u00B0C", temperature);
}

// Only readings strictly above 78 turn orange; 78 itself stays primary.
ColorRole sensorTemperatureColor(double temperature) {
    return temperature > 78 ? ColorRole::orange : ColorRole::primary;
}

} // namespace ventoral::Dashboard
