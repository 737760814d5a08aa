#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventoral {

// The desktop's own power settings, by the desktops XDG_CURRENT_DESKTOP names (a colon-separated
// list, most specific first). None when the desktop is not one we know or its settings program
// is not installed: the menu item is then hidden rather than failing.
std::optional<std::vector<std::string>>
desktopPowerSettingsCommand(std::string_view currentDesktop,
                            const std::function<bool(const std::string&)>& isInstalled);

// Whether `program` is an executable file in one of the folders of `path` (PATH's form).
bool isProgramOnPath(const std::string& program, std::string_view path);

} // namespace ventoral
