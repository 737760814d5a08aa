#pragma once

#include "application/menubar/TrioIconRenderKey.h"
#include "application/privileged/FanWriter.h"
#include "core/common/MainThread.h"
#include "core/control/FanController.h"
#include "core/control/TelemetryDemand.h"
#include "core/health/FanStallWatch.h"
#include "core/menubar/MenuBarLabel.h"
#include "core/power/AppEnergyEntry.h"
#include "core/power/BatteryStateSnapshot.h"
#include "core/power/PowerBatteryService.h"
#include "core/power/PowerFlowDiagramState.h"
#include "core/power/PowerInfoBarState.h"
#include "core/power/PowerTelemetrySnapshot.h"
#include "core/presets/FanPresetManager.h"
#include "core/simulation/FanSimulationService.h"
#include "core/smc/SMCService.h"
#include "core/telemetry/DashboardSection.h"
#include "core/telemetry/TelemetrySnapshot.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ventoral {

struct EngineScenario;

// The services the engine reads and drives, fixed at construction.
struct FanViewModelCollaborators {
    FanViewModelCollaborators(SMCService& smc_, FanSimulationService& sim_,
                              PowerBatteryService& powerService_, FanPresetManager& presetManager_,
                              FanWriter& writer_)
        : smc(smc_), sim(sim_), powerService(powerService_), presetManager(presetManager_),
          writer(writer_) {}

    SMCService& smc;
    FanSimulationService& sim;
    PowerBatteryService& powerService;
    FanPresetManager& presetManager;
    FanWriter& writer;
    WallClock now = systemWallClock();
    std::function<double()> systemUptime;
    std::function<bool()> systemIsDark;  // the tray's appearance
    std::function<double()> screenScale; // pixels per point of the main screen
    // The system's Low Power Mode now, and a subscription to its changes (called back on any
    // thread); either may be absent.
    std::function<bool()> isLowPowerModeEnabled = nullptr;
    // The same read from the system again, after a switch; absent: `isLowPowerModeEnabled`.
    std::function<bool()> readLowPowerModeBack = nullptr;
    // Whether there is a Low Power Mode to switch; absent: there is.
    std::function<bool()> isLowPowerModeAvailable = nullptr;
    std::function<void(std::function<void(bool)>)> subscribeToPowerState = nullptr;
    // Told the fans left to another program, each with why, whenever that list changes.
    std::function<void(const std::vector<std::string>&)> contestedFansChanged = nullptr;
};

namespace EngineText {
inline constexpr const char* authorizationRequired =
    "Fan control requires administrator privileges. Click 'Authorize Fan Control' to enable.";
inline std::string anotherController(const std::string& fan) {
    return "Another program is also controlling " + fan +
           ": it changed the fan twice after Ventoral set it. Ventoral has stopped writing it; "
           "choose a preset to take it back.";
}
inline constexpr const char* systemDefaultAlertPrefix = "System default: ";
} // namespace EngineText

