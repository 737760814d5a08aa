/*
 * Decides whether the tray's panel is dark, so drawings can take the panel's contrasting colour. A
 * fixed setting decides outright. Otherwise the hints are tried in order: the tray manager's
 * colours, then on Plasma the colour scheme's window background and the dark preference, and
 * finally dark as the default. The helpers read those hints from the tray manager's colour values
 * and from the text of the kdeglobals file.
 */
#include "application/menubar/TrayPanelTone.h"

#include <charconv>

namespace ventoral {
namespace {

// Perceived lightness, 0–255 per channel: below the middle is dark.
bool isDarkColor(double red, double green, double blue) {
    // Uses weighted luma. For example, a mid grey of 128, 128, 128 weighs exactly 128, which is
    // not below 128, so it counts as light.
    return 0.299 * red + 0.587 * green + 0.114 * blue < 128;
}

// Strips spaces, tabs and carriage returns from both ends; a blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<int> channel(std::string_view text) {
    text = trimmed(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be one integer from 0 to 255, so "12a", "300" and an empty text
    // are all rejected.
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 255) {
        return std::nullopt;
    }
    return value;
}

} // namespace

bool isPlasma(std::string_view currentDesktop) {
    // A substring match, so any desktop value containing "KDE" counts.
    return currentDesktop.find("KDE") != std::string_view::npos;
}

bool trayPanelIsDark(TrayIconPanel setting, const TrayPanelHints& hints) {
    switch (setting) {
    case TrayIconPanel::darkPanel:
        return true;
    case TrayIconPanel::lightPanel:
        return false;
    case TrayIconPanel::automatic:
        break;
    }
    if (hints.trayManagerIsDark) {
        return *hints.trayManagerIsDark;
    }
    if (isPlasma(hints.currentDesktop)) {
        // Plasma draws its panel in the colour scheme's own colours.
        if (hints.plasmaPanelIsDark) {
            return *hints.plasmaPanelIsDark;
        }
        if (hints.preferenceIsDark) {
            return *hints.preferenceIsDark;
        }
    }
    // GNOME's top bar is dark in both schemes, and so are most other default panels.
    return true;
}

// Reads the first three values as red, green and blue, and takes the low 16 bits of each. Dividing
// by 257 maps 0xffff to 255. Light tray colours mean a dark panel, hence the negation: three
// values of 0xffff give true.
std::optional<bool> trayColorsAreForDarkPanel(const std::vector<std::uint32_t>& cardinals) {
    if (cardinals.size() < 3) {
        return std::nullopt;
    }
    const auto byte = [](std::uint32_t value) { return static_cast<double>(value & 0xffff) / 257; };
    return !isDarkColor(byte(cardinals[0]), byte(cardinals[1]), byte(cardinals[2]));
}

// Only the exact "[Colors:Window]" header opens the section, and the first `BackgroundNormal` line
// found there decides the answer. A malformed value ends the search with no answer. For example,
// "49,54,59" weighs 53.075 and counts as dark.
std::optional<bool> plasmaPanelIsDark(std::string_view kdeglobals) {
    bool inWindowColors = false;
    while (!kdeglobals.empty()) {
        const auto end = kdeglobals.find('\n');
        const std::string_view line = trimmed(kdeglobals.substr(0, end));
        kdeglobals =
            end == std::string_view::npos ? std::string_view{} : kdeglobals.substr(end + 1);
        if (line.starts_with('[')) {
            inWindowColors = line == "[Colors:Window]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inWindowColors || equals == std::string_view::npos ||
            trimmed(line.substr(0, equals)) != "BackgroundNormal") {
            continue;
        }
        std::string_view value = line.substr(equals + 1);
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            const auto comma = value.find(',');
            const auto part = channel(value.substr(0, comma));
            // An alpha may follow the three channels.
            if (!part || (i < 2 && comma == std::string_view::npos)) {
                return std::nullopt;
            }
            rgb[i] = *part;
            value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
        }
        return isDarkColor(rgb[0], rgb[1], rgb[2]);
    }
    return std::nullopt;
}

// Only absolute paths are used: `XDG_CONFIG_HOME` first, then `~/.config`. With neither, the
// result is an empty string.
std::string kdeglobalsPath(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome && *xdgConfigHome == '/') {
        return std::string(xdgConfigHome) + "/kdeglobals";
    }
    if (home && *home == '/') {
        return std::string(home) + "/.config/kdeglobals";
    }
    return {};
}

} // namespace ventoral
