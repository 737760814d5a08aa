/*
 * Free functions behind the curve editor. They convert between plot pixels and temperature or fan
 * percentage, build an editor state from a stored preset or a default draft, and build the sensor
 * picker and mix checklist from the live sensor list. They also parse the hysteresis and ramp
 * fields and turn a state into a preset to save. Most functions read or change one
 * CurveEditorState. dragTo only moves a point, and the points are put back in temperature order by
 * endDrag or save. followSelection and forgetIfDeleted replace the whole state when the engine's
 * selection or preset list no longer matches it.
 */
#include "application/ui/CurveEditorPresenter.h"

#include "core/common/Format.h"
#include "core/power/PowerFormatters.h"

#include <Qt>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

namespace ventoral {
namespace {

double clamped(double value, double low, double high) {
    return std::clamp(value, low, high);
}

long long rounded(double value) {
    return std::isfinite(value) ? std::llround(value) : 0;
}

// Linear search by id that returns the first match. The pointer points into `presets` and is only
// valid while that vector is unchanged; it is nullptr when no preset matches.
const CustomCurvePreset* find(const std::vector<CustomCurvePreset>& presets, const Uuid& id) {
    const auto it = std::find_if(presets.begin(), presets.end(),
                                 [&](const CustomCurvePreset& p) { return p.id == id; });
    return it == presets.end() ? nullptr : &*it;
}

// Processor, graphics, drives, then the board and the rest.
constexpr SensorCategory pickerCategoryOrder[] = {SensorCategory::cpu,     SensorCategory::gpu,
                                                  SensorCategory::storage, SensorCategory::system,
                                                  SensorCategory::battery, SensorCategory::ane};

// "0000:04:00.0" of "/devices/pci0000:00/0000:00:02.1/0000:04:00.0:nvme:temp1".
std::string deviceOf(const std::string& identity) {
    // The second search starts just before the last colon, so it finds the colon that ends the
    // device part. In the example, the cut gives "/devices/pci0000:00/0000:00:02.1/0000:04:00.0"
    // and the slash step leaves "0000:04:00.0". With no colon, npos - 1 wraps, nothing is found
    // and the identity is kept whole.
    const auto chip = identity.rfind(':', identity.rfind(':') - 1);
    const std::string device = chip == std::string::npos ? identity : identity.substr(0, chip);
    const auto slash = device.rfind('/');
    return slash == std::string::npos ? device : device.substr(slash + 1);
}

// Readings that fail the plausibility check show the no-reading text instead of a number; other
// readings show one decimal.
std::string readingText(const ThermalSensor& sensor) {
    return isPlausibleTemperature(sensor.temperature) ? cformat("%.1f \u00B0C", sensor.temperature)
                                                      : std::string(CurveEditorText::noReading);
}

// Every channel in picker order, each with the name it is shown by: its own, or where another
// has the same name, with its device too ("nvme Composite SSD (0000:04:00.0)").
std::vector<std::pair<const ThermalSensor*, std::string>>
namedChannels(const std::vector<ThermalSensor>& sensors) {
    // Names are counted across all sensors first, so every sensor that shares a name gets the
    // device suffix, not only the later ones. Sensors whose category is missing from
    // pickerCategoryOrder are left out. The returned pointers point into `sensors`.
    std::map<std::string, int> uses;
    for (const ThermalSensor& sensor : sensors) {
        ++uses[sensor.name];
    }
    std::vector<std::pair<const ThermalSensor*, std::string>> named;
    for (SensorCategory category : pickerCategoryOrder) {
        for (const ThermalSensor& sensor : sensors) {
            if (sensor.category != category) {
                continue;
            }
            std::string name = sensor.name;
            if (uses[sensor.name] > 1) {
                name += " (" + deviceOf(sensor.id) + ")";
            }
            named.emplace_back(&sensor, std::move(name));
        }
    }
    return named;
}

} // namespace

// Both sides are kept finite and at least 1, so the divisions in temperatureAt and percentageAt
// never divide by zero.
CurvePlotMapping::CurvePlotMapping(double width, double height)
    : width_(std::isfinite(width) ? std::max(width, 1.0) : 1.0),
      height_(std::isfinite(height) ? std::max(height, 1.0) : 1.0) {}

// Linear in the clamped temperature: minTemp maps to 0, maxTemp to the full width, and the
// midpoint of the range to half the width. Non-finite input lands on the left edge.
double CurvePlotMapping::x(double temperature) const {
    if (!std::isfinite(temperature)) {
        return 0;
    }
    return width_ * (clamped(temperature, minTemp, maxTemp) - minTemp) / (maxTemp - minTemp);
}

// The y axis is inverted, with 100% at the top. With a height of 200, 75% maps to 200 * (1 - 0.75)
// = 50. Non-finite input lands at the bottom, which is 0%.
double CurvePlotMapping::y(double percentage) const {
    if (!std::isfinite(percentage)) {
        return height_;
    }
    return height_ * (1 - clamped(percentage, 0, 100) / 100);
}

// Inverse of x(). The pointer is clamped into the plot, so dragging past an edge gives minTemp or
// maxTemp. Non-finite input reads as minTemp.
double CurvePlotMapping::temperatureAt(double x) const {
    const double px = std::isfinite(x) ? x : 0;
    return minTemp + clamped(px, 0, width_) / width_ * (maxTemp - minTemp);
}

// Inverse of y(). With a height of 200, y = 50 gives 75%. Non-finite input reads as 0%.
double CurvePlotMapping::percentageAt(double y) const {
    const double py = std::isfinite(y) ? y : height_;
    return (1 - clamped(py, 0, height_) / height_) * 100;
}

namespace CurveEditor {

// Each point gets a fresh random id, and the temperatures already rise, so the draft needs no
// sort.
std::vector<CurveControlPoint> defaultPoints() {
    return {{Uuid::random(), 38, 15},
            {Uuid::random(), 55, 40},
            {Uuid::random(), 75, 75},
            {Uuid::random(), 90, 100}};
}

// The draft has no editingPresetId, so isEditing is false and save assigns a new id.
CurveEditorState newDraft() {
    CurveEditorState state;
    state.presetName = std::string(CurveEditorText::defaultName);
    state.sensorBinding = TargetSensorBinding::cpuAverage;
    state.points = defaultPoints();
    return state;
}

// Only a source with more than one channel counts as a mix. Stored points are sorted here because
// their stored order is not relied on.
CurveEditorState loaded(const CustomCurvePreset& preset) {
    CurveEditorState state;
    state.editingPresetId = preset.id;
    state.presetName = preset.name;
    state.sensorBinding = preset.sensorBinding;
    state.source = preset.source;
    state.choosesMix = preset.source.channels.size() > 1;
    state.hysteresis = preset.hysteresis;
    state.rampUp = preset.rampUp;
    state.rampDown = preset.rampDown;
    state.points = preset.controlPoints;
    sortByTemperature(state.points);
    return state;
}

// The fan flag changes only the save button's wording, and only while the state is also editing.
CurveEditorState loadedForFan(const CustomCurvePreset& preset) {
    CurveEditorState state = loaded(preset);
    state.editsFanCurve = true;
    return state;
}

// Priority: an explicit preset to edit first, then the active custom selection if that preset
// still exists, and otherwise a new draft.
CurveEditorState initial(const std::optional<CustomCurvePreset>& editing,
                         const ActivePresetSelection& selection,
                         const std::vector<CustomCurvePreset>& presets) {
    if (editing) {
        return loaded(*editing);
    }
    if (selection.kind() == ActivePresetSelection::Kind::custom) {
        if (const auto* preset = find(presets, selection.customId())) {
            return loaded(*preset);
        }
    }
    return newDraft();
}

bool isEditing(const CurveEditorState& state) {
    return state.editingPresetId.has_value();
}

std::string title(const CurveEditorState& state) {
    return std::string(isEditing(state) ? CurveEditorText::editTitle
                                        : CurveEditorText::createTitle);
}

std::string saveTitle(const CurveEditorState& state) {
    if (state.editsFanCurve && isEditing(state)) {
        return std::string(CurveEditorText::saveFanCurve);
    }
    return std::string(isEditing(state) ? CurveEditorText::saveEdited : CurveEditorText::saveNew);
}

std::string bindingTitle(TargetSensorBinding binding) {
    return std::string(rawValue(binding));
}

// The fallback return to the CPU value covers a binding value outside the listed enumerators.
double currentSensorTemp(TargetSensorBinding binding, double cpu, double gpu, double ane) {
    switch (binding) {
    case TargetSensorBinding::cpuAverage:
        return cpu;
    case TargetSensorBinding::gpuPeak:
        return gpu;
    case TargetSensorBinding::ane:
        return ane;
    }
    return cpu;
}

// A binding with no reading of its own gets the follows-the-CPU suffix in the picker.
std::string bindingPickerTitle(TargetSensorBinding binding, bool measured) {
    return bindingTitle(binding) + (measured ? "" : std::string(CurveEditorText::followsTheCpu));
}

std::string currentLegend(TargetSensorBinding binding, std::optional<double> temperature) {
    return std::string(CurveEditorText::currentPrefix) + bindingTitle(binding) + ": " +
           (temperature ? std::to_string(rounded(*temperature)) + "\u00B0C"
                        : std::string(PowerText::missingValue));
}

// The order is fixed: one binding entry per allTargetSensorBindings in the summary section, then
// the channels in picker order, then the hottest and average mix entries. chosenSource returns an
// index into this list. Binding entries carry the CPU category only to fill the field, and they
// have an empty reading when the summary gives none.
std::vector<SourceChoice>
sourceChoices(const std::vector<ThermalSensor>& sensors,
              const std::function<std::optional<double>(TargetSensorBinding)>& summary) {
    using Kind = SourceChoice::Kind;
    std::vector<SourceChoice> choices;
    const std::string summarySection(CurveEditorText::summarySection);
    for (TargetSensorBinding binding : allTargetSensorBindings) {
        const auto reading = summary(binding);
        choices.push_back({Kind::binding,
                           binding,
                           {},
                           SensorCategory::cpu,
                           bindingPickerTitle(binding, reading.has_value()),
                           summarySection,
                           reading ? cformat("%.1f \u00B0C", *reading) : std::string()});
    }
    for (const auto& [sensor, name] : namedChannels(sensors)) {
        choices.push_back({Kind::channel,
                           {},
                           {sensor->id, name},
                           sensor->category,
                           name,
                           std::string(rawValue(sensor->category)),
                           readingText(*sensor)});
    }
    const std::string mix(CurveEditorText::mixSection);
    const auto mixChoice = [&](Kind kind, std::string_view title) {
        return SourceChoice{kind, {}, {}, SensorCategory::cpu, std::string(title), mix, ""};
    };
    choices.push_back(mixChoice(Kind::hottest, CurveEditorText::hottestOf));
    choices.push_back(mixChoice(Kind::average, CurveEditorText::averageOf));
    return choices;
}

// Three cases. A mix (flagged, or more than one channel) matches the mix entry with the same
// SensorMix. A single followed channel matches by id. Anything else matches by binding. When
// nothing matches, for example a channel whose sensor has vanished, the result is index 0.
std::size_t chosenSource(const CurveEditorState& state, const std::vector<SourceChoice>& choices) {
    using Kind = SourceChoice::Kind;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const SourceChoice& c = choices[i];
        const bool matches =
            state.choosesMix || state.source.channels.size() > 1
                ? (c.kind == Kind::hottest && state.source.mix == SensorMix::hottest) ||
                      (c.kind == Kind::average && state.source.mix == SensorMix::average)
            : state.source.followsChannels()
                ? c.kind == Kind::channel && c.channel.id == state.source.channels.front().id
                : c.kind == Kind::binding && c.binding == state.sensorBinding;
        if (matches) {
            return i;
        }
    }
    return 0;
}

// Picking a channel replaces the source with that one channel and derives a binding from its
// category: gpu gives gpuPeak, ane gives ane, and anything else gives cpuAverage. Picking a mix
// kind keeps the current channels and only sets the mix and the flag.
void chooseSource(CurveEditorState& state, const SourceChoice& choice) {
    switch (choice.kind) {
    case SourceChoice::Kind::binding:
        state.sensorBinding = choice.binding;
        state.source = {};
        state.choosesMix = false;
        return;
    case SourceChoice::Kind::channel:
        state.source = {{choice.channel}, SensorMix::hottest};
        state.choosesMix = false;
        state.sensorBinding = choice.category == SensorCategory::gpu ? TargetSensorBinding::gpuPeak
                              : choice.category == SensorCategory::ane
                                  ? TargetSensorBinding::ane
                                  : TargetSensorBinding::cpuAverage;
        return;
    case SourceChoice::Kind::hottest:
    case SourceChoice::Kind::average:
        state.source.mix =
            choice.kind == SourceChoice::Kind::average ? SensorMix::average : SensorMix::hottest;
        state.choosesMix = true;
        return;
    }
}

// An entry is checked when its id is among the state's channels.
std::vector<MixEntry> mixEntries(const CurveEditorState& state,
                                 const std::vector<ThermalSensor>& sensors) {
    auto chosen = [&](const std::string& id) {
        return std::any_of(state.source.channels.begin(), state.source.channels.end(),
                           [&](const CurveChannel& c) { return c.id == id; });
    };
    std::vector<MixEntry> entries;
    for (const auto& [sensor, name] : namedChannels(sensors)) {
        entries.push_back({{sensor->id, name},
                           std::string(rawValue(sensor->category)),
                           readingText(*sensor),
                           chosen(sensor->id)});
    }
    // A chosen channel that is gone stays in the list, so that it can be unticked.
    for (const CurveChannel& channel : state.source.channels) {
        if (std::none_of(entries.begin(), entries.end(),
                         [&](const MixEntry& e) { return e.channel.id == channel.id; })) {
            entries.push_back({channel, "", std::string(CurveEditorText::noReading), true});
        }
    }
    return entries;
}

// Index lists refer to positions in `entries`. Those positions are what toggleMix's index means,
// so filtering never renumbers entries.
std::vector<std::pair<std::string, std::vector<std::size_t>>>
mixGroups(const std::vector<MixEntry>& entries, std::string_view filter) {
    const auto lower = [](std::string_view text) {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return out;
    };
    // The filter is trimmed and lowercased byte by byte, so " NVMe " matches "nvme" in a name or a
    // section. Case folding is ASCII only.
    const std::string wanted = lower(trimWhitespace(filter));
    std::vector<std::pair<std::string, std::vector<std::size_t>>> groups;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MixEntry& entry = entries[i];
        // Checked entries pass any filter, so a chosen channel can never be hidden.
        const bool matches = wanted.empty() || entry.checked ||
                             lower(entry.channel.name).find(wanted) != std::string::npos ||
                             lower(entry.section).find(wanted) != std::string::npos;
        if (!matches) {
            continue;
        }
        // A group starts whenever the section differs from that of the last entry kept. Entries
        // arrive in picker category order, and unchecked ones that vanished have an empty section
        // at the end, so they form their own trailing group.
        if (groups.empty() || groups.back().first != entry.section) {
            groups.push_back({entry.section, {}});
        }
        groups.back().second.push_back(i);
    }
    return groups;
}