// The engine: the published state every view reads, the telemetry loop, and the fans driven
// from the active preset. Main thread only.
class FanViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(ventoral::DashboardSection selectedDashboardSection READ selectedDashboardSection
                   NOTIFY selectedDashboardSectionChanged)
    Q_PROPERTY(bool isSimulatedMode READ isSimulatedMode NOTIFY isSimulatedModeChanged)
    Q_PROPERTY(int hardwareFanCount READ hardwareFanCount NOTIFY hardwareFanCountChanged)
    Q_PROPERTY(std::vector<ventoral::FanInfo> fans READ fans NOTIFY fansChanged)
    Q_PROPERTY(std::vector<ventoral::ThermalSensor> sensors READ sensors NOTIFY sensorsChanged)
    Q_PROPERTY(double cpuTemperature READ cpuTemperature NOTIFY cpuTemperatureChanged)
    Q_PROPERTY(double gpuTemperature READ gpuTemperature NOTIFY gpuTemperatureChanged)
    Q_PROPERTY(double aneTemperature READ aneTemperature NOTIFY aneTemperatureChanged)
    Q_PROPERTY(
        ventoral::BatteryStateSnapshot batteryState READ batteryState NOTIFY batteryStateChanged)
    Q_PROPERTY(ventoral::PowerTelemetrySnapshot powerTelemetry READ powerTelemetry NOTIFY
                   powerTelemetryChanged)
    Q_PROPERTY(ventoral::BatteryHealthSnapshot batteryHealth READ batteryHealth NOTIFY
                   batteryHealthChanged)
    Q_PROPERTY(std::vector<ventoral::AppEnergyEntry> topEnergyApps READ topEnergyApps NOTIFY
                   topEnergyAppsChanged)
    Q_PROPERTY(std::vector<ventoral::PowerHistoryPoint> powerHistory READ powerHistory NOTIFY
                   powerHistoryChanged)
    Q_PROPERTY(ventoral::ActivePresetSelection activeSelection READ activeSelection NOTIFY
                   activeSelectionChanged)
    Q_PROPERTY(std::vector<ventoral::CustomCurvePreset> customPresets READ customPresets NOTIFY
                   customPresetsChanged)
    Q_PROPERTY(bool isSafetyTripped READ isSafetyTripped NOTIFY isSafetyTrippedChanged)
    Q_PROPERTY(
        std::optional<std::string> safetyMessage READ safetyMessage NOTIFY safetyMessageChanged)
    Q_PROPERTY(ventoral::ManualRPMMap manualRPM READ manualRPM NOTIFY manualRPMChanged)
    Q_PROPERTY(
        bool isLinkedManualControl READ isLinkedManualControl NOTIFY isLinkedManualControlChanged)
    Q_PROPERTY(ventoral::MenuBarDisplaySettings menuBarSettings READ menuBarSettings NOTIFY
                   menuBarSettingsChanged)
    Q_PROPERTY(ventoral::PrivilegedWriteMode privilegeStatus READ privilegeStatus NOTIFY
                   privilegeStatusChanged)
    Q_PROPERTY(bool isAuthorized READ isAuthorized NOTIFY isAuthorizedChanged)
    Q_PROPERTY(bool isAuthorizing READ isAuthorizing NOTIFY isAuthorizingChanged)
    Q_PROPERTY(bool isTogglingLowPowerMode READ isTogglingLowPowerMode NOTIFY
                   isTogglingLowPowerModeChanged)
    Q_PROPERTY(bool isLowPowerModeAvailable READ isLowPowerModeAvailable NOTIFY
                   isLowPowerModeAvailableChanged)
    Q_PROPERTY(std::optional<std::string> lastErrorMessage READ lastErrorMessage NOTIFY
                   lastErrorMessageChanged)
    Q_PROPERTY(bool isPopoverVisible READ isPopoverVisible NOTIFY isPopoverVisibleChanged)
    Q_PROPERTY(bool isPopoverShowingBatteryDetails READ isPopoverShowingBatteryDetails NOTIFY
                   isPopoverShowingBatteryDetailsChanged)
    Q_PROPERTY(bool isDashboardVisible READ isDashboardVisible NOTIFY isDashboardVisibleChanged)
    Q_PROPERTY(
        std::vector<ventoral::FanLimitsInfo> fanLimits READ fanLimits NOTIFY fanLimitsChanged)
    Q_PROPERTY(
        ventoral::FanCalibrationStatus calibration READ calibration NOTIFY calibrationChanged)

