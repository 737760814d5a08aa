/*
 * Bridges FanViewModel to QML. The constructor relays each engine change signal to the adapter
 * signal of the same name, and connects the inputs of the derived readouts to refreshDerived.
 * refreshDerived recomputes the averages, label, measured flags, info bar, power flow and Trio
 * keys, and stores and announces each one only when it differs from the stored value. Getters
 * convert engine records to QVariant maps and lists on every read. Operations check or convert QML
 * arguments first and refuse bad ones through requestRefused.
 */
#include "application/ui/EngineAdapter.h"

#include "application/menubar/TrioMenuBarIconRenderer.h"
#include "application/ui/EngineRecords.h"
#include "application/ui/ErrorWording.h"
#include "core/telemetry/TelemetrySnapshot.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ventoral {
namespace {

// Assigns and announces a derived value only when it changed.
template <typename T, typename Signal>
void update(EngineAdapter* adapter, T& field, T value, Signal changed) {
    // Only operator== is needed on T, because the test is written as its negation. The signal is
    // raised through a pointer to the adapter's member.
    if (!(field == value)) {
        field = std::move(value);
        emit(adapter->*changed)();
    }
}

} // namespace

EngineAdapter::EngineAdapter(FanViewModel& engine, QObject* parent)
    : QObject(parent), engine_(engine) {
    // The relayed properties have no cache here, because their getters read the engine on each
    // access. Relaying the engine's notification is therefore enough to keep QML current.
    const std::pair<void (FanViewModel::*)(), void (EngineAdapter::*)()> forwarded[] = {
        {&FanViewModel::selectedDashboardSectionChanged,
         &EngineAdapter::selectedDashboardSectionChanged},
        {&FanViewModel::isSimulatedModeChanged, &EngineAdapter::isSimulatedModeChanged},
        {&FanViewModel::hardwareFanCountChanged, &EngineAdapter::hardwareFanCountChanged},
        {&FanViewModel::fansChanged, &EngineAdapter::fansChanged},
        {&FanViewModel::sensorsChanged, &EngineAdapter::sensorsChanged},
        {&FanViewModel::cpuTemperatureChanged, &EngineAdapter::cpuTemperatureChanged},
        {&FanViewModel::gpuTemperatureChanged, &EngineAdapter::gpuTemperatureChanged},
        {&FanViewModel::aneTemperatureChanged, &EngineAdapter::aneTemperatureChanged},
        {&FanViewModel::batteryStateChanged, &EngineAdapter::batteryStateChanged},
        {&FanViewModel::powerTelemetryChanged, &EngineAdapter::powerTelemetryChanged},
        {&FanViewModel::batteryHealthChanged, &EngineAdapter::batteryHealthChanged},
        {&FanViewModel::topEnergyAppsChanged, &EngineAdapter::topEnergyAppsChanged},
        {&FanViewModel::powerHistoryChanged, &EngineAdapter::powerHistoryChanged},
        {&FanViewModel::activeSelectionChanged, &EngineAdapter::activeSelectionChanged},
        {&FanViewModel::customPresetsChanged, &EngineAdapter::customPresetsChanged},
        {&FanViewModel::isSafetyTrippedChanged, &EngineAdapter::isSafetyTrippedChanged},
        {&FanViewModel::safetyMessageChanged, &EngineAdapter::safetyMessageChanged},
        {&FanViewModel::manualRPMChanged, &EngineAdapter::manualRPMChanged},
        {&FanViewModel::isLinkedManualControlChanged, &EngineAdapter::isLinkedManualControlChanged},
        {&FanViewModel::menuBarSettingsChanged, &EngineAdapter::menuBarSettingsChanged},
        {&FanViewModel::privilegeStatusChanged, &EngineAdapter::privilegeStatusChanged},
        {&FanViewModel::isAuthorizedChanged, &EngineAdapter::isAuthorizedChanged},
        {&FanViewModel::isAuthorizingChanged, &EngineAdapter::isAuthorizingChanged},
        {&FanViewModel::isTogglingLowPowerModeChanged,
         &EngineAdapter::isTogglingLowPowerModeChanged},
        {&FanViewModel::isLowPowerModeAvailableChanged,
         &EngineAdapter::isLowPowerModeAvailableChanged},
        {&FanViewModel::lastErrorMessageChanged, &EngineAdapter::lastErrorMessageChanged},
        {&FanViewModel::isPopoverVisibleChanged, &EngineAdapter::isPopoverVisibleChanged},
        {&FanViewModel::isPopoverShowingBatteryDetailsChanged,
         &EngineAdapter::isPopoverShowingBatteryDetailsChanged},
        {&FanViewModel::isDashboardVisibleChanged, &EngineAdapter::isDashboardVisibleChanged},
        {&FanViewModel::fanLimitsChanged, &EngineAdapter::fanLimitsChanged},
        {&FanViewModel::calibrationChanged, &EngineAdapter::calibrationChanged},
    };
    // Each connection joins an engine signal to the adapter signal in the same table row.
    for (const auto& [from, to] : forwarded) {
        connect(&engine_, from, this, to);
    }
    // The battery's summary title shows the system's draw.
    connect(&engine_, &FanViewModel::powerTelemetryChanged, this,
            &EngineAdapter::batteryStateChanged);
    // The inputs of the derived readouts; each readout still notifies only on its own change.
    for (auto input : {&FanViewModel::fansChanged, &FanViewModel::sensorsChanged,
                       &FanViewModel::cpuTemperatureChanged, &FanViewModel::gpuTemperatureChanged,
                       &FanViewModel::batteryStateChanged, &FanViewModel::powerTelemetryChanged,
                       &FanViewModel::batteryHealthChanged, &FanViewModel::menuBarSettingsChanged,
                       &FanViewModel::activeSelectionChanged}) {
        // A derived readout that depends on an engine value not listed here is not refreshed when
        // only that value changes.
        connect(&engine_, input, this, &EngineAdapter::refreshDerived);
    }
    // The first run fills the caches before QML reads them. Any signal it emits reaches no
    // receiver, since nothing can be connected before construction finishes.
    refreshDerived();
}

