/*
 * Exposes FanViewModel to QML as one QObject. Most properties read the engine on every access and
 * notify when the matching engine signal is relayed. The derived readouts instead return cached
 * fields that refreshDerived updates, and trioImageRevision counts changes of the Trio icon's
 * inputs. The invokable operations check QML's arguments and report refusals through
 * requestRefused. The engine is held by reference, so it must outlive the adapter.
 */
#pragma once

#include "application/engine/FanViewModel.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace ventoral {

// The engine as QML reads and drives it. It holds no state of its own beyond the last value of
// each derived readout, kept so that a readout notifies only when it really changed.
class EngineAdapter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedDashboardSection READ selectedDashboardSection WRITE
                   setSelectedDashboardSection NOTIFY selectedDashboardSectionChanged)
    Q_PROPERTY(bool isSimulatedMode READ isSimulatedMode NOTIFY isSimulatedModeChanged)
    Q_PROPERTY(int hardwareFanCount READ hardwareFanCount NOTIFY hardwareFanCountChanged)
    Q_PROPERTY(QVariantList fans READ fans NOTIFY fansChanged)
    Q_PROPERTY(QVariantList sensors READ sensors NOTIFY sensorsChanged)
    Q_PROPERTY(double cpuTemperature READ cpuTemperature NOTIFY cpuTemperatureChanged)
    Q_PROPERTY(double gpuTemperature READ gpuTemperature NOTIFY gpuTemperatureChanged)
    Q_PROPERTY(double aneTemperature READ aneTemperature NOTIFY aneTemperatureChanged)
    Q_PROPERTY(bool gpuTemperatureIsMeasured READ gpuTemperatureIsMeasured NOTIFY
                   gpuTemperatureIsMeasuredChanged)
    Q_PROPERTY(bool aneTemperatureIsMeasured READ aneTemperatureIsMeasured NOTIFY
                   aneTemperatureIsMeasuredChanged)
    Q_PROPERTY(QVariantMap batteryState READ batteryState NOTIFY batteryStateChanged)
    Q_PROPERTY(QVariantMap powerTelemetry READ powerTelemetry NOTIFY powerTelemetryChanged)
    Q_PROPERTY(QVariantMap batteryHealth READ batteryHealth NOTIFY batteryHealthChanged)
    Q_PROPERTY(QVariantList topEnergyApps READ topEnergyApps NOTIFY topEnergyAppsChanged)
    Q_PROPERTY(QVariantList powerHistory READ powerHistory NOTIFY powerHistoryChanged)
    Q_PROPERTY(QVariantMap activeSelection READ activeSelection NOTIFY activeSelectionChanged)
    Q_PROPERTY(QVariantList customPresets READ customPresets NOTIFY customPresetsChanged)
    Q_PROPERTY(QVariantList builtinPresets READ builtinPresets CONSTANT)
    Q_PROPERTY(bool isSafetyTripped READ isSafetyTripped NOTIFY isSafetyTrippedChanged)
    Q_PROPERTY(QVariant safetyMessage READ safetyMessage NOTIFY safetyMessageChanged)
    Q_PROPERTY(QVariantMap manualRPM READ manualRPM NOTIFY manualRPMChanged)
    Q_PROPERTY(
        bool isLinkedManualControl READ isLinkedManualControl NOTIFY isLinkedManualControlChanged)
    Q_PROPERTY(QVariantMap menuBarSettings READ menuBarSettings NOTIFY menuBarSettingsChanged)
    Q_PROPERTY(QVariantMap privilegeStatus READ privilegeStatus NOTIFY privilegeStatusChanged)
    Q_PROPERTY(bool isAuthorized READ isAuthorized NOTIFY isAuthorizedChanged)
    Q_PROPERTY(bool isAuthorizing READ isAuthorizing NOTIFY isAuthorizingChanged)
    Q_PROPERTY(bool isTogglingLowPowerMode READ isTogglingLowPowerMode NOTIFY
                   isTogglingLowPowerModeChanged)
    Q_PROPERTY(bool isLowPowerModeAvailable READ isLowPowerModeAvailable NOTIFY
                   isLowPowerModeAvailableChanged)
    Q_PROPERTY(QVariant lastErrorMessage READ lastErrorMessage NOTIFY lastErrorMessageChanged)
    Q_PROPERTY(bool isPopoverVisible READ isPopoverVisible NOTIFY isPopoverVisibleChanged)
    Q_PROPERTY(bool isPopoverShowingBatteryDetails READ isPopoverShowingBatteryDetails NOTIFY
                   isPopoverShowingBatteryDetailsChanged)
    Q_PROPERTY(bool isDashboardVisible READ isDashboardVisible NOTIFY isDashboardVisibleChanged)
    Q_PROPERTY(QVariantList fanLimits READ fanLimits NOTIFY fanLimitsChanged)
    Q_PROPERTY(QVariantMap calibration READ calibration NOTIFY calibrationChanged)
    // Derived readouts.
    Q_PROPERTY(double averageRPM READ averageRPM NOTIFY averageRPMChanged)
    Q_PROPERTY(double averageMinRPM READ averageMinRPM NOTIFY averageMinRPMChanged)
    Q_PROPERTY(double averageMaxRPM READ averageMaxRPM NOTIFY averageMaxRPMChanged)
    Q_PROPERTY(
        int averageFanPercentage READ averageFanPercentage NOTIFY averageFanPercentageChanged)
    Q_PROPERTY(QString menuBarLabelText READ menuBarLabelText NOTIFY menuBarLabelTextChanged)
    Q_PROPERTY(double batteryTemperature READ batteryTemperature NOTIFY batteryTemperatureChanged)
    Q_PROPERTY(QVariantMap powerInfoBar READ powerInfoBar NOTIFY powerInfoBarChanged)
    Q_PROPERTY(QVariant powerFlow READ powerFlow NOTIFY powerFlowChanged)
    // Counts changes of the Trio image's inputs: views that draw it reload on a change.
    Q_PROPERTY(int trioImageRevision READ trioImageRevision NOTIFY trioImageRevisionChanged)