public:
    FanViewModel(FanViewModelCollaborators collaborators, bool autoStartTelemetry,
                 QObject* parent = nullptr);
    ~FanViewModel() override;

    const ventoral::DashboardSection& selectedDashboardSection() const {
        return demand_.dashboardSection;
    }
    const bool& isSimulatedMode() const { return isSimulatedMode_.value; }
    const int& hardwareFanCount() const { return hardwareFanCount_.value; }
    const std::vector<ventoral::FanInfo>& fans() const { return fans_.value; }
    const std::vector<ventoral::ThermalSensor>& sensors() const { return sensors_.value; }
    const double& cpuTemperature() const { return cpuTemperature_.value; }
    const double& gpuTemperature() const { return gpuTemperature_.value; }
    const double& aneTemperature() const { return aneTemperature_.value; }
    const ventoral::BatteryStateSnapshot& batteryState() const { return batteryState_.value; }
    const ventoral::PowerTelemetrySnapshot& powerTelemetry() const { return powerTelemetry_.value; }
    const ventoral::BatteryHealthSnapshot& batteryHealth() const { return batteryHealth_.value; }
    const std::vector<ventoral::AppEnergyEntry>& topEnergyApps() const {
        return topEnergyApps_.value;
    }
    const std::vector<ventoral::PowerHistoryPoint>& powerHistory() const {
        return powerHistory_.value;
    }
    const ventoral::ActivePresetSelection& activeSelection() const {
        return activeSelection_.value;
    }
    const std::vector<ventoral::CustomCurvePreset>& customPresets() const {
        return customPresets_.value;
    }
    const bool& isSafetyTripped() const { return isSafetyTripped_.value; }
    const std::optional<std::string>& safetyMessage() const { return safetyMessage_.value; }
    const ventoral::ManualRPMMap& manualRPM() const { return manualRPM_.value; }
    const bool& isLinkedManualControl() const { return isLinkedManualControl_.value; }
    const ventoral::MenuBarDisplaySettings& menuBarSettings() const {
        return menuBarSettings_.value;
    }
    const ventoral::PrivilegedWriteMode& privilegeStatus() const { return privilegeStatus_.value; }
    const bool& isAuthorized() const { return isAuthorized_.value; }
    const bool& isAuthorizing() const { return isAuthorizing_.value; }
    const bool& isTogglingLowPowerMode() const { return isTogglingLowPowerMode_.value; }
    const bool& isLowPowerModeAvailable() const { return isLowPowerModeAvailable_.value; }
    const std::optional<std::string>& lastErrorMessage() const { return lastErrorMessage_.value; }
    const bool& isPopoverVisible() const { return demand_.popoverVisible; }
    const bool& isPopoverShowingBatteryDetails() const {
        return demand_.popoverShowingBatteryDetails;
    }
    const bool& isDashboardVisible() const { return demand_.dashboardVisible; }
    // What the views shown now ask of the loop.
    const TelemetryDemand& demand() const { return demand_; }
    const std::vector<ventoral::FanLimitsInfo>& fanLimits() const { return fanLimits_.value; }
    // The presets fans follow of their own, by fan key.
    const FanAssignments& fanAssignments() const { return fanAssignments_.value; }
    // Fan `index`'s own preset; none while it follows the active selection.
    std::optional<FanAssignment> fanAssignment(std::int64_t index) const;
    // The duty (0...1) of each fan whose limits are only assumed, by fan id; read with the
    // fans, so it is current whenever they change.
    const std::map<std::int64_t, double>& assumedFanDuties() const { return assumedFanDuties_; }
    const ventoral::FanCalibrationStatus& calibration() const { return calibration_.value; }
    // The machine's own policy as the helper's daemon runs it; none without a daemon.
    const std::optional<PolicyStatus>& systemPolicy() const { return systemPolicy_.value; }
    // Whether this session left every fan to the system default, until a preset is chosen.
    bool fansLeftToSystemDefault() const { return fansLeftToSystemDefault_.value; }
    // Every alert in force: this session's fans and curves, its temperature alerts, and what
    // the daemon's policy ran into.
    const std::vector<HealthAlert>& healthAlerts() const { return healthAlerts_.value; }
    const std::vector<TemperatureThreshold>& temperatureThresholds() const {
        return temperatureThresholds_.value;
    }
    // Whether the fan stalled or failed, under this session or the daemon's policy.
    FanCondition fanCondition(std::int64_t index) const;
    double scheduledInterval() const { return scheduledInterval_; }
    bool isTelemetryActive() const { return isTelemetryActive_; }
    const std::optional<TelemetrySnapshot>& latestSnapshot() const { return latestSnapshot_; }
    QTimer* timer() const { return timer_; }
    // The slack the timer may take: a quarter of its period, at most 2 s.
    double timerTolerance() const;

    const std::map<std::int64_t, WrittenFanState>& lastWrittenState() const {
        return controller_.pipeline().lastWrittenState();
    }
    const std::set<std::int64_t>& inFlightFanWrites() const {
        return controller_.pipeline().inFlightFanWrites();
    }
    const std::map<std::int64_t, PendingFanWrite>& pendingFanWrites() const {
        return controller_.pipeline().pendingFanWrites();
    }
    bool sudoFallbackConfirmedUnavailable() const { return sudoFallbackConfirmedUnavailable_; }
    bool hasHandledTermination() const { return hasHandledTermination_; }

    // The write pipeline.
    void handleWriteError(const SMCError& error);

    // Measures a fan's limits through the privileged route; `calibration` follows it.
    void calibrateFan(std::int64_t index);

    // The system default: the user's selection, curves, speeds and fans' own presets become the
    // policy the daemon runs for everyone (an administrator is asked); or this session's fans
    // go to it, and the application writes none until a preset is chosen again.
    void makeSystemDefault();
    void leaveFansToSystemDefault();
    // A temperature alert on one channel, kept with the presets; the reason it cannot be kept.
    std::optional<std::string> setTemperatureAlert(const TemperatureThreshold& threshold);
    void removeTemperatureAlert(const std::string& sensor);
    // Asks the daemon again, at most every `systemPolicyEvery` unless `now`.
    void refreshSystemPolicy(bool now = false);
    static constexpr double systemPolicyEvery = 5.0;

    // Authorization, Low Power Mode, the simulation switch and termination.
    void requestAuthorization();
    void setLowPowerMode(bool enabled);
    void toggleLowPowerMode();
    void toggleSimulationMode();
    void clearError();
    void handleTermination();
    // A change of the system's Low Power Mode, as its source reports it.
    void powerStateChanged(bool isLowPowerMode);
    // Asks again whether there is a Low Power Mode to switch (a profile daemon may have started):
    // when something that offers it is shown, never on a tick, as it costs a bus call.
    void checkLowPowerModeAvailable();

    // The loop.
    void checkHardware();
    void startTelemetry();
    void stopTelemetry();
    void rescheduleTimerIfNeeded();
    double desiredPollInterval() const;
    void telemetryTick();
    void pollTelemetry(bool forceFull);
    void refreshAsyncBatteryCache();

    // Visibility.
    void setSelectedDashboardSection(DashboardSection section);
    void setPopoverVisible(bool visible);
    void setPopoverBatteryDetailsVisible(bool visible);
    void setDashboardVisible(bool visible);
    bool isAnyUIVisible() const { return demand_.anyWindowVisible(); }
    bool needsTopEnergyApps() const;
    bool needsAllThermalSensors() const;

    // Preset rules and the watchdog.
    void evaluatePresetRules(bool userInitiated = false);
    void checkSafetyWatchdog();
    // The dashboard's "Acknowledge": clears the trip and its message.
    void acknowledgeSafetyTrip();

    // Manual control and presets.
    void selectPreset(const ActivePresetSelection& selection);
    // A fan under its own preset moves only itself, to a manual speed of its own.
    void setManualRPM(std::int64_t fanIndex, float rpm);
    // Fan `fanIndex` follows `assignment`, or the active selection again when there is none.
    void setFanPreset(std::int64_t fanIndex, const std::optional<FanAssignment>& assignment);
    // Whether some fan's curve, its own or the selection's, follows temperature channels: then
    // every channel is read, not only the summary ones.
    bool curvesFollowChannels() const;
    // What the fans listed now that follow a preset of their own follow.
    std::vector<ActivePresetSelection> ownSelections() const;
    double sliderRPM(const FanInfo& fan) const;
    void toggleLinkedManualControl();
    void syncManualRPM(const TelemetrySnapshot& snapshot);
    void saveCustomPreset(const CustomCurvePreset& preset);
    void deleteCustomPreset(const Uuid& id);
    void loadPresets();
    void updateMenuBarSettings(MenuBarDisplaySettings requested);

    // Shows a written-down state as the engine's own and stops the telemetry loop, so that
    // nothing read from the machine replaces it. For drawing the panels without a machine.
    void showScenario(const EngineScenario& scenario);

    // Derived readouts.
    float averageRPM() const;
    float averageMinRPM() const;
    float averageMaxRPM() const;
    int averageFanPercentage() const;
    std::string menuBarLabelText() const;
    // The widest label the settings can show now, for hosts that keep room for it.
    std::string menuBarLabelGuide() const;
    bool isManualOrCurveOverride() const;
    // The battery's own temperature, where something measures it.
    std::optional<double> measuredBatteryTemperature() const;
    double batteryTemperature() const;
    PowerInfoBarState powerInfoBarState() const;
    std::optional<PowerFlowDiagramState> powerFlowState() const;
    TrioIconRenderKey menuBarTrioKey(double pointSize, std::optional<bool> isDarkAppearance) const;
    // What the tray's icon is drawn for: the tray's appearance now, pixels per point.
    const std::function<bool()>& systemIsDark() const { return collaborators_.systemIsDark; }
    double screenScale() const {
        return collaborators_.screenScale ? collaborators_.screenScale() : 2.0;
    }

