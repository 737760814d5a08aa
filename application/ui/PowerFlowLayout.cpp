/*
 * Turns one PowerFlowDiagramState into drawing geometry: a source card on the left, a column of
 * destination cards on the right, and coloured ribbons joining them. Card heights come from each
 * destination's flow fraction through branchHeight, and the column height, vertical centres,
 * ribbon bands, frames and cut-out mask are all derived from those heights. Nothing is cached, so
 * each query recomputes from `state_` and the widths fixed in the constructor. The layout is
 * centred vertically on whichever is taller, the 86-point source or the column.
 */
#include "application/ui/PowerFlowLayout.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace ventoral {

PowerFlowKindStyle powerFlowKindStyle(PowerFlowDiagramState::Kind kind) {
    using Kind = PowerFlowDiagramState::Kind;
    // Every destination kind uses this tint surface; only the input kind gets the silver one.
    const PowerCardSurface tinted = PowerCardSurface::tint(0.16, 0.3);
    switch (kind) {
    case Kind::input:
        return {ColorRole::primary, PowerSymbols::plugFilled, 15,
                PowerCardSurface::silver(PowerCardSilver::Role::connected)};
    case Kind::batterySource:
        return {ColorRole::orange, PowerSymbols::battery, 13, tinted};
    case Kind::charging:
        return {ColorRole::green, PowerSymbols::batteryCharging, 12, tinted};
    case Kind::display:
        return {ColorRole::indigo, PowerSymbols::display, 13, tinted};
    case Kind::usb:
        return {ColorRole::orange, PowerSymbols::usb, 13, tinted};
    case Kind::system:
        return {ColorRole::blue, PowerSymbols::cpu, 13, tinted};
    }
    // Reached only for a value outside the listed enumerators; it falls back to the system look.
    return {ColorRole::blue, PowerSymbols::cpu, 13, tinted};
}

PowerFlowLayout::PowerFlowLayout(PowerFlowDiagramState state, double sourceCardWidth,
                                 double branchCardWidth, double offeredWidth, double topPadding)
    : state_(std::move(state)), sourceCardWidth_(sourceCardWidth),
      branchCardWidth_(branchCardWidth), topPadding_(topPadding) {
    // For example, card widths of 120 and 140 give a minimum of 284, so an offer of 200 still
    // yields 284.
    const double minimumWidth = sourceCardWidth + branchCardWidth + minimumSideSpace;
    // Written so that an unknown (NaN) offer falls back to the minimum.
    width_ = offeredWidth > minimumWidth ? offeredWidth : minimumWidth;
}

double PowerFlowLayout::branchHeight(double fraction) {
    // Written this way so that a negative or NaN fraction gets the minimum height.
    if (!(fraction >= 0)) {
        return branchMinimumHeight;
    }
    // Fractions above 1 are capped: 0.5 gives 18 + 31 = 49, and 2 gives 80.
    return branchMinimumHeight + branchGrowth * std::min(fraction, 1.0);
}

PowerFlowCardForm PowerFlowLayout::form(double fraction) {
    // The tall form begins at 18 + 62f >= 34, that is f >= about 0.258. For example, 0.25 gives
    // 33.5 and stays compact, while 0.3 gives 36.6 and is tall. A NaN fraction fails both tests
    // and stays compact.
    const bool tall =
        fraction >= 1 || branchMinimumHeight + branchGrowth * fraction >= tallFormFrom;
    return tall ? PowerFlowCardForm::tall : PowerFlowCardForm::compact;
}

double PowerFlowLayout::branchHeightAt(std::size_t index) const {
    return branchHeight(state_.flowFraction(state_.destinations[index]));
}

double PowerFlowLayout::columnHeight() const {
    const std::size_t n = state_.destinations.size();
    if (n == 0) {
        return 0;
    }
    // The gaps count n - 1. For fractions 0.5 and 0.25 this gives 6 + 49 + 33.5 = 88.5.
    double sum = branchGap * static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        sum += branchHeightAt(i);
    }
    return sum;
}

double PowerFlowLayout::height() const {
    // With at most one destination there is no padding, and the view is exactly the source's
    // height.
    if (singleRow()) {
        return sourceHeight;
    }
    return 2 * topPadding_ + std::max(columnHeight(), sourceHeight);
}

double PowerFlowLayout::sourceCenterY() const {
    if (singleRow()) {
        return sourceHeight / 2;
    }
    return topPadding_ + std::max(columnHeight(), sourceHeight) / 2;
}

