/*
 * Turns the engine's state and the panel theme into the Qt values the dashboard UI reads (strings,
 * colours, lists of maps), mostly by handing engine readings to the `Dashboard` presenter
 * functions and converting their results. Colour roles are resolved through `Palette::color` with
 * `scheme()`, and texts go through `text` or `qtext`. Any of the listed engine signals, or a theme
 * change, re-emits the single `changed` signal, so the UI re-reads every property at once. The
 * model also keeps view state of its own: the sensor search text, the chosen sensor category, a
 * dark-preview override, a tray notice and the time of the last Tab press. The action methods turn
 * indices and raw strings from the UI back into engine calls, rebuilding the same lists the
 * getters built so that an index names the same entry.
 */
#include "application/ui/DashboardModel.h"

#include "application/ui/DashboardPresenter.h"
#include "application/ui/EngineRecords.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace ventoral {
namespace {

using EngineRecords::text;

// Converts from UTF-8, the encoding `QString::fromStdString` assumes for every string the
// presenter returns.
QString qtext(const std::string& value) {
    return QString::fromStdString(value);
}

// Passed to the presenter as the number formatter for RPM texts; it uses the default `QLocale`, so
// grouping follows the user's locale, e.g. 1200 becomes "1,200" under an English locale.
std::string groupedInteger(long long value) {
    return QLocale().toString(value).toStdString();
}

// Lowercases with the default locale's rules, so the sensor filter compares the typed text and
// sensor names the same way whatever the language.
std::string localeLowercase(const std::string& value) {
    return QLocale().toLower(QString::fromStdString(value)).toStdString();
}

} // namespace

// The filter is installed on the whole application so that Tab presses are seen whichever item has
// focus; without an application instance none is installed and `focusMovedByKeyboard` stays false.
DashboardModel::DashboardModel(FanViewModel& engine, PanelTheme& theme, QObject* parent)
    : QObject(parent), engine_(engine), theme_(theme) {
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    // Each engine signal is forwarded to the one `changed` signal. A new engine property read by
    // any getter here must have its signal added to this list, or the UI will not refresh when
    // only that property changes.
    for (auto input : {&FanViewModel::selectedDashboardSectionChanged,
                       &FanViewModel::isSimulatedModeChanged,
                       &FanViewModel::hardwareFanCountChanged,
                       &FanViewModel::fansChanged,
                       &FanViewModel::sensorsChanged,
                       &FanViewModel::cpuTemperatureChanged,
                       &FanViewModel::gpuTemperatureChanged,
                       &FanViewModel::aneTemperatureChanged,
                       &FanViewModel::batteryStateChanged,
                       &FanViewModel::activeSelectionChanged,
                       &FanViewModel::customPresetsChanged,
                       &FanViewModel::isLinkedManualControlChanged,
                       &FanViewModel::privilegeStatusChanged,
                       &FanViewModel::isAuthorizedChanged,
                       &FanViewModel::lastErrorMessageChanged,
                       &FanViewModel::manualRPMChanged,
                       &FanViewModel::fanLimitsChanged,
                       &FanViewModel::fanAssignmentsChanged,
                       &FanViewModel::calibrationChanged,
                       &FanViewModel::systemPolicyChanged,
                       &FanViewModel::fansLeftToSystemDefaultChanged,
                       &FanViewModel::healthAlertsChanged,
                       &FanViewModel::temperatureThresholdsChanged,
                       &FanViewModel::batteryHealthChanged,
                       &FanViewModel::powerTelemetryChanged}) {
        connect(&engine_, input, this, &DashboardModel::changed);
    }
    // Colours depend on `scheme()`, so a theme change has to refresh everything as well.
    connect(&theme_, &PanelTheme::changed, this, &DashboardModel::changed);
}

