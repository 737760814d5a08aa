#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace ventoral {

// How the panels draw a symbol name: a glyph of the Material Icons font, or one of the project's
// own drawings (the fan blades, the plug and the bolt, which that font lacks or draws otherwise).
struct SymbolGlyph {
    enum class Source { iconFont, drawing };
    Source source = Source::iconFont;
    char16_t codepoint = 0;    // for the icon font
    std::string_view iconName; // the font's own name for it
    std::string_view drawing;  // for a drawing: the name the drawing code knows
    friend bool operator==(const SymbolGlyph&, const SymbolGlyph&) = default;
};

namespace SymbolTable {
// The icon font's family name and where Debian installs it.
inline constexpr const char* iconFontFamily = "Material Icons";
inline constexpr const char* iconFontPath =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// None for a name the table does not know: a view must never draw a blank for it.
std::optional<SymbolGlyph> glyph(std::string_view symbolName);
// Every symbol name the table maps.
std::span<const std::string_view> names();
} // namespace SymbolTable

} // namespace ventoral
