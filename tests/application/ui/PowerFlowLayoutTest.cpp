/*
 * Checks PowerFlowLayout, which places a source card on the left, a column of branch cards on the
 * right and ribbons between them for a PowerFlowDiagramState. The helpers build states:
 * destination makes one metric with a fraction, flow adds the optional input source, and fractions
 * turns a list of numbers into system destinations. Tests mostly use the popover widths 64 and 98
 * in a 300-point view; there the source card is 86 high, the ribbon band totals 77.4 points,
 * ribbons run from x 58 to 208 and branch cards sit at x 202. Expected values are traced numbers,
 * so changing one layout constant moves many of them.
 */
#include "application/ui/PowerFlowLayout.h"

#include "application/ui/SymbolTable.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace ventoral {
namespace {

using Kind = PowerFlowDiagramState::Kind;
using Metric = PowerFlowDiagramState::Metric;
using Ribbon = PowerFlowLayout::Ribbon;

// Source and branch card widths as the popover uses them.
constexpr double popoverSource = 64;
constexpr double popoverBranch = 98;

// Without an id the metric gets one from the kind's raw value and the fraction, so equal fractions
// of one kind would share an id; fractions() passes explicit "d<i>" ids instead.
Metric destination(Kind kind, double fraction, std::string id = "",
                   std::optional<std::string> help = std::nullopt) {
    if (id.empty()) {
        id = std::string(rawValue(kind)) + "_" + std::to_string(fraction);
    }
    // Only the id, kind, help and the final fraction argument differ between destinations.
    return Metric(id, kind, "1.0 W", std::string(rawValue(kind)), std::nullopt, help, 1, fraction);
}

PowerFlowDiagramState flow(std::vector<Metric> destinations, bool withInput = true) {
    PowerFlowDiagramState state;
    if (withInput) {
        // This metric supplies the source card's value, label, detail and tooltip checked in the
        // source card test.
        state.input = Metric("input", Kind::input, "60.0 W", "Input", "96 W",
                             "External DC adapter input (PDTR)", 60, 1);
    }
    state.destinations = std::move(destinations);
    return state;
}

PowerFlowDiagramState fractions(const std::vector<double>& values, bool withInput = true) {
    std::vector<Metric> destinations;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Every destination is Kind::system so that only the fractions vary.
        destinations.push_back(destination(Kind::system, values[i], "d" + std::to_string(i)));
    }
    return flow(std::move(destinations), withInput);
}

std::vector<double> thicknesses(const std::vector<Ribbon>& ribbons) {
    std::vector<double> result;
    for (const auto& r : ribbons) {
        result.push_back(r.thickness);
    }
    return result;
}

// Checks the sizes first so the element loop never reads past either vector.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected,
                const std::string& name) {
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << name << " [" << i << "]";
    }
}

void expectRect(const QRectF& actual, const QRectF& expected, const std::string& name) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << name;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << name;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << name;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << name;
}

