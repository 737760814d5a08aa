/*
 * Exercises the curve editor's pure logic: CurvePlotMapping converts between
 * temperature/percentage and plot pixels, and CurveEditor's static functions create, edit, save
 * and re-load a CurveEditorState. A state comes from newDraft, initial, loaded or loadedForFan, is
 * changed by dragTo/endDrag, chooseSource, toggleMixChannel and followSelection, and save returns
 * a preset while writing its id, name and rounded points back into the state. The source tests
 * share one four-sensor fixture and a reading provider that only measures the CPU, so choice
 * indices and readings stay fixed across tests.
 */
#include "application/ui/CurveEditorPresenter.h"

#include <Qt>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ventoral {
namespace {

// Quiet NaN checks where the mapping puts a non-finite temperature or percentage.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Rounds to whole degrees so exact vector comparisons hold after a pixel round trip, and keeps the
// state's current order, which during a drag is not yet sorted.
std::vector<double> temperatures(const CurveEditorState& state) {
    std::vector<double> out;
    for (const auto& p : state.points) {
        out.push_back(std::round(p.temperature));
    }
    return out;
}

// Keeps the points in the order given, unsorted, so tests can check that loading sorts them; every
// call makes new random preset and point ids.
CustomCurvePreset preset(const char* name, std::vector<std::pair<double, double>> points) {
    std::vector<CurveControlPoint> list;
    for (auto [t, p] : points) {
        list.emplace_back(Uuid::random(), t, p);
    }
    return CustomCurvePreset(Uuid::random(), name, TargetSensorBinding::gpuPeak, list, true);
}

// With width 300, the x axis spans 25 to 100 °C at 4 px per degree, and y spans 100 % at row 0 to
// 0 % at row 184.
TEST(CurvePlotMapping, EdgesAndInverse) {
    const CurvePlotMapping m(300, 184);
    const struct {
        const char* name;
        double temperature;
        double x;
    } xs[] = {{"left edge", 25, 0},
              {"20 °C reading", 20, 0},
              {"110 °C reading", 110, 300},
              {"middle", 62.5, 150},
              {"not a number", nan, 0}};
    // 20 and 110 lie outside 25..100 and clamp to the edges; 62.5 is the midpoint of that range,
    // so (62.5 - 25) * 4 = 150; NaN lands on the left edge.
    for (const auto& c : xs) {
        EXPECT_DOUBLE_EQ(m.x(c.temperature), c.x) << c.name;
    }
    // y grows downward, and 140 % clamps to the top row like 100 %.
    EXPECT_DOUBLE_EQ(m.y(100), 0);
    EXPECT_DOUBLE_EQ(m.y(0), 184);
    EXPECT_DOUBLE_EQ(m.y(140), 0);
    EXPECT_DOUBLE_EQ(m.y(nan), 184) << "a non-finite percentage sits at the bottom";

    // The inverse mapping clamps pointers outside the plot: x 900 gives 100 °C, x -5 gives 25 °C,
    // y 92 is half of 184 and gives 50 %, and y -40 and 400 give 100 % and 0 %.
    const struct {
        const char* name;
        PlotPoint pointer;
        double temperature;
        double percentage;
    } drags[] = {{"beyond the right edge", {900, 92}, 100, 50},
                 {"above the top", {150, -40}, 62.5, 100},
                 {"below the bottom", {150, 400}, 62.5, 0},
                 {"left of the plot", {-5, 0}, 25, 100}};
    for (const auto& c : drags) {
        EXPECT_DOUBLE_EQ(m.temperatureAt(c.pointer.x), c.temperature) << c.name;
        EXPECT_DOUBLE_EQ(m.percentageAt(c.pointer.y), c.percentage) << c.name;
    }
    // A width of 0 and a height of -3 are both reported as 1.
    const CurvePlotMapping empty(0, -3);
    EXPECT_EQ(empty.width(), 1) << "a collapsed plot still maps";
    EXPECT_EQ(empty.height(), 1);
}

// A new draft is not editing, is bound to CPU Average, has four points at 38, 55, 75 and 90 °C
// with the last at 100 %, and gets fresh point ids on every call.
TEST(CurveEditor, NewDraftAndLoadedPreset) {
    const auto draft = CurveEditor::newDraft();
    EXPECT_FALSE(CurveEditor::isEditing(draft));
    EXPECT_EQ(draft.presetName, "Custom Performance");
    EXPECT_EQ(draft.sensorBinding, TargetSensorBinding::cpuAverage);
    EXPECT_EQ(temperatures(draft), (std::vector<double>{38, 55, 75, 90}));
    EXPECT_EQ(draft.points[3].rpmPercentage, 100);
    EXPECT_NE(draft.points[0].id, CurveEditor::newDraft().points[0].id) << "fresh ids";
    EXPECT_EQ(CurveEditor::title(draft), "Create Custom Fan Curve");
    EXPECT_EQ(CurveEditor::saveTitle(draft), "Save & Apply");

    // Control points are stored out of order (70, 40, 55, then rotated again); initial with a
    // custom selection naming this preset loads it sorted to 40, 55, 70 and keeps its GPU Peak
    // binding.
    auto stored = preset("Night", {{70, 80}, {40, 20}, {55, 50}});
    stored.controlPoints = {stored.controlPoints[2], stored.controlPoints[0],
                            stored.controlPoints[1]}; // as a stored file may keep them
    const auto editing =
        CurveEditor::initial(std::nullopt, ActivePresetSelection::custom(stored.id), {stored});
    EXPECT_EQ(editing.editingPresetId, stored.id);
    EXPECT_EQ(temperatures(editing), (std::vector<double>{40, 55, 70}));
    EXPECT_EQ(editing.sensorBinding, TargetSensorBinding::gpuPeak);
    EXPECT_EQ(CurveEditor::title(editing), "Edit Custom Fan Curve");
    EXPECT_EQ(CurveEditor::saveTitle(editing), "Update & Apply");

    // initial falls back to a new draft when the active custom id matches no preset, and when the
    // selection is a built-in.
    EXPECT_FALSE(CurveEditor::isEditing(CurveEditor::initial(
        std::nullopt, ActivePresetSelection::custom(Uuid::random()), {stored})))
        << "an active id with no preset starts a new curve";
    EXPECT_FALSE(CurveEditor::isEditing(CurveEditor::initial(
        std::nullopt, ActivePresetSelection::builtin(BuiltinPresetType::silent), {stored})));
}

// dragTo converts the pointer through the mapping but leaves the vector order alone while
// dragging, so the dragged point keeps its index; endDrag sorts by temperature and clears only the
// dragging id, keeping the selection.
TEST(CurveEditor, DragPassesNeighboursAndSortsOnRelease) {
    const CurvePlotMapping m(300, 184);
    auto state = CurveEditor::newDraft();
    // Dragging this point to 80 °C takes it past the 75 °C neighbour.
    const Uuid moved = state.points[1].id; // 55 °C
    CurveEditor::dragTo(state, moved, {m.x(80), m.y(40)}, m);
    EXPECT_EQ(temperatures(state), (std::vector<double>{38, 80, 75, 90})) << "not yet reordered";
    EXPECT_EQ(state.draggingPointId, moved);
    EXPECT_EQ(state.selectedPointId, moved);
    CurveEditor::endDrag(state);
    EXPECT_EQ(temperatures(state), (std::vector<double>{38, 75, 80, 90}));
    EXPECT_EQ(state.draggingPointId, std::nullopt);
    EXPECT_EQ(state.selectedPointId, moved);
    EXPECT_EQ(state.points.size(), 4U) << "points are never added or removed";

    // A pointer far beyond the bottom-right clamps to 100 °C and 0 %; the point is still at index
    // 2 because no endDrag re-sorts it.
    CurveEditor::dragTo(state, moved, {1000, 1000}, m);
    EXPECT_EQ(state.points[2].temperature, 100);
    EXPECT_EQ(state.points[2].rpmPercentage, 0);
}

// Saving trims the name and replaces a blank one with "Custom Curve", sorts and rounds the points,
// and stores the new preset's id in editingPresetId so later saves update it.
TEST(CurveEditor, SavingNamesAndKeepsOneId) {
    auto state = CurveEditor::newDraft();
    state.presetName = "   \n";
    // Pointer x 280 gives 25 + 280 / 4 = 95 °C, so the 38 °C point moves to the end once saved.
    CurveEditor::dragTo(state, state.points[0].id, {280, 10}, CurvePlotMapping(300, 184));
    const auto first = CurveEditor::save(state);
    EXPECT_EQ(first.name, "Custom Curve");
    EXPECT_TRUE(first.isLinked);
    EXPECT_EQ(state.editingPresetId, first.id);
    EXPECT_EQ(temperatures(state), (std::vector<double>{55, 75, 90, 95})) << "saved sorted";
    EXPECT_EQ(state.presetName, "Custom Curve") << "the field shows what was saved";
    state.presetName = "  Gaming ";
    // After sorting, index 1 is the 75 °C point; x 201 gives 25 + 201 / 4 = 75.25 °C and y 37
    // gives 147 / 184 * 100 ≈ 79.89 %, neither a whole tenth, so the rounding checks below have
    // something to round.
    CurveEditor::dragTo(state, state.points[1].id, {201, 37}, CurvePlotMapping(300, 184));
    const auto second = CurveEditor::save(state);
    EXPECT_EQ(second.id, first.id) << "a second save updates the same preset";
    EXPECT_EQ(second.name, "Gaming");
    EXPECT_EQ(state.presetName, "Gaming");
    for (const CurveControlPoint& point : second.controlPoints) {
        // Stored to a tenth of a degree and of a percent.
        EXPECT_DOUBLE_EQ(point.temperature * 10, std::round(point.temperature * 10));
        EXPECT_DOUBLE_EQ(point.rpmPercentage * 10, std::round(point.rpmPercentage * 10));
    }
    // The state's points are replaced by the rounded, stored ones, not just copied into the
    // preset.
    EXPECT_EQ(second.controlPoints, state.points) << "the editor shows what was stored";
}

// followSelection leaves the state alone for the preset already edited, for an unknown custom id,
// and for a built-in while the edited preset still exists; another known custom id is loaded, and
// a built-in after the edited preset is gone resets to a new draft.
TEST(CurveEditor, FollowsTheActiveSelection) {
    const auto a = preset("A", {{40, 20}, {80, 90}});
    const auto b = preset("B", {{50, 30}, {70, 60}, {90, 100}});

    auto state = CurveEditor::loaded(a);
    state.presetName = "A, renamed but not saved";
    CurveEditor::followSelection(state, ActivePresetSelection::custom(a.id), {a, b});
    EXPECT_EQ(state.presetName, "A, renamed but not saved") << "same preset: nothing changes";

    CurveEditor::followSelection(state, ActivePresetSelection::custom(b.id), {a, b});
    EXPECT_EQ(state.editingPresetId, b.id) << "another custom preset is loaded";
    EXPECT_EQ(state.points.size(), 3U);

    CurveEditor::followSelection(state, ActivePresetSelection::custom(Uuid::random()), {a, b});
    EXPECT_EQ(state.editingPresetId, b.id) << "an unknown custom id changes nothing";

    state.presetName = "working copy";
    CurveEditor::followSelection(state, ActivePresetSelection::builtin(BuiltinPresetType::max),
                                 {a, b});
    EXPECT_EQ(state.presetName, "working copy") << "a built-in selection keeps the working copy";

    CurveEditor::followSelection(state, ActivePresetSelection::builtin(BuiltinPresetType::max),
                                 {a});
    EXPECT_FALSE(CurveEditor::isEditing(state)) << "the edited preset is gone: a new curve";
    EXPECT_EQ(state.points.size(), 4U);
}

// With a 300 x 100 plot, (40 °C, 30 %) maps to x = 15 * 4 = 60, y = 70, and (85 °C, 75 %) maps to
// x = 240, y = 25; the polyline adds flat ends at x 0 and x 300, giving four points.
TEST(CurveEditor, DrawingGeometry) {
    const CurvePlotMapping m(300, 100);
    const auto curve = preset("Flat ends", {{40, 30}, {85, 75}});
    const auto line = CurveEditor::curvePolyline(curve.controlPoints, m);
    ASSERT_EQ(line.size(), 4U);
    EXPECT_EQ(line.front(), (PlotPoint{0, 70})) << "flat from the left edge at the first height";
    EXPECT_EQ(line[1], (PlotPoint{60, 70}));
    EXPECT_EQ(line.back(), (PlotPoint{300, 25})) << "flat to the right edge at the last height";

    // Readings outside 25..100 clamp to the plot edges and take the nearest end point's height.
    EXPECT_EQ(CurveEditor::readingDot(curve.controlPoints, 20, m), (PlotPoint{0, 70}));
    EXPECT_EQ(CurveEditor::readingDot(curve.controlPoints, 110, m), (PlotPoint{300, 25}));

    // The label text rounds the temperature (62.5 gives 63); the label sits below the handle (dy
    // 24) only above 82 %, since exactly 82 % still sits above (dy -24), and near the left or
    // right edge it shifts 52 px inward.
    const struct {
        const char* name;
        double temperature;
        double percentage;
        HandleLabel label;
    } labels[] = {{"above 82 %: below the handle", 62.5, 90, {"63°C \u00B7 90%", 0, 24}},
                  {"near the left edge", 25, 40, {"25°C \u00B7 40%", 52, -24}},
                  {"near the right edge", 100, 82, {"100°C \u00B7 82%", -52, -24}}};
    for (const auto& c : labels) {
        EXPECT_EQ(CurveEditor::handleLabel({Uuid(), c.temperature, c.percentage}, m), c.label)
            << c.name;
    }
    // The legend rounds 47.6 to 48 and shows an em dash with no reading; the picker title appends
    // the "follows the CPU" note when the second argument is false.
    EXPECT_EQ(CurveEditor::currentLegend(TargetSensorBinding::ane, 47.6),
              "Current Neural Engine (ANE): 48°C");
    EXPECT_EQ(CurveEditor::currentLegend(TargetSensorBinding::gpuPeak, std::nullopt),
              "Current GPU Peak: \u2014");
    EXPECT_EQ(CurveEditor::bindingPickerTitle(TargetSensorBinding::gpuPeak, true), "GPU Peak");
    EXPECT_EQ(CurveEditor::bindingPickerTitle(TargetSensorBinding::gpuPeak, false),
              "GPU Peak \u2014 no sensor, follows the CPU");
}

// Left/right step the temperature and up/down the percentage, by 1, or by 0.1 when fine is set;
// any other key gives no step.
TEST(CurveEditorKeys, ArrowsStepByOneAndShiftByATenth) {
    using CurveEditor::PointStep;
    const struct {
        int key;
        bool fine;
        std::optional<PointStep> step;
    } cases[] = {
        {Qt::Key_Left, false, PointStep{-1, 0}}, {Qt::Key_Right, true, PointStep{0.1, 0}},
        {Qt::Key_Up, false, PointStep{0, 1}},    {Qt::Key_Down, true, PointStep{0, -0.1}},
        {Qt::Key_Space, false, std::nullopt},    {Qt::Key_A, true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CurveEditor::keyStep(c.key, c.fine), c.step) << c.key;
    }
    // Offsets (3, 4) stay under the threshold of 10 and (6, 8) reach it.
    EXPECT_FALSE(CurveEditor::passesDragDistance(3, 4, 10)) << "a click's wobble";
    EXPECT_TRUE(CurveEditor::passesDragDistance(6, 8, 10));
}

} // namespace
} // namespace ventoral

