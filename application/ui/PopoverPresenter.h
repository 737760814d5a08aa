#pragma once

#include "application/ui/DetailRowsPresenter.h"
#include "application/ui/Palette.h"
#include "core/common/ApplicationId.h"
#include "core/health/HealthAlert.h"
#include "core/menubar/MenuBarLabel.h"
#include "core/policy/SystemPolicy.h"
#include "core/power/BatteryStateSnapshot.h"
#include "core/power/PowerTelemetrySnapshot.h"
#include "core/presets/PresetModel.h"
#include "core/telemetry/DashboardSection.h"
#include "core/telemetry/FanInfo.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

// The popover panel's texts, as the user reads them.
namespace PopoverText {
inline constexpr std::string_view batteryHeaderTooltip =
    "Inspect real-time power flow, adapter details, and battery health";
inline constexpr std::string_view healthSuffix = "% Health";
inline constexpr std::string_view coolingPrefix = "Cooling \u00B7 ";
inline constexpr std::string_view simBadge = "Sim";
inline constexpr std::string_view coolingTooltip = "Open Cooling & Fan Curves";
inline constexpr std::string_view safetyFallback = "Thermal Watchdog Active (Auto Restored)";
inline constexpr std::string_view authorizeTitle = "Authorize Fan Control";
inline constexpr std::string_view authorizingTitle = "Authorizing\u2026";
inline constexpr std::string_view authorizeSubtitle =
    "Administrator access required for manual RPM";
inline constexpr std::string_view manualTitle = "Manual Fan Speed";
inline constexpr std::string_view resetTooltip = "Restore System Auto fan control";
inline constexpr std::string_view dashboardTitle = "Dashboard";
inline constexpr std::string_view dashboardTooltip = "Open Ventoral Controller window";
inline constexpr std::string_view lowPowerTitle = "Low Power Mode";
inline constexpr std::string_view lowPowerOn = "On";
inline constexpr std::string_view lowPowerOff = "Off";
inline constexpr std::string_view enableLowPowerTooltip =
    "Enable Low Power Mode to reduce energy usage";
inline constexpr std::string_view disableLowPowerTooltip = "Disable Low Power Mode";
// A control with nothing to act on is dimmed to this, and says why on hover.
inline constexpr double unavailableOpacity = 0.5;
inline constexpr std::string_view lowPowerUnavailableTooltip =
    "Low Power Mode needs power-profiles-daemon or a firmware platform profile, and this "
    "computer has neither";
inline constexpr std::string_view telemetryInfoTitle = "Power Telemetry Sources";
inline constexpr std::string_view telemetryInfoText =
    "Reads the kernel's power rails (PSTR system load, PDTR adapter input, B0AV\u00D7B0AC battery "
    "rail, PDBR display backlight, D1\u2013D4 USB-C output) combined with the battery's "
    "power-supply health metrics.";
inline constexpr std::string_view powerDashboard = "Power Dashboard";
inline constexpr std::string_view batterySettings = "Battery Settings\u2026";
inline constexpr std::string_view highEnergyImpact = "High Energy Impact";
inline constexpr std::string_view deletePreset = "Delete Preset";
inline constexpr std::string_view applicationId = ApplicationId::name;
inline constexpr std::string_view fallbackVersion = "v1.2.2";
inline constexpr std::string_view systemDefaultLeftPrefix = "Fans left to the system default: ";
inline constexpr std::string_view systemDefaultRunsPrefix = "System default (";
inline std::string moreAlerts(std::size_t count) {
    return " (and " + std::to_string(count) + " more)";
}
} // namespace PopoverText

// One item of the footer's menu.
struct PopoverMenuItem {
    enum class Action { openDashboard, toggleSimulation, batterySettings, quit };
    std::string title;
    std::string symbol;
    Action action = Action::openDashboard;
    std::optional<DashboardSection> section; // for openDashboard
    bool destructive = false;
    friend bool operator==(const PopoverMenuItem&, const PopoverMenuItem&) = default;
};