TEST(PowerFlowLayout, OneDestinationTakesTheWholeBand) {
    const PowerFlowLayout layout(flow({destination(Kind::system, 1, "system")}), popoverSource,
                                 popoverBranch, 300);
    // The full branch card is 80 high, under the 86-point source card, so the view stays 86 and
    // the source centre is 43; the branch centre is 2 + (86 − 80) / 2 + 40 = 45, shifted by the
    // top padding of 2.
    EXPECT_DOUBLE_EQ(layout.height(), 86);
    EXPECT_DOUBLE_EQ(layout.columnHeight(), 80);
    EXPECT_DOUBLE_EQ(layout.sourceCenterY(), 43);
    EXPECT_DOUBLE_EQ(layout.centerY(0), 45);

    const auto ribbons = layout.buildRibbons();
    ASSERT_EQ(ribbons.size(), 1u);
    const Ribbon& r = ribbons[0];
    EXPECT_EQ(r.id, 0u);
    // The lone ribbon takes the whole 77.4 band, from 43 − 38.7 = 4.3 to 81.7.
    EXPECT_NEAR(r.thickness, 77.4, 1e-9);
    EXPECT_NEAR(r.startY - r.thickness / 2, 4.3, 1e-9);
    EXPECT_NEAR(r.startY + r.thickness / 2, 81.7, 1e-9);
    EXPECT_DOUBLE_EQ(r.endY, 45);
    // At its end the ribbon narrows to the card height less 8: 80 − 8 = 72.
    EXPECT_DOUBLE_EQ(r.endThickness, 72);
    EXPECT_EQ(r.color, ColorRole::blue);

    const auto cards = layout.branchCards();
    ASSERT_EQ(cards.size(), 1u);
    // Branch cards sit flush right at x = 300 − 98 = 202, with y = 45 − 40 = 5.
    expectRect(cards[0].rect, QRectF(202, 5, 98, 80), "branch card");
    EXPECT_EQ(cards[0].form, PowerFlowCardForm::tall);
    ASSERT_TRUE(layout.sourceCard());
    expectRect(layout.sourceCard()->rect, QRectF(0, 0, 64, 86), "source card");
}

TEST(PowerFlowLayout, SmallDestinationsKeepAMinimumThickness) {
    struct Case {
        const char* name;
        std::vector<double> fractions;
        std::vector<double> thicknesses;
    };
    std::vector<double> twenty(20, 0.05);
    // First case: 0.05, 0.03 and 0.02 of 77.4 fall under 6, so each rises to 6 and the large one
    // keeps 77.4 − 18 = 59.4. Fourth: 0.08 × 77.4 = 6.19 passes at first, but once 0.07 and 0.05
    // take 6 each, the remaining 65.4 split 0.80 : 0.08 gives it 5.95, so it rises too. Twenty
    // destinations at 6 would need 120 points, more than the band, and each keeps 0.05 × 77.4 =
    // 3.87.
    const Case cases[] = {
        {"three small ones after a large one", {0.9, 0.05, 0.03, 0.02}, {59.4, 6, 6, 6}},
        {"large one last", {0.02, 0.03, 0.05, 0.9}, {6, 6, 6, 59.4}},
        {"no small ones share by fraction", {0.5, 0.25, 0.25}, {38.7, 19.35, 19.35}},
        // 0.08 only falls below 6 once the first two have taken theirs.
        {"a second round finds more small ones", {0.80, 0.08, 0.07, 0.05}, {59.4, 6, 6, 6}},
        {"many destinations share 77.4 / m", twenty, std::vector<double>(20, 3.87)},
        {"zero fractions get no ribbon", {0.7, 0, 0.3}, {54.18, 23.22}},
        {"nothing flows", {0, 0}, {}},
    };
    for (const auto& c : cases) {
        const PowerFlowLayout layout(fractions(c.fractions), popoverSource, popoverBranch, 300);
        const auto ribbons = layout.buildRibbons();
        expectNear(thicknesses(ribbons), c.thicknesses, c.name);
        if (ribbons.empty()) {
            continue;
        }
        // The ribbons stack without gaps into one band centred on the source.
        double top = layout.sourceCenterY() - 38.7;
        for (const auto& r : ribbons) {
            EXPECT_NEAR(r.startY, top + r.thickness / 2, 1e-9) << c.name;
            // Each ribbon ends on the centre of its own branch card, found through its id, which
            // stays the destination index even when zero fractions are skipped.
            EXPECT_NEAR(r.endY, layout.centerY(r.id), 1e-9) << c.name;
            top += r.thickness;
        }
        EXPECT_NEAR(top, layout.sourceCenterY() + 38.7, 1e-9) << c.name;
    }
}

