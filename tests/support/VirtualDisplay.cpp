#include "tests/support/VirtualDisplay.h"

#include <csignal>
#include <regex>
#include <sstream>

namespace ventoral::testing {

VirtualDisplay::VirtualDisplay() {
    // A server that printed its display but cannot be reached is started again, once.
    for (int attempt = 0; attempt < 2 && display_.empty(); ++attempt) {
        if (server_) {
            server_->stop(SIGTERM);
        }
        // -displayfd picks a free display and prints its number when the server listens.
        server_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{
            "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        // Read once the line is whole: ":1" read from a "12" still being written would name
        // another test's server.
        std::string number;
        waitUntil(
            [&] {
                const std::string output = server_->output();
                if (output.find('\n') == std::string::npos) {
                    return false;
                }
                std::istringstream out(output);
                return static_cast<bool>(out >> number);
            },
            15);
        if (number.empty()) {
            continue;
        }
        const std::string display = ":" + number;
        if (waitUntil(
                [&] {
                    return runCommand({"/usr/bin/xwininfo", "-display", display, "-root"})
                               .exitStatus == 0;
                },
                10)) {
            display_ = display;
        }
    }
}

VirtualDisplay::~VirtualDisplay() {
    if (server_) {
        server_->stop(SIGTERM);
    }
}

std::vector<VirtualDisplay::Window> VirtualDisplay::shownWindows() const {
    std::vector<Window> shown;
    const CommandResult tree =
        runCommand({"/usr/bin/xwininfo", "-display", display_, "-root", "-tree"});
    // 0x200007 "Title": ("class" "Class")  332x420+10+38  +10+38
    const std::regex line(R"re((0x[0-9a-f]+) "([^"]*)":.*?\s(\d+)x(\d+)\+)re");
    for (auto it = std::sregex_iterator(tree.out.begin(), tree.out.end(), line);
         it != std::sregex_iterator(); ++it) {
        const CommandResult state =
            runCommand({"/usr/bin/xwininfo", "-display", display_, "-id", (*it)[1]});
        if (state.out.find("Map State: IsViewable") != std::string::npos) {
            Window window{(*it)[2], std::stoi((*it)[3]), std::stoi((*it)[4])};
            std::smatch corner;
            const std::regex absolute(
                R"(Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+(-?\d+))");
            if (std::regex_search(state.out, corner, absolute)) {
                window.x = std::stoi(corner[1]);
                window.y = std::stoi(corner[2]);
            }
            shown.push_back(std::move(window));
        }
    }
    return shown;
}

} // namespace ventoral::testing
