#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

namespace ventoral {

// A screen as Qt gives it: logical geometry (its origin in native pixels, as Qt keeps it), the
// part that panels leave free, and its pixels per logical pixel.
struct PopoverScreen {
    QRect geometry;
    QRect available;
    double devicePixelRatio = 1;
};

enum class PanelEdge { top, bottom, left, right };

struct PopoverPlacement {
    QPoint topLeft;
    PanelEdge edge = PanelEdge::top;
    int screen = 0;
    friend bool operator==(const PopoverPlacement&, const PopoverPlacement&) = default;
};

namespace PopoverGeometry {
inline constexpr int screenMargin = 6;

// The logical point of a native one (the tray's Activate gives native pixels), on the screen
// whose native area holds it; none when it lies on no screen.
std::optional<std::pair<QPoint, int>> logicalAnchor(const std::vector<PopoverScreen>& screens,
                                                    QPoint native);
// The side of the screen its panel takes: where geometry and available geometry differ; with no
// panel reserved, the side nearest the anchor.
PanelEdge panelEdge(const PopoverScreen& screen, QPoint anchor);
// Where a popover of `size` opens for an activation at `nativeAnchor`, or at the cursor
// (logical) when the anchor lies on no screen: against the panel, centred on the anchor,
// `screenMargin` inside the available area. Screens must not be empty.
PopoverPlacement place(const std::vector<PopoverScreen>& screens,
                       std::optional<QPoint> nativeAnchor, QPoint cursor, QSize size);
} // namespace PopoverGeometry

} // namespace ventoral