void EngineAdapter::refreshDerived() {
    // Brace initialisation converts the engine's value to double and would refuse to compile a
    // narrowing conversion.
    update(this, averageRPM_, double{engine_.averageRPM()}, &EngineAdapter::averageRPMChanged);
    update(this, averageMinRPM_, double{engine_.averageMinRPM()},
           &EngineAdapter::averageMinRPMChanged);
    update(this, averageMaxRPM_, double{engine_.averageMaxRPM()},
           &EngineAdapter::averageMaxRPMChanged);
    update(this, averageFanPercentage_, engine_.averageFanPercentage(),
           &EngineAdapter::averageFanPercentageChanged);
    update(this, menuBarLabelText_, EngineRecords::text(engine_.menuBarLabelText()),
           &EngineAdapter::menuBarLabelTextChanged);
    update(this, batteryTemperature_, engine_.batteryTemperature(),
           &EngineAdapter::batteryTemperatureChanged);
    // Both flags are taken from the sensor list and not from the temperature values themselves.
    update(this, gpuMeasured_, hasMeasuredTemperature(engine_.sensors(), SensorCategory::gpu),
           &EngineAdapter::gpuTemperatureIsMeasuredChanged);
    update(this, aneMeasured_, hasMeasuredTemperature(engine_.sensors(), SensorCategory::ane),
           &EngineAdapter::aneTemperatureIsMeasuredChanged);
    // The states are compared as records, so an equal state never rebuilds the maps.
    auto infoBar = engine_.powerInfoBarState();
    // The map is converted and the signal emitted only when the new record differs from the one
    // stored.
    if (lastInfoBar_ != infoBar) {
        powerInfoBar_ = EngineRecords::toVariant(infoBar);
        lastInfoBar_ = std::move(infoBar);
        emit powerInfoBarChanged();
    }
    auto flow = engine_.powerFlowState();
    // flowKnown_ is needed because the flow may be none. On a first run with none, the empty
    // lastFlow_ compares equal to it, so without the flag powerFlow_ would never be set and no
    // signal would be emitted.
    if (!flowKnown_ || lastFlow_ != flow) {
        // A missing flow becomes an invalid QVariant, which QML reads as undefined.
        powerFlow_ = flow ? QVariant(EngineRecords::toVariant(*flow)) : QVariant();
        lastFlow_ = std::move(flow);
        flowKnown_ = true;
        emit powerFlowChanged();
    }
    bool trioChanged = false;
    // The light key goes to slot 0 and the dark key to slot 1, both at a 16-point size.
    for (bool dark : {false, true}) {
        auto key = engine_.menuBarTrioKey(16, dark);
        if (auto& last = lastTrioKeys_[dark ? 1 : 0]; last != key) {
            last = std::move(key);
            trioChanged = true;
        }
    }
    if (trioChanged) {
        // The revision rises by one per refresh, even when both keys changed. For example, a theme
        // change that alters light and dark together moves the revision from 3 to 4.
        ++trioImageRevision_;
        emit trioImageRevisionChanged();
    }
}

