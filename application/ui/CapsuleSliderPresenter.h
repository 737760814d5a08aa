#pragma once

#include "application/ui/Palette.h"

#include <functional>
#include <optional>

namespace ventoral {

// Where the parts of `PanelCapsuleSlider` sit for one value, in points from the leading edge.
struct CapsuleSliderLayout {
    double width = 0;  // the control's width, never below the track height
    double travel = 0; // how far the knob centre moves from one end to the other
    double knobCenterX = 0;
    double fillWidth = 0;

    friend bool operator==(const CapsuleSliderLayout&, const CapsuleSliderLayout&) = default;
};

// The scheme-dependent paint of the slider; the fill is the caller's tint at `fillOpacity`.
struct CapsuleSliderColors {
    RoleColor trackFill;
    RoleColor trackBorder;
    double fillOpacity = 1;

    friend bool operator==(const CapsuleSliderColors&, const CapsuleSliderColors&) = default;
};

// A range with `upper` below `lower` counts as having no width.
namespace CapsuleSlider {

inline constexpr double trackHeight = 22;
inline constexpr double knobDiameter = 18;
inline constexpr double inset = 2;
inline constexpr double knobCenterY = trackHeight / 2;
// The pointer maps to values only between the two knob centres at the ends.
inline constexpr double pointerInset = inset + knobDiameter / 2;
inline constexpr double trackBorderWidth = 1;
inline constexpr double leadingSymbolPointSize = 10;
inline constexpr double leadingSymbolInset = 8;
// Wider fills put the leading symbol on the tint, so it turns white.
inline constexpr double leadingSymbolOnFillAbove = 26;
inline constexpr double knobScaleDragging = 1.05;
inline constexpr double knobScaleHovered = 1.02;
inline constexpr RoleColor knobColor{ColorRole::white, 1};
inline constexpr RoleColor knobShadow{ColorRole::black, 0.22};
inline constexpr double knobShadowRadius = 3;
inline constexpr double knobShadowOffsetY = 1.5;
inline constexpr RoleColor knobBorder{ColorRole::black, 0.08};
inline constexpr double knobBorderWidth = 0.5;
inline constexpr double springResponse = 0.25;
inline constexpr double springDampingFraction = 0.85;

// 0...1; 0 for a range without width or a value that is not finite.
double normalized(double value, double lower, double upper);
double controlWidth(double offeredWidth);
CapsuleSliderLayout layout(double value, double lower, double upper, double offeredWidth);
// The value a drag writes for the pointer at `pointerX` in a control offered `offeredWidth`.
double valueAt(double pointerX, double offeredWidth, double lower, double upper);
double knobScale(bool dragging, bool hovered);
// The value after an arrow key on a focused slider: a fiftieth of the range up (Right, Up) or
// down (Left, Down), a tenth of the range with Page Up/Down, the ends with Home/End; kept in
// range. None for a key that moves nothing.
std::optional<double> keyValue(double value, double lower, double upper, int key);
// Outside changes glide only when the caller asks and the user is not holding the knob.
bool animatesChanges(bool animateExternalChanges, bool dragging);
CapsuleSliderColors colors(ColorScheme scheme);
RoleColor leadingSymbolColor(double fillWidth);

} // namespace CapsuleSlider

// One drag on the slider: reports the start and end of editing once each.
class CapsuleSliderDrag {
public:
    using EditingChanged = std::function<void(bool editing)>;

    explicit CapsuleSliderDrag(EditingChanged onEditingChanged = {});

    // A pointer move during the drag; the value to write through the binding.
    double change(double pointerX, double offeredWidth, double lower, double upper);
    void end();
    bool isDragging() const { return dragging_; }

private:
    EditingChanged onEditingChanged_;
    bool dragging_ = false;
};

} // namespace ventoral