// The keys are the names the UI looks up; each value is a fixed `DashboardText` string converted
// once per call.
QVariantMap DashboardModel::texts() const {
    namespace T = DashboardText;
    return {{"windowTitle", text(T::windowTitle)},
            {"linkedTooltip", text(T::linkedTooltip)},
            {"safetyTitle", text(T::safetyTitle)},
            {"acknowledge", text(T::acknowledge)},
            {"authorizationTitle", text(T::authorizationTitle)},
            {"authorizationText", text(T::authorizationText)},
            {"authorizeButton", text(T::authorizeButton)},
            {"authorizingButton", text(T::authorizingButton)},
            {"deletePreset", text(T::deletePreset)},
            {"rpm", text(T::rpm)},
            {"restoreAutoTooltip", text(T::restoreAutoTooltip)},
            {"follows", text(T::follows)},
            {"alertAboveField", text(T::alertAboveField)},
            {"alertClearField", text(T::alertClearField)},
            {"setAlert", text(T::setAlert)},
            {"removeAlert", text(T::removeAlert)},
            {"alertTooltip", text(T::alertTooltip)},
            {"editOwnCurve", text(T::editOwnCurve)},
            {"fanlessTitle", text(T::fanlessTitle)},
            {"fanlessText", text(T::fanlessText)},
            {"simulateHardware", text(T::simulateHardware)},
            {"thermalOverview", text(T::thermalOverview)},
            {"notCalibrated", text(T::notCalibrated)},
            {"calibrate", text(T::calibrate)},
            {"calibrateTooltip", text(T::calibrateTooltip)},
            {"filterPlaceholder", text(T::filterPlaceholder)},
            {"noSensorsMatch", text(T::noSensorsMatch)},
            {"clearFilterTooltip", text(T::clearFilterTooltip)}};
}

QString DashboardModel::identitySubtitle() const {
    return qtext(Dashboard::identitySubtitle(engine_.isSimulatedMode()));
}

// Each row's section is handed over as its raw string, which `selectSection` parses back; the
// sensor count and battery state let the presenter fill a row's trailing text.
QVariantList DashboardModel::sidebarRows() const {
    QVariantList list;
    for (const SidebarRow& row :
         Dashboard::sidebarRows(engine_.selectedDashboardSection(), engine_.sensors().size(),
                                engine_.batteryState())) {
        list.push_back(QVariantMap{{"section", text(rawValue(row.section))},
                                   {"title", qtext(row.title)},
                                   {"symbol", qtext(row.symbol)},
                                   {"tint", Palette::color(row.tint, scheme())},
                                   {"trailing", qtext(row.trailing)},
                                   {"trailingColor", Palette::color(row.trailingColor, scheme())},
                                   {"selected", row.selected}});
    }
    return list;
}

QVariantMap DashboardModel::hardwareFooter() const {
    const HardwareFooter f =
        Dashboard::hardwareFooter(engine_.isSimulatedMode(), engine_.hardwareFanCount(),
                                  engine_.isAuthorized(), engine_.privilegeStatus());
    return {{"dot", Palette::color(f.dot, scheme())},
            {"text", qtext(f.text)},
            {"buttonTitle", qtext(f.buttonTitle)},
            {"buttonSymbol", qtext(f.buttonSymbol)}};
}

QString DashboardModel::coolingSubtitle() const {
    return qtext(Dashboard::coolingSubtitle(engine_.isSimulatedMode()));
}

// An invalid `QVariant` tells the UI there is no button, which happens when `showsLinkedButton`
// rejects the current fan count.
QVariant DashboardModel::linkedButton() const {
    if (!Dashboard::showsLinkedButton(engine_.fans().size())) {
        return {};
    }
    const bool linked = engine_.isLinkedManualControl();
    return QVariantMap{
        {"title", text(linked ? DashboardText::linkedFans : DashboardText::independentFans)},
        {"symbol", QString::fromLatin1(linked ? "link" : "link.badge.plus")},
        {"symbolColor", Palette::color(linked ? ColorRole::teal : ColorRole::primary, scheme())},
        {"linked", linked}};
}

QVariantMap DashboardModel::systemDefault() const {
    const SystemDefaultBanner banner =
        Dashboard::systemDefaultBanner(engine_.systemPolicy(), engine_.fansLeftToSystemDefault());
    return QVariantMap{{"shown", banner.shown},
                       {"title", qtext(banner.title)},
                       {"text", qtext(banner.text)},
                       {"canLeave", banner.canLeave},
                       {"makeTitle", text(DashboardText::makeSystemDefault)},
                       {"makeTooltip", text(DashboardText::makeSystemDefaultTooltip)},
                       {"leaveTitle", text(DashboardText::leaveToSystemDefault)}};
}