double PowerFlowLayout::centerY(std::size_t index) const {
    const std::size_t n = state_.destinations.size();
    // A column shorter than the source is pushed down to centre on it; a taller column starts at
    // the padding. With padding 2 and a column of 88.5, index 0 centres at 26.5 and index 1 at 2 +
    // 49 + 6 + 16.75 = 73.75.
    double y = topPadding_ + std::max((sourceHeight - columnHeight()) / 2, 0.0);
    for (std::size_t i = 0; i < std::min(index, n); ++i) {
        y += branchHeightAt(i) + branchGap;
    }
    // For an index at or past the end, this returns the top of where the next card would go, not a
    // centre.
    return index < n ? y + branchHeightAt(index) / 2 : y;
}

std::vector<PowerFlowLayout::Ribbon> PowerFlowLayout::buildRibbons() const {
    const std::size_t n = state_.destinations.size();
    std::vector<double> fractions(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Negative flows are treated as 0, so they get no ribbon.
        fractions[i] = std::max(state_.flowFraction(state_.destinations[i]), 0.0);
    }
    // With no positive flow at all, no ribbons exist; this also avoids dividing by a zero sum
    // below.
    if (!(std::accumulate(fractions.begin(), fractions.end(), 0.0) > 0)) {
        return {};
    }

    // The band of total thickness 77.4 is centred on the source's middle, and the ribbons are
    // stacked downward from its top in destination order.
    double top =
        singleRow() ? (sourceHeight - bandThickness) / 2 : sourceCenterY() - bandThickness / 2;

    std::vector<std::size_t> active;
    for (std::size_t i = 0; i < n; ++i) {
        if (fractions[i] > 0) {
            active.push_back(i);
        }
    }
    // Every visible destination keeps at least a thin ribbon; the big ones share the rest.
    const double minimumThickness =
        std::min(bandThickness / static_cast<double>(active.size()), largestMinimumThickness);
    // Each pass fixes every ribbon whose proportional share would be under the minimum at that
    // minimum, takes those out of `remaining`, and shares the rest again among the others. Each
    // pass either ends or removes at least one index, so the loop stops. For fractions 0.9, 0.05
    // and 0.05 (minimum 6), the small shares are 3.87, so both get 6 and the large one gets 77.4 -
    // 12 = 65.4.
    double remaining = bandThickness;
    std::vector<double> allocation(n, 0.0);
    while (!active.empty()) {
        double sum = 0;
        for (std::size_t i : active) {
            sum += fractions[i];
        }
        if (sum <= 0) {
            break;
        }
        std::vector<std::size_t> large;
        std::size_t smallCount = 0;
        for (std::size_t i : active) {
            if (remaining * fractions[i] / sum < minimumThickness) {
                allocation[i] = minimumThickness;
                ++smallCount;
            } else {
                large.push_back(i);
            }
        }
        // Once no share falls below the minimum, the proportional split is final.
        if (smallCount == 0) {
            for (std::size_t i : active) {
                allocation[i] = remaining * fractions[i] / sum;
            }
            break;
        }
        remaining -= minimumThickness * static_cast<double>(smallCount);
        active = std::move(large);
    }

    std::vector<Ribbon> ribbons;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(fractions[i] > 0)) {
            continue;
        }
        Ribbon r;
        r.id = i;
        r.thickness = allocation[i];
        // startY is the ribbon's middle, placed just below the previous ribbon.
        r.startY = top + r.thickness / 2;
        top += r.thickness;
        r.endY = centerY(i);
        // At the card the ribbon is narrowed to its card height less 8, and never made wider than
        // at the start. An 18-point card gives 10, so a 6-point ribbon stays 6.
        r.endThickness = std::min(std::max(branchHeightAt(i) - 8, 0.0), r.thickness);
        r.color = powerFlowKindStyle(state_.destinations[i].kind).color;
        ribbons.push_back(r);
    }
    return ribbons;
}

QPainterPath PowerFlowLayout::ribbonOutline(const Ribbon& ribbon) const {
    const double x0 = ribbonStartX();
    const double x1 = ribbonEndX();
    // Both curves put their control points at the horizontal midpoint, so each edge leaves and
    // meets the cards horizontally, forming an S-bend.
    const double mid = (x0 + x1) / 2;
    const double startTop = ribbon.startY - ribbon.thickness / 2;
    const double startBottom = ribbon.startY + ribbon.thickness / 2;
    const double endTop = ribbon.endY - ribbon.endThickness / 2;
    const double endBottom = ribbon.endY + ribbon.endThickness / 2;
    QPainterPath path;
    path.moveTo(x0, startTop);
    path.cubicTo(mid, startTop, mid, endTop, x1, endTop);
    path.lineTo(x1, endBottom);
    path.cubicTo(mid, endBottom, mid, startBottom, x0, startBottom);
    path.closeSubpath();
    return path;
}