void EngineAdapter::guarded(const std::function<void()>& operation) {
    try {
        // Only std::invalid_argument is turned into requestRefused; any other exception reaches
        // the caller.
        operation();
    } catch (const std::invalid_argument& refused) {
        emit requestRefused(QString::fromStdString(refused.what()));
    }
}

QString EngineAdapter::selectedDashboardSection() const {
    return EngineRecords::text(rawValue(engine_.selectedDashboardSection()));
}

void EngineAdapter::setSelectedDashboardSection(const QString& section) {
    // An unknown raw name is refused and the engine's section stays unchanged.
    if (auto parsed = dashboardSectionFromRaw(section.toStdString())) {
        engine_.setSelectedDashboardSection(*parsed);
    } else {
        emit requestRefused(QStringLiteral("no dashboard section \"%1\"").arg(section));
    }
}

QVariantList EngineAdapter::fans() const {
    return EngineRecords::toList(engine_.fans());
}

QVariantList EngineAdapter::sensors() const {
    return EngineRecords::toList(engine_.sensors());
}

QVariantMap EngineAdapter::batteryState() const {
    // The map also carries the system's draw from telemetry, which is why powerTelemetryChanged
    // also raises batteryStateChanged.
    return EngineRecords::toVariant(engine_.batteryState(), engine_.powerTelemetry().systemWatts);
}

QVariantMap EngineAdapter::powerTelemetry() const {
    return EngineRecords::toVariant(engine_.powerTelemetry());
}

QVariantMap EngineAdapter::batteryHealth() const {
    return EngineRecords::toVariant(engine_.batteryHealth());
}

QVariantList EngineAdapter::topEnergyApps() const {
    return EngineRecords::toList(engine_.topEnergyApps());
}

QVariantList EngineAdapter::powerHistory() const {
    return EngineRecords::toList(engine_.powerHistory());
}

QVariantMap EngineAdapter::activeSelection() const {
    return EngineRecords::toVariant(engine_.activeSelection());
}

QVariantList EngineAdapter::customPresets() const {
    return EngineRecords::toList(engine_.customPresets());
}

QVariantList EngineAdapter::builtinPresets() const {
    QVariantList list;
    for (BuiltinPresetType type : allBuiltinPresetTypes) {
        // The title uses the same raw value text as the builtin key.
        list.push_back(QVariantMap{{"builtin", EngineRecords::text(rawValue(type))},
                                   {"title", EngineRecords::text(rawValue(type))},
                                   {"subtitle", EngineRecords::text(subtitle(type))},
                                   {"icon", EngineRecords::text(iconName(type))}});
    }
    return list;
}

QVariant EngineAdapter::safetyMessage() const {
    return EngineRecords::optionalText(engine_.safetyMessage());
}