TEST(PowerFlowLayout, RibbonsStackInDestinationOrderAndNarrowIntoTheirCards) {
    const PowerFlowLayout layout(fractions({0.9, 0.05, 0.03, 0.02}), popoverSource, popoverBranch,
                                 300);
    // Branch heights 73.8, 21.1, 19.86, 19.24 and three gaps of 6.
    EXPECT_NEAR(layout.columnHeight(), 152, 1e-9);
    // The height adds the top padding of 2 twice, 152 + 4 = 156, and the source centre is half of
    // that, 78.
    EXPECT_NEAR(layout.height(), 156, 1e-9);
    EXPECT_NEAR(layout.sourceCenterY(), 78, 1e-9);
    const auto ribbons = layout.buildRibbons();
    ASSERT_EQ(ribbons.size(), 4u);
    // The band's top is 78 − 38.7 = 39.3, so the first centre is 39.3 + 59.4 / 2 = 69; the 6-point
    // ribbons follow at 39.3 + 59.4 + 3 = 101.7, then 107.7 and 113.7.
    const double startYs[] = {69, 101.7, 107.7, 113.7};
    // The column's top is 78 − 152 / 2 = 2; centres add the card heights and gaps, e.g. 2 + 73.8 +
    // 6 + 21.1 / 2 = 92.35.
    const double endYs[] = {38.9, 92.35, 118.83, 144.38};
    // The smallest card is 19.24 high and 19.24 − 8 = 11.24 still exceeds 6, so no small ribbon
    // narrows; the large one keeps 59.4 under 73.8 − 8 = 65.8.
    const double endThicknesses[] = {59.4, 6, 6, 6};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ribbons[i].id, i);
        EXPECT_NEAR(ribbons[i].startY, startYs[i], 1e-9) << i;
        EXPECT_NEAR(ribbons[i].endY, endYs[i], 1e-9) << i;
        EXPECT_NEAR(ribbons[i].endThickness, endThicknesses[i], 1e-9) << i;
    }

    // A card too short for its ribbon narrows it to 8 points less than its height.
    const PowerFlowLayout narrow(fractions({0.05, 0.05}), popoverSource, popoverBranch, 300);
    for (const auto& r : narrow.buildRibbons()) {
        EXPECT_NEAR(r.thickness, 38.7, 1e-9);
        // Each 0.05 card is 18 + 0.05 × 62 = 21.1 high, so the 38.7 ribbon narrows to 21.1 − 8 =
        // 13.1.
        EXPECT_NEAR(r.endThickness, 18 + 3.1 - 8, 1e-9);
    }
}

TEST(PowerFlowLayout, HeightsAndCentresOfTheColumn) {
    struct Case {
        const char* name;
        std::vector<double> fractions;
        double topPadding;
        double column, height, sourceY;
        std::vector<double> centres;
    };
    // A branch card is 18 + 62 × fraction high, 24.2 for 0.1. One such card centres at padding +
    // (86 − 24.2) / 2 + 12.1 = 45 in an 86 view. Two make a 54.4 column (24.2 × 2 + 6) centred in
    // 86 plus twice the padding: 90 for padding 2, 106 for 10. Two full cards make a 166 column
    // that outgrows 86, giving 170.
    const Case cases[] = {
        {"no destinations", {}, 2, 0, 86, 43, {}},
        {"one small destination", {0.1}, 2, 24.2, 86, 43, {2 + 30.9 + 12.1}},
        {"short column is centred on 86", {0.1, 0.1}, 2, 54.4, 90, 45, {29.9, 60.1}},
        {"padding counts twice", {0.1, 0.1}, 10, 54.4, 106, 53, {37.9, 68.1}},
        {"tall column grows the view", {1, 1}, 2, 166, 170, 85, {42, 128}},
    };
    for (const auto& c : cases) {
        const PowerFlowLayout layout(fractions(c.fractions), popoverSource, popoverBranch, 300,
                                     c.topPadding);
        EXPECT_NEAR(layout.columnHeight(), c.column, 1e-9) << c.name;
        EXPECT_NEAR(layout.height(), c.height, 1e-9) << c.name;
        EXPECT_NEAR(layout.sourceCenterY(), c.sourceY, 1e-9) << c.name;
        for (std::size_t i = 0; i < c.centres.size(); ++i) {
            EXPECT_NEAR(layout.centerY(i), c.centres[i], 1e-9) << c.name << " [" << i << "]";
        }
    }
    // The fraction is clamped: negative and NaN give the 18-point minimum, and anything above 1
    // the 80-point maximum.
    EXPECT_DOUBLE_EQ(PowerFlowLayout::branchHeight(-0.5), 18);
    EXPECT_DOUBLE_EQ(PowerFlowLayout::branchHeight(std::numeric_limits<double>::quiet_NaN()), 18);
    EXPECT_DOUBLE_EQ(PowerFlowLayout::branchHeight(2), 80);
}

