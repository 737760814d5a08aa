/*
 * Checks how the tray icon decides whether it sits on a dark panel, and the helpers that feed that
 * decision. An explicit light or dark setting wins over everything else. Under the automatic
 * setting, the tray manager's colours come first, then Plasma's window colours, then the portal's
 * preference (counted only on KDE), and otherwise dark. Every hint is an optional "is dark"
 * answer. The helpers read the tray manager's colour list, parse a kdeglobals text and locate that
 * file.
 */
#include "application/menubar/TrayPanelTone.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

TEST(TrayPanelTone, TheUsersWordThenThePanelThenPlasmaThenDark) {
    // Arguments go in TrayPanelHints' field order: tray manager, Plasma colour file, portal
    // preference, desktop name. Each boolean answers "is it dark", so a preference of false means
    // a light scheme.
    const auto hints = [](std::optional<bool> tray, std::optional<bool> plasma,
                          std::optional<bool> preference, std::string desktop) {
        return TrayPanelHints{tray, plasma, preference, std::move(desktop)};
    };
    // `why` is streamed into each failure message, so a broken case names the rule it covers.
    const struct {
        const char* why;
        TrayIconPanel setting;
        TrayPanelHints hints;
        bool dark;
    } cases[] = {
        {"told light", TrayIconPanel::lightPanel, hints(true, true, true, "KDE"), false},
        {"told dark", TrayIconPanel::darkPanel, hints(false, false, false, "XFCE"), true},
        {"a tray manager's light colours", TrayIconPanel::automatic,
         hints(false, std::nullopt, true, "XFCE"), false},
        {"the tray manager before Plasma", TrayIconPanel::automatic,
         hints(true, false, false, "KDE"), true},
        {"Plasma's colour file", TrayIconPanel::automatic, hints(std::nullopt, false, true, "KDE"),
         false},
        {"Plasma without a file: the portal", TrayIconPanel::automatic,
         hints(std::nullopt, std::nullopt, false, "KDE"), false},
        {"Plasma with nothing said", TrayIconPanel::automatic,
         hints(std::nullopt, std::nullopt, std::nullopt, "KDE"), true},
        {"GNOME's top bar whatever the scheme", TrayIconPanel::automatic,
         hints(std::nullopt, std::nullopt, false, "ubuntu:GNOME"), true},
        {"XFCE's light scheme is not its panel", TrayIconPanel::automatic,
         hints(std::nullopt, std::nullopt, false, "XFCE"), true},
        {"nothing known", TrayIconPanel::automatic, TrayPanelHints{}, true},
    };
    // The pairs show the precedence. A tray hint of true beats a Plasma hint of false, giving
    // dark. A Plasma hint of false beats a preference of true, giving light. The GNOME and XFCE
    // cases pass a light preference yet expect dark, because only a KDE desktop lets the
    // preference decide.
    for (const auto& c : cases) {
        EXPECT_EQ(trayPanelIsDark(c.setting, c.hints), c.dark) << c.why;
    }
}

// The list holds four colours (foreground, error, warning, success) as three 16-bit channels each.
// A white foreground means the colours were picked for a dark panel. A 0x3333 grey foreground
// means a light one.
TEST(TrayPanelTone, TrayManagerColoursTellByTheForeground) {
    // Twelve cardinals: foreground, error, warning, success; 16 bits a channel.
    const std::vector<std::uint32_t> whiteText{0xffff, 0xffff, 0xffff, 0xffff, 0,      0,
                                               0xffff, 0xffff, 0,      0,      0xffff, 0};
    const std::vector<std::uint32_t> darkText{0x3333, 0x3333, 0x3333, 0xffff, 0,      0,
                                              0xffff, 0xffff, 0,      0,      0xffff, 0};
    EXPECT_EQ(trayColorsAreForDarkPanel(whiteText), true);
    EXPECT_EQ(trayColorsAreForDarkPanel(darkText), false);
    // Two values are too few even for the foreground's three channels, so that list and an empty
    // one give no answer.
    EXPECT_EQ(trayColorsAreForDarkPanel({0xffff, 0xffff}), std::nullopt);
    EXPECT_EQ(trayColorsAreForDarkPanel({}), std::nullopt);
}

TEST(TrayPanelTone, PlasmaPanelFromTheWindowColours) {
    // Only BackgroundNormal under [Colors:Window] counts, and the same key under [Colors:View] is
    // ignored. CRLF endings, spaces around the key, values and commas, and a fourth channel are
    // all accepted. A word, a channel above 255 or only two channels give no answer, as does an
    // empty text.
    const struct {
        const char* text;
        std::optional<bool> dark;
    } cases[] = {
        {"[Colors:Window]\nBackgroundNormal=32,35,38\n", true},
        {"[General]\nColorScheme=BreezeLight\n\n[Colors:Window]\nBackgroundAlternate=1,1,1\n"
         "BackgroundNormal=239,240,241\n[Colors:View]\nBackgroundNormal=20,20,20\n",
         false},
        {"[Colors:View]\nBackgroundNormal=20,20,20\n", std::nullopt},
        {"[Colors:Window]\r\n BackgroundNormal = 20, 22, 24 , 255\r\n", true},
        {"[Colors:Window]\nBackgroundNormal=white\n", std::nullopt},
        {"[Colors:Window]\nBackgroundNormal=300,0,0\n", std::nullopt},
        {"[Colors:Window]\nBackgroundNormal=10,10\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plasmaPanelIsDark(c.text), c.dark) << c.text;
    }
}

// An absolute config folder is used as it is. A null or relative one falls back to the home
// folder's .config. With neither folder known the path is empty.
TEST(TrayPanelTone, KdeglobalsLivesInTheConfigFolder) {
    EXPECT_EQ(kdeglobalsPath("/x/config", "/home/a"), "/x/config/kdeglobals");
    EXPECT_EQ(kdeglobalsPath(nullptr, "/home/a"), "/home/a/.config/kdeglobals");
    EXPECT_EQ(kdeglobalsPath("relative", "/home/a"), "/home/a/.config/kdeglobals");
    EXPECT_EQ(kdeglobalsPath(nullptr, nullptr), "");
}

} // namespace
} // namespace ventoral