bool DashboardModel::showsAuthorizationBanner() const {
    return Dashboard::showsAuthorizationBanner(engine_.isSimulatedMode(),
                                               engine_.hardwareFanCount(), engine_.isAuthorized());
}

// Null when the engine has no error message, so the UI can hide the error line instead of showing
// an empty one.
QVariant DashboardModel::errorText() const {
    const auto& message = engine_.lastErrorMessage();
    return message ? QVariant(qtext(Dashboard::errorText(*message))) : QVariant();
}

// `selectPill` and `deletePill` read a pill's position as all builtin types first, in
// `allBuiltinPresetTypes` order, then the custom presets in engine order, so the pills must come
// back in that order.
QVariantList DashboardModel::presetPills() const {
    QVariantList list;
    for (const DashboardPresetPill& pill :
         Dashboard::presetPills(engine_.activeSelection(), engine_.customPresets())) {
        list.push_back(QVariantMap{{"title", qtext(pill.title)},
                                   {"symbol", qtext(pill.symbol)},
                                   {"active", pill.active},
                                   {"custom", pill.kind == DashboardPresetPill::Kind::custom},
                                   {"activeFill", Palette::color(pill.activeFill, scheme())}});
    }
    return list;
}

// A fan with an assignment of its own is shown with that selection; every other fan is shown with
// the engine's active selection.
QVariantList DashboardModel::fanCards() const {
    QVariantList list;
    for (const FanInfo& fan : engine_.fans()) {
        const std::optional<FanAssignment> own = engine_.fanAssignment(fan.id);
        FanCard card = Dashboard::fanCard(fan, own ? own->selection : engine_.activeSelection(),
                                          groupedInteger);
        // `setFanFollows` rebuilds this list from the same three inputs, so a `followsIndex`
        // chosen in the UI maps to the same assignment there.
        const auto choices =
            Dashboard::fanFollowChoices(engine_.activeSelection(), engine_.customPresets(),
                                        static_cast<float>(engine_.sliderRPM(fan)));
        // Only the sections are passed on, so that `headings[i]` lines up with `choices[i]` in the
        // loop below.
        std::vector<std::string> sections;
        for (const FanFollowChoice& choice : choices) {
            sections.push_back(choice.section);
        }
        const auto headings = Dashboard::pickerHeadings(sections);
        QVariantList follows;
        for (std::size_t i = 0; i < choices.size(); ++i) {
            follows.push_back(
                QVariantMap{{"title", qtext(choices[i].title)}, {"heading", qtext(headings[i])}});
        }
        const FanCalibrationBadge badge =
            Dashboard::calibrationBadge(fan.id, engine_.fanLimits(), engine_.calibration());
        // Limits are matched by `index == fan.id`; only limits whose source is `assumed` replace
        // the card, and the engine's assumed duty for the fan is passed along when it has one,
        // otherwise nothing.
        const auto limits =
            std::find_if(engine_.fanLimits().begin(), engine_.fanLimits().end(),
                         [&fan](const FanLimitsInfo& l) { return l.index == fan.id; });
        if (limits != engine_.fanLimits().end() && limits->source == FanLimitsSource::assumed) {
            const auto duty = engine_.assumedFanDuties().find(fan.id);
            card = Dashboard::withAssumedLimits(std::move(card), fan,
                                                duty == engine_.assumedFanDuties().end()
                                                    ? std::nullopt
                                                    : std::optional(duty->second),
                                                groupedInteger);
        }
        const Dashboard::FanHealthMark health =
            Dashboard::fanHealthMark(engine_.fanCondition(fan.id), fan.id, engine_.healthAlerts());
        // The fan id is widened to `qint64`, the type the action methods take back as `fanIndex`.
        // `rpm` is the fan's current speed, while `value` is the engine's slider position for it.
        list.push_back(QVariantMap{
            {"fanId", QVariant::fromValue(static_cast<qint64>(card.fanId))},
            {"healthBadge", qtext(health.badge)},
            {"healthNote", qtext(health.note)},
            {"name", qtext(card.name)},
            {"manual", card.manual},
            {"tint", Palette::color(card.tint, scheme())},
            {"badge", qtext(card.badge)},
            {"speedText", qtext(card.speedText)},
            {"targetText", qtext(card.targetText)},
            {"minText", qtext(card.minText)},
            {"maxText", qtext(card.maxText)},
            {"rpm", fan.currentRPM},
            {"minRPM", fan.minRPM},
            {"maxRPM", fan.maxRPM},
            {"lower", card.lower},
            {"upper", card.upper},
            {"value", engine_.sliderRPM(fan)},
            {"animatesExternalChanges", card.animatesExternalChanges},
            {"showsCalibration", badge.shown},
            {"calibrating", badge.running},
            {"calibrationFraction", badge.fraction},
            {"calibrationMessage", qtext(badge.message)},
            {"follows", follows},
            {"followsIndex", static_cast<int>(Dashboard::fanFollowIndex(own, choices))},
            {"followsName", text(DashboardText::follows) + " " + qtext(card.name)},
            {"restoreTooltip", qtext(Dashboard::restoreTooltip(own.has_value()))},
            {"systemPolicyNote",
             qtext(Dashboard::systemPolicyNote(fan.id, engine_.systemPolicy()))},
            // The curve it follows of its own, which its card opens in the editor.
            {"ownCurveId", own && own->selection.kind() == ActivePresetSelection::Kind::custom
                               ? qtext(own->selection.customId().string())
                               : QString()}});
    }
    return list;
}

