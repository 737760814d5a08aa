/*
 * Works out where the tray popover opens. place maps a native activation point to logical
 * coordinates on the screen that holds it, and falls back to the cursor and the screen nearest it.
 * It then puts the popover flush with that screen's panel side, centred on the anchor. Last, it
 * clamps the position to keep screenMargin pixels inside the available area.
 */
#include "application/ui/PopoverPlacement.h"

#include <algorithm>
#include <cmath>

namespace ventoral::PopoverGeometry {
namespace {

// The origin stays the logical geometry's top-left, which is already in native pixels; only the
// size is scaled, so a 1440×900 screen at ratio 2 covers 2880×1800 native pixels from that corner.
QRect nativeArea(const PopoverScreen& s) {
    return {s.geometry.topLeft(),
            QSize(static_cast<int>(std::lround(s.geometry.width() * s.devicePixelRatio)),
                  static_cast<int>(std::lround(s.geometry.height() * s.devicePixelRatio)))};
}

// Returns the first screen that contains the point. Otherwise it returns the screen at the
// smallest squared distance from its rectangle, where dx or dy is zero along a span the point
// already lies in and ties keep the earlier screen; an empty list gives 0.
int screenAt(const std::vector<PopoverScreen>& screens, QPoint logical) {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (screens[i].geometry.contains(logical)) {
            return static_cast<int>(i);
        }
    }
    // Off every screen: the nearest.
    int best = 0;
    long long bestDistance = -1;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const QRect& g = screens[i].geometry;
        const long long dx = std::max({g.left() - logical.x(), 0, logical.x() - g.right()});
        const long long dy = std::max({g.top() - logical.y(), 0, logical.y() - g.bottom()});
        if (bestDistance < 0 || dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// When the popover is larger than the room between the margins, high falls below low and the
// result is pinned to low, the left or top margin, instead of calling std::clamp with an inverted
// range.
int clampInto(int value, int low, int high) {
    return high < low ? low : std::clamp(value, low, high);
}

} // namespace

std::optional<std::pair<QPoint, int>> logicalAnchor(const std::vector<PopoverScreen>& screens,
                                                    QPoint native) {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const PopoverScreen& s = screens[i];
        if (nativeArea(s).contains(native) && s.devicePixelRatio > 0) {
            // Only the offset from the screen's origin is scaled back. Example: origin (1440, 0),
            // ratio 2 and native (2440, 100) give offset (1000, 100), then (500, 50), so logical
            // (1940, 50) on screen i.
            const QPoint offset = native - s.geometry.topLeft();
            return std::pair{
                s.geometry.topLeft() +
                    QPoint(static_cast<int>(std::lround(offset.x() / s.devicePixelRatio)),
                           static_cast<int>(std::lround(offset.y() / s.devicePixelRatio))),
                static_cast<int>(i)};
        }
    }
    return std::nullopt;
}

PanelEdge panelEdge(const PopoverScreen& s, QPoint anchor) {
    const QRect& g = s.geometry;
    const QRect& a = s.available;
    // Sides are checked top, bottom, left, right, so when several are reserved the first in that
    // order wins; ties among the nearest edges below follow the same order.
    if (a.top() > g.top()) {
        return PanelEdge::top;
    }
    if (a.bottom() < g.bottom()) {
        return PanelEdge::bottom;
    }
    if (a.left() > g.left()) {
        return PanelEdge::left;
    }
    if (a.right() < g.right()) {
        return PanelEdge::right;
    }
    const int top = anchor.y() - g.top(), bottom = g.bottom() - anchor.y();
    const int left = anchor.x() - g.left(), right = g.right() - anchor.x();
    const int nearest = std::min({top, bottom, left, right});
    return nearest == top      ? PanelEdge::top
           : nearest == bottom ? PanelEdge::bottom
           : nearest == left   ? PanelEdge::left
                               : PanelEdge::right;
}

PopoverPlacement place(const std::vector<PopoverScreen>& screens,
                       std::optional<QPoint> nativeAnchor, QPoint cursor, QSize size) {
    QPoint anchor = cursor;
    int index = -1;
    if (nativeAnchor) {
        if (auto logical = logicalAnchor(screens, *nativeAnchor)) {
            anchor = logical->first;
            index = logical->second;
        }
    }
    if (index < 0) {
        index = screenAt(screens, anchor);
    }
    const PopoverScreen& screen = screens[static_cast<std::size_t>(index)];
    const QRect& a = screen.available;
    const PanelEdge edge = panelEdge(screen, anchor);
    QPoint topLeft;
    switch (edge) {
    case PanelEdge::top:
        topLeft = {anchor.x() - size.width() / 2, a.top()};
        break;
    case PanelEdge::bottom:
        // QRect's bottom and right are inclusive, hence the +1: an available area ending at row
        // 1079 puts a 300-high popover at y 780.
        topLeft = {anchor.x() - size.width() / 2, a.bottom() + 1 - size.height()};
        break;
    case PanelEdge::left:
        topLeft = {a.left(), anchor.y() - size.height() / 2};
        break;
    case PanelEdge::right:
        topLeft = {a.right() + 1 - size.width(), anchor.y() - size.height() / 2};
        break;
    }
    // The clamp also moves a popover that sits flush with the panel screenMargin inward. Example:
    // available x 0..1919, width 300 and anchor x 1900 give 1750, above the high bound 1920 − 6 −
    // 300 = 1614, so x becomes 1614.
    topLeft.setX(clampInto(topLeft.x(), a.left() + screenMargin,
                           a.right() + 1 - screenMargin - size.width()));
    topLeft.setY(clampInto(topLeft.y(), a.top() + screenMargin,
                           a.bottom() + 1 - screenMargin - size.height()));
    return {topLeft, edge, index};
}

} // namespace ventoral::PopoverGeometry
