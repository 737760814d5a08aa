/*
 * Tests the menu-bar display settings: the raw values and titles of their enums, the check for a
 * text metric, and sanitizing. Sanitizing turns the icon back on when nothing else would show. The
 * JSON tests check four things. All eleven members are always written, and the tray panel only
 * once it has been chosen. Missing, null or unknown members are tolerated on reading. Wrong types,
 * unknown enum values and objects holding none of the settings' members are refused with
 * DecodingError.
 */
#include "core/menubar/MenuBarDisplaySettings.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

TEST(MenuBarEnumerations, RawValuesAndTitles) {
    EXPECT_EQ(title(MenuBarIconStyle::fanBlades), "Classic Fan");
    EXPECT_EQ(rawValue(TrioTopBatteryStyle::ringOnly), "ringOnly");
    EXPECT_EQ(title(TrioTopBatteryStyle::smart), "Bolt / Plug");
    EXPECT_EQ(title(TrioCenterSlot::powerWatts), "Power (W)");
    EXPECT_EQ(rawValue(TrioCenterSlot::fanPercent), "fanPercent");
    EXPECT_EQ(title(TrioBottomStyle::dots), "4 Dots");
    EXPECT_EQ(title(TrioBottomStyle::arc), "Fan Arc");
    // Four center slots are expected.
    EXPECT_EQ(allTrioCenterSlots.size(), 4u);
}

TEST(MenuBarDisplaySettings, TextMetricsAndSanitizing) {
    MenuBarDisplaySettings s;
    // The defaults show the fan percentage and the CPU temperature, so a text metric exists.
    // Turning both off leaves none.
    EXPECT_TRUE(s.hasAnyTextMetric());
    s.showPercentage = s.showCPUTemp = false;
    EXPECT_FALSE(s.hasAnyTextMetric());
    s.showIcon = false;
    // With no text metric left, sanitized() turns the icon back on so the label is never blank.
    // Once the battery percent shows, the icon may stay off and sanitizing changes nothing.
    EXPECT_TRUE(s.sanitized().showIcon);
    s.showBatteryPercent = true;
    EXPECT_FALSE(s.sanitized().showIcon);
    EXPECT_EQ(s.sanitized(), s);
}

TEST(MenuBarDisplaySettingsJson, EncodesAllElevenMembers) {
    // The default encoding, with members in the order they are dumped.
    EXPECT_EQ(toJson(MenuBarDisplaySettings{}).dump(),
              R"({"showIcon":true,"iconStyle":"trioRing","trioTopStyle":"smart",)"
              R"("trioCenterSlot":"fanGlyph","trioBottomStyle":"dots","showPercentage":true,)"
              R"("showRPM":false,"showCPUTemp":true,"showGPUTemp":false,"showPowerWatts":false,)"
              R"("showBatteryPercent":false})");
    // Fields are given in member order: the icon flag, the icon style, the top, center and bottom
    // trio choices, then the six show flags in JSON order. Every value differs from its default,
    // so the round trip cannot pass by falling back to defaults.
    MenuBarDisplaySettings custom{false,
                                  MenuBarIconStyle::fanBlades,
                                  TrioTopBatteryStyle::percentage,
                                  TrioCenterSlot::batteryPercent,
                                  TrioBottomStyle::hidden,
                                  false,
                                  true,
                                  false,
                                  true,
                                  true,
                                  true};
    EXPECT_EQ(menuBarDisplaySettingsFromJson(toJson(custom)), custom);
    EXPECT_EQ(menuBarDisplaySettingsFromJson(toJson(MenuBarDisplaySettings{})),
              MenuBarDisplaySettings{});
}