// These flags tell the presenter whether a sensor of its own measures the GPU, ANE and battery
// readings, rather than only the temperature values themselves.
QVariantList DashboardModel::gauges() const {
    const bool gpu = hasMeasuredTemperature(engine_.sensors(), SensorCategory::gpu);
    const bool ane = hasMeasuredTemperature(engine_.sensors(), SensorCategory::ane);
    const bool battery = engine_.measuredBatteryTemperature().has_value();
    QVariantList list;
    for (const OverviewGauge& g : Dashboard::overviewGauges(
             engine_.cpuTemperature(), engine_.gpuTemperature(), gpu, engine_.aneTemperature(), ane,
             engine_.batteryTemperature(), battery)) {
        list.push_back(QVariantMap{{"title", qtext(g.title)},
                                   {"symbol", qtext(g.symbol)},
                                   {"temperature", g.temperature},
                                   {"lower", g.lower},
                                   {"upper", g.upper}});
    }
    return list;
}

// Emits only on a real change, so echoing the same text back from a bound field does not trigger
// another full refresh.
void DashboardModel::setSensorSearchText(const QString& text) {
    if (text != sensorSearchText_) {
        sensorSearchText_ = text;
        emit changed();
    }
}

QString DashboardModel::selectedSensorCategory() const {
    return selectedSensorCategory_ ? text(rawValue(*selectedSensorCategory_)) : QString();
}

// An empty string clears the category. An unknown name is logged and ignored, leaving the previous
// choice in place; `changed` is emitted only when the parsed value differs.
void DashboardModel::setSelectedSensorCategory(const QString& category) {
    std::optional<SensorCategory> parsed;
    if (!category.isEmpty()) {
        parsed = sensorCategoryFromRaw(category.toStdString());
        if (!parsed) {
            qWarning("no sensor category \"%s\"", qPrintable(category));
            return;
        }
    }
    if (parsed != selectedSensorCategory_) {
        selectedSensorCategory_ = parsed;
        emit changed();
    }
}