TEST(PowerFlowLayout, WorkingWidthIsAtLeastBothCardsAndTheirGap) {
    const auto state = fractions({1});
    // Width is the larger of the requested width and both cards plus 24 between them: 64 + 98 + 24
    // = 186, 88 + 142 + 24 = 254; a NaN request falls back to that minimum.
    EXPECT_DOUBLE_EQ(PowerFlowLayout(state, 64, 98, 300).width(), 300);
    EXPECT_DOUBLE_EQ(PowerFlowLayout(state, 64, 98, 100).width(), 186);
    EXPECT_DOUBLE_EQ(PowerFlowLayout(state, 88, 142, 200).width(), 254);
    EXPECT_DOUBLE_EQ(
        PowerFlowLayout(state, 64, 98, std::numeric_limits<double>::quiet_NaN()).width(), 186);
}

TEST(PowerFlowLayout, BranchCardFormFollowsItsHeight) {
    struct Case {
        const char* name;
        double fraction;
        double height;
        PowerFlowCardForm form;
        double spacing, iconSize, valuePointSize;
        bool showsLabel;
    };
    using F = PowerFlowCardForm;
    // Heights follow 18 + 62 × fraction, so 5/62 gives 23, 12/62 gives 30 and 16/62 gives 34. At
    // 23 and below the compact form uses spacing 4 and size 10; the taller compact cards here use
    // 6, 13 and an 11-point value; at 34 and 80 the tall form shows the label with a 13-point
    // value.
    const Case cases[] = {
        {"nothing flowing", 0, 18, F::compact, 4, 10, 10, false},
        {"23 high is still small", 5.0 / 62, 23, F::compact, 4, 10, 10, false},
        {"just above 23", 0.1, 24.2, F::compact, 6, 13, 11, false},
        {"30 high", 12.0 / 62, 30, F::compact, 6, 13, 11, false},
        {"34 high switches to tall", 16.0 / 62, 34, F::tall, 6, 13, 13, true},
        {"full", 1, 80, F::tall, 6, 13, 13, true},
    };
    for (const auto& c : cases) {
        const PowerFlowLayout layout(flow({destination(Kind::display, c.fraction, "display")}),
                                     popoverSource, popoverBranch, 300);
        const auto cards = layout.branchCards();
        ASSERT_EQ(cards.size(), 1u) << c.name;
        const auto& card = cards[0];
        EXPECT_NEAR(card.rect.height(), c.height, 1e-9) << c.name;
        EXPECT_EQ(card.form, c.form) << c.name;
        EXPECT_EQ(card.rowSpacing, c.spacing) << c.name;
        EXPECT_EQ(card.iconSize, c.iconSize) << c.name;
        EXPECT_EQ(card.valuePointSize, c.valuePointSize) << c.name;
        EXPECT_EQ(card.showsLabel, c.showsLabel) << c.name;
        // Display cards take indigo at the tint surface's 0.16 fill and 0.3 stroke in every form.
        EXPECT_EQ(card.fill, (RoleColor{ColorRole::indigo, 0.16})) << c.name;
        EXPECT_EQ(card.stroke, (RoleColor{ColorRole::indigo, 0.3})) << c.name;
    }
}