std::vector<PowerFlowLayout::DrawnRibbon> PowerFlowLayout::drawnRibbons() const {
    std::vector<DrawnRibbon> drawn;
    // Without a source card there is nothing for ribbons to leave from.
    if (!state_.input) {
        return drawn;
    }
    for (const Ribbon& r : buildRibbons()) {
        if (r.thickness > drawnThicknessAbove) {
            // The gradient points only fix x, since the fade runs left to right.
            drawn.push_back({r, ribbonOutline(r), QPointF(ribbonStartX(), 0),
                             QPointF(ribbonEndX(), 0), RoleColor{r.color, ribbonStartOpacity},
                             RoleColor{r.color, ribbonEndOpacity}});
        }
    }
    return drawn;
}

std::vector<QRectF> PowerFlowLayout::cardFrames() const {
    std::vector<QRectF> frames;
    frames.emplace_back(0, sourceCenterY() - sourceHeight / 2, sourceCardWidth_, sourceHeight);
    for (std::size_t i = 0; i < state_.destinations.size(); ++i) {
        const double h = branchHeightAt(i);
        frames.emplace_back(width_ - branchCardWidth_, centerY(i) - h / 2, branchCardWidth_, h);
    }
    return frames;
}

QPainterPath PowerFlowLayout::ribbonMask() const {
    QPainterPath mask;
    // With odd-even filling, each card frame inside the full-view rectangle becomes a hole, so
    // ribbons are clipped where the cards sit.
    mask.setFillRule(Qt::OddEvenFill);
    mask.addRect(0, 0, width_, height());
    for (const QRectF& frame : cardFrames()) {
        mask.addRoundedRect(frame, cardCornerRadius, cardCornerRadius);
    }
    return mask;
}

std::optional<PowerFlowSourceCard> PowerFlowLayout::sourceCard() const {
    if (!state_.input) {
        return std::nullopt;
    }
    const auto& m = *state_.input;
    // A source with no destinations takes the whole width.
    const double cardWidth = state_.destinations.empty() ? width_ : sourceCardWidth_;
    return PowerFlowSourceCard{
        QRectF(0, sourceCenterY() - sourceHeight / 2, cardWidth, sourceHeight),
        powerFlowKindStyle(m.kind),
        m.value,
        m.label,
        m.detail,
        m.help.value_or(m.label)};
}

std::vector<PowerFlowBranchCard> PowerFlowLayout::branchCards() const {
    std::vector<PowerFlowBranchCard> cards;
    const bool hasSource = state_.input.has_value();
    // Without a source, each destination card spans the full width, centred.
    const double cardWidth = hasSource ? branchCardWidth_ : width_;
    const double centerX = hasSource ? width_ - branchCardWidth_ / 2 : width_ / 2;
    for (std::size_t i = 0; i < state_.destinations.size(); ++i) {
        const auto& m = state_.destinations[i];
        const double h = branchHeightAt(i);
        PowerFlowBranchCard card;
        card.id = m.id;
        card.rect = QRectF(centerX - cardWidth / 2, centerY(i) - h / 2, cardWidth, h);
        card.style = powerFlowKindStyle(m.kind);
        card.form = form(state_.flowFraction(m));
        if (card.form == PowerFlowCardForm::tall) {
            card.rowSpacing = 6;
            card.iconSize = card.style.iconSize;
            card.valuePointSize = 13;
            card.showsLabel = true;
        } else {
            // Compact cards at most 23 points tall, that is fractions up to 5/62 (about 0.081),
            // get a smaller icon and text.
            const bool small = h <= smallCompactUpTo;
            card.rowSpacing = small ? 4 : 6;
            card.iconSize = small ? 10 : card.style.iconSize;
            card.valuePointSize = small ? 10 : 11;
            card.showsLabel = false;
        }
        card.value = m.value;
        card.label = m.label;
        card.tooltip = m.help.value_or(m.label);
        // Branch cards use fixed 0.16 and 0.3 opacities of their kind's colour directly.
        card.fill = {card.style.color, 0.16};
        card.stroke = {card.style.color, 0.3};
        cards.push_back(std::move(card));
    }
    return cards;
}

} // namespace ventoral
