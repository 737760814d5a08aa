/*
 * Exposes a fan-curve editor to the UI as a QObject. It owns the editor state, a pixel mapping for
 * the plot, the text typed into each limit field and the mix filter. The real work is handed to
 * CurveEditor functions, and temperatures, sensors and presets are read through the engine
 * adapter. An edit either changes state_ in place and emits changed, or copies the state, applies
 * an editor function and passes the copy to setState, which emits only on a real difference.
 */
#include "application/ui/CurveEditorModel.h"

#include "application/ui/DashboardPresenter.h"
#include "application/ui/EngineRecords.h"
#include "core/telemetry/TelemetrySnapshot.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace ventoral {
namespace {

using EngineRecords::text;

QString qtext(const std::string& value) {
    return QString::fromStdString(value);
}

// The number is cut toward zero, so 30.9 becomes "30°C".
QString edgeLegend(double temperature) {
    return QString::number(static_cast<int>(temperature)) + QStringLiteral("\u00B0C");
}

} // namespace

namespace {

// One limit field: the name the UI uses, the state member it writes, the upper bound given to
// parseLimit, and its title and unit. limitFields drives limits, setLimit and resetLimitTexts, so
// a new limit needs only a new row here.
struct LimitField {
    const char* field;
    double CurveEditorState::*member;
    double most;
    std::string_view title;
    std::string_view unit;
};

constexpr LimitField limitFields[] = {
    {"hysteresis", &CurveEditorState::hysteresis, CurveLimits::maxHysteresis,
     CurveEditorText::hysteresis, CurveEditorText::degrees},
    {"rampUp", &CurveEditorState::rampUp, CurveLimits::maxRampPerSecond, CurveEditorText::rampUp,
     CurveEditorText::percentPerSecond},
    {"rampDown", &CurveEditorState::rampDown, CurveLimits::maxRampPerSecond,
     CurveEditorText::rampDown, CurveEditorText::percentPerSecond},
};

// An empty list that sensors() can return by reference while no adapter is set.
const std::vector<ThermalSensor> noSensors;

} // namespace

// Limit texts are filled from the new draft at once, so limits() finds an entry for every field.
CurveEditorModel::CurveEditorModel(QObject* parent)
    : QObject(parent), state_(CurveEditor::newDraft()) {
    resetLimitTexts();
}

// Before connecting a new adapter, every connection from the old one to this model is dropped, so
// the old adapter no longer drives followSelection or forgetIfDeleted. The state is rebuilt from
// the new engine's selection and presets, which discards any draft. Each reading signal fires both
// changed and sourcesChanged, because temperatures feed the reading dot as well as the source and
// mix readings.
void CurveEditorModel::setEngine(EngineAdapter* adapter) {
    if (adapter == adapter_) {
        return;
    }
    if (adapter_) {
        disconnect(adapter_, nullptr, this, nullptr);
    }
    adapter_ = adapter;
    if (adapter_) {
        FanViewModel& engine = adapter_->engine();
        state_ =
            CurveEditor::initial(std::nullopt, engine.activeSelection(), engine.customPresets());
        resetLimitTexts();
        connect(adapter_, &EngineAdapter::activeSelectionChanged, this,
                &CurveEditorModel::followSelection);
        connect(adapter_, &EngineAdapter::customPresetsChanged, this,
                &CurveEditorModel::forgetIfDeleted);
        for (auto reading :
             {&EngineAdapter::cpuTemperatureChanged, &EngineAdapter::gpuTemperatureChanged,
              &EngineAdapter::aneTemperatureChanged, &EngineAdapter::sensorsChanged}) {
            connect(adapter_, reading, this, &CurveEditorModel::changed);
            connect(adapter_, reading, this, &CurveEditorModel::sourcesChanged);
        }
    }
    emit changed();
    emit sourcesChanged();
}

// The mapping is rebuilt with the other side kept; an unchanged width emits nothing.
void CurveEditorModel::setPlotWidth(double width) {
    if (width != mapping_.width()) {
        mapping_ = CurvePlotMapping(width, mapping_.height());
        emit changed();
    }
}