// The cooling header's second line and colours.
struct CoolingHeader {
    ColorRole accent = ColorRole::blue;
    double circleOpacity = 0.12;
    std::string title; // "Cooling · 42%"
    bool showsSimBadge = false;
    std::string rpmText; // "2150 RPM"
    std::string cpuText; // "CPU 61°C"
    ColorRole cpuColor = ColorRole::secondary;
    std::string gpuText; // "GPU 55°C"
    friend bool operator==(const CoolingHeader&, const CoolingHeader&) = default;
};

// A preset pill: its fill and the colours of its icon and title.
struct PresetPill {
    std::string title;
    std::string symbol;
    RoleColor fill;
    ColorRole iconColor = ColorRole::accent;
    ColorRole titleColor = ColorRole::primary;
    bool active = false;
    friend bool operator==(const PresetPill&, const PresetPill&) = default;
};

// The manual speed section, for the first fan the engine lists.
struct ManualSliderSection {
    std::int64_t fanId = 0;
    double lower = 0;
    double upper = 0;
    std::string valueText; // "3500 RPM"
    ColorRole valueColor = ColorRole::secondary;
    bool showsReset = false;
    bool animatesExternalChanges = true;
    friend bool operator==(const ManualSliderSection&, const ManualSliderSection&) = default;
};

// The Low Power Mode button on both routes.
struct LowPowerButton {
    std::string symbol;
    RoleColor symbolColor;
    std::string tooltip;
    bool showsProgress = false;
    std::string stateText; // "On" or "Off" when not in progress
    bool requests = false; // what a click asks for
    bool on = false;
    bool enabled = true;  // there is a Low Power Mode to switch
    double opacity = 1.0; // dimmed when there is none
    friend bool operator==(const LowPowerButton&, const LowPowerButton&) = default;
};

namespace Popover {

ColorRole batteryAccent(const BatteryStateSnapshot& battery);
// "v" and the version, for this application; the fixed text otherwise.
std::string versionText(std::string_view applicationId, const std::optional<std::string>& version);
// The health capsule: the number when the battery has lost some of its capacity.
std::optional<int> healthCapsule(const BatteryHealthSnapshot& health);
CoolingHeader coolingHeader(const ActivePresetSelection& selection, bool isSimulatedMode,
                            int averageFanPercentage, float averageRPM, double cpuTemperature,
                            double gpuTemperature, bool hovered);
bool showsAuthorizationPill(bool isSimulatedMode, int hardwareFanCount, bool isAuthorized);
std::string safetyText(const std::optional<std::string>& safetyMessage);
// "System default (Balanced) runs 4 of 7 fans" while the machine's own policy runs some fan, or
// "Fans left to the system default: Balanced"; empty otherwise.
std::string systemDefaultText(const std::optional<PolicyStatus>& status, bool leftToIt);
// The first alert in force, and how many more there are: "… (and 2 more)"; empty without one.
std::string healthAlertText(const std::vector<HealthAlert>& alerts);
std::vector<PresetPill> builtinPills(const ActivePresetSelection& selection, ColorScheme scheme);
std::vector<PresetPill> customPills(const std::vector<CustomCurvePreset>& presets,
                                    const ActivePresetSelection& selection, ColorScheme scheme);
// None when the engine lists no fan.
std::optional<ManualSliderSection> manualSlider(const std::vector<FanInfo>& fans,
                                                const ActivePresetSelection& selection,
                                                double sliderRPM);
// `available`: there is a Low Power Mode to switch; without one the button is disabled and
// says why.
LowPowerButton lowPowerButton(bool isLowPowerMode, bool isToggling, ColorScheme scheme,
                              bool available = true);
// The colour of the button's plate while on (a fixed yellow) or off.
RoleColor lowPowerOffFill(ColorScheme scheme);
std::vector<PopoverMenuItem> footerMenu(bool isSimulatedMode, bool hasBatterySettings);
std::vector<PanelDetailRowModel> buildBatteryDetailRows(const BatteryStateSnapshot& battery,
                                                        const PowerTelemetrySnapshot& power,
                                                        const BatteryHealthSnapshot& health,
                                                        const GroupedInteger& grouped);

} // namespace Popover
} // namespace ventoral