public:
    explicit EngineAdapter(FanViewModel& engine, QObject* parent = nullptr);

    // The const method still returns a mutable engine, because the member is a reference.
    FanViewModel& engine() const { return engine_; }

    QString selectedDashboardSection() const;
    // A name that is not a dashboard section is refused and the section is left unchanged.
    void setSelectedDashboardSection(const QString& section);
    bool isSimulatedMode() const { return engine_.isSimulatedMode(); }
    int hardwareFanCount() const { return engine_.hardwareFanCount(); }
    QVariantList fans() const;
    QVariantList sensors() const;
    double cpuTemperature() const { return engine_.cpuTemperature(); }
    double gpuTemperature() const { return engine_.gpuTemperature(); }
    double aneTemperature() const { return engine_.aneTemperature(); }
    // Returns the flag cached by refreshDerived, not a value read from the engine.
    bool gpuTemperatureIsMeasured() const { return gpuMeasured_; }
    bool aneTemperatureIsMeasured() const { return aneMeasured_; }
    QVariantMap batteryState() const;
    QVariantMap powerTelemetry() const;
    QVariantMap batteryHealth() const;
    QVariantList topEnergyApps() const;
    QVariantList powerHistory() const;
    QVariantMap activeSelection() const;
    QVariantList customPresets() const;
    // Declared CONSTANT because the list is built only from the fixed set of builtin types and
    // never notifies.
    QVariantList builtinPresets() const;
    bool isSafetyTripped() const { return engine_.isSafetyTripped(); }
    QVariant safetyMessage() const;
    // Keys are the fan numbers written as decimal strings.
    QVariantMap manualRPM() const;
    bool isLinkedManualControl() const { return engine_.isLinkedManualControl(); }
    QVariantMap menuBarSettings() const;
    QVariantMap privilegeStatus() const;
    bool isAuthorized() const { return engine_.isAuthorized(); }
    bool isAuthorizing() const { return engine_.isAuthorizing(); }
    bool isTogglingLowPowerMode() const { return engine_.isTogglingLowPowerMode(); }
    bool isLowPowerModeAvailable() const { return engine_.isLowPowerModeAvailable(); }
    QVariant lastErrorMessage() const;
    bool isPopoverVisible() const { return engine_.isPopoverVisible(); }
    bool isPopoverShowingBatteryDetails() const { return engine_.isPopoverShowingBatteryDetails(); }
    bool isDashboardVisible() const { return engine_.isDashboardVisible(); }
    QVariantList fanLimits() const;
    QVariantMap calibration() const;

    // These getters return cached values that change only inside refreshDerived.
    double averageRPM() const { return averageRPM_; }
    double averageMinRPM() const { return averageMinRPM_; }
    double averageMaxRPM() const { return averageMaxRPM_; }
    int averageFanPercentage() const { return averageFanPercentage_; }
    QString menuBarLabelText() const { return menuBarLabelText_; }
    double batteryTemperature() const { return batteryTemperature_; }
    QVariantMap powerInfoBar() const { return powerInfoBar_; }
    // Invalid when the engine has no power flow state.
    QVariant powerFlow() const { return powerFlow_; }
    // QML can append this number to an image source so that a change forces a reload.
    int trioImageRevision() const { return trioImageRevision_; }

    // Operations. A request QML cannot have meant (an unknown preset, a malformed curve) is
    // refused with `requestRefused` and changes nothing.
    Q_INVOKABLE void selectPreset(const QVariantMap& selection);
    Q_INVOKABLE void saveCustomPreset(const QVariantMap& preset);
    Q_INVOKABLE void deleteCustomPreset(const QString& id);
    // Returns 0 when no fan has the given id.
    Q_INVOKABLE double sliderRPM(qint64 fanIndex) const;
    // Non-finite speeds, or speeds outside float's range, are refused before reaching the engine.
    Q_INVOKABLE void setManualRPM(qint64 fanIndex, double rpm);
    Q_INVOKABLE void toggleLinkedManualControl() { engine_.toggleLinkedManualControl(); }
    Q_INVOKABLE void toggleSimulationMode() { engine_.toggleSimulationMode(); }
    Q_INVOKABLE void requestAuthorization() { engine_.requestAuthorization(); }
    Q_INVOKABLE void clearError() { engine_.clearError(); }
    Q_INVOKABLE void setLowPowerMode(bool enabled) { engine_.setLowPowerMode(enabled); }
    Q_INVOKABLE void toggleLowPowerMode() { engine_.toggleLowPowerMode(); }
    Q_INVOKABLE void updateMenuBarSettings(const QVariantMap& changes);
    Q_INVOKABLE void acknowledgeSafetyTrip() { engine_.acknowledgeSafetyTrip(); }
    Q_INVOKABLE void setPopoverVisible(bool visible) { engine_.setPopoverVisible(visible); }
    Q_INVOKABLE void setPopoverBatteryDetailsVisible(bool visible) {
        engine_.setPopoverBatteryDetailsVisible(visible);
    }
    Q_INVOKABLE void setDashboardVisible(bool visible) { engine_.setDashboardVisible(visible); }
    // The index is passed to the engine without any check here.
    Q_INVOKABLE void calibrateFan(qint64 index) { engine_.calibrateFan(index); }
    Q_INVOKABLE void makeSystemDefault() { engine_.makeSystemDefault(); }
    Q_INVOKABLE void leaveFansToSystemDefault() { engine_.leaveFansToSystemDefault(); }
    // `dark` null follows the desktop, as the tray does.
    Q_INVOKABLE QImage menuBarTrioImage(double pointSize, const QVariant& dark) const;

