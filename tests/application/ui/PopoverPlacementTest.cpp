#include "application/ui/PopoverPlacement.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

using PopoverGeometry::place;

// 1920 × 1080 with a 32-point panel on the given side.
PopoverScreen withPanel(PanelEdge edge, QPoint origin = {0, 0}, double ratio = 1) {
    const QRect g(origin, QSize(1920, 1080));
    QRect a = g;
    switch (edge) {
    case PanelEdge::top:
        a.setTop(g.top() + 32);
        break;
    case PanelEdge::bottom:
        a.setBottom(g.bottom() - 32);
        break;
    case PanelEdge::left:
        a.setLeft(g.left() + 48);
        break;
    case PanelEdge::right:
        a.setRight(g.right() - 48);
        break;
    }
    return {g, a, ratio};
}

TEST(PopoverPlacement, AgainstThePanelCentredOnTheAnchor) {
    const QSize size(360, 600);
    const struct {
        const char* name;
        PanelEdge edge;
        QPoint anchor;
        QPoint topLeft;
    } cases[] = {
        {"top panel", PanelEdge::top, {1000, 16}, {820, 38}},
        {"bottom panel", PanelEdge::bottom, {1000, 1064}, {820, 1080 - 32 - 6 - 600}},
        {"left panel", PanelEdge::left, {24, 500}, {54, 200}},
        {"right panel", PanelEdge::right, {1896, 500}, {1920 - 48 - 6 - 360, 200}},
        // Near a corner the popover stays 6 points inside the free area.
        {"top-right corner", PanelEdge::top, {1915, 10}, {1920 - 6 - 360, 38}},
        {"top-left corner", PanelEdge::top, {3, 10}, {6, 38}},
        {"bottom-left corner", PanelEdge::bottom, {2, 1075}, {6, 1080 - 32 - 6 - 600}},
        {"low on a right panel", PanelEdge::right, {1896, 1070}, {1920 - 48 - 6 - 360, 474}},
    };
    for (const auto& c : cases) {
        const auto p = place({withPanel(c.edge)}, c.anchor, {0, 0}, size);
        EXPECT_EQ(p.topLeft, c.topLeft) << c.name;
        EXPECT_EQ(p.edge, c.edge) << c.name;
    }
}

TEST(PopoverPlacement, NativeAnchorsOnAScaledScreenAndSeveralScreens) {
    // A 2× screen right of a 1× one: native pixels there count double from its origin.
    const std::vector<PopoverScreen> screens{withPanel(PanelEdge::top),
                                             withPanel(PanelEdge::top, {1920, 0}, 2)};
    const auto logical = PopoverGeometry::logicalAnchor(screens, {1920 + 2000, 40});
    ASSERT_TRUE(logical);
    EXPECT_EQ(logical->first, QPoint(1920 + 1000, 20));
    EXPECT_EQ(logical->second, 1);
    const auto p = place(screens, QPoint(1920 + 2000, 40), {0, 0}, QSize(360, 600));
    EXPECT_EQ(p.screen, 1);
    EXPECT_EQ(p.topLeft, QPoint(1920 + 1000 - 180, 38));
    // An anchor on no screen (some hosts send 0,0 or nonsense): the cursor decides.
    const auto lost = place(screens, QPoint(-5000, -5000), QPoint(400, 10), QSize(360, 600));
    EXPECT_EQ(lost.screen, 0);
    EXPECT_EQ(lost.topLeft, QPoint(220, 38));
    // No anchor at all, the cursor off every screen: the nearest screen.
    const auto nearest = place(screens, std::nullopt, QPoint(5000, 10), QSize(360, 600));
    EXPECT_EQ(nearest.screen, 1);
}

TEST(PopoverPlacement, WithoutAReservedPanelTheNearestSideIsTheEdge) {
    const PopoverScreen bare{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), 1};
    EXPECT_EQ(PopoverGeometry::panelEdge(bare, {900, 5}), PanelEdge::top);
    EXPECT_EQ(PopoverGeometry::panelEdge(bare, {900, 1075}), PanelEdge::bottom);
    EXPECT_EQ(PopoverGeometry::panelEdge(bare, {3, 500}), PanelEdge::left);
    EXPECT_EQ(PopoverGeometry::panelEdge(bare, {1917, 500}), PanelEdge::right);
    // A popover taller than the screen keeps its top inside.
    const auto p = place({bare}, QPoint(900, 5), {0, 0}, QSize(360, 2000));
    EXPECT_EQ(p.topLeft, QPoint(720, 6));
}

} // namespace
} // namespace ventoral
