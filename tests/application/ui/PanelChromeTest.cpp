/*
 * Tests fixed styling values from the panel chrome: the high-energy apps list's compact and full
 * metrics and its dividers, hover colours for the back row and action glyphs, the settings icon,
 * caption and selection ring shapes, and which keys activate a control.
 */
#include "application/ui/PanelChrome.h"

#include <Qt>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

TEST(HighEnergyApps, CompactAndFullForms) {
    const HighEnergyAppsMetrics compact = HighEnergyApps::metrics(true);
    // Compact and full forms differ in every field, including the final flag.
    EXPECT_EQ(compact, (HighEnergyAppsMetrics{8, 4.5, 8, 6, 16, 12, 11.5, false}));
    const HighEnergyAppsMetrics full = HighEnergyApps::metrics(false);
    EXPECT_EQ(full, (HighEnergyAppsMetrics{14, 8, 14, 10, 20, 12.5, 12, true}));
    // Dividers come between rows of the full form only.
    const struct {
        std::size_t index, count;
        bool compact, divider;
    } cases[] = {{0, 3, false, true},
                 {1, 3, false, true},
                 {2, 3, false, false},
                 {0, 1, false, false},
                 {0, 3, true, false}};
    // In the full form a divider follows every row but the last; a single row and the compact form
    // get none.
    for (const auto& c : cases) {
        EXPECT_EQ(HighEnergyApps::dividerFollows(c.index, c.count, c.compact), c.divider)
            << c.index << " of " << c.count << (c.compact ? " compact" : " full");
    }
}

TEST(PanelChrome, HoverLightsTheBackRowAndTheGlyph) {
    EXPECT_EQ(NavigationBack::background(false), std::nullopt);
    EXPECT_EQ(NavigationBack::background(true), (RoleColor{ColorRole::primary, 0.08}));
    EXPECT_EQ(ActionGlyph::foreground(false), ColorRole::secondary);
    EXPECT_EQ(ActionGlyph::foreground(true), ColorRole::primary);
    EXPECT_EQ(ActionGlyph::circle(false), std::nullopt);
    EXPECT_EQ(ActionGlyph::circle(true), (RoleColor{ColorRole::primary, 0.09}));
}

TEST(PanelChrome, SettingsIconCaptionAndSelectionRing) {
    EXPECT_EQ(SettingsChrome::icon(26), (SettingsIconShape{6.5, 13.52}));
    EXPECT_EQ(SettingsChrome::caption(true, 64), (PictureCaption{true, ColorRole::primary, 70}));
    EXPECT_EQ(SettingsChrome::caption(false, 64),
              (PictureCaption{false, ColorRole::secondary, 70}));
    // A selected option with corner 7: the ring 5 outside, corner 12, accent.
    EXPECT_EQ(SettingsChrome::selectionRing(true, 7),
              (SelectionRing{5, 12, 2.5, RoleColor{ColorRole::accent, 1}}));
    // An unselected option's ring has no colour; only that field is checked here.
    EXPECT_EQ(SettingsChrome::selectionRing(false, 7).color, std::nullopt);
}

TEST(ActivationKeys, SpaceAndReturnWorkAControlAndNothingElseDoes) {
    const struct {
        int key;
        bool activates;
    } cases[] = {{Qt::Key_Space, true}, {Qt::Key_Return, true},  {Qt::Key_Enter, true},
                 {Qt::Key_Tab, false},  {Qt::Key_Escape, false}, {Qt::Key_A, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isActivationKey(c.key), c.activates) << c.key;
    }
}

} // namespace
} // namespace ventoral