void toggleMixChannel(CurveEditorState& state, const CurveChannel& channel) {
    auto& channels = state.source.channels;
    // An id that is already present is removed, and a new id is appended. The mix flag stays set
    // even when the last channel is unticked, so the editor stays in mix mode instead of falling
    // back to a binding.
    if (std::erase_if(channels, [&](const CurveChannel& c) { return c.id == channel.id; }) == 0) {
        channels.push_back(channel);
    }
    state.choosesMix = true;
}

// Examples: a mix of three channels averaged reads "Average of 3 sensors", and one hottest channel
// reads "Hottest of 1 sensor". A single channel shows its name, or its id when it has no name.
std::string sourceTitle(const CurveEditorState& state) {
    const auto& channels = state.source.channels;
    if (state.choosesMix || channels.size() > 1) {
        const std::string count =
            std::to_string(channels.size()) + (channels.size() == 1 ? " sensor" : " sensors");
        return (state.source.mix == SensorMix::average ? "Average of " : "Hottest of ") + count;
    }
    if (!channels.empty()) {
        return channels.front().name.empty() ? channels.front().id : channels.front().name;
    }
    return bindingTitle(state.sensorBinding);
}

std::optional<double> sourceTemperature(const CurveEditorState& state,
                                        const std::vector<ThermalSensor>& sensors,
                                        std::optional<double> bindingTemperature) {
    // Without followed channels, a mix has no reading, while a plain binding uses the temperature
    // passed in.
    if (!state.source.followsChannels()) {
        return state.choosesMix ? std::nullopt : bindingTemperature;
    }
    return readSource(state.source, sensors).temperature;
}