// The chips are built from all sensors, while the rows and the heading's count come from the
// sensors left after the category and the locale-lowercased search text are applied; the subtitle
// counts every sensor.
QVariantMap DashboardModel::sensorsPage() const {
    const auto& sensors = engine_.sensors();
    QVariantList chips;
    for (const SensorChip& chip : Dashboard::sensorChips(sensors, selectedSensorCategory_)) {
        chips.push_back(
            QVariantMap{{"category", chip.category ? text(rawValue(*chip.category)) : QString()},
                        {"title", qtext(chip.title)},
                        {"symbol", qtext(chip.symbol)},
                        {"selected", chip.selected}});
    }
    const auto filtered = Dashboard::filteredSensors(
        sensors, selectedSensorCategory_, sensorSearchText_.toStdString(), localeLowercase);
    QVariantList rows;
    for (const ThermalSensor& sensor : filtered) {
        // The category goes in as its raw string, the same form used as a row's `categoryTitle`
        // key.
        const Dashboard::SensorAlertMark alert =
            Dashboard::sensorAlertMark(sensor, std::string(rawValue(sensor.category)),
                                       engine_.temperatureThresholds(), engine_.healthAlerts());
        rows.push_back(QVariantMap{
            {"alertText", qtext(alert.thresholdText)},
            {"alertRaised", alert.raised},
            {"subtitle", qtext(alert.subtitle)},
            {"bellSymbol", qtext(alert.bellSymbol)},
            {"bellColor", Palette::color(alert.bellTint, scheme())},
            {"bellName", qtext(alert.accessibleName)},
            {"alertRemovable", alert.removable},
            {"alertAbove", qtext(alert.aboveText)},
            {"alertClearBelow", qtext(alert.clearBelowText)},
            {"id", qtext(sensor.id)},
            {"name", qtext(sensor.name)},
            {"categoryTitle", text(rawValue(sensor.category))},
            {"symbol", text(iconName(sensor.category))},
            {"temperatureText", qtext(Dashboard::sensorTemperatureText(sensor.temperature))},
            {"temperatureColor",
             Palette::color(Dashboard::sensorTemperatureColor(sensor.temperature), scheme())}});
    }
    return {{"subtitle", qtext(Dashboard::sensorsSubtitle(sensors.size()))},
            {"chips", chips},
            {"heading", qtext(Dashboard::channelsHeading(filtered.size()))},
            {"rows", rows}};
}

// A null value clears the override. Anything else is reduced to a bool before comparing, so
// setting 1 and then true counts as one change and emits once.
void DashboardModel::setPreviewOverrideIsDark(const QVariant& dark) {
    const QVariant value = dark.isNull() ? QVariant() : QVariant(dark.toBool());
    if (value != previewOverrideIsDark_) {
        previewOverrideIsDark_ = value;
        emit changed();
    }
}

void DashboardModel::setTrayNotice(const QString& notice) {
    if (notice != trayNotice_) {
        trayNotice_ = notice;
        emit changed();
    }
}

// Search text and the dark override are set directly and the category is cleared first, so an
// unknown `category` leaves it cleared rather than at its old value. `changed` is then emitted
// unconditionally, even when nothing differed. The tray notice is left as it is.
void DashboardModel::resetViewState(const QString& searchText, const QString& category) {
    sensorSearchText_ = searchText;
    selectedSensorCategory_.reset();
    previewOverrideIsDark_ = QVariant();
    setSelectedSensorCategory(category);
    emit changed();
}

// Passes straight through to the presenter so the UI can call it as a method of this object.
double DashboardModel::revealOffset(double offset, double viewport, double content,
                                    double itemStart, double itemLength, double margin) const {
    return Dashboard::revealOffset(offset, viewport, content, itemStart, itemLength, margin);
}

double DashboardModel::wheelOffset(double offset, double viewport, double content, double dx,
                                   double dy) const {
    return Dashboard::wheelOffset(offset, viewport, content, dx, dy);
}

// Only watches: every event is handed to the base implementation, so Tab presses still move focus
// as usual. Each Tab or Backtab restarts the timer.
bool DashboardModel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            sinceTab_.start();
        }
    }
    return QObject::eventFilter(watched, event);
}

// False until the first Tab press, because the timer is invalid until started; after that, true
// for 250 ms.
bool DashboardModel::focusMovedByKeyboard() const {
    // The focus follows the key press within the same turn of the event loop.
    return sinceTab_.isValid() && sinceTab_.elapsed() < 250;
}

// The spacing is a fixed presenter constant, returned with the grid so the UI lays out columns
// with the same value the width calculation used.
QVariantMap DashboardModel::fanCardGrid(double width) const {
    const FanCardGrid grid = Dashboard::fanCardGrid(width, engine_.fans().size());
    return {{"columns", grid.columns},
            {"cardWidth", grid.cardWidth},
            {"spacing", Dashboard::fanCardSpacing}};
}

// When the presenter gives no fill, the primary role with 0.1 is used instead.
QColor DashboardModel::selectionFill(bool windowActive) const {
    const auto fill = Dashboard::selectionFill(windowActive, scheme());
    return Palette::color(fill.value_or(RoleColor{ColorRole::primary, 0.1}), scheme());
}

// An unknown section name gives an empty title instead of a warning.
QString DashboardModel::sectionTitle(const QString& section) const {
    const auto parsed = dashboardSectionFromRaw(section.toStdString());
    return parsed ? text(title(*parsed)) : QString();
}

