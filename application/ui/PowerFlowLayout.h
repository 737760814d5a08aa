#pragma once

#include "application/ui/Palette.h"
#include "application/ui/PowerCardSurface.h"
#include "core/power/PowerFlowDiagramState.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

// How each kind of the flow diagram looks.
struct PowerFlowKindStyle {
    ColorRole color = ColorRole::primary;
    std::string_view symbol;
    double iconSize = 0;
    PowerCardSurface sourceSurface; // when the kind is the source

    friend bool operator==(const PowerFlowKindStyle&, const PowerFlowKindStyle&) = default;
};

PowerFlowKindStyle powerFlowKindStyle(PowerFlowDiagramState::Kind kind);

// The card of the power source, on the left.
struct PowerFlowSourceCard {
    static constexpr double symbolPointSize = 15;
    static constexpr double columnSpacing = 2;
    static constexpr double paddingH = 8;

    QRectF rect;
    PowerFlowKindStyle style;
    std::string value;
    std::string label;
    std::optional<std::string> detail;
    std::string tooltip;

    QColor fill(ColorScheme scheme) const { return style.sourceSurface.fill(style.color, scheme); }
    QColor stroke(ColorScheme scheme) const {
        return style.sourceSurface.stroke(style.color, scheme);
    }
    friend bool operator==(const PowerFlowSourceCard&, const PowerFlowSourceCard&) = default;
};

enum class PowerFlowCardForm { tall, compact };

// The card of one destination, on the right. The tall form shows the label under the value
// row; the compact form only the row.
struct PowerFlowBranchCard {
    static constexpr double symbolFrameWidth = 18;
    static constexpr double paddingH = 8;
    static constexpr double tallColumnSpacing = 1;

    std::string id;
    QRectF rect;
    PowerFlowCardForm form = PowerFlowCardForm::compact;
    double rowSpacing = 0; // symbol to value
    double iconSize = 0;
    double valuePointSize = 0;
    bool showsLabel = false;
    PowerFlowKindStyle style;
    std::string value;
    std::string label;
    std::string tooltip;
    RoleColor fill;
    RoleColor stroke;

    friend bool operator==(const PowerFlowBranchCard&, const PowerFlowBranchCard&) = default;
};

// The geometry of the flow diagram for one state, in points from the view's top-left corner.
class PowerFlowLayout {
public:
    // One band leaving the source for destination `id` (its index).
    struct Ribbon {
        std::size_t id = 0;
        double startY = 0;
        double endY = 0;
        double thickness = 0;
        double endThickness = 0;
        ColorRole color = ColorRole::primary;

        friend bool operator==(const Ribbon&, const Ribbon&) = default;
    };

    // A ribbon as drawn: its outline filled left to right from `startColor` to `endColor`.
    struct DrawnRibbon {
        Ribbon ribbon;
        QPainterPath outline;
        QPointF gradientStart;
        QPointF gradientEnd;
        RoleColor startColor;
        RoleColor endColor;
    };

    static constexpr double sourceHeight = 86;
    static constexpr double bandThickness = 77.4;
    static constexpr double branchGap = 6;
    static constexpr double branchMinimumHeight = 18;
    static constexpr double branchGrowth = 62;
    static constexpr double largestMinimumThickness = 6;
    // Ribbons start and end this far under the cards, so no seam shows.
    static constexpr double ribbonOverlap = 6;
    static constexpr double drawnThicknessAbove = 0.5;
    static constexpr double cardCornerRadius = 12;
    static constexpr double tallFormFrom = 34;
    static constexpr double smallCompactUpTo = 23;
    static constexpr double ribbonStartOpacity = 0.22;
    static constexpr double ribbonEndOpacity = 0.62;
    static constexpr double minimumSideSpace = 24;

    PowerFlowLayout(PowerFlowDiagramState state, double sourceCardWidth, double branchCardWidth,
                    double offeredWidth, double topPadding = 2);

    static double branchHeight(double fraction);
    static PowerFlowCardForm form(double fraction);

    double columnHeight() const;
    double height() const;
    double width() const { return width_; }
    double sourceCenterY() const;
    // Past the last destination: where the next card would start.
    double centerY(std::size_t index) const;

    std::vector<Ribbon> buildRibbons() const;
    double ribbonStartX() const { return sourceCardWidth_ - ribbonOverlap; }
    double ribbonEndX() const { return width_ - branchCardWidth_ + ribbonOverlap; }
    QPainterPath ribbonOutline(const Ribbon& ribbon) const;
    // Only with a source; thin ribbons are left out.
    std::vector<DrawnRibbon> drawnRibbons() const;

    // The source's frame, then one per destination; the ribbons are cut out under them.
    std::vector<QRectF> cardFrames() const;
    QPainterPath ribbonMask() const;

    std::optional<PowerFlowSourceCard> sourceCard() const;
    std::vector<PowerFlowBranchCard> branchCards() const;

private:
    bool singleRow() const { return state_.destinations.size() <= 1; }
    double branchHeightAt(std::size_t index) const;

    PowerFlowDiagramState state_;
    double sourceCardWidth_;
    double branchCardWidth_;
    double topPadding_;
    double width_;
};

} // namespace ventoral