namespace ventoral {
namespace {

// One sensor per category, listed in a different order than the picker uses, with readings such as
// 48.25 and 38.85 that show the one-decimal formatting.
const std::vector<ThermalSensor> desk{
    {"/devices/platform/nct6775.656:nct6775:temp1", "nct6775 SYSTIN", 34, SensorCategory::system},
    {"/devices/pci0000:00/0000:00:18.3:k10temp:temp1", "k10temp Tctl CPU", 48.25,
     SensorCategory::cpu},
    {"/devices/nvme0:nvme:temp1", "nvme Composite SSD", 38.85, SensorCategory::storage},
    {"/devices/0000:03:00.0:amdgpu:temp1", "amdgpu edge GPU", 45, SensorCategory::gpu},
};

// Only CPU Average has a reading, so the GPU Peak and Neural Engine summaries count as unmeasured.
std::optional<double> onlyCpu(TargetSensorBinding b) {
    return b == TargetSensorBinding::cpuAverage ? std::optional(61.5) : std::nullopt;
}

std::vector<std::string> titles(const std::vector<SourceChoice>& choices) {
    std::vector<std::string> out;
    for (const auto& c : choices) {
        out.push_back(c.section + " | " + c.title + " | " + c.reading);
    }
    return out;
}

// Choices come as three summaries, one entry per channel ordered CPU, GPU, Storage, System /
// Ambient, then the two mixes, giving indices 0-2 summaries, 3 Tctl, 4 GPU, 5 drive, 6 SYSTIN, 7
// hottest, 8 average; channel readings carry one decimal and entries without a reading have an
// empty one.
TEST(CurveEditorSource, ThePickerListsSummariesChannelsByCategoryAndMixes) {
    EXPECT_EQ(titles(CurveEditor::sourceChoices(desk, onlyCpu)),
              (std::vector<std::string>{
                  "Summary | CPU Average | 61.5 \u00B0C",
                  "Summary | GPU Peak \u2014 no sensor, follows the CPU | ",
                  "Summary | Neural Engine (ANE) \u2014 no sensor, follows the CPU | ",
                  "CPU | k10temp Tctl CPU | 48.2 \u00B0C",
                  "GPU | amdgpu edge GPU | 45.0 \u00B0C",
                  "Storage | nvme Composite SSD | 38.9 \u00B0C",
                  "System / Ambient | nct6775 SYSTIN | 34.0 \u00B0C",
                  "Several sensors | Hottest of\u2026 | ",
                  "Several sensors | Average of\u2026 | ",
              }));
}

// chosenSource returns the index into choices of the state's current source, and a new draft sits
// on index 0.
TEST(CurveEditorSource, ChoosingASourceAndAMix) {
    const auto choices = CurveEditor::sourceChoices(desk, onlyCpu);
    CurveEditorState state = CurveEditor::newDraft();
    EXPECT_EQ(CurveEditor::chosenSource(state, choices), 0u);
    EXPECT_EQ(CurveEditor::sourceTitle(state), "CPU Average");

    CurveEditor::chooseSource(state, choices[3]); // Tctl
    EXPECT_EQ(CurveEditor::chosenSource(state, choices), 3u);
    EXPECT_EQ(CurveEditor::sourceTitle(state), "k10temp Tctl CPU");
    // With a channel chosen, the temperature is that channel's own reading, not the third
    // argument.
    EXPECT_EQ(CurveEditor::sourceTemperature(state, desk, 70.0), 48.25);

    // A mix starts from the channel already chosen and adds what is ticked.
    CurveEditor::chooseSource(state, choices[7]);
    EXPECT_EQ(CurveEditor::chosenSource(state, choices), 7u);
    EXPECT_EQ(CurveEditor::sourceTitle(state), "Hottest of 1 sensor");
    auto entries = CurveEditor::mixEntries(state, desk);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].checked);
    CurveEditor::toggleMixChannel(state, entries[1].channel); // the GPU
    CurveEditor::toggleMixChannel(state, entries[2].channel); // the drive
    EXPECT_EQ(CurveEditor::sourceTitle(state), "Hottest of 3 sensors");
    // Hottest of 48.25, 45 and 38.85 is 48.25.
    EXPECT_EQ(CurveEditor::sourceTemperature(state, desk, 70.0), 48.25);
    CurveEditor::chooseSource(state, choices[8]);
    // (48.25 + 45 + 38.85) / 3 = 132.1 / 3 ≈ 44.03 °C.
    EXPECT_NEAR(*CurveEditor::sourceTemperature(state, desk, 70.0), (48.25 + 45 + 38.85) / 3, 1e-9);
    EXPECT_EQ(CurveEditor::currentSourceLegend(state, 44.0),
              "Current average of 3 sensors: 44\u00B0C");