signals:
    void selectedDashboardSectionChanged();
    void isSimulatedModeChanged();
    void hardwareFanCountChanged();
    void fansChanged();
    void sensorsChanged();
    void cpuTemperatureChanged();
    void gpuTemperatureChanged();
    void aneTemperatureChanged();
    void batteryStateChanged();
    void powerTelemetryChanged();
    void batteryHealthChanged();
    void topEnergyAppsChanged();
    void powerHistoryChanged();
    void activeSelectionChanged();
    void customPresetsChanged();
    void isSafetyTrippedChanged();
    void safetyMessageChanged();
    void manualRPMChanged();
    void isLinkedManualControlChanged();
    void menuBarSettingsChanged();
    void privilegeStatusChanged();
    void isAuthorizedChanged();
    void isAuthorizingChanged();
    void isTogglingLowPowerModeChanged();
    void isLowPowerModeAvailableChanged();
    void lastErrorMessageChanged();
    void isPopoverVisibleChanged();
    void isPopoverShowingBatteryDetailsChanged();
    void isDashboardVisibleChanged();
    void fanLimitsChanged();
    void fanAssignmentsChanged();
    void calibrationChanged();
    void systemPolicyChanged();
    void fansLeftToSystemDefaultChanged();
    void healthAlertsChanged();
    void temperatureThresholdsChanged();

