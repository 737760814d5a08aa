/*
 * Builds, reads and removes the per-user desktop entry that makes the session start the program at
 * login. The constructor fixes the entry's path from the folder and the entry name. isEnabled
 * reads that file, and setEnabled either writes it atomically or deletes it. entryText and
 * menuEntryText share the header from commonEntryText, whose Exec value is quoted by execArgument.
 * makeFolders creates the autostart folder just before a write.
 */
#include "platform/system/Autostart.h"

#include "platform/files/AtomicFile.h"
#include "platform/system/ProcessEnvironment.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ventoral {
namespace {

// Creates `folder` and its missing parents, private to the user as configuration is.
std::optional<std::string> makeFolders(const std::string& folder) {
    // The path is rebuilt from the root one component at a time. Empty parts from leading, doubled
    // or trailing slashes are skipped, so "/a//b/" creates "/a" and then "/a/b".
    std::string path;
    std::stringstream parts(folder);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty()) {
            continue;
        }
        path += "/" + part;
        // EEXIST is accepted so that parents that already exist, such as the home folder, pass.
        // Mode 0700 applies only to folders made here.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            return "cannot create " + path + ": " + std::strerror(errno);
        }
    }
    return std::nullopt;
}

} // namespace

// path_ is built from folder_, not from the moved-from parameter. This works because folder_ is
// declared before path_ and so is initialised first.
Autostart::Autostart(std::string folder, std::string program)
    : folder_(std::move(folder)), program_(std::move(program)),
      path_(folder_ + "/" + std::string(entryName)) {}

Autostart Autostart::forThisProgram() {
    return Autostart(userConfigHome() + "/autostart", ownExecutablePath());
}

std::string Autostart::execArgument(const std::string& program) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    // A per cent sign would start a field code.
    std::string escaped;
    // Each '%' is doubled whether or not quoting follows, so "/opt/a%b" becomes "/opt/a%%b" and is
    // returned bare.
    for (char c : program) {
        escaped += c == '%' ? std::string("%%") : std::string(1, c);
    }
    if (escaped.find_first_of(reserved) == std::string::npos) {
        return escaped;
    }
    // Quoted, with the characters the quoting reserves escaped by a backslash; the string
    // value's own escaping then doubles every backslash.
    std::string quoted = "\"";
    // For example, "/opt/my app$" becomes "\"/opt/my app\\\\$\"" as a C++ literal: one quoting
    // backslash, which the value escaping then doubles. A literal backslash grows to four.
    for (char c : escaped) {
        if (c == '\\') {
            quoted += "\\\\\\\\";
            continue;
        }
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
        }
        quoted += c;
    }
    return quoted + "\"";
}

namespace {

// What both entries say of the application.
std::string commonEntryText(const std::string& program) {
    // Icon is taken from the application id's name, and Exec from execArgument.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Ventoral Controller\n"
           "Comment=Fan control and hardware telemetry in the tray\n"
           "Exec=" +
           Autostart::execArgument(program) +
           "\n"
           "Icon=" +
           std::string(ApplicationId::name) +
           "\n"
           "Terminal=false\n";
}

} // namespace

// isEnabled treats this key set to false as switched off, so the written entry sets it to true.
std::string Autostart::entryText(const std::string& program) {
    return commonEntryText(program) + "X-GNOME-Autostart-enabled=true\n";
}

std::string Autostart::menuEntryText(const std::string& program) {
    return commonEntryText(program) + "GenericName=Fan Controller\n"
                                      "Categories=System;Monitor;HardwareSettings;\n"
                                      "Keywords=fan;fans;cooling;temperature;thermal;power;"
                                      "battery;sensors;\n"
                                      "StartupNotify=false\n";
}

// A missing or unreadable file counts as off. Lines are compared exactly, so any other content,
// including an empty file, counts as on.
bool Autostart::isEnabled() const {
    std::ifstream file(path_);
    if (!file) {
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") {
            return false;
        }
    }
    return true;
}

std::optional<std::string> Autostart::setEnabled(bool enabled) const {
    if (!enabled) {
        // An entry that is already absent (ENOENT) counts as removed, so disabling twice succeeds.
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
            return "cannot remove " + path_ + ": " + std::strerror(errno);
        }
        return std::nullopt;
    }
    // An empty path, which ownExecutablePath gives when readlink fails, is refused here along with
    // any relative one.
    if (program_.empty() || program_.front() != '/') {
        return std::string("this program's own path is unknown");
    }
    // A carriage return or newline would split the Exec line of the line-based entry file.
    if (program_.find_first_of("\r\n") != std::string::npos) {
        return "a desktop entry cannot start " + program_;
    }
    if (auto error = makeFolders(folder_)) {
        return error;
    }
    std::string error;
    // The entry is written with mode 0644. Any error text that writeFileAtomically fills in is
    // appended to the message.
    if (!writeFileAtomically(path_, entryText(program_), 0644, &error)) {
        return "cannot write " + path_ + ": " + error;
    }
    return std::nullopt;
}

} // namespace ventoral
