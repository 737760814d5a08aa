#pragma once

#include "core/menubar/MenuBarDisplaySettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

// What the session tells about the panel behind the tray item. Each answer is absent where
// that source says nothing.
struct TrayPanelHints {
    // The X11 tray manager's _NET_SYSTEM_TRAY_COLORS.
    std::optional<bool> trayManagerIsDark;
    // Plasma's panel, from its colour scheme file.
    std::optional<bool> plasmaPanelIsDark;
    // The desktop's stated colour-scheme preference (the portal's answer).
    std::optional<bool> preferenceIsDark;
    std::string currentDesktop; // XDG_CURRENT_DESKTOP

    friend bool operator==(const TrayPanelHints&, const TrayPanelHints&) = default;
};

// Whether XDG_CURRENT_DESKTOP names Plasma.
bool isPlasma(std::string_view currentDesktop);

// Whether to draw the icon for a dark panel. The desktop's colour scheme is not the panel's:
// XFCE's and many distributions' panels are dark under a light scheme, so without a word from
// the panel itself the answer is dark.
bool trayPanelIsDark(TrayIconPanel setting, const TrayPanelHints& hints);

// _NET_SYSTEM_TRAY_COLORS: twelve cardinals, the foreground's red, green and blue first (16
// bits each). A light foreground means a dark panel; none for a short property.
std::optional<bool> trayColorsAreForDarkPanel(const std::vector<std::uint32_t>& cardinals);

// A kdeglobals file's text: the panel is drawn in the scheme's window colours
// ([Colors:Window] BackgroundNormal=r,g,b); none when the file does not say.
std::optional<bool> plasmaPanelIsDark(std::string_view kdeglobals);

// Where Plasma keeps kdeglobals: $XDG_CONFIG_HOME, else $HOME/.config; empty without either.
std::string kdeglobalsPath(const char* xdgConfigHome, const char* home);

} // namespace ventoral