signals:
    // Signals from here down to calibrationChanged are relayed from the engine signals of the same
    // name. batteryStateChanged is also raised by powerTelemetryChanged.
    void selectedDashboardSectionChanged();
    void isSimulatedModeChanged();
    void hardwareFanCountChanged();
    void fansChanged();
    void sensorsChanged();
    void cpuTemperatureChanged();
    void gpuTemperatureChanged();
    void aneTemperatureChanged();
    // These two are not relayed from the engine; only refreshDerived raises them, and only on a
    // change of value.
    void gpuTemperatureIsMeasuredChanged();
    void aneTemperatureIsMeasuredChanged();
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
    void calibrationChanged();
    // Raised only by refreshDerived, and only when the recomputed value differs from the stored
    // one.
    void averageRPMChanged();
    void averageMinRPMChanged();
    void averageMaxRPMChanged();
    void averageFanPercentageChanged();
    void menuBarLabelTextChanged();
    void batteryTemperatureChanged();
    void powerInfoBarChanged();
    void powerFlowChanged();
    void trioImageRevisionChanged();
    // Why an operation was refused; nothing was changed.
    void requestRefused(const QString& reason);

private:
    // Connected to the engine's input signals by member pointer, so it needs no slots declaration.
    // It runs once during construction.
    void refreshDerived();
    // Runs `operation`, turning a refusal of its arguments into `requestRefused`.
    void guarded(const std::function<void()>& operation);

    // Every relayed getter and operation goes through this reference.
    FanViewModel& engine_;
    // The cached readouts start at zero or empty, so the first refresh announces any value that
    // differs from these defaults.
    double averageRPM_ = 0;
    double averageMinRPM_ = 0;
    double averageMaxRPM_ = 0;
    int averageFanPercentage_ = 0;
    QString menuBarLabelText_;
    double batteryTemperature_ = 0;
    // Kept so that QML reads do not reconvert the record; it is rebuilt only when lastInfoBar_
    // changes.
    QVariantMap powerInfoBar_;
    QVariant powerFlow_;
    bool gpuMeasured_ = false;
    bool aneMeasured_ = false;
    std::optional<PowerFlowDiagramState> lastFlow_; // none is a state of its own
    // Tells a flow that has never been computed apart from one computed as none.
    bool flowKnown_ = false;
    std::optional<PowerInfoBarState> lastInfoBar_;
    // Each slot holds the last key seen for its theme, and a change in either one bumps
    // trioImageRevision_.
    std::optional<TrioIconRenderKey> lastTrioKeys_[2]; // light and dark
    int trioImageRevision_ = 0;
};

} // namespace ventoral
