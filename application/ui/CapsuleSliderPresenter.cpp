/*
 * Geometry, key handling and paint for a capsule slider, plus a small drag tracker. layout maps a
 * value to knob and fill positions, and valueAt maps a pointer back. Both work over the same
 * travel (width minus knob and insets), so the two stay inverse. CapsuleSliderDrag wraps valueAt
 * and reports the start of editing on the first change and its end once.
 */
#include "application/ui/CapsuleSliderPresenter.h"

#include <Qt>
#include <algorithm>
#include <cmath>
#include <utility>

namespace ventoral {
namespace CapsuleSlider {
namespace {

double upperOf(double lower, double upper) {
    return std::max(upper, lower);
}

} // namespace

// Example: 75 in 0...100 gives 0.75. Values outside the range are clamped first, so 120 gives 1.
double normalized(double value, double lower, double upper) {
    upper = upperOf(lower, upper);
    const double span = upper - lower;
    if (!(span > 0) || !std::isfinite(span) || !std::isfinite(value)) {
        return 0;
    }
    return (std::clamp(value, lower, upper) - lower) / span;
}

double controlWidth(double offeredWidth) {
    // Written so that NaN also falls back to the smallest control.
    return offeredWidth > trackHeight ? offeredWidth : trackHeight;
}

// Example: offered 200 gives travel 200 − 18 − 4 = 178. Value 50 of 0...100 puts the knob centre
// at 11 + 89 = 100 and the fill at 100 + 9 + 2 = 111. At the lower end the fill is 22, the track
// height.
CapsuleSliderLayout layout(double value, double lower, double upper, double offeredWidth) {
    CapsuleSliderLayout l;
    l.width = controlWidth(offeredWidth);
    l.travel = std::max(l.width - knobDiameter - 2 * inset, 0.0);
    l.knobCenterX = pointerInset + normalized(value, lower, upper) * l.travel;
    l.fillWidth = std::max(l.knobCenterX + knobDiameter / 2 + inset, trackHeight);
    return l;
}

double valueAt(double pointerX, double offeredWidth, double lower, double upper) {
    upper = upperOf(lower, upper);
    const double width = controlWidth(offeredWidth);
    const double travel = std::max(width - knobDiameter - 2 * inset, 0.0);
    // A width of 22 or less leaves no travel, and a non-finite span cannot be scaled; both give
    // lower.
    if (travel == 0 || std::isnan(pointerX) || !std::isfinite(upper - lower)) {
        return lower;
    }
    // Example: width 200, pointer 100, range 0...100 gives (100 − 11) / 178 × 100 = 50. Pointers
    // past the end knob centres clamp to 11 and 189.
    const double x = std::clamp(pointerX, pointerInset, width - pointerInset);
    const double value = lower + ((x - pointerInset) / travel) * (upper - lower);
    return std::clamp(value, lower, upper);
}

std::optional<double> keyValue(double value, double lower, double upper, int key) {
    const double range = std::max(upper - lower, 0.0);
    double next = value;
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        next = value + range / 50;
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        next = value - range / 50;
        break;
    case Qt::Key_PageUp:
        next = value + range / 10;
        break;
    case Qt::Key_PageDown:
        next = value - range / 10;
        break;
    case Qt::Key_Home:
        next = lower;
        break;
    case Qt::Key_End:
        next = upper;
        break;
    default:
        return std::nullopt;
    }
    // Example: in 0...100, arrows step by 2 and pages by 10. A reversed range has no width, so
    // every key lands on lower.
    return std::clamp(next, lower, std::max(lower, upper));
}

double knobScale(bool dragging, bool hovered) {
    if (dragging) {
        return knobScaleDragging;
    }
    return hovered ? knobScaleHovered : 1.0;
}

bool animatesChanges(bool animateExternalChanges, bool dragging) {
    return animateExternalChanges && !dragging;
}

CapsuleSliderColors colors(ColorScheme scheme) {
    const bool dark = scheme == ColorScheme::dark;
    return {{ColorRole::primary, dark ? 0.12 : 0.07},
            {ColorRole::primary, dark ? 0.14 : 0.10},
            dark ? 0.82 : 0.88};
}

RoleColor leadingSymbolColor(double fillWidth) {
    if (fillWidth > leadingSymbolOnFillAbove) {
        return {ColorRole::white, 0.92};
    }
    return {ColorRole::secondary, 1};
}

} // namespace CapsuleSlider

CapsuleSliderDrag::CapsuleSliderDrag(EditingChanged onEditingChanged)
    : onEditingChanged_(std::move(onEditingChanged)) {}

// Only the first change of a drag calls the callback with true; later moves only compute the
// value.
double CapsuleSliderDrag::change(double pointerX, double offeredWidth, double lower, double upper) {
    if (!dragging_) {
        dragging_ = true;
        if (onEditingChanged_) {
            onEditingChanged_(true);
        }
    }
    return CapsuleSlider::valueAt(pointerX, offeredWidth, lower, upper);
}

void CapsuleSliderDrag::end() {
    // An end without a change (a cancelled gesture) never started editing.
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    if (onEditingChanged_) {
        onEditingChanged_(false);
    }
}

} // namespace ventoral