TEST(PowerFlowLayout, ZeroFractionDestinationKeepsACompactCardWithoutRibbon) {
    const PowerFlowLayout layout(flow({destination(Kind::system, 0.7, "system"),
                                       destination(Kind::display, 0, "display", "Backlight"),
                                       destination(Kind::charging, 0.3, "charging")}),
                                 popoverSource, popoverBranch, 300);
    const auto ribbons = layout.buildRibbons();
    ASSERT_EQ(ribbons.size(), 2u);
    EXPECT_EQ(ribbons[0].id, 0u);
    // The zero-fraction display gets no ribbon, so ribbon ids jump from 0 to 2, keeping the
    // destination index.
    EXPECT_EQ(ribbons[1].id, 2u);
    EXPECT_EQ(ribbons[1].color, ColorRole::green);

    const auto cards = layout.branchCards();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[1].id, "display");
    // Its card still takes the 18-point minimum height and the smallest compact form.
    EXPECT_DOUBLE_EQ(cards[1].rect.height(), 18);
    EXPECT_EQ(cards[1].form, PowerFlowCardForm::compact);
    EXPECT_EQ(cards[1].iconSize, 10);
    // Help text becomes the tooltip when present.
    EXPECT_EQ(cards[1].tooltip, "Backlight");
    EXPECT_EQ(cards[0].tooltip, "system"); // no help: the label
}

TEST(PowerFlowLayout, DrawnRibbonsNeedASourceAndSomeThickness) {
    const PowerFlowLayout withSource(fractions({0.9, 0.1}), popoverSource, popoverBranch, 300);
    const auto drawn = withSource.drawnRibbons();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].ribbon, withSource.buildRibbons()[0]);
    EXPECT_EQ(drawn[0].startColor, (RoleColor{ColorRole::blue, 0.22}));
    EXPECT_EQ(drawn[0].endColor, (RoleColor{ColorRole::blue, 0.62}));
    // Gradients run along x from the ribbon start 58 (64 − 6) to its end 208 (202 + 6), rising
    // from blue at 0.22 to 0.62.
    EXPECT_EQ(drawn[0].gradientStart, QPointF(58, 0));
    EXPECT_EQ(drawn[0].gradientEnd, QPointF(208, 0));

    const PowerFlowLayout withoutSource(fractions({0.9, 0.1}, false), popoverSource, popoverBranch,
                                        300);
    // Ribbons are still laid out without a source, but none are drawn and no source card exists.
    EXPECT_EQ(withoutSource.buildRibbons().size(), 2u);
    EXPECT_TRUE(withoutSource.drawnRibbons().empty());
    EXPECT_FALSE(withoutSource.sourceCard());

    // 160 equal destinations: each ribbon is 77.4 / 160 < 0.5 thick, too thin to draw.
    const PowerFlowLayout hairlines(fractions(std::vector<double>(160, 1.0 / 160)), popoverSource,
                                    popoverBranch, 300);
    EXPECT_EQ(hairlines.buildRibbons().size(), 160u);
    EXPECT_TRUE(hairlines.drawnRibbons().empty());
}