void DashboardModel::selectSection(const QString& section) {
    if (const auto parsed = dashboardSectionFromRaw(section.toStdString())) {
        engine_.setSelectedDashboardSection(*parsed);
    } else {
        qWarning("no dashboard section \"%s\"", qPrintable(section));
    }
}

// Index ranges: below the builtin count selects that builtin type; the next `presets.size()`
// indices select a custom preset by its id. With 3 builtin types and 2 presets, 3 selects
// `presets[0]` and 5 or -1 does nothing.
void DashboardModel::selectPill(int index) {
    const auto& presets = engine_.customPresets();
    const int builtins = static_cast<int>(allBuiltinPresetTypes.size());
    if (index >= 0 && index < builtins) {
        engine_.selectPreset(
            ActivePresetSelection::builtin(allBuiltinPresetTypes[static_cast<std::size_t>(index)]));
    } else if (index >= builtins && index < builtins + static_cast<int>(presets.size())) {
        engine_.selectPreset(
            ActivePresetSelection::custom(presets[static_cast<std::size_t>(index - builtins)].id));
    }
    // The manual pill stands for a selection that is already active.
}

// Builtin pills give a negative `custom` and are ignored, so only custom presets can be deleted;
// with 3 builtin types, index 4 deletes `presets[1]`.
void DashboardModel::deletePill(int index) {
    const auto& presets = engine_.customPresets();
    const int custom = index - static_cast<int>(allBuiltinPresetTypes.size());
    if (custom >= 0 && custom < static_cast<int>(presets.size())) {
        const Uuid id = presets[static_cast<std::size_t>(custom)].id;
        engine_.deleteCustomPreset(id);
    }
}

// A fan with an assignment of its own gets the automatic builtin as its own assignment, leaving
// the global selection alone. A negative index, or a fan without an assignment, switches the
// global selection to automatic.
void DashboardModel::restoreAuto(qint64 fanIndex) {
    const auto automatic = ActivePresetSelection::builtin(BuiltinPresetType::automatic);
    // A fan of its own goes back to its driver alone.
    if (fanIndex >= 0 && engine_.fanAssignment(fanIndex)) {
        engine_.setFanPreset(fanIndex, FanAssignment{automatic, 0});
        return;
    }
    engine_.selectPreset(automatic);
}

// An unknown fan is ignored silently; a choice out of range for the rebuilt list is logged and
// ignored.
void DashboardModel::setFanFollows(qint64 fanIndex, int choice) {
    const auto fan = std::find_if(engine_.fans().begin(), engine_.fans().end(),
                                  [&](const FanInfo& f) { return f.id == fanIndex; });
    if (fan == engine_.fans().end()) {
        return;
    }
    const auto choices =
        Dashboard::fanFollowChoices(engine_.activeSelection(), engine_.customPresets(),
                                    static_cast<float>(engine_.sliderRPM(*fan)));
    // The bounds check matters because the list can have changed between the UI building its
    // picker and this call, e.g. after a custom preset was deleted.
    if (choice < 0 || choice >= static_cast<int>(choices.size())) {
        qWarning("no fan preset choice %d", choice);
        return;
    }
    engine_.setFanPreset(fanIndex, choices[static_cast<std::size_t>(choice)].assignment);
}

void DashboardModel::calibrate(qint64 fanIndex) {
    engine_.calibrateFan(fanIndex);
}

// Returns the reason the alert was not set, or an empty string once it was. The reason comes
// either from checking the typed fields or from the engine refusing the threshold.
QString DashboardModel::setSensorAlert(const QString& sensor, const QString& above,
                                       const QString& clearBelow) {
    const auto threshold = Dashboard::thresholdFromFields(sensor.toStdString(), above.toStdString(),
                                                          clearBelow.toStdString());
    if (const auto* problem = std::get_if<std::string>(&threshold)) {
        return qtext(*problem);
    }
    return qtext(engine_.setTemperatureAlert(std::get<TemperatureThreshold>(threshold))
                     .value_or(std::string()));
}

// The sensor is named by the same id string the rows expose as `id`.
void DashboardModel::removeSensorAlert(const QString& sensor) {
    engine_.removeTemperatureAlert(sensor.toStdString());
}

} // namespace ventoral