void CurveEditorModel::setPlotHeight(double height) {
    if (height != mapping_.height()) {
        mapping_ = CurvePlotMapping(mapping_.width(), height);
        emit changed();
    }
}

QVariantMap CurveEditorModel::texts() const {
    namespace T = CurveEditorText;
    return {{"subtitle", text(T::subtitle)},
            {"newCurve", text(T::newCurve)},
            {"sensor", text(T::sensor)},
            {"namePlaceholder", text(T::namePlaceholder)},
            {"deleteTitle", text(T::deleteTitle)},
            {"noLimit", text(T::noLimit)},
            {"limitsHint", text(T::limitsHint)},
            {"filterPlaceholder", text(DashboardText::filterPlaceholder)}};
}

QString CurveEditorModel::title() const {
    return qtext(CurveEditor::title(state_));
}

QString CurveEditorModel::saveTitle() const {
    return qtext(CurveEditor::saveTitle(state_));
}

QString CurveEditorModel::presetName() const {
    return qtext(state_.presetName);
}

void CurveEditorModel::setPresetName(const QString& name) {
    if (name.toStdString() != state_.presetName) {
        state_.presetName = name.toStdString();
        emit changed();
    }
}

// An index outside allTargetSensorBindings is logged and ignored. A real change emits both
// signals, as setState does.
void CurveEditorModel::setSensorBinding(int index) {
    if (index < 0 || index >= static_cast<int>(allTargetSensorBindings.size())) {
        qWarning("no sensor binding at %d", index);
        return;
    }
    const auto binding = allTargetSensorBindings[static_cast<std::size_t>(index)];
    if (binding != state_.sensorBinding) {
        state_.sensorBinding = binding;
        emit changed();
        emit sourcesChanged();
    }
}

// Titles follow allTargetSensorBindings in order, so title i names the binding that
// setSensorBinding(i) selects.
QStringList CurveEditorModel::bindingTitles() const {
    QStringList titles;
    for (TargetSensorBinding binding : allTargetSensorBindings) {
        titles << qtext(CurveEditor::bindingPickerTitle(binding, isMeasured(binding)));
    }
    return titles;
}

// A point's position in this list is the index that drag, select and nudge take. A point is active
// while it is dragged or selected. x and y are plot pixels, and the label offsets come from
// handleLabel for the current mapping.
QVariantList CurveEditorModel::points() const {
    QVariantList list;
    for (const CurveControlPoint& point : state_.points) {
        const bool active =
            state_.draggingPointId == point.id || state_.selectedPointId == point.id;
        const HandleLabel label = CurveEditor::handleLabel(point, mapping_);
        list.push_back(QVariantMap{{"temperature", point.temperature},
                                   {"percentage", point.rpmPercentage},
                                   {"x", mapping_.x(point.temperature)},
                                   {"y", mapping_.y(point.rpmPercentage)},
                                   {"active", active},
                                   {"label", qtext(label.text)},
                                   {"labelDx", label.dx},
                                   {"labelDy", label.dy}});
    }
    return list;
}

QVariantList CurveEditorModel::curve() const {
    QVariantList list;
    for (const PlotPoint& p : CurveEditor::curvePolyline(state_.points, mapping_)) {
        list.push_back(QPointF(p.x, p.y));
    }
    return list;
}

// Without an adapter there are no sensors, so only the CPU average counts as measured.
bool CurveEditorModel::isMeasured(TargetSensorBinding binding) const {
    if (binding == TargetSensorBinding::cpuAverage) {
        return true; // the summary every other binding follows
    }
    if (!adapter_) {
        return false;
    }
    // The others are readings only with a sensor of their own.
    const auto& sensors = adapter_->engine().sensors();
    switch (binding) {
    case TargetSensorBinding::cpuAverage:
        return true;
    case TargetSensorBinding::gpuPeak:
        return hasMeasuredTemperature(sensors, SensorCategory::gpu);
    case TargetSensorBinding::ane:
        return hasMeasuredTemperature(sensors, SensorCategory::ane);
    }
    return false;
}

