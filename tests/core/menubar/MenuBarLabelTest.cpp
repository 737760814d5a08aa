/*
 * Tests the menu-bar label text, its width guide and the fan averages. menuBarLabelText joins the
 * enabled parts with bullets in a fixed order, leaving out any part whose reading is absent.
 * menuBarLabelGuide gives the same parts at the widest width their digits allow, so the guide
 * stays the same while the readings move. Both take the digit-grouping function, supplied here as
 * `grouped`.
 */
#include "core/menubar/MenuBarLabel.h"

#include "core/telemetry/FanAverages.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

// Inserts a comma every three digits counting from the right. For 1234567, i = 4 gives "1234,567"
// and then i = 1 gives "1,234,567".
std::string grouped(long long value) {
    std::string digits = std::to_string(value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), ",");
    }
    return digits;
}

TEST(MenuBarLabel, PartsInOrderJoinedByBullets) {
    MenuBarDisplaySettings everything;
    everything.showPercentage = everything.showRPM = everything.showCPUTemp =
        everything.showGPUTemp = everything.showPowerWatts = everything.showBatteryPercent = true;
    // Readings in order: fan percent, RPM, CPU °C, GPU °C, watts and battery percent. 2149.5 shows
    // as 2,150 RPM, 61.6 as 62°C, 48.4 as 48°C and 7.26 as 7.3W.
    const MenuBarLabelReadings readings{50, 2149.5f, 61.6, 48.4, 7.26, 80};
    struct Case {
        const char* name;
        MenuBarDisplaySettings settings;
        MenuBarLabelReadings readings;
        std::string text;
    };
    MenuBarDisplaySettings nothing;
    nothing.showPercentage = nothing.showCPUTemp = false;
    MenuBarDisplaySettings wattsAndBattery = nothing;
    wattsAndBattery.showPowerWatts = wattsAndBattery.showBatteryPercent = true;
    // With no watts or battery reading, those parts drop out, leaving an empty text rather than
    // placeholders. NaN temperatures print as 0°C, and zero RPM and zero percent still show.
    const Case cases[] = {
        {"every part", everything, readings,
         "50% \u2022 2,150 RPM \u2022 62\u00B0C \u2022 GPU 48\u00B0C \u2022 7.3W \u2022 80%"},
        {"no part", nothing, readings, ""},
        {"nothing measured, no battery",
         wattsAndBattery,
         {50, 0, 0, 0, std::nullopt, std::nullopt},
         ""},
        {"temperatures not numbers",
         everything,
         {0, 0, NAN, NAN, std::nullopt, std::nullopt},
         "0% \u2022 0 RPM \u2022 0\u00B0C \u2022 GPU 0\u00B0C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menuBarLabelText(c.settings, c.readings, grouped), c.text) << c.name;
    }
    MenuBarDisplaySettings gpu = nothing;
    gpu.showGPUTemp = true;
    EXPECT_EQ(menuBarLabelText(gpu, {50, 0, 61, std::nullopt, std::nullopt, std::nullopt}, grouped),
              "GPU \u2014")
        << "a GPU figure that only follows the CPU's is shown as absent";
}

TEST(MenuBarLabel, TheGuideIsTheWidestTheSettingsCanShow) {
    MenuBarDisplaySettings everything;
    everything.showPercentage = everything.showRPM = everything.showCPUTemp =
        everything.showGPUTemp = everything.showPowerWatts = everything.showBatteryPercent = true;
    MenuBarDisplaySettings usual; // percentage and CPU
    struct Case {
        const char* name;
        MenuBarDisplaySettings settings;
        MenuBarLabelReadings readings;
        std::string guide;
    };
    // Each part is guided by its widest usual form: 100%, 10,000 RPM, 100°C and 100W. A reading
    // beyond that is widened to all nines of its own digit count, so 16500 gives 99,999, 101°C
    // gives 999°C and 240W gives 999W. Absent watts and battery drop out, yet a NaN CPU
    // temperature still gets 100°C.
    const Case cases[] = {
        {"the usual label",
         usual,
         {7, 900, 45.2, 0, std::nullopt, std::nullopt},
         "100% \u2022 100\u00B0C"},
        {"every part",
         everything,
         {50, 2150, 61.6, 48.4, 7.26, 80},
         "100% \u2022 10,000 RPM \u2022 100\u00B0C \u2022 GPU 100\u00B0C \u2022 100W \u2022 "
         "100%"},
        {"readings wider than the usual widest hold still within their digits",
         everything,
         {50, 16500, 101, 40, 240, 5},
         "100% \u2022 99,999 RPM \u2022 999\u00B0C \u2022 GPU 100\u00B0C \u2022 999W \u2022 "
         "100%"},
        {"parts that have nothing to show stay out",
         everything,
         {50, 2150, NAN, 48, std::nullopt, std::nullopt},
         "100% \u2022 10,000 RPM \u2022 100\u00B0C \u2022 GPU 100\u00B0C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menuBarLabelGuide(c.settings, c.readings, grouped), c.guide) << c.name;
    }
    // 12000 and 16500 both have five digits, so both give 99,999, and the guide changes only when
    // the number of digits does.
    EXPECT_EQ(menuBarLabelGuide(everything, {50, 12000, 40, 40, 240, 5}, grouped),
              menuBarLabelGuide(everything, {50, 16500, 40, 40, 240, 5}, grouped))
        << "the same guide while the digits stay";
}

TEST(FanAverages, OverEveryFanAndWithoutFans) {
    const std::vector<FanInfo> fans{
        {0, "A", 3600, 1200, 6000, 0, FanMode::automatic, false}, // 50 %
        {1, "B", 5000, 1000, 5000, 0, FanMode::automatic, false}, // 100 %
    };
    // Averages over the two fans: RPM (3600+5000)/2 = 4300, minimum (1200+1000)/2 = 1100 and
    // maximum (6000+5000)/2 = 5500. Each fan's percent comes from its own limits: A gives
    // (3600−1200)/4800 = 50 and B gives 100, so the average is 75.
    EXPECT_EQ(averageRPM(fans), 4300);
    EXPECT_EQ(averageMinRPM(fans), 1100);
    EXPECT_EQ(averageMaxRPM(fans), 5500);
    EXPECT_EQ(averageFanPercentage(fans), 75);
    const std::vector<FanInfo> narrow{{0, "A", 0, 3000, 2000, 0, FanMode::automatic, false}};
    EXPECT_EQ(averageMaxRPM(narrow), 3100); // never below the minimum + 100
    // With no fans, RPM and percent are 0 while the minimum and maximum fall back to 1200 and
    // 6500.
    EXPECT_EQ(averageRPM({}), 0);
    EXPECT_EQ(averageMinRPM({}), 1200);
    EXPECT_EQ(averageMaxRPM({}), 6500);
    EXPECT_EQ(averageFanPercentage({}), 0);
}

} // namespace
} // namespace ventoral
