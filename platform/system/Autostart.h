#pragma once

#include "core/common/ApplicationId.h"

#include <optional>
#include <string>
#include <string_view>

namespace ventoral {

// The user's XDG autostart entry for this application: present means the desktop starts it at
// login.
class Autostart {
public:
    static constexpr std::string_view entryName = ApplicationId::desktopEntryFile;

    // `folder` is the autostart folder; `program` the absolute path the entry starts.
    Autostart(std::string folder, std::string program);
    // The user's own: $XDG_CONFIG_HOME/autostart (else ~/.config/autostart), for this program.
    static Autostart forThisProgram();

    const std::string& path() const { return path_; }
    // Whether our entry is there and not switched off (Hidden, or the GNOME key set to false).
    bool isEnabled() const;
    // Writes or removes the entry; the reason when that failed (nothing changed then).
    std::optional<std::string> setEnabled(bool enabled) const;

    // The entry's text for `program`.
    static std::string entryText(const std::string& program);
    // The application menu's entry for `program`, installed with it under `entryName` too.
    static std::string menuEntryText(const std::string& program);
    // `program` as one argument of an Exec key, quoted where the desktop entry rules ask.
    static std::string execArgument(const std::string& program);

private:
    std::string folder_;
    std::string program_;
    std::string path_;
};

} // namespace ventoral