// An unmeasured binding gives no temperature instead of a reading from a sensor it lacks.
std::optional<double> CurveEditorModel::summaryTemperature(TargetSensorBinding binding) const {
    if (!adapter_ || !isMeasured(binding)) {
        return std::nullopt;
    }
    const FanViewModel& e = adapter_->engine();
    return CurveEditor::currentSensorTemp(binding, e.cpuTemperature(), e.gpuTemperature(),
                                          e.aneTemperature());
}

// Hands sourceTemperature the sensor list and the summary for the state's binding. readingX and
// readingY fall back to the plot's minimum temperature when this gives no value.
std::optional<double> CurveEditorModel::currentTemperature() const {
    return CurveEditor::sourceTemperature(state_, sensors(),
                                          summaryTemperature(state_.sensorBinding));
}

const std::vector<ThermalSensor>& CurveEditorModel::sensors() const {
    return adapter_ ? adapter_->engine().sensors() : noSensors;
}

// Built afresh on each call from the current sensors, so sourceIndex and setSourceIndex refer to
// the list as it is at that moment.
std::vector<SourceChoice> CurveEditorModel::choices() const {
    return CurveEditor::sourceChoices(
        sensors(), [this](TargetSensorBinding binding) { return summaryTemperature(binding); });
}

// Sections are gathered in choice order so that pickerHeadings returns one heading per choice,
// with headings[i] belonging to all[i].
QVariantList CurveEditorModel::sourceChoices() const {
    const auto all = choices();
    std::vector<std::string> sections;
    for (const SourceChoice& choice : all) {
        sections.push_back(choice.section);
    }
    const auto headings = Dashboard::pickerHeadings(sections);
    QVariantList list;
    for (std::size_t i = 0; i < all.size(); ++i) {
        list.push_back(QVariantMap{{"title", qtext(all[i].title)},
                                   {"heading", qtext(headings[i])},
                                   {"reading", qtext(all[i].reading)}});
    }
    return list;
}

int CurveEditorModel::sourceIndex() const {
    return static_cast<int>(CurveEditor::chosenSource(state_, choices()));
}

// Works on a copy so that setState can compare old and new and emit only on a difference.
void CurveEditorModel::setSourceIndex(int index) {
    const auto all = choices();
    if (index < 0 || index >= static_cast<int>(all.size())) {
        qWarning("no sensor source at %d", index);
        return;
    }
    CurveEditorState next = state_;
    CurveEditor::chooseSource(next, all[static_cast<std::size_t>(index)]);
    setState(std::move(next));
}

QString CurveEditorModel::sourceTitle() const {
    return qtext(CurveEditor::sourceDisplayTitle(state_, choices()));
}

QVariantList CurveEditorModel::mixEntries() const {
    QVariantList list;
    for (const MixEntry& entry : CurveEditor::mixEntries(state_, sensors())) {
        list.push_back(QVariantMap{
            {"title", qtext(entry.channel.name.empty() ? entry.channel.id : entry.channel.name)},
            {"section", qtext(entry.section)},
            {"reading", qtext(entry.reading)},
            {"checked", entry.checked}});
    }
    return list;
}

// Entries are grouped by section and filtered by mixFilter_. Each entry keeps its index into the
// unfiltered list, which is what toggleMix takes, so a filtered view still toggles the right
// channel.
QVariantList CurveEditorModel::mixGroups() const {
    const auto entries = CurveEditor::mixEntries(state_, sensors());
    QVariantList groups;
    for (const auto& [section, members] :
         CurveEditor::mixGroups(entries, mixFilter_.toStdString())) {
        QVariantList list;
        for (std::size_t i : members) {
            const MixEntry& entry = entries[i];
            const QString title =
                qtext(entry.channel.name.empty() ? entry.channel.id : entry.channel.name);
            list.push_back(QVariantMap{{"index", static_cast<int>(i)},
                                       {"title", title},
                                       {"reading", qtext(entry.reading)},
                                       {"checked", entry.checked},
                                       {"accessibleName", title + ", " + qtext(entry.reading)}});
        }
        groups.push_back(QVariantMap{{"section", qtext(section)}, {"entries", list}});
    }
    return groups;
}

// mixFilter_ is read only by mixGroups, so only sourcesChanged fires.
void CurveEditorModel::setMixFilter(const QString& filter) {
    if (filter != mixFilter_) {
        mixFilter_ = filter;
        emit sourcesChanged();
    }
}

