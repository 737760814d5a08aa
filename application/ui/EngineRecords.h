#pragma once

#include "application/privileged/PrivilegedWriteMode.h"
#include "application/ui/DetailRowsPresenter.h"
#include "core/menubar/MenuBarDisplaySettings.h"
#include "core/power/AppEnergyEntry.h"
#include "core/power/BatteryStateSnapshot.h"
#include "core/power/PowerFlowDiagramState.h"
#include "core/power/PowerInfoBarState.h"
#include "core/power/PowerTelemetrySnapshot.h"
#include "core/presets/PresetModel.h"
#include "core/smc/FanLimits.h"
#include "core/telemetry/FanInfo.h"
#include "core/telemetry/ThermalSensor.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <string>
#include <vector>

namespace ventoral {

// The engine's records as QML reads them: maps keyed by the records' own field names, enums by
// their raw names, absent optionals as null, and the records' derived texts alongside.
namespace EngineRecords {

QString text(std::string_view value);
QVariant optionalText(const std::optional<std::string>& value);

QVariantMap toVariant(const FanInfo& fan);
QVariantMap toVariant(const ThermalSensor& sensor);
QVariantMap toVariant(const BatteryStateSnapshot& battery, std::optional<double> systemWatts);
QVariantMap toVariant(const PowerTelemetrySnapshot& power);
QVariantMap toVariant(const BatteryHealthSnapshot& health);
QVariantMap toVariant(const AppEnergyEntry& app);
QVariantMap toVariant(const PowerHistoryPoint& point);
QVariantMap toVariant(const ActivePresetSelection& selection);
QVariantMap toVariant(const CustomCurvePreset& preset);
// Detail rows as the rows view reads them: id, label, value and the value's tint by name.
QVariantList toVariant(const std::vector<PanelDetailRowModel>& rows);
QVariantMap toVariant(const MenuBarDisplaySettings& settings);
QVariantMap toVariant(const FanLimitsInfo& limits);
QVariantMap toVariant(const FanCalibrationStatus& status);
QVariantMap toVariant(const PowerInfoBarState& state);
QVariantMap toVariant(const PowerFlowDiagramState& state);
QVariantMap toVariant(PrivilegedWriteMode mode);

template <typename T> QVariantList toList(const std::vector<T>& records) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(records.size()));
    for (const T& record : records) {
        list.push_back(toVariant(record));
    }
    return list;
}

// What QML hands back. Each throws std::invalid_argument naming the field that is missing or
// not of its kind, so a view's mistake is reported rather than half applied.
ActivePresetSelection selectionFromVariant(const QVariantMap& map);
CustomCurvePreset customPresetFromVariant(const QVariantMap& map);
// Fields left out keep the values of `base`.
MenuBarDisplaySettings menuBarSettingsFromVariant(const QVariantMap& map,
                                                  MenuBarDisplaySettings base);
// The power views take their states as the adapter gives them.
PowerFlowDiagramState flowStateFromVariant(const QVariantMap& map);
PowerInfoBarState infoBarStateFromVariant(const QVariantMap& map);
std::vector<PowerHistoryPoint> historyFromVariant(const QVariantList& points);

} // namespace EngineRecords
} // namespace ventoral
