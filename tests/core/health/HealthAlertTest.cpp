/*
 * Tests the health alerts. The temperature watch raises an alert when a channel reaches its
 * threshold and holds it until the reading falls below the clear-below value. Threshold lists are
 * validated and read from JSON. The AlertBook compares each new alert set with the last one to
 * report what was raised, updated or cleared, and alert-kind labels must read back as their kinds.
 * The watch and the book both keep state between calls, so each test feeds its steps in order and
 * checks every result against what the earlier steps left behind.
 */
#include "core/health/HealthAlert.h"

#include "core/health/TemperatureAlerts.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

// Builds one storage sensor on "nvme0/temp1", the channel the thresholds below name, so that only
// the temperature changes from step to step.
ThermalSensor drive(double celsius) {
    return {"nvme0/temp1", "nvme Composite", celsius, SensorCategory::storage};
}

TEST(TemperatureAlertWatch, RaisesAtItsThresholdAndClearsBelowItsHysteresis) {
    const std::vector<TemperatureThreshold> thresholds = {{"nvme0/temp1", 70, 65}};
    struct Step {
        std::optional<double> celsius; // none: the channel gave no reading
        bool raised;
    };
    // The steps walk the band for alert 70 and clear-below 65. 69.9 stays quiet and 70 raises, so
    // the threshold counts as reached when equal. 66, 65.1 and a missing reading all keep the
    // alert raised, and 64.9 clears it. 69 after clearing stays quiet, because only reaching 70
    // raises the alert again.
    const Step steps[] = {
        {60, false},          {69.9, false}, {70, true},    {72, true},  {66, true},
        {std::nullopt, true}, {65.1, true},  {64.9, false}, {69, false}, {71, true}};
    TemperatureAlertWatch watch;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.celsius ? std::to_string(*step.celsius) : "no reading");
        std::vector<ThermalSensor> sensors;
        if (step.celsius) {
            sensors.push_back(drive(*step.celsius));
        }
        // The threshold list is passed in again on every call, while the raised state lives in
        // `watch` between calls.
        const auto alerts = watch.observe(thresholds, sensors);
        EXPECT_EQ(!alerts.empty(), step.raised);
    }
    // Told in the words it was raised with, however hot it runs meanwhile.
    const std::string raisedAt71 = "nvme Composite reached 71.0\u00B0C: its alert is at "
                                   "70\u00B0C and clears below 65\u00B0C";
    // The alert was raised at the 71 step, so both 72 and 68 must report the message built at 71,
    // not at the current reading.
    for (double celsius : {72.0, 68.0}) {
        const auto alerts = watch.observe(thresholds, {drive(celsius)});
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0], (HealthAlert{AlertKind::temperature, "nvme Composite", raisedAt71,
                                          "nvme0/temp1"}));
    }
    // A threshold removed takes its alert with it.
    EXPECT_TRUE(watch.observe({}, {drive(80)}).empty());
}

TEST(TemperatureThreshold, BadThresholdsAreRefusedWithAReason) {
    struct Case {
        TemperatureThreshold threshold;
        std::optional<std::string> problem;
    };
    const std::string hysteresis = "The alert must clear below the temperature that raises it";
    const std::string range = "The alert temperature must be between 0\u00B0C and 150\u00B0C";
    // A clear-below equal to the alert, above it, or negative gets the hysteresis message. An
    // alert of 151 (above the 150 limit) or NaN gets the range message. A valid threshold yields
    // nullopt.
    const Case cases[] = {
        {{"nvme0/temp1", 70, 65}, std::nullopt},
        {{"", 70, 65}, "A temperature alert needs a channel"},
        {{"nvme0/temp1", 70, 70}, hysteresis},
        {{"nvme0/temp1", 70, 75}, hysteresis},
        {{"nvme0/temp1", 70, -5}, hysteresis},
        {{"nvme0/temp1", 151, 65}, range},
        {{"nvme0/temp1", std::nan(""), 65}, range},
    };
    for (const Case& c : cases) {
        // Streaming `above` labels any failure with the case's alert temperature.
        EXPECT_EQ(thresholdProblem(c.threshold), c.problem) << c.threshold.above;
    }
}

