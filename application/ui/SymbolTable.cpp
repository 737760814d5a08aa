/*
 * Maps symbol names to glyphs through a compile-time table sorted by name and searched by binary
 * search. A static_assert requires the names to be in strictly ascending order, which also rules
 * out duplicates. Each entry is either a codepoint in the icon font with that font's own name for
 * it, or the name of one of the project's drawings. `names()` returns a parallel array holding
 * only the names, built at compile time in the same sorted order.
 */
#include "application/ui/SymbolTable.h"

#include <algorithm>
#include <array>

namespace ventoral::SymbolTable {
namespace {

struct Entry {
    std::string_view symbol;
    SymbolGlyph glyph;
};

// Fills the codepoint and the font's name and leaves `drawing` empty.
constexpr SymbolGlyph font(char16_t codepoint, std::string_view name) {
    return {SymbolGlyph::Source::iconFont, codepoint, name, {}};
}

// Sets the codepoint to 0 and leaves `iconName` empty. Each drawn entry in the table passes its
// own symbol name as the drawing name.
constexpr SymbolGlyph drawn(std::string_view drawing) {
    return {SymbolGlyph::Source::drawing, 0, {}, drawing};
}

// Sorted by symbol name. The Auto preset's maker logo becomes a neutral "automatic" glyph.
constexpr std::array entries{
    Entry{"apple.logo", font(0xec20, "auto_mode")},
    Entry{"arrow.counterclockwise", font(0xf053, "restart_alt")},
    Entry{"arrow.up.forward.app", font(0xe89e, "open_in_new")},
    Entry{"battery.0percent", font(0xebdc, "battery_0_bar")},
    Entry{"battery.100", font(0xe1a5, "battery_std")},
    Entry{"battery.100percent", font(0xe1a4, "battery_full")},
    Entry{"battery.100percent.bolt", font(0xe1a3, "battery_charging_full")},
    Entry{"battery.100percent.circle.fill", drawn("battery.100percent.circle.fill")},
    Entry{"battery.25percent", font(0xebe0, "battery_2_bar")},
    Entry{"battery.50percent", font(0xebdd, "battery_3_bar")},
    Entry{"battery.75percent", font(0xebd4, "battery_5_bar")},
    Entry{"bell", font(0xe7f5, "notifications_none")},
    Entry{"bell.badge.fill", font(0xe7f7, "notifications_active")},
    Entry{"bell.fill", font(0xe7f4, "notifications")},
    Entry{"bolt.batteryblock.fill", font(0xe1a3, "battery_charging_full")},
    Entry{"bolt.fill", drawn("bolt.fill")},
    Entry{"bolt.shield", font(0xf013, "gpp_good")},
    Entry{"brain", font(0xea4a, "psychology")},
    Entry{"cable.connector", font(0xefe6, "cable")},
    Entry{"chart.xyaxis.line", font(0xe6e1, "show_chart")},
    Entry{"checkmark.circle.fill", font(0xe86c, "check_circle")},
    Entry{"chevron.left", font(0xe5cb, "chevron_left")},
    Entry{"chevron.right", font(0xe5cc, "chevron_right")},
    Entry{"chevron.up.chevron.down", font(0xe5d7, "unfold_more")},
    Entry{"circle", font(0xe836, "radio_button_unchecked")},
    Entry{"circle.hexagongrid.fill", font(0xe3ea, "grain")},
    Entry{"circle.lefthalf.filled", font(0xeb37, "contrast")},
    Entry{"cpu", font(0xe322, "memory")},
    Entry{"display", font(0xef5b, "monitor")},
    Entry{"ellipsis", font(0xe5d3, "more_horiz")},
    Entry{"exclamationmark.circle.fill", font(0xe000, "error")},
    Entry{"exclamationmark.octagon.fill", font(0xe160, "report")},
    Entry{"exclamationmark.triangle.fill", font(0xe002, "warning")},
    Entry{"fanblades.fill", drawn("fanblades.fill")},
    Entry{"gauge.with.dots.needle.50percent", font(0xe9e4, "speed")},
    Entry{"gauge.with.needle", font(0xe9e4, "speed")},
    Entry{"gearshape", font(0xe8b8, "settings")},
    Entry{"info.circle", font(0xe88f, "info_outline")},
    Entry{"internaldrive", font(0xe1db, "storage")},
    Entry{"laptopcomputer", font(0xe31e, "laptop")},
    Entry{"leaf.fill", font(0xea35, "eco")},
    Entry{"link", font(0xe157, "link")},
    Entry{"link.badge.plus", font(0xe178, "add_link")},
    Entry{"lock.shield.fill", font(0xef3d, "admin_panel_settings")},
    Entry{"macbook.gen2", font(0xe31e, "laptop")},
    Entry{"magnifyingglass", font(0xe8b6, "search")},
    Entry{"menubar.rectangle", font(0xe069, "web_asset")},
    Entry{"moon.fill", font(0xe51c, "dark_mode")},
    Entry{"percent", font(0xeb58, "percent")},
    Entry{"plus", font(0xe145, "add")},
    Entry{"power", font(0xe8ac, "power_settings_new")},
    Entry{"powerplug", drawn("powerplug")},
    Entry{"powerplug.fill", drawn("powerplug.fill")},
    Entry{"powerplug.portrait.fill", drawn("powerplug.portrait.fill")},
    Entry{"scope", font(0xe8e1, "track_changes")},
    Entry{"slider.horizontal.3", font(0xe429, "tune")},
    Entry{"sparkles.rectangle.stack.fill", font(0xe65f, "auto_awesome")},
    Entry{"square.grid.2x2", font(0xe9b0, "grid_view")},
    Entry{"sun.max.fill", font(0xe518, "light_mode")},
    Entry{"switch.2", font(0xe9f6, "toggle_on")},
    Entry{"thermometer.medium", font(0xf076, "thermostat")},
    Entry{"touchid", font(0xe90d, "fingerprint")},
    Entry{"trash", font(0xe872, "delete")},
    Entry{"wand.and.stars", font(0xe663, "auto_fix_high")},
    Entry{"wifi", font(0xe63e, "wifi")},
    Entry{"wind", font(0xefd8, "air")},
    Entry{"wind.slash", font(0xec17, "mode_fan_off")},
    Entry{"xmark", font(0xe5cd, "close")},
    Entry{"xmark.circle.fill", font(0xe5c9, "cancel")},
};

// Compares with string_view's byte-wise order, so each name must be strictly below the next.
// "bolt.batteryblock.fill" must come before "bolt.fill" because 'b' < 'f'. An entry out of place,
// or a repeated name, makes the build fail.
constexpr bool sorted() {
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (!(entries[i - 1].symbol < entries[i].symbol)) {
            return false;
        }
    }
    return true;
}
static_assert(sorted(), "the symbol table is searched by halves");

// An immediately invoked constexpr lambda fills this array at compile time, so `names()` can
// return a span over static storage without allocating, and that span stays valid for the whole
// run.
constexpr auto symbolNames = [] {
    std::array<std::string_view, entries.size()> names{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        names[i] = entries[i].symbol;
    }
    return names;
}();

} // namespace

std::optional<SymbolGlyph> glyph(std::string_view symbolName) {
    // lower_bound returns the first entry that is not below the name. That may be a larger
    // neighbour: "bolt" lands on "bolt.batteryblock.fill", which fails the equality check below
    // and yields nullopt.
    auto it = std::lower_bound(entries.begin(), entries.end(), symbolName,
                               [](const Entry& e, std::string_view n) { return e.symbol < n; });
    if (it == entries.end() || it->symbol != symbolName) {
        return std::nullopt;
    }
    return it->glyph;
}

// The names come in the table's sorted order.
std::span<const std::string_view> names() {
    return symbolNames;
}

} // namespace ventoral::SymbolTable