    // A chosen channel that is gone stays listed, ticked, to be unticked.
    const std::vector<ThermalSensor> withoutDrive{desk[0], desk[1], desk[3]};
    // The missing drive is still listed last, ticked, with "no reading", so it can still be
    // unticked.
    entries = CurveEditor::mixEntries(state, withoutDrive);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.back().reading, "no reading");
    EXPECT_TRUE(entries.back().checked);

    // Unticking every one leaves nothing to follow: it cannot be saved so.
    for (const auto& channel : std::vector(state.source.channels)) {
        // The loop walks a copy of the channel list because each toggle removes an entry from
        // state.source.channels while it is being iterated.
        CurveEditor::toggleMixChannel(state, channel);
    }
    // With no channel ticked, saving is blocked and there is no temperature at all, not even the
    // third argument's.
    EXPECT_EQ(CurveEditor::saveProblem(state), "Tick at least one sensor for the mix.");
    EXPECT_EQ(CurveEditor::sourceTemperature(state, desk, 70.0), std::nullopt);

    // Back to a summary: the channels go.
    CurveEditor::chooseSource(state, choices[0]);
    // Going back to a summary clears the channels and with them the save problem.
    EXPECT_FALSE(state.source.followsChannels());
    EXPECT_EQ(CurveEditor::saveProblem(state), "");
}

