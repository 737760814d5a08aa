#pragma once

#include "core/presets/PresetModel.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

namespace CurveEditorText {
inline constexpr std::string_view createTitle = "Create Custom Fan Curve";
inline constexpr std::string_view editTitle = "Edit Custom Fan Curve";
inline constexpr std::string_view subtitle =
    "Drag control points to map temperature thresholds to fan speed.";
inline constexpr std::string_view newCurve = "New Curve";
inline constexpr std::string_view sensor = "Sensor";
inline constexpr std::string_view namePlaceholder = "Preset Name";
inline constexpr std::string_view deleteTitle = "Delete";
inline constexpr std::string_view saveNew = "Save & Apply";
inline constexpr std::string_view saveEdited = "Update & Apply";
// A curve a fan follows of its own, opened from its card: saved without becoming every fan's.
inline constexpr std::string_view saveFanCurve = "Update";
inline constexpr std::string_view defaultName = "Custom Performance";
inline constexpr std::string_view currentPrefix = "Current ";
inline constexpr std::string_view followsTheCpu = " \u2014 no sensor, follows the CPU";
inline constexpr std::string_view summarySection = "Summary";
inline constexpr std::string_view mixSection = "Several sensors";
inline constexpr std::string_view hottestOf = "Hottest of\u2026";
inline constexpr std::string_view averageOf = "Average of\u2026";
inline constexpr std::string_view noReading = "no reading";
inline constexpr std::string_view mixNeedsSensors = "Tick at least one sensor for the mix.";
inline constexpr std::string_view hysteresis = "Hysteresis";
inline constexpr std::string_view rampUp = "Ramp up";
inline constexpr std::string_view rampDown = "Ramp down";
inline constexpr std::string_view degrees = "\u00B0C";
inline constexpr std::string_view percentPerSecond = "%/s";
inline constexpr std::string_view noLimit = "none";
inline constexpr std::string_view limitsHint =
    "Hysteresis: how far the temperature must fall before the fan slows. Ramps: the most the "
    "speed may change each second, in percent of the fan's range; empty for no limit.";
} // namespace CurveEditorText

// The editor's working copy: what it shows and edits until it saves.
struct CurveEditorState {
    std::optional<Uuid> editingPresetId;
    std::string presetName;
    TargetSensorBinding sensorBinding = TargetSensorBinding::cpuAverage;
    // The channels followed instead of the binding, and whether they are picked as a mix.
    CurveSource source;
    bool choosesMix = false;
    double hysteresis = 0;
    double rampUp = 0;
    double rampDown = 0;
    std::vector<CurveControlPoint> points;
    // Opened from a fan's card: saving updates the curve without selecting it.
    bool editsFanCurve = false;
    std::optional<Uuid> draggingPointId;
    std::optional<Uuid> selectedPointId;
    friend bool operator==(const CurveEditorState&, const CurveEditorState&) = default;
};

struct PlotPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

// Temperature and percentage against a plot area, and back for drags.
struct CurvePlotMapping {
    static constexpr double minTemp = 25;
    static constexpr double maxTemp = 100;
    // Each at least 1.
    CurvePlotMapping(double width, double height);
    double width() const { return width_; }
    double height() const { return height_; }
    double x(double temperature) const;
    double y(double percentage) const;
    double temperatureAt(double x) const;
    double percentageAt(double y) const;

private:
    double width_;
    double height_;
};

// Where a handle's label sits, relative to the handle's centre.
struct HandleLabel {
    std::string text; // "55°C · 40%"
    double dx = 0;
    double dy = 0;
    friend bool operator==(const HandleLabel&, const HandleLabel&) = default;
};

// One entry of the sensor picker: a summary reading, a channel, or the start of a mix.
struct SourceChoice {
    enum class Kind { binding, channel, hottest, average };
    Kind kind = Kind::binding;
    TargetSensorBinding binding = TargetSensorBinding::cpuAverage;
    CurveChannel channel;
    SensorCategory category = SensorCategory::cpu; // a channel's
    std::string title;                             // "k10temp Tctl"
    std::string section; // "Summary", a category's title, "Several sensors"
    std::string reading; // "48.3 °C"; empty where there is none
    friend bool operator==(const SourceChoice&, const SourceChoice&) = default;
};

// A channel of the mix's checklist.
struct MixEntry {
    CurveChannel channel;
    std::string section;
    std::string reading;
    bool checked = false;
    friend bool operator==(const MixEntry&, const MixEntry&) = default;
};

// A hysteresis or ramp field as typed: its value, or why it has none.
struct LimitInput {
    std::optional<double> value; // 0 for an empty field
    std::string error;
    friend bool operator==(const LimitInput&, const LimitInput&) = default;
};