// The tray panel is a member older versions ignore; written only once the user chose one, so a
// document of someone who never did stays as it was.
TEST(MenuBarDisplaySettingsJson, TheTrayPanelIsWrittenOnlyWhenChosen) {
    EXPECT_FALSE(toJson(MenuBarDisplaySettings{}).contains("trayIconPanel"));
    for (TrayIconPanel panel : allTrayIconPanels) {
        MenuBarDisplaySettings s;
        s.trayIconPanel = panel;
        EXPECT_EQ(menuBarDisplaySettingsFromJson(toJson(s)), s) << rawValue(panel);
    }
    MenuBarDisplaySettings light;
    light.trayIconPanel = TrayIconPanel::lightPanel;
    EXPECT_EQ(toJson(light)["trayIconPanel"], "lightPanel");
    EXPECT_EQ(title(TrayIconPanel::darkPanel), "Dark panel");
    // Unlike unknown members, an unknown panel name or a non-string value for a known member is
    // refused.
    EXPECT_THROW(menuBarDisplaySettingsFromJson(Json::parse(R"({"trayIconPanel":"grey"})")),
                 DecodingError);
    EXPECT_THROW(menuBarDisplaySettingsFromJson(Json::parse(R"({"trayIconPanel":1})")),
                 DecodingError);
}

TEST(MenuBarDisplaySettingsJson, TolerantDecoding) {
    auto decode = [](const char* text) {
        return menuBarDisplaySettingsFromJson(Json::parse(text));
    };
    // An empty object decodes to the defaults.
    EXPECT_EQ(decode("{}"), MenuBarDisplaySettings{});
    // One of ours among a later version's members is enough; none at all is not ours.
    EXPECT_EQ(decode(R"({"showRPM":true,"glowStyle":"soft"})").showRPM, true);
    EXPECT_THROW(decode(R"({"glowStyle":"soft","hue":3})"), DecodingError);
    // A false showIcon with no iconStyle member beside it is read as true.
    EXPECT_TRUE(decode(R"({"showIcon":false})").showIcon);

    // With iconStyle present, the false showIcon is kept; text metrics remain, so sanitizing
    // leaves the icon off.
    auto noIcon = decode(R"({"showIcon":false,"iconStyle":"fanBlades"})");
    EXPECT_FALSE(noIcon.showIcon);
    EXPECT_EQ(noIcon.iconStyle, MenuBarIconStyle::fanBlades);
    EXPECT_TRUE(noIcon.hasAnyTextMetric());
    EXPECT_FALSE(noIcon.sanitized().showIcon);

    // Decoding keeps showIcon false even with no metric left. Only sanitized() restores the icon,
    // so decoding itself does not sanitize.
    auto empty = decode(
        R"({"showIcon":false,"iconStyle":"trioRing","showPercentage":false,"showCPUTemp":false})");
    EXPECT_FALSE(empty.showIcon);
    EXPECT_FALSE(empty.hasAnyTextMetric());
    EXPECT_TRUE(empty.sanitized().showIcon);

    // Null members take their defaults: showRPM false, showPercentage true and iconStyle trioRing.
    auto nulls =
        decode(R"({"showRPM":null,"showPercentage":null,"iconStyle":null,"showIcon":false})");
    EXPECT_FALSE(nulls.showRPM);
    EXPECT_TRUE(nulls.showPercentage);
    EXPECT_FALSE(nulls.showIcon); // "iconStyle" is present, if null
    EXPECT_EQ(nulls.iconStyle, MenuBarIconStyle::trioRing);

    EXPECT_TRUE(decode(R"({"future":42,"showGPUTemp":true})").showGPUTemp);

    // Refused cases: an unknown enum value, a number for a bool, a raw value in the wrong case, a
    // number for an enum, a top-level array, and a string for a bool even beside a valid member.
    for (const char* bad :
         {R"({"trioBottomStyle":"stars"})", R"({"showRPM":1})", R"({"iconStyle":"TrioRing"})",
          R"({"trioCenterSlot":3})", R"([])", R"({"showIcon":"yes","iconStyle":"trioRing"})"}) {
        EXPECT_THROW(decode(bad), DecodingError) << bad;
    }
}

} // namespace
} // namespace ventoral