// Two channels with the same name get their controller's PCI address, taken from the id path,
// added to the title.
TEST(CurveEditorSource, NamesTitlesAndWhatAnOlderVersionFollows) {
    // Two drives of the same name are told apart by their controllers.
    std::vector<ThermalSensor> twoDrives = desk;
    twoDrives.push_back({"/devices/pci0000:00/0000:00:01.3/0000:05:00.0:nvme:temp1",
                         "nvme Composite SSD", 47.9, SensorCategory::storage});
    twoDrives[2].id = "/devices/pci0000:00/0000:00:01.2/0000:04:00.0:nvme:temp1";
    const auto choices = CurveEditor::sourceChoices(twoDrives, onlyCpu);
    EXPECT_EQ(choices[5].title, "nvme Composite SSD (0000:04:00.0)");
    EXPECT_EQ(choices[6].title, "nvme Composite SSD (0000:05:00.0)");

    // The closed picker says what a summary entry says; a channel or a mix by its title.
    CurveEditorState state = CurveEditor::newDraft();
    // A summary shows its full entry title, note included; a channel shows its own name.
    CurveEditor::chooseSource(state, choices[1]);
    EXPECT_EQ(CurveEditor::sourceDisplayTitle(state, choices),
              "GPU Peak \u2014 no sensor, follows the CPU");
    // A channel also sets the binding an older version would follow.
    CurveEditor::chooseSource(state, choices[4]); // the graphics card
    // Choosing a channel also sets sensorBinding from its category: GPU gives gpuPeak, CPU gives
    // cpuAverage.
    EXPECT_EQ(state.sensorBinding, TargetSensorBinding::gpuPeak);
    EXPECT_EQ(CurveEditor::sourceDisplayTitle(state, choices), "amdgpu edge GPU");
    CurveEditor::chooseSource(state, choices[3]);
    EXPECT_EQ(state.sensorBinding, TargetSensorBinding::cpuAverage);
}