std::string sourceDisplayTitle(const CurveEditorState& state,
                               const std::vector<SourceChoice>& choices) {
    // The bounds check matters because chosenSource returns 0 even for an empty list. Binding
    // entries use the picker title so the follows-the-CPU suffix shows.
    const std::size_t chosen = chosenSource(state, choices);
    if (chosen < choices.size() && choices[chosen].kind == SourceChoice::Kind::binding) {
        return choices[chosen].title;
    }
    return sourceTitle(state);
}

std::string currentSourceLegend(const CurveEditorState& state, std::optional<double> temperature) {
    std::string title = sourceTitle(state);
    // Mix titles start with a capital, and the capital is lowered here so the title reads
    // naturally after the prefix. Mix titles are never empty, so title[0] exists.
    if (state.choosesMix || state.source.channels.size() > 1) {
        title[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[0])));
    }
    return std::string(CurveEditorText::currentPrefix) + title + ": " +
           (temperature ? std::to_string(rounded(*temperature)) + "\u00B0C"
                        : std::string(PowerText::missingValue));
}

// The only blocker is a mix that follows no channels.
std::string saveProblem(const CurveEditorState& state) {
    if (state.choosesMix && !state.source.followsChannels()) {
        return std::string(CurveEditorText::mixNeedsSensors);
    }
    return {};
}

