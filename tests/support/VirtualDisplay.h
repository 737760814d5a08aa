#pragma once

#include "tests/support/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace ventoral::testing {

// An X server of our own (Xvfb) on a free display, never the machine's.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    bool isUp() const { return !display_.empty(); }
    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

    // The windows shown now (mapped and viewable) by title, with their sizes and where they
    // are on the screen.
    struct Window {
        std::string title;
        int width = 0;
        int height = 0;
        int x = 0;
        int y = 0;
    };
    std::vector<Window> shownWindows() const;

private:
    std::unique_ptr<BackgroundProcess> server_;
    std::string display_;
};

} // namespace ventoral::testing