bool CurveEditorModel::offersMixFilter() const {
    return CurveEditor::mixEntries(state_, sensors()).size() > CurveEditor::mixFilterFrom;
}

// Entries are recomputed from the current state and sensors, matching what mixGroups indexed; an
// out-of-range index does nothing.
void CurveEditorModel::toggleMix(int index) {
    const auto entries = CurveEditor::mixEntries(state_, sensors());
    if (index < 0 || index >= static_cast<int>(entries.size())) {
        return;
    }
    CurveEditorState next = state_;
    CurveEditor::toggleMixChannel(next, entries[static_cast<std::size_t>(index)].channel);
    setState(std::move(next));
}

// The text shown is what was typed, not the state's number, so invalid input stays in the field
// beside its error.
QVariantList CurveEditorModel::limits() const {
    QVariantList list;
    for (const LimitField& limit : limitFields) {
        const QString field = QLatin1String(limit.field);
        const QString title = text(limit.title);
        const QString unit = text(limit.unit);
        list.push_back(QVariantMap{{"field", field},
                                   {"title", title},
                                   {"unit", unit},
                                   {"accessibleName", title + " (" + unit + ")"},
                                   {"text", limitTexts_.at(field).text}});
    }
    return list;
}

QVariantMap CurveEditorModel::limitErrors() const {
    QVariantMap errors;
    for (const auto& [field, typed] : limitTexts_) {
        errors.insert(field, typed.error);
    }
    return errors;
}

// The typed text and its error are stored either way, but the state member changes only on a
// parsed value. An invalid entry therefore leaves the last good number in state_ while saveProblem
// reports the error. An unknown field name is logged.
void CurveEditorModel::setLimit(const QString& field, const QString& text) {
    for (const LimitField& limit : limitFields) {
        if (field != QLatin1String(limit.field)) {
            continue;
        }
        const LimitInput input = CurveEditor::parseLimit(text.toStdString(), limit.most);
        limitTexts_[field] = {text, qtext(input.error)};
        if (input.value) {
            state_.*limit.member = *input.value;
        }
        emit changed();
        return;
    }
    qWarning("no limit field %s", qPrintable(field));
}

// Rebuilds each field's text from the state's numbers and clears every error.
void CurveEditorModel::resetLimitTexts() {
    limitTexts_.clear();
    for (const LimitField& limit : limitFields) {
        limitTexts_[QLatin1String(limit.field)] = {
            qtext(CurveEditor::limitText(state_.*limit.member)), {}};
    }
    emit limitsChanged();
}

// A limit field's error comes before the state's own problem; the first non-empty error in
// limitTexts_ order is returned.
QString CurveEditorModel::saveProblem() const {
    for (const auto& [field, value] : limitTexts_) {
        if (!value.error.isEmpty()) {
            return value.error;
        }
    }
    return qtext(CurveEditor::saveProblem(state_));
}

double CurveEditorModel::readingX() const {
    return mapping_.x(currentTemperature().value_or(CurvePlotMapping::minTemp));
}

double CurveEditorModel::readingY() const {
    return CurveEditor::readingDot(
               state_.points, currentTemperature().value_or(CurvePlotMapping::minTemp), mapping_)
        .y;
}

QString CurveEditorModel::minLegend() const {
    return edgeLegend(CurvePlotMapping::minTemp);
}

QString CurveEditorModel::currentLegend() const {
    return qtext(CurveEditor::currentSourceLegend(state_, currentTemperature()));
}

QString CurveEditorModel::maxLegend() const {
    return edgeLegend(CurvePlotMapping::maxTemp);
}

// The index becomes the point's id before dragTo, which takes pixel coordinates; changed fires
// even if the point did not move.
void CurveEditorModel::drag(int index, double x, double y) {
    if (index < 0 || index >= static_cast<int>(state_.points.size())) {
        return;
    }
    CurveEditor::dragTo(state_, state_.points[static_cast<std::size_t>(index)].id, {x, y},
                        mapping_);
    emit changed();
}