TEST(TemperatureThreshold, ListsRoundTripAndBadEntriesAreNamed) {
    const std::vector<TemperatureThreshold> list = {{"nvme0/temp1", 70, 65},
                                                    {"amdgpu/edge", 90.5, 80}};
    EXPECT_EQ(temperatureThresholdsFromJson(toJson(list)), list);
    // Adding a threshold for a channel already listed replaces that entry, and the expected list
    // shows the replacement placed at the end rather than in its old slot.
    EXPECT_EQ(
        withThreshold(list, {"nvme0/temp1", 75, 70}),
        (std::vector<TemperatureThreshold>{{"amdgpu/edge", 90.5, 80}, {"nvme0/temp1", 75, 70}}));
    EXPECT_EQ(withoutThreshold(list, "amdgpu/edge").size(), 1u);
    // Each bad document is paired with a piece of text the DecodingError message must contain. A
    // top-level object is not a list. A missing clearBelow names entry 1, counting from one. The
    // second entry (60, clearing below 61) is named as entry 2 and followed by the validation
    // message.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"sensor":"x"})", "expected a list"},
        {R"([{"sensor":"x","above":70}])", "temperature alert 1"},
        {R"([{"sensor":"x","above":70,"clearBelow":65},{"sensor":"y","above":60,"clearBelow":61}])",
         "temperature alert 2: The alert must clear below"},
    };
    for (const auto& [text, why] : bad) {
        try {
            temperatureThresholdsFromJson(json::parse(text));
            // Reaching this line means nothing was thrown, which counts as a failure.
            ADD_FAILURE() << text;
        } catch (const DecodingError& error) {
            EXPECT_NE(std::string(error.what()).find(why), std::string::npos) << error.what();
        }
    }
}

TEST(AlertBook, TellsWhatWasRaisedUpdatedAndClearedAndCountsRaises) {
    AlertBook book;
    const HealthAlert stalled{AlertKind::fanStalled, "CPU Fan", "stalled"};
    const HealthAlert hot{AlertKind::temperature, "nvme Composite", "72"};
    // Two alerts that are new to the book are both reported as raised, in the order given.
    AlertChanges changes = book.update({stalled, hot});
    EXPECT_EQ(changes.raised, (std::vector<HealthAlert>{stalled, hot}));
    HealthAlert hotter = hot;
    hotter.message = "74";
    // The same kind and subject with a new message counts as updated, not raised, so an alert's
    // identity is its kind plus its subject.
    changes = book.update({stalled, hotter});
    EXPECT_TRUE(changes.raised.empty());
    EXPECT_EQ(changes.updated, std::vector<HealthAlert>{hotter});
    changes = book.update({hotter});
    EXPECT_EQ(changes.cleared, std::vector<HealthAlert>{stalled});
    // An unchanged set produces AlertChanges whose empty() is true.
    EXPECT_TRUE(book.update({hotter}).empty());
    // Stalled comes back and is raised a second time. raisedCount keeps counting over the book's
    // whole life, so fanStalled reaches 2, while temperature, held throughout, stays at 1.
    book.update({stalled, hotter});
    EXPECT_EQ(book.raisedCount(AlertKind::fanStalled), 2u);
    EXPECT_EQ(book.raisedCount(AlertKind::temperature), 1u);
    EXPECT_EQ(book.raisedCount(AlertKind::fanFailed), 0u);
    EXPECT_TRUE(book.has(AlertKind::fanStalled, "CPU Fan"));
    // A fan that stalled and then failed is two conditions, each told once.
    changes = book.update({{AlertKind::fanFailed, "CPU Fan", "failed"}, hotter});
    // fanFailed on the same fan is a separate key, so it is raised on its own while the stalled
    // alert is cleared.
    EXPECT_EQ(changes.raised.size(), 1u);
    EXPECT_EQ(changes.cleared, std::vector<HealthAlert>{stalled});
}

TEST(AlertKind, LabelsReadBack) {
    // Every kind's label must map back to that kind, and an unknown label such as "fan" gives
    // nullopt.
    for (AlertKind kind : allAlertKinds) {
        EXPECT_EQ(alertKindFromLabel(alertLabel(kind)), kind);
    }
    EXPECT_EQ(alertKindFromLabel("fan"), std::nullopt);
}

} // namespace
} // namespace ventoral