QVariantMap EngineAdapter::manualRPM() const {
    QVariantMap map;
    for (const auto& [fan, rpm] : engine_.manualRPM()) {
        // QVariantMap keys are strings, so fan numbers become decimal keys. For example, fan 0 at
        // 1800 becomes {"0": 1800.0}.
        map.insert(QString::number(fan), double{rpm});
    }
    return map;
}

QVariantMap EngineAdapter::menuBarSettings() const {
    return EngineRecords::toVariant(engine_.menuBarSettings());
}

QVariantMap EngineAdapter::privilegeStatus() const {
    return EngineRecords::toVariant(engine_.privilegeStatus());
}

QVariant EngineAdapter::lastErrorMessage() const {
    const auto& message = engine_.lastErrorMessage();
    // The engine's message is reworded by inLinuxWords before it reaches QML, and an absent
    // message stays absent.
    return EngineRecords::optionalText(message ? std::optional(inLinuxWords(*message))
                                               : std::nullopt);
}

QVariantList EngineAdapter::fanLimits() const {
    return EngineRecords::toList(engine_.fanLimits());
}

QVariantMap EngineAdapter::calibration() const {
    return EngineRecords::toVariant(engine_.calibration());
}

void EngineAdapter::selectPreset(const QVariantMap& selection) {
    // Both the conversion and the engine call run inside guarded, so an std::invalid_argument from
    // either becomes requestRefused. The capture by reference holds because guarded runs the
    // lambda before returning.
    guarded([&] { engine_.selectPreset(EngineRecords::selectionFromVariant(selection)); });
}

void EngineAdapter::saveCustomPreset(const QVariantMap& preset) {
    guarded([&] { engine_.saveCustomPreset(EngineRecords::customPresetFromVariant(preset)); });
}

void EngineAdapter::deleteCustomPreset(const QString& id) {
    // Text that does not parse as a Uuid is refused without calling the engine.
    if (auto parsed = Uuid::parse(id.toStdString())) {
        engine_.deleteCustomPreset(*parsed);
    } else {
        emit requestRefused(QStringLiteral("\"%1\" is not a preset identifier").arg(id));
    }
}

double EngineAdapter::sliderRPM(qint64 fanIndex) const {
    // The fan is found by a linear search on its id, and an id matching no fan yields 0.
    for (const FanInfo& fan : engine_.fans()) {
        if (fan.id == fanIndex) {
            return engine_.sliderRPM(fan);
        }
    }
    return 0;
}

void EngineAdapter::setManualRPM(qint64 fanIndex, double rpm) {
    // NaN, infinities and magnitudes beyond float's range are refused before the narrowing cast.
    // For example, 1e39 is refused rather than converted to float.
    if (!std::isfinite(rpm) || std::fabs(rpm) > std::numeric_limits<float>::max()) {
        emit requestRefused(QStringLiteral("%1 is not a fan speed").arg(rpm));
        return;
    }
    engine_.setManualRPM(fanIndex, static_cast<float>(rpm));
}

void EngineAdapter::updateMenuBarSettings(const QVariantMap& changes) {
    guarded([&] {
        // The current settings are passed to the conversion together with the changes map.
        engine_.updateMenuBarSettings(
            EngineRecords::menuBarSettingsFromVariant(changes, engine_.menuBarSettings()));
    });
}

QImage EngineAdapter::menuBarTrioImage(double pointSize, const QVariant& dark) const {
    // A missing or null dark gives no preference, which the renderer and key treat as following
    // the system.
    const std::optional<bool> isDark =
        dark.isValid() && !dark.isNull() ? std::optional(dark.toBool()) : std::nullopt;
    // A failed render yields a null QImage instead of an empty optional.
    return TrioMenuBarIconRenderer::renderFor(engine_.menuBarTrioKey(pointSize, isDark),
                                              engine_.screenScale(), isDark, engine_.systemIsDark())
        .value_or(QImage());
}

} // namespace ventoral
