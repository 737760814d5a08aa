#pragma once

#include "application/ui/Palette.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace ventoral {

// The list of applications with a high energy impact, in its compact (popover) and full form.
struct HighEnergyAppsMetrics {
    double rowPaddingH = 0;
    double rowPaddingV = 0;
    double emptyPaddingH = 0;
    double emptyPaddingV = 0;
    double iconSize = 0;
    double namePointSize = 0;
    double valuePointSize = 0;
    bool dividers = false;
    friend bool operator==(const HighEnergyAppsMetrics&, const HighEnergyAppsMetrics&) = default;
};

namespace HighEnergyApps {
inline constexpr std::string_view emptySymbol = "bolt.shield";
inline constexpr std::string_view emptyText = "No apps with significant energy impact right now";
inline constexpr double emptySymbolPointSize = 12;
inline constexpr double emptyTextPointSize = 11.5;
inline constexpr double emptySpacing = 8;
inline constexpr double rowSpacing = 9;
inline constexpr double minimumGap = 8;
inline constexpr double dividerInset = 43;

HighEnergyAppsMetrics metrics(bool compact);
// Whether row `index` of `count` is followed by a divider.
bool dividerFollows(std::size_t index, std::size_t count, bool compact);
} // namespace HighEnergyApps

// The back row's button and the hover glyph: both light up while hovered.
namespace NavigationBack {
inline constexpr std::string_view symbol = "chevron.left";
inline constexpr double symbolPointSize = 12;
inline constexpr double titlePointSize = 13.5;
inline constexpr double spacing = 5;
inline constexpr double rowSpacing = 8;
inline constexpr double paddingH = 6;
inline constexpr double paddingV = 4;
inline constexpr double cornerRadius = 7;
std::optional<RoleColor> background(bool hovered);
} // namespace NavigationBack

// The panels' menus: an edge and shadow like the panel's own; each item with its symbol, a
// destructive one in red, the highlighted one filled.
namespace PanelMenuChrome {
inline constexpr double cornerRadius = 8;
inline constexpr double itemHeight = 26;
inline constexpr double symbolPointSize = 12;
inline constexpr double titlePointSize = 13;
inline constexpr double padding = 5;
inline constexpr double shadowDepth = 4; // points of soft shadow below and beside the menu
struct ItemLook {
    RoleColor content;
    std::optional<RoleColor> fill;
    friend bool operator==(const ItemLook&, const ItemLook&) = default;
};
ItemLook item(bool destructive, bool highlighted, bool enabled);
} // namespace PanelMenuChrome

// The keys that work a focused control as a click does.
bool isActivationKey(int key);

namespace ActionGlyph {
inline constexpr double frame = 26;
ColorRole foreground(bool hovered);
std::optional<RoleColor> circle(bool hovered);
} // namespace ActionGlyph

// A settings icon: a rounded square of its tint with the symbol in white.
struct SettingsIconShape {
    double cornerRadius = 0;
    double symbolPointSize = 0;
    friend bool operator==(const SettingsIconShape&, const SettingsIconShape&) = default;
};

// A picture row's option caption.
struct PictureCaption {
    bool semibold = false;
    ColorRole color = ColorRole::secondary;
    double width = 0;
    friend bool operator==(const PictureCaption&, const PictureCaption&) = default;
};

// The accent ring around a selected option, drawn outside the option's own corner.
struct SelectionRing {
    double padding = 0;
    double cornerRadius = 0;
    double width = 0;
    std::optional<RoleColor> color; // none: clear
    friend bool operator==(const SelectionRing&, const SelectionRing&) = default;
};

namespace SettingsChrome {
inline constexpr double groupTitlePointSize = 13;
inline constexpr double footnotePointSize = 11;
inline constexpr double sideInset = 2; // title and footnote from the leading edge
inline constexpr double rowSpacing = 12;
inline constexpr double titlePointSize = 13;
inline constexpr double subtitlePointSize = 11;
inline constexpr double captionPointSize = 11;
inline constexpr double optionSpacing = 6;
inline constexpr double optionColumnSpacing = 4;

SettingsIconShape icon(double size);
PictureCaption caption(bool selected, double previewWidth);
SelectionRing selectionRing(bool selected, double cornerRadius);
} // namespace SettingsChrome

} // namespace ventoral