private:
    // A published field: its value and the signal that announces a change of it.
    template <typename T> struct Published {
        T value;
        void (FanViewModel::*changed)();
    };
    template <typename T, typename V> void publish(Published<T>& field, V&& value) {
        if (!(field.value == value)) {
            field.value = std::forward<V>(value);
            emit(this->*field.changed)();
        }
    }
    // Calls `job` with the engine later on the main thread, unless the engine is gone by then;
    // for completions that may arrive on any thread.
    template <typename Job> auto onMainThread(Job job) {
        return [self = QPointer<FanViewModel>(this), alive = std::weak_ptr<bool>(alive_),
                job = std::move(job)](auto... arguments) {
            postToMainThread([self, alive, job, arguments...] {
                if (!alive.expired() && self) {
                    job(*self, arguments...);
                }
            });
        };
    }

    static BatteryStateSnapshot initialBatteryState();
    // Before the fans are published: their duties go with them.
    void readAssumedFanDuties();
    void lightPoll();
    void fullPoll();
    void appendHistoryPoint(const PowerTelemetrySnapshot& power);
    void privilegeRecheck();
    // The writer's privilege status, published with the authorization that follows from it.
    void publishPrivilegeStatus();
    void writeFan(const FanCommand& command, bool userInitiated);
    void dispatchHardwareWrite(const FanWriteRequest& write);
    void completeWrite(const FanWriteRequest& write, const WriteResult& result);
    void releaseContestedFans();
    void setupTerminationObserver();
    void setBatteryLowPowerMode(bool enabled);
    // The demand with one member changed, announced by that member's signal.
    template <typename T>
    bool changeDemand(T TelemetryDemand::*member, T value, void (FanViewModel::*changed)()) {
        if (demand_.*member == value) {
            return false;
        }
        demand_.*member = value;
        emit(this->*changed)();
        return true;
    }
    void alignLinkedFans(const FanInfo& leader, float value);
    void publishFanLimits(std::vector<FanLimitsInfo> limits);
    bool isFollowedByAFanOfItsOwn(const Uuid& curve) const;
    // The manual speeds to store: a fan with its own preset keeps the one it had before.
    ManualRPMMap manualToSave() const;
    // Says which curves run their fans at full speed for want of a reading; unsays it after.
    void noteLostSensors(const std::vector<LostCurveSensors>& lost);
    // Judges the fans this session holds and shapes the pass's commands by what it finds.
    void watchFanHealth(ControlPass& pass);
    void watchTemperatures(const TelemetrySnapshot& snapshot);
    void publishHealthAlerts();
    // Whether the polls must read every channel: a curve or an alert follows one.
    bool watchesChannels() const;
    TimePoint now() const { return collaborators_.now(); }
    MenuBarLabelReadings menuBarLabelReadings() const;

    FanViewModelCollaborators collaborators_;
    Published<bool> isSimulatedMode_{false, &FanViewModel::isSimulatedModeChanged};
    Published<int> hardwareFanCount_{0, &FanViewModel::hardwareFanCountChanged};
    Published<std::vector<FanInfo>> fans_{{}, &FanViewModel::fansChanged};
    Published<std::vector<ThermalSensor>> sensors_{{}, &FanViewModel::sensorsChanged};
    Published<double> cpuTemperature_{45.0, &FanViewModel::cpuTemperatureChanged};
    Published<double> gpuTemperature_{42.0, &FanViewModel::gpuTemperatureChanged};
    Published<double> aneTemperature_{39.0, &FanViewModel::aneTemperatureChanged};
    Published<BatteryStateSnapshot> batteryState_{initialBatteryState(),
                                                  &FanViewModel::batteryStateChanged};
    Published<PowerTelemetrySnapshot> powerTelemetry_{{}, &FanViewModel::powerTelemetryChanged};
    Published<BatteryHealthSnapshot> batteryHealth_{{}, &FanViewModel::batteryHealthChanged};
    Published<std::vector<AppEnergyEntry>> topEnergyApps_{{}, &FanViewModel::topEnergyAppsChanged};
    Published<std::vector<PowerHistoryPoint>> powerHistory_{{}, &FanViewModel::powerHistoryChanged};
    Published<ActivePresetSelection> activeSelection_{
        ActivePresetSelection::builtin(BuiltinPresetType::automatic),
        &FanViewModel::activeSelectionChanged};
    Published<std::vector<CustomCurvePreset>> customPresets_{{},
                                                             &FanViewModel::customPresetsChanged};
    Published<bool> isSafetyTripped_{false, &FanViewModel::isSafetyTrippedChanged};
    Published<std::optional<std::string>> safetyMessage_{{}, &FanViewModel::safetyMessageChanged};
    Published<ManualRPMMap> manualRPM_{{}, &FanViewModel::manualRPMChanged};
    Published<bool> isLinkedManualControl_{true, &FanViewModel::isLinkedManualControlChanged};
    Published<MenuBarDisplaySettings> menuBarSettings_{{}, &FanViewModel::menuBarSettingsChanged};
    Published<PrivilegedWriteMode> privilegeStatus_{PrivilegedWriteMode::unauthorized,
                                                    &FanViewModel::privilegeStatusChanged};
    Published<bool> isAuthorized_{false, &FanViewModel::isAuthorizedChanged};
    Published<bool> isAuthorizing_{false, &FanViewModel::isAuthorizingChanged};
    Published<bool> isTogglingLowPowerMode_{false, &FanViewModel::isTogglingLowPowerModeChanged};
    Published<bool> isLowPowerModeAvailable_{true, &FanViewModel::isLowPowerModeAvailableChanged};
    Published<std::optional<std::string>> lastErrorMessage_{{},
                                                            &FanViewModel::lastErrorMessageChanged};
    TelemetryDemand demand_;
    Published<std::vector<FanLimitsInfo>> fanLimits_{{}, &FanViewModel::fanLimitsChanged};
    Published<FanAssignments> fanAssignments_{{}, &FanViewModel::fanAssignmentsChanged};
    FanKeys hardwareFanKeys_; // none apply to the simulated fans
    std::optional<std::string> lostSensorsMessage_;
    std::map<std::int64_t, double> assumedFanDuties_;
    Published<FanCalibrationStatus> calibration_{{}, &FanViewModel::calibrationChanged};
    Published<std::optional<PolicyStatus>> systemPolicy_{{}, &FanViewModel::systemPolicyChanged};
    Published<bool> fansLeftToSystemDefault_{false, &FanViewModel::fansLeftToSystemDefaultChanged};
    std::optional<TimePoint> systemPolicyReadAt_;
    Published<std::vector<HealthAlert>> healthAlerts_{{}, &FanViewModel::healthAlertsChanged};
    Published<std::vector<TemperatureThreshold>> temperatureThresholds_{
        {}, &FanViewModel::temperatureThresholdsChanged};
    FanStallWatch stallWatch_;
    TemperatureAlertWatch temperatureWatch_;
    std::vector<HealthAlert> curveAlerts_, temperatureAlerts_;
    std::optional<TimePoint> lastHealthPass_;
    QTimer* timer_ = nullptr;
    double scheduledInterval_ = 0;
    bool isTelemetryActive_ = false;
    bool isMonitoringPowerSources_ = false;
    TimePoint lastTickTime_;
    std::optional<TelemetrySnapshot> latestSnapshot_;
    std::optional<bool> latestSnapshotIsSimulated_;
    // Whether the last snapshot read every temperature channel, not only the summary ones.
    bool latestSnapshotHasEveryChannel_ = false;
    bool sudoFallbackConfirmedUnavailable_ = false;
    FanController controller_{collaborators_.presetManager};
    std::optional<std::string> contestMessage_; // why a fan is left to another program
    std::vector<std::string> contestedNotes_;
    bool hasHandledTermination_ = false;
    QMetaObject::Connection terminationObserver_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace ventoral