// Values are mapped to pixels so that value edits follow the same path as a pointer drag.
void CurveEditorModel::dragToValues(int index, double temperature, double percentage) {
    drag(index, mapping_.x(temperature), mapping_.y(percentage));
}

void CurveEditorModel::select(int index) {
    if (index < 0 || index >= static_cast<int>(state_.points.size())) {
        return;
    }
    state_.selectedPointId = state_.points[static_cast<std::size_t>(index)].id;
    emit changed();
}

bool CurveEditorModel::passesDragDistance(double dx, double dy) const {
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    return CurveEditor::passesDragDistance(dx, dy, distance);
}

// Returns false for a key that keyStep does not handle or for a bad index, leaving the key to the
// caller. Otherwise the nudge is one complete drag: the stepped values go through dragToValues,
// and endDrag follows at once.
bool CurveEditorModel::nudge(int index, int key, bool fine) {
    const auto step = CurveEditor::keyStep(key, fine);
    if (!step || index < 0 || index >= static_cast<int>(state_.points.size())) {
        return false;
    }
    const CurveControlPoint& point = state_.points[static_cast<std::size_t>(index)];
    dragToValues(index, point.temperature + step->temperature,
                 point.rpmPercentage + step->percentage);
    endDrag();
    return true;
}

void CurveEditorModel::endDrag() {
    CurveEditor::endDrag(state_);
    emit changed();
}

// Does nothing without an adapter or while saveProblem reports anything. Whether to select is read
// before saving. A curve that does not edit the fan curve is selected, but only after the engine
// has stored the preset.
void CurveEditorModel::save() {
    if (!adapter_ || !saveProblem().isEmpty()) {
        return;
    }
    const bool select = !state_.editsFanCurve;
    const CustomCurvePreset preset = CurveEditor::save(state_);
    emit changed();
    FanViewModel& engine = adapter_->engine();
    engine.saveCustomPreset(preset);
    if (select) {
        engine.selectPreset(ActivePresetSelection::custom(preset.id));
    }
}

// An id that does not parse, or matches no preset, changes nothing. The explicit reset and signals
// also refresh the view when the same preset is loaded again and setState finds no difference.
void CurveEditorModel::editCurve(const QString& id) {
    const auto uuid = Uuid::parse(id.toStdString());
    if (!adapter_ || !uuid) {
        return;
    }
    for (const CustomCurvePreset& preset : adapter_->engine().customPresets()) {
        if (preset.id == *uuid) {
            setState(CurveEditor::loadedForFan(preset));
            resetLimitTexts();
            emit changed();
            emit sourcesChanged();
            return;
        }
    }
}

// As in editCurve, the reset and signals run even when the state already was a fresh draft.
void CurveEditorModel::newCurve() {
    setState(CurveEditor::newDraft());
    resetLimitTexts();
    emit changed();
    emit sourcesChanged();
}

// Only a draft that edits a stored preset can be deleted; the id is copied out before the engine
// call, and the editor then starts a new draft.
void CurveEditorModel::deletePreset() {
    if (!adapter_ || !state_.editingPresetId) {
        return;
    }
    const Uuid id = *state_.editingPresetId;
    adapter_->engine().deleteCustomPreset(id);
    newCurve();
}

// These slots are connected only while adapter_ is set, so the adapter is used here without a
// check.
void CurveEditorModel::followSelection() {
    const FanViewModel& engine = adapter_->engine();
    CurveEditorState next = state_;
    CurveEditor::followSelection(next, engine.activeSelection(), engine.customPresets());
    setState(std::move(next));
}

void CurveEditorModel::forgetIfDeleted() {
    CurveEditorState next = state_;
    CurveEditor::forgetIfDeleted(next, adapter_->engine().customPresets());
    setState(std::move(next));
}

// Limit texts are reset only when the edited preset changes, so text typed into a limit field
// survives other edits to the same curve.
void CurveEditorModel::setState(CurveEditorState state) {
    if (!(state == state_)) {
        const bool otherCurve = state.editingPresetId != state_.editingPresetId;
        state_ = std::move(state);
        if (otherCurve) {
            resetLimitTexts();
        }
        emit changed();
        emit sourcesChanged();
    }
}

} // namespace ventoral