LimitInput parseLimit(std::string_view text, double most) {
    std::string trimmed(trimWhitespace(text));
    // A blank field means 0 and is no error; limitText shows 0 as blank again.
    if (trimmed.empty()) {
        return {0.0, {}};
    }
    // Commas become points, so "2,5" parses as 2.5.
    std::replace(trimmed.begin(), trimmed.end(), ',', '.');
    const std::string range = "a number from 0 to " + cformat("%g", most);
    double value = 0;
    const char* begin = trimmed.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtod(begin, &end);
    // strtod must consume the whole text. errno catches overflow, and isfinite rejects "inf" and
    // "nan". With a limit of 10, "abc" gives "\"abc\" is not a number from 0 to 10." while "12"
    // gives "Enter a number from 0 to 10.".
    if (end == begin || *end != '\0' || errno != 0 || !std::isfinite(value)) {
        return {std::nullopt,
                "\"" + std::string(trimWhitespace(text)) + "\" is not " + range + "."};
    }
    if (value < 0 || value > most) {
        return {std::nullopt, "Enter " + range + "."};
    }
    return {value, {}};
}

std::string limitText(double value) {
    // Zero and below show as an empty field. %g keeps values short: 2.5 shows as "2.5" and 10 as
    // "10".
    return value > 0 ? cformat("%g", value) : std::string();
}

