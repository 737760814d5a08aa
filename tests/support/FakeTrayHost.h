#pragma once

#include "tests/support/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace ventoral::testing {

// A StatusNotifierWatcher with a host, as a desktop's tray runs one: python3-dbusmock serving
// org.kde.StatusNotifierWatcher on the bus at `address`, recording the items that register.
class FakeTrayHost {
public:
    // `hostRegistered` is what the watcher says of a tray that shows items.
    FakeTrayHost(std::string address, bool hostRegistered = true);
    ~FakeTrayHost();
    bool isUp() const { return up_; }
    // The bus names the items registered with, in order.
    std::vector<std::string> registeredItems() const;
    // The watcher goes away (its process ends).
    void stop();

private:
    std::string address_;
    std::unique_ptr<BackgroundProcess> mock_;
    bool up_ = false;
};

} // namespace ventoral::testing