// Entries come in category order CPU, GPU, Storage, System / Ambient; mixGroups returns each
// category with its entry indices, matches the trimmed search case-insensitively against names and
// category names, and always keeps ticked entries (the drive, index 2).
TEST(CurveEditorSource, TheMixListIsFilteredAndGroupedByCategory) {
    CurveEditorState state = CurveEditor::newDraft();
    state.source.channels = {{desk[2].id, desk[2].name}};
    state.choosesMix = true;
    const auto entries = CurveEditor::mixEntries(state, desk);
    using Groups = std::vector<std::pair<std::string, std::vector<std::size_t>>>;
    EXPECT_EQ(CurveEditor::mixGroups(entries, ""),
              (Groups{{"CPU", {0}}, {"GPU", {1}}, {"Storage", {2}}, {"System / Ambient", {3}}}));
    EXPECT_EQ(CurveEditor::mixGroups(entries, " GPU "), (Groups{{"GPU", {1}}, {"Storage", {2}}}))
        << "a category's name matches, and what is ticked stays";
    EXPECT_EQ(CurveEditor::mixGroups(entries, "systin"),
              (Groups{{"Storage", {2}}, {"System / Ambient", {3}}}));
}

// The draft starts on a summary that has no channel, so the mix holds only the two ticked
// channels; save carries the source, the mix kind, hysteresis and ramps, rampUp stays 0 when
// unset, and loaded restores choosesMix.
TEST(CurveEditorSource, SavingAndLoadingCarryTheSourceAndLimits) {
    const auto choices = CurveEditor::sourceChoices(desk, onlyCpu);
    CurveEditorState state = CurveEditor::newDraft();
    CurveEditor::chooseSource(state, choices[7]);
    CurveEditor::toggleMixChannel(state, choices[4].channel);
    CurveEditor::toggleMixChannel(state, choices[5].channel);
    state.hysteresis = 3;
    state.rampDown = 5;
    const CustomCurvePreset saved = CurveEditor::save(state);
    EXPECT_EQ(saved.source.channels.size(), 2u);
    EXPECT_EQ(saved.source.mix, SensorMix::hottest);
    EXPECT_EQ(saved.hysteresis, 3);
    EXPECT_EQ(saved.rampUp, 0);
    EXPECT_EQ(saved.rampDown, 5);
    const CurveEditorState again = CurveEditor::loaded(saved);
    EXPECT_TRUE(again.choosesMix);
    EXPECT_EQ(again.source, saved.source);
    EXPECT_EQ(again.rampDown, 5);
}

