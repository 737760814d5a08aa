/*
 * Pins the exact texts of the power and duration formatters, including the dash shown for values
 * that cannot be displayed. Each parameterised row pairs a formatter function with an input and
 * its expected string, so a new case needs only one more FormatCase line. A separate test runs
 * several formatters under a comma-decimal locale to show that their output does not follow the
 * process locale.
 */
#include "core/power/PowerFormatters.h"

#include "core/common/Format.h"
#include "tests/support/CommaLocale.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

namespace ventoral {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One row of the parameterised suite: a pointer to any formatter taking a double, the input, and
// the exact UTF-8 text it must produce.
struct FormatCase {
    std::string (*format)(double);
    double value;
    const char* expected;
};

class PowerFormatterTexts : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PowerFormatterTexts, MatchExactly) {
    const auto& c = GetParam();
    // Streaming the input into the message shows which row failed by its value.
    EXPECT_EQ(c.format(c.value), c.expected) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Watts, PowerFormatterTexts,
                         ::testing::Values(FormatCase{PowerFormatters::watts, 0, "0.0 W"},
                                           FormatCase{PowerFormatters::watts, -3, "0.0 W"},
                                           FormatCase{PowerFormatters::watts, -0.0, "0.0 W"},
                                           FormatCase{PowerFormatters::watts, 23.44, "23.4 W"},
                                           FormatCase{PowerFormatters::watts, 99.94, "99.9 W"},
                                           FormatCase{PowerFormatters::watts, 100, "100 W"},
                                           FormatCase{PowerFormatters::watts, 140.4, "140 W"},
                                           FormatCase{PowerFormatters::watts, nan, "\u2014"},
                                           FormatCase{PowerFormatters::watts, inf, "\u2014"}));

// Volts keep two decimals, and amps keep two with an explicit sign, using the Unicode minus for
// negatives. A current that rounds to 0.00, such as -0.004 or 0.004, shows no sign at all, while
// 0.0051 rounds up to +0.01 A. Infinite or NaN input gives the bare dash.
INSTANTIATE_TEST_SUITE_P(
    VoltsAmpsTemperature, PowerFormatterTexts,
    ::testing::Values(FormatCase{PowerFormatters::volts, 12.454, "12.45 V"},
                      FormatCase{PowerFormatters::volts, -inf, "\u2014"},
                      FormatCase{PowerFormatters::amps, 1.25, "+1.25 A"},
                      FormatCase{PowerFormatters::amps, -0.5, "\u22120.50 A"},
                      FormatCase{PowerFormatters::amps, -0.004, "0.00 A"},
                      FormatCase{PowerFormatters::amps, 0.004, "0.00 A"},
                      FormatCase{PowerFormatters::amps, 0.0051, "+0.01 A"},
                      FormatCase{PowerFormatters::amps, nan, "\u2014"},
                      FormatCase{PowerFormatters::temperature, 31.5, "31.5 \u00B0C"},
                      FormatCase{PowerFormatters::temperature, nan, "\u2014"}));

// The compact form drops the space. The branch is picked on the raw value, so 9.96 stays in the
// one-decimal branch and prints 10.0W, while 10.4 prints 10W. Halves in the whole-watt branch go
// up, 10.5 to 11W and 24.5 to 25W. Unlike the other texts, the dash here keeps its W.
INSTANTIATE_TEST_SUITE_P(
    CompactMenuBar, PowerFormatterTexts,
    ::testing::Values(FormatCase{PowerFormatters::compactMenuBarWatts, 7.3, "7.3W"},
                      FormatCase{PowerFormatters::compactMenuBarWatts, 9.96, "10.0W"},
                      FormatCase{PowerFormatters::compactMenuBarWatts, 10.4, "10W"},
                      FormatCase{PowerFormatters::compactMenuBarWatts, 10.5, "11W"},
                      FormatCase{PowerFormatters::compactMenuBarWatts, 24.5, "25W"},
                      FormatCase{PowerFormatters::compactMenuBarWatts, -2, "0.0W"},
                      FormatCase{PowerFormatters::compactMenuBarWatts, nan, "\u2014W"},
                      FormatCase{PowerFormatters::compactMenuBarWatts, inf, "\u2014W"}));

// Takes whole minutes. Under an hour only minutes appear, whole hours drop the minutes (120 gives
// 2h), and there is no day unit, so 1501 gives 25h 1m. Negatives clamp to 0m.
TEST(PowerDurationFormatter, HoursMinutes) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {-5, "0m"}, {0, "0m"},     {45, "45m"}, {59, "59m"},
        {60, "1h"}, {65, "1h 5m"}, {120, "2h"}, {1501, "25h 1m"}};
    for (auto [minutes, text] : cases) {
        EXPECT_EQ(PowerDurationFormatter::hoursMinutes(minutes), text) << minutes;
    }
}

// Takes seconds and truncates them to minutes, so 59.9 gives 0m. From one hour on the minutes
// always appear (14400 gives 4h 0m), and from one day on the hours do too: 274320 is 3 days of
// 259200 plus 15120 seconds, which is 4h 12m. Negative, NaN and infinite input gives the dash, and
// a huge value still yields a finite day count with zero hours and minutes.
TEST(PowerDurationFormatter, Uptime) {
    const std::pair<double, const char*> cases[] = {
        {-1, "\u2014"},      {nan, "\u2014"},       {inf, "\u2014"},
        {0, "0m"},           {59.9, "0m"},          {720, "12m"},
        {3599, "59m"},       {14400, "4h 0m"},      {86399, "23h 59m"},
        {86400, "1d 0h 0m"}, {274320, "3d 4h 12m"}, {1e300, "6250000000000000d 0h 0m"}};
    for (auto [seconds, text] : cases) {
        EXPECT_EQ(PowerDurationFormatter::uptime(seconds), text) << seconds;
    }
}

} // namespace
} // namespace ventoral

namespace ventoral {
namespace {

// Under a locale whose decimal mark is a comma, every text keeps its full stop.
TEST(PowerFormatterLocale, TextsKeepTheFullStopUnderACommaLocale) {
    // CommaLocale switches the process to a comma-decimal locale for this scope. The test stops,
    // with the reason reported, if that locale cannot be made active.
    testing::CommaLocale german;
    ASSERT_TRUE(german.active()) << german.problem();
    char native[16];
    // The snprintf check proves the comma is in force, so the expectations below would fail if a
    // formatter used locale-dependent C formatting.
    std::snprintf(native, sizeof native, "%.1f", 7.3);
    ASSERT_STREQ(native, "7,3"); // the locale really is in force for the C library
    EXPECT_EQ(PowerFormatters::watts(7.3), "7.3 W");
    EXPECT_EQ(PowerFormatters::volts(12.25), "12.25 V");
    EXPECT_EQ(PowerFormatters::amps(-1.5), "\u22121.50 A");
    EXPECT_EQ(PowerFormatters::temperature(31.4), "31.4 \u00B0C");
    // Here 4.25 gives 4.2W, while 24.5 in the suite above gives 25W.
    EXPECT_EQ(PowerFormatters::compactMenuBarWatts(4.25), "4.2W");
    EXPECT_EQ(PowerDurationFormatter::uptime(3 * 86400 + 4 * 3600 + 12 * 60), "3d 4h 12m");
    // The shared printf-style helper is held to the same rule, and %% still yields a literal
    // percent sign.
    EXPECT_EQ(cformat("%.1f%%", 12.5), "12.5%");
}

} // namespace
} // namespace ventoral