TEST(PowerFlowLayout, RibbonOutlineIsTwoCurvesBendingAtTheMidpoint) {
    const PowerFlowLayout layout(flow({destination(Kind::system, 1, "system")}), popoverSource,
                                 popoverBranch, 300);
    // Ribbons start 6 points inside the source card's right edge (64) and end 6 points inside the
    // branch cards' left edge (202).
    EXPECT_DOUBLE_EQ(layout.ribbonStartX(), 58);
    EXPECT_DOUBLE_EQ(layout.ribbonEndX(), 208);
    // A ribbon with startY 43 and endY 45, 77.4 thick at the start and 72 at the end.
    const Ribbon r{0, 43, 45, 77.4, 72, ColorRole::blue};
    const QPainterPath path = layout.ribbonOutline(r);
    struct Element {
        QPainterPath::ElementType type;
        double x, y;
    };
    using E = QPainterPath::ElementType;
    // The top edge bends from 43 − 38.7 = 4.3 to 45 − 36 = 9 with both control points at the
    // midpoint x 133 = (58 + 208) / 2; a line drops to 45 + 36 = 81, and the bottom curve returns
    // to 43 + 38.7 = 81.7.
    const Element expected[] = {
        {E::MoveToElement, 58, 4.3},        {E::CurveToElement, 133, 4.3},
        {E::CurveToDataElement, 133, 9},    {E::CurveToDataElement, 208, 9},
        {E::LineToElement, 208, 81},        {E::CurveToElement, 133, 81},
        {E::CurveToDataElement, 133, 81.7}, {E::CurveToDataElement, 58, 81.7},
    };
    // Closing the path adds elements after these eight, hence at least rather than exactly.
    ASSERT_GE(path.elementCount(), 8);
    for (int i = 0; i < 8; ++i) {
        const auto e = path.elementAt(i);
        const auto& want = expected[i];
        EXPECT_EQ(e.type, want.type) << i;
        EXPECT_NEAR(e.x, want.x, 1e-9) << i;
        EXPECT_NEAR(e.y, want.y, 1e-9) << i;
    }
    // Closed back to the start.
    const auto last = path.elementAt(path.elementCount() - 1);
    EXPECT_NEAR(last.x, 58, 1e-9);
    EXPECT_NEAR(last.y, 4.3, 1e-9);
}

TEST(PowerFlowLayout, MaskCutsTheCardsOutOfTheRibbonLayer) {
    const PowerFlowLayout layout(fractions({0.6, 0.4}), popoverSource, popoverBranch, 300);
    const auto frames = layout.cardFrames();
    ASSERT_EQ(frames.size(), 3u);
    // The source frame is the 64 × 86 card centred on the source y.
    expectRect(frames[0], QRectF(0, layout.sourceCenterY() - 43, 64, 86), "source frame");
    for (std::size_t i = 0; i < 2; ++i) {
        const double h = PowerFlowLayout::branchHeight(i == 0 ? 0.6 : 0.4);
        expectRect(frames[i + 1], QRectF(202, layout.centerY(i) - h / 2, 98, h), "branch frame");
    }

    const QPainterPath mask = layout.ribbonMask();
    // With odd-even filling, the areas the card frames cover test as outside the mask, as the
    // contains checks below show.
    EXPECT_EQ(mask.fillRule(), Qt::OddEvenFill);
    // Between the cards the ribbons show; under a card they do not.
    EXPECT_TRUE(mask.contains(QPointF(130, layout.sourceCenterY())));
    EXPECT_FALSE(mask.contains(QPointF(32, layout.sourceCenterY())));
    EXPECT_FALSE(mask.contains(QPointF(251, layout.centerY(0))));
    EXPECT_FALSE(mask.contains(QPointF(251, layout.centerY(1))));
    // The cards' rounded corners let the ribbons through.
    EXPECT_TRUE(mask.contains(QPointF(frames[0].left() + 1, frames[0].top() + 1)));
    // One point in from the corner lies outside the rounded card, so ribbons show there, while 12
    // points along the top edge lies inside it.
    EXPECT_FALSE(mask.contains(QPointF(frames[0].left() + 12, frames[0].top() + 1)));

    // The source's frame stays card-sized when the source card spans the view.
    const PowerFlowLayout alone(fractions({}), popoverSource, popoverBranch, 300);
    ASSERT_EQ(alone.cardFrames().size(), 1u);
    // The frame stays 64 × 86 at the origin even though a lone source card spans the full width,
    // as the next test shows.
    expectRect(alone.cardFrames()[0], QRectF(0, 0, 64, 86), "lone source frame");
}