// A curve loaded for one fan saves as "Update" without applying; only a selection of that same
// preset turns the save into "Update & Apply", and other selections leave it as it was.
TEST(CurveEditorSource, AFansOwnCurveIsUpdatedWithoutBecomingEveryFans) {
    const CustomCurvePreset own = preset("CPU on Tctl", {{40, 10}, {80, 100}});
    CurveEditorState state = CurveEditor::loadedForFan(own);
    EXPECT_EQ(CurveEditor::saveTitle(state), "Update");
    EXPECT_EQ(CurveEditor::title(state), "Edit Custom Fan Curve");
    // Once it is every fan's curve, saving applies it again.
    CurveEditor::followSelection(state, ActivePresetSelection::custom(own.id), {own});
    EXPECT_EQ(CurveEditor::saveTitle(state), "Update & Apply");
    state = CurveEditor::loadedForFan(own);
    CurveEditor::followSelection(state, ActivePresetSelection::builtin(BuiltinPresetType::silent),
                                 {own});
    EXPECT_EQ(CurveEditor::saveTitle(state), "Update") << "another selection leaves it so";
}

TEST(CurveEditorSource, LimitFields) {
    struct Case {
        const char* text;
        LimitInput expected;
    };
    const std::vector<Case> cases{
        {"", {0.0, ""}},
        {"  ", {0.0, ""}},
        {"3", {3.0, ""}},
        {" 2,5 ", {2.5, ""}},
        {"20", {20.0, ""}},
        {"21", {std::nullopt, "Enter a number from 0 to 20."}},
        {"-1", {std::nullopt, "Enter a number from 0 to 20."}},
        {"three", {std::nullopt, "\"three\" is not a number from 0 to 20."}},
        {"3 C", {std::nullopt, "\"3 C\" is not a number from 0 to 20."}},
        {"nan", {std::nullopt, "\"nan\" is not a number from 0 to 20."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CurveEditor::parseLimit(c.text, 20), c.expected) << c.text;
    }
    EXPECT_EQ(CurveEditor::limitText(0), "");
    EXPECT_EQ(CurveEditor::limitText(2.5), "2.5");
}

} // namespace
} // namespace ventoral