namespace CurveEditor {

// The grid: vertical lines at these temperatures, horizontal lines at these percentages.
inline constexpr double gridTemperatures[] = {30, 45, 60, 75, 90};
inline constexpr double gridPercentages[] = {25, 50, 75};

std::vector<CurveControlPoint> defaultPoints();
CurveEditorState newDraft();
CurveEditorState loaded(const CustomCurvePreset& preset);
// The curve a fan follows of its own, to be saved without becoming the active selection.
CurveEditorState loadedForFan(const CustomCurvePreset& preset);
// The editor as it opens: the given preset, else the active custom one, else a new curve.
CurveEditorState initial(const std::optional<CustomCurvePreset>& editing,
                         const ActivePresetSelection& selection,
                         const std::vector<CustomCurvePreset>& presets);

bool isEditing(const CurveEditorState& state);
std::string title(const CurveEditorState& state);
std::string saveTitle(const CurveEditorState& state);
std::string bindingTitle(TargetSensorBinding binding);
// The picker's entry: a binding without a sensor of its own says what it follows.
std::string bindingPickerTitle(TargetSensorBinding binding, bool measured);
double currentSensorTemp(TargetSensorBinding binding, double cpu, double gpu, double ane);
// "Current CPU Average: 61°C"; "Current GPU Peak: —" where nothing measures it.
std::string currentLegend(TargetSensorBinding binding, std::optional<double> temperature);

// The sensor picker: the three summary readings, every channel by category (CPU, graphics,
// storage, board and the rest) with its reading, then the two mixes. `summary` gives a summary
// reading where a sensor of its own measures it. Channels of the same name are told apart by
// their device.
std::vector<SourceChoice>
sourceChoices(const std::vector<ThermalSensor>& sensors,
              const std::function<std::optional<double>(TargetSensorBinding)>& summary);
// The entry the state shows; the first when none matches.
std::size_t chosenSource(const CurveEditorState& state, const std::vector<SourceChoice>& choices);
// Picks an entry: a mix keeps the channels already chosen and asks for more. A channel also
// sets the summary binding of its kind, which an older version follows instead.
void chooseSource(CurveEditorState& state, const SourceChoice& choice);
// The mix's checklist: every channel, and those chosen that are gone, in picker order.
std::vector<MixEntry> mixEntries(const CurveEditorState& state,
                                 const std::vector<ThermalSensor>& sensors);
void toggleMixChannel(CurveEditorState& state, const CurveChannel& channel);
// From this many channels on, the checklist offers a filter.
inline constexpr std::size_t mixFilterFrom = 12;
// The checklist's entries that match `filter` (in their name or category, ignoring case; a
// ticked one always), grouped by category in order: each group's title and entry positions.
std::vector<std::pair<std::string, std::vector<std::size_t>>>
mixGroups(const std::vector<MixEntry>& entries, std::string_view filter);
// "CPU Average", "k10temp Tctl", "Hottest of 3 sensors".
std::string sourceTitle(const CurveEditorState& state);
// The closed picker's text: a summary reading as its entry says it, else the source's title.
std::string sourceDisplayTitle(const CurveEditorState& state,
                               const std::vector<SourceChoice>& choices);
// The temperature the chosen source gives now; none where it gives none.
std::optional<double> sourceTemperature(const CurveEditorState& state,
                                        const std::vector<ThermalSensor>& sensors,
                                        std::optional<double> bindingTemperature);
// "Current Hottest of 3 sensors: 61°C".
std::string currentSourceLegend(const CurveEditorState& state, std::optional<double> temperature);
// What keeps the curve from being saved; empty when nothing does.
std::string saveProblem(const CurveEditorState& state);
// A limit field's text: a number from 0 to `most` (a comma counts as a decimal point), empty
// for none.
LimitInput parseLimit(std::string_view text, double most);
// A limit as its field shows it: empty for none.
std::string limitText(double value);

// A drag step: the point follows the pointer, clamped to the plot; nothing is reordered.
void dragTo(CurveEditorState& state, const Uuid& pointId, PlotPoint pointer,
            const CurvePlotMapping& mapping);
// The drag ends: the point stays selected and the points are sorted by temperature.
void endDrag(CurveEditorState& state);
// A press becomes a drag only once the pointer has moved the platform's drag distance: a click
// beside a handle leaves its point where it is.
bool passesDragDistance(double dx, double dy, double dragDistance);
// A focused point's step for a key: the arrows move it by 1 (°C or %), by 0.1 with `fine`
// (Shift), so that every stored value can be reached exactly. None for any other key.
struct PointStep {
    double temperature = 0;
    double percentage = 0;
    friend bool operator==(const PointStep&, const PointStep&) = default;
};
std::optional<PointStep> keyStep(int key, bool fine);
// What saving stores and, unless the editor edits a fan's own curve, selects; the state moves
// to editing it.
CustomCurvePreset save(CurveEditorState& state);
// The preset being edited was deleted: a new curve, so that saving cannot bring it back.
void forgetIfDeleted(CurveEditorState& state, const std::vector<CustomCurvePreset>& presets);
// Follows a change of the engine's active selection.
void followSelection(CurveEditorState& state, const ActivePresetSelection& selection,
                     const std::vector<CustomCurvePreset>& presets);

// From the left edge at the first point's height, through the points in list order, to the
// right edge at the last point's height.
std::vector<PlotPoint> curvePolyline(const std::vector<CurveControlPoint>& points,
                                     const CurvePlotMapping& mapping);
// Where the unsaved curve would put the fans at `temperature`.
PlotPoint readingDot(const std::vector<CurveControlPoint>& points, double temperature,
                     const CurvePlotMapping& mapping);
HandleLabel handleLabel(const CurveControlPoint& point, const CurvePlotMapping& mapping);

} // namespace CurveEditor
} // namespace ventoral
