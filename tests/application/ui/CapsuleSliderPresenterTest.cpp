/*
 * Tests CapsuleSlider's layout and pointer maths, its drag tracker and its style queries with
 * tables of cases. layout places the knob and fill from a value, range and offered width. valueAt
 * is its inverse, turning a pointer x into a value. CapsuleSliderDrag wraps valueAt and reports
 * the start and end of editing once each. With 300 offered and a 22-wide knob, the travel is 278,
 * running from 11 to 289.
 */
#include "application/ui/CapsuleSliderPresenter.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace ventoral {
namespace {

// NaN stands for a value, width or pointer that is not a number.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(CapsuleSlider, LayoutPlacesKnobAndFillAlongTheTravel) {
    struct Case {
        const char* name;
        double value, lower, upper, offered;
        CapsuleSliderLayout layout;
    };
    // Layout is expected as four numbers: width, travel, a position equal to 11 plus fraction ×
    // 278, and that position plus 11. Midway is a fraction of 0.5, so 0.5 × 278 + 11 = 150, and
    // 161.
    const Case cases[] = {
        {"at the lower bound", 1000, 1000, 6000, 300, {300, 278, 11, 22}},
        {"at the upper bound", 6000, 1000, 6000, 300, {300, 278, 289, 300}},
        {"midway", 3500, 1000, 6000, 300, {300, 278, 150, 161}},
        {"beyond the range stops at the end", 9000, 1000, 6000, 300, {300, 278, 289, 300}},
        {"below the range stops at the start", 0, 1000, 6000, 300, {300, 278, 11, 22}},
        {"value not finite sits at the start", nan, 1000, 6000, 300, {300, 278, 11, 22}},
        {"range without width sits at the start", 3000, 3000, 3000, 300, {300, 278, 11, 22}},
        {"reversed range sits at the start", 3000, 6000, 1000, 300, {300, 278, 11, 22}},
        {"narrower than the track widens to 22", 3500, 1000, 6000, 10, {22, 0, 11, 22}},
        {"no width offered", 3500, 1000, 6000, nan, {22, 0, 11, 22}},
    };
    // Out-of-range values clamp to the ends, and a degenerate range or width falls back to the
    // start.
    for (const auto& c : cases) {
        EXPECT_EQ(CapsuleSlider::layout(c.value, c.lower, c.upper, c.offered), c.layout) << c.name;
    }
}

TEST(CapsuleSlider, PointerMapsToValueWithinTheRange) {
    struct Case {
        const char* name;
        double x, lower, upper, offered;
        double value;
    };
    // Taking x = 150 gives (150 − 11) / 278 = 0.5, so the value is 1000 + 0.5 × 5000 = 3500. A
    // width of 22 leaves no travel, so every x gives the lower bound.
    const Case cases[] = {
        {"start of the travel", 11, 1000, 6000, 300, 1000},
        {"end of the travel", 289, 1000, 6000, 300, 6000},
        {"beyond the end", 420, 1000, 6000, 300, 6000},
        {"before the start", -40, 1000, 6000, 300, 1000},
        {"midway", 150, 1000, 6000, 300, 3500},
        {"range without width writes the lower bound", 200, 3000, 3000, 300, 3000},
        {"no travel writes the lower bound", 15, 1000, 6000, 22, 1000},
        {"pointer not a number", nan, 1000, 6000, 300, 1000},
    };
    // EXPECT_NEAR absorbs rounding from the division.
    for (const auto& c : cases) {
        EXPECT_NEAR(CapsuleSlider::valueAt(c.x, c.offered, c.lower, c.upper), c.value, 1e-9)
            << c.name;
    }
}

TEST(CapsuleSlider, DragReportsEditingOnceAtStartAndEnd) {
    std::vector<bool> editing;
    CapsuleSliderDrag drag([&](bool e) { editing.push_back(e); });
    // Ending before any change must report nothing.
    drag.end(); // a gesture that never moved
    EXPECT_TRUE(editing.empty());

    EXPECT_NEAR(drag.change(150, 300, 1000, 6000), 3500, 1e-9);
    EXPECT_TRUE(drag.isDragging());
    // A second change clamps to 6000 but must not report editing again.
    EXPECT_NEAR(drag.change(500, 300, 1000, 6000), 6000, 1e-9);
    EXPECT_EQ(editing, (std::vector<bool>{true}));
    drag.end();
    EXPECT_FALSE(drag.isDragging());
    EXPECT_EQ(editing, (std::vector<bool>{true, false}));

    // Without a callback a drag still works.
    CapsuleSliderDrag silent;
    // x = 11 with a width of 300 is the start of the travel, so the value is the lower bound.
    EXPECT_NEAR(silent.change(11, 300, 1000, 6000), 1000, 1e-9);
    silent.end();
    EXPECT_FALSE(silent.isDragging());
}

TEST(CapsuleSlider, KnobScaleAnimationAndColours) {
    // The first flag alone gives 1.05, the second alone gives 1.02, and neither gives 1.0.
    EXPECT_EQ(CapsuleSlider::knobScale(true, true), 1.05);
    EXPECT_EQ(CapsuleSlider::knobScale(true, false), 1.05);
    EXPECT_EQ(CapsuleSlider::knobScale(false, true), 1.02);
    EXPECT_EQ(CapsuleSlider::knobScale(false, false), 1.0);

    // Of the cases shown, only true with false animates.
    EXPECT_TRUE(CapsuleSlider::animatesChanges(true, false));
    EXPECT_FALSE(CapsuleSlider::animatesChanges(true, true));
    EXPECT_FALSE(CapsuleSlider::animatesChanges(false, false));

    EXPECT_EQ(CapsuleSlider::colors(ColorScheme::dark),
              (CapsuleSliderColors{{ColorRole::primary, 0.12}, {ColorRole::primary, 0.14}, 0.82}));
    EXPECT_EQ(CapsuleSlider::colors(ColorScheme::light),
              (CapsuleSliderColors{{ColorRole::primary, 0.07}, {ColorRole::primary, 0.10}, 0.88}));

    // The symbol sits on the tint only once the fill reaches past it.
    EXPECT_EQ(CapsuleSlider::leadingSymbolColor(22), (RoleColor{ColorRole::secondary, 1}));
    // The boundary lies between 26 and 26.5: at 26 the colour is still secondary, and at 26.5 it
    // turns white at 0.92.
    EXPECT_EQ(CapsuleSlider::leadingSymbolColor(26), (RoleColor{ColorRole::secondary, 1}));
    EXPECT_EQ(CapsuleSlider::leadingSymbolColor(26.5), (RoleColor{ColorRole::white, 0.92}));
}

} // namespace
} // namespace ventoral