void dragTo(CurveEditorState& state, const Uuid& pointId, PlotPoint pointer,
            const CurvePlotMapping& mapping) {
    // The dragging and selected ids are set even when no point has that id. The moved point is not
    // re-sorted, so points can be out of temperature order until endDrag.
    state.draggingPointId = pointId;
    state.selectedPointId = pointId;
    for (CurveControlPoint& point : state.points) {
        if (point.id == pointId) {
            point = CurveControlPoint(pointId, mapping.temperatureAt(pointer.x),
                                      mapping.percentageAt(pointer.y));
            return;
        }
    }
}

void endDrag(CurveEditorState& state) {
    // The sort restores temperature order once a drag has moved a point past a neighbour.
    state.draggingPointId.reset();
    sortByTemperature(state.points);
}

CustomCurvePreset save(CurveEditorState& state) {
    // Stored to a tenth: the pixel arithmetic of a drag is no setting anyone chose.
    const auto tenth = [](double value) { return std::round(value * 10) / 10; };
    for (CurveControlPoint& point : state.points) {
        point = CurveControlPoint(point.id, tenth(point.temperature), tenth(point.rpmPercentage));
    }
    sortByTemperature(state.points);
    // A name that is empty after trimming falls back to the default custom curve title.
    std::string name = std::string(trimWhitespace(state.presetName));
    if (name.empty()) {
        name = PresetText::customCurveTitle;
    }
    state.presetName = name; // the field shows what was saved
    // The id is written back, so a second save updates the same preset instead of creating
    // another.
    const Uuid id = state.editingPresetId.value_or(Uuid::random());
    CustomCurvePreset preset(id, name, state.sensorBinding, state.points, true);
    preset.source = state.source;
    preset.hysteresis = state.hysteresis;
    preset.rampUp = state.rampUp;
    preset.rampDown = state.rampDown;
    state.editingPresetId = id;
    return preset;
}

