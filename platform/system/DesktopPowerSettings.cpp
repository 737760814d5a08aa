/*
 * Maps the XDG_CURRENT_DESKTOP list to the command that opens that desktop's power settings,
 * checking installation through a predicate the caller injects. isProgramOnPath is a PATH search
 * that can serve as that predicate. Desktop names match without regard to ASCII case.
 */
#include "platform/system/DesktopPowerSettings.h"

#include <array>
#include <unistd.h>

namespace ventoral {
namespace {

struct DesktopSettings {
    std::string_view desktop; // as XDG_CURRENT_DESKTOP names it, compared without case
    std::array<std::string_view, 2> command;
};

// An empty second element means the program takes no argument. Cinnamon is listed under both names
// it may report.
constexpr std::array<DesktopSettings, 7> knownDesktops{{
    {"GNOME", {"gnome-control-center", "power"}},
    {"KDE", {"systemsettings", "kcm_powerdevilprofilesconfig"}},
    {"XFCE", {"xfce4-power-manager-settings", ""}},
    {"MATE", {"mate-power-preferences", ""}},
    {"LXQt", {"lxqt-config-powermanagement", ""}},
    {"X-Cinnamon", {"cinnamon-settings", "power"}},
    {"Cinnamon", {"cinnamon-settings", "power"}},
}};

// Folds only ASCII capital letters to lower case, and different lengths never match.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::vector<std::string>>
desktopPowerSettingsCommand(std::string_view currentDesktop,
                            const std::function<bool(const std::string&)>& isInstalled) {
    // Names are tried in list order. The first name found in the table decides the result: if its
    // program is missing, later names are not tried. For example, "ubuntu:GNOME" skips "ubuntu"
    // and gives {"gnome-control-center", "power"} when that program is installed.
    while (!currentDesktop.empty()) {
        const auto colon = currentDesktop.find(':');
        const std::string_view name = currentDesktop.substr(0, colon);
        for (const DesktopSettings& known : knownDesktops) {
            if (sameName(name, known.desktop)) {
                const std::string program(known.command[0]);
                if (!isInstalled(program)) {
                    return std::nullopt;
                }
                std::vector<std::string> command{program};
                if (!known.command[1].empty()) {
                    command.emplace_back(known.command[1]);
                }
                return command;
            }
        }
        if (colon == std::string_view::npos) {
            break;
        }
        // Drops the name just tried and its colon.
        currentDesktop.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

bool isProgramOnPath(const std::string& program, std::string_view path) {
    // An empty name or a name containing a slash is refused, so only bare names are searched.
    if (program.empty() || program.find('/') != std::string::npos) {
        return false;
    }
    while (!path.empty()) {
        const auto colon = path.find(':');
        const std::string folder(path.substr(0, colon));
        // Empty PATH entries are skipped rather than read as the current folder. access with X_OK
        // checks execute permission.
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        if (colon == std::string_view::npos) {
            break;
        }
        path.remove_prefix(colon + 1);
    }
    return false;
}

} // namespace ventoral