TEST(PowerFlowLayout, SourceCardTakesItsKindsSurfaceAndTheFullWidthWhenAlone) {
    const PowerFlowLayout layout(fractions({0.6, 0.4}), 88, 142, 400);
    const auto source = layout.sourceCard();
    ASSERT_TRUE(source);
    // With widths 88 and 142 the source card is 88 wide and 86 high, centred on the source y.
    expectRect(source->rect, QRectF(0, layout.sourceCenterY() - 43, 88, 86), "source");
    EXPECT_EQ(source->value, "60.0 W");
    EXPECT_EQ(source->label, "Input");
    EXPECT_EQ(source->detail, "96 W");
    EXPECT_EQ(source->tooltip, "External DC adapter input (PDTR)");
    EXPECT_EQ(source->style.symbol, "powerplug.fill");
    // The input kind draws on the connected silver surface.
    EXPECT_EQ(source->fill(ColorScheme::dark),
              PowerCardSilver::values(PowerCardSilver::Role::connected, ColorScheme::dark).fill());

    PowerFlowDiagramState batteryOnly;
    batteryOnly.input = Metric("battery_source", Kind::batterySource, "12.0 W", "Battery", "80%",
                               std::nullopt, 12, 1);
    const PowerFlowLayout alone(batteryOnly, 88, 142, 400);
    const auto lone = alone.sourceCard();
    ASSERT_TRUE(lone);
    // Alone, the source card spans the whole 400-point width.
    expectRect(lone->rect, QRectF(0, 0, 400, 86), "lone source");
    // Without help text the tooltip falls back to the label.
    EXPECT_EQ(lone->tooltip, "Battery");
    // batterySource uses the tint surface with its orange role.
    EXPECT_EQ(lone->fill(ColorScheme::light),
              PowerCardSurface::tint(0.16, 0.3).fill(ColorRole::orange, ColorScheme::light));
}

TEST(PowerFlowLayout, WithoutSourceCardsSpanTheView) {
    const PowerFlowLayout layout(fractions({0.6, 0.4}, false), popoverSource, popoverBranch, 300);
    const auto cards = layout.branchCards();
    ASSERT_EQ(cards.size(), 2u);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        // Without a source each branch card spans the full 300 width from x 0, still centred on
        // its column position.
        EXPECT_DOUBLE_EQ(cards[i].rect.left(), 0);
        EXPECT_DOUBLE_EQ(cards[i].rect.width(), 300);
        EXPECT_NEAR(cards[i].rect.center().y(), layout.centerY(i), 1e-9);
    }
}

TEST(PowerFlowLayout, KindStyles) {
    struct Case {
        Kind kind;
        PowerFlowKindStyle style;
    };
    const PowerCardSurface tinted = PowerCardSurface::tint(0.16, 0.3);
    // Icon sizes are 15 for input, 12 for charging and 13 for the other kinds; the loop also
    // checks that each symbol resolves in SymbolTable.
    const Case cases[] = {
        {Kind::input,
         {ColorRole::primary, "powerplug.fill", 15,
          PowerCardSurface::silver(PowerCardSilver::Role::connected)}},
        {Kind::batterySource, {ColorRole::orange, "battery.100percent", 13, tinted}},
        {Kind::charging, {ColorRole::green, "battery.100percent.bolt", 12, tinted}},
        {Kind::display, {ColorRole::indigo, "display", 13, tinted}},
        {Kind::usb, {ColorRole::orange, "cable.connector", 13, tinted}},
        {Kind::system, {ColorRole::blue, "cpu", 13, tinted}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(powerFlowKindStyle(c.kind), c.style) << rawValue(c.kind);
        EXPECT_TRUE(SymbolTable::glyph(c.style.symbol)) << c.style.symbol;
    }
}

} // namespace
} // namespace ventoral