void followSelection(CurveEditorState& state, const ActivePresetSelection& selection,
                     const std::vector<CustomCurvePreset>& presets) {
    // When a different custom preset becomes active, the editor reloads it and drops unsaved
    // edits. When the active preset is the one being edited, only the fan flag is cleared. An
    // active custom id with no matching preset leaves the state untouched and skips
    // forgetIfDeleted.
    if (selection.kind() == ActivePresetSelection::Kind::custom) {
        const auto* preset = find(presets, selection.customId());
        if (preset && state.editingPresetId != preset->id) {
            state = loaded(*preset);
        } else if (preset) {
            state.editsFanCurve = false; // every fan's now, and saved as such
        }
        return;
    }
    forgetIfDeleted(state, presets);
}

void forgetIfDeleted(CurveEditorState& state, const std::vector<CustomCurvePreset>& presets) {
    // When the edited preset is no longer in the list, a new draft replaces the editor state.
    if (state.editingPresetId && !find(presets, *state.editingPresetId)) {
        state = newDraft();
    }
}

std::vector<PlotPoint> curvePolyline(const std::vector<CurveControlPoint>& points,
                                     const CurvePlotMapping& mapping) {
    // The line runs flat from the left edge at the first point's height, through every point, and
    // flat out to the right edge at the last point's height. It assumes the points are sorted, so
    // mid-drag it can zigzag. No points give an empty line.
    std::vector<PlotPoint> line;
    if (points.empty()) {
        return line;
    }
    line.push_back({0, mapping.y(points.front().rpmPercentage)});
    for (const CurveControlPoint& point : points) {
        line.push_back({mapping.x(point.temperature), mapping.y(point.rpmPercentage)});
    }
    line.push_back({mapping.width(), mapping.y(points.back().rpmPercentage)});
    return line;
}

PlotPoint readingDot(const std::vector<CurveControlPoint>& points, double temperature,
                     const CurvePlotMapping& mapping) {
    // A throwaway preset is built only to reuse its targetPercentage interpolation for the dot's
    // height.
    const CustomCurvePreset draft(Uuid(), {}, TargetSensorBinding::cpuAverage, points, true);
    return {mapping.x(temperature), mapping.y(draft.targetPercentage(temperature))};
}

// Text such as "45°C · 60%". Labels for points above 82% go below the handle to stay inside the
// top. Within 52 of a side the label is pushed inward: with a width of 400, x = 20 gives dx = 32,
// and x = 380 gives 400 - 52 - 380 = -32.
HandleLabel handleLabel(const CurveControlPoint& point, const CurvePlotMapping& mapping) {
    constexpr double offset = 24;
    constexpr double edge = 52;
    HandleLabel label;
    label.text = std::to_string(rounded(point.temperature)) + "\u00B0C \u00B7 " +
                 std::to_string(rounded(point.rpmPercentage)) + "%";
    label.dy = point.rpmPercentage > 82 ? offset : -offset;
    const double x = mapping.x(point.temperature);
    if (x < edge) {
        label.dx = edge - x;
    } else if (x > mapping.width() - edge) {
        label.dx = mapping.width() - edge - x;
    }
    return label;
}

bool passesDragDistance(double dx, double dy, double dragDistance) {
    // Euclidean distance, counted inclusively: dx 3 and dy 4 give 5, which passes a threshold of
    // 5.
    return std::hypot(dx, dy) >= dragDistance;
}

// A fine step is 0.1 and a normal step is 1. Horizontal keys fill the first component and vertical
// keys the second. Any other key gives nullopt, which lets nudge report that nothing moved.
std::optional<PointStep> keyStep(int key, bool fine) {
    const double step = fine ? 0.1 : 1.0;
    switch (key) {
    case Qt::Key_Left:
        return PointStep{-step, 0};
    case Qt::Key_Right:
        return PointStep{step, 0};
    case Qt::Key_Up:
        return PointStep{0, step};
    case Qt::Key_Down:
        return PointStep{0, -step};
    default:
        return std::nullopt;
    }
}

} // namespace CurveEditor
} // namespace ventoral
