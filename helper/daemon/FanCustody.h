#pragma once

#include "core/policy/SystemPolicy.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ventoral {

// Which bus client last put each fan under manual control, so that the fans of a client that
// is gone can be handed back.
class FanCustody {
public:
    void noteManual(std::int64_t fan, const std::string& client);
    // Held by `client` unless somebody holds it already.
    void noteManualIfUnheld(std::int64_t fan, const std::string& client);
    void noteAutomatic(std::int64_t fan);
    void noteAllAutomatic();
    // The fans each client held, by client.
    using Holdings = std::map<std::string, std::vector<std::int64_t>>;

    // The fans `client` held, now released from custody.
    std::vector<std::int64_t> release(const std::string& client);
    // Every fan, released, with who held it: a hand-back is told to each holder.
    Holdings releaseAll();
    bool anyManual() const;
    // Whether a bus client or the system policy holds a fan: fans whose hand-back failed aside.
    bool anyClientHolds() const;
    // The daemon's own holder: fans whose hand-back failed, kept to be tried again.
    static constexpr const char* unreturned = "";
    // The holder of the fans the system policy runs; no bus name looks like it.
    static constexpr const char* systemPolicy = "system policy";
    bool holds(std::int64_t fan) const;
    // The fan goes to `to` when nobody holds it or `from` does; whether `to` holds it now.
    bool transfer(std::int64_t fan, const std::string& from, const std::string& to);
    // Who holds the fan, if anyone.
    std::optional<std::string> holder(std::int64_t fan) const;
    // Who has the fan: a client, the system policy, or (held by nobody, or a failed hand-back)
    // the firmware.
    FanSource source(std::int64_t fan) const;
    // Held while a holder is checked and a fan written on the strength of it, so that the
    // system policy never writes over a client that took the fan meanwhile.
    std::unique_lock<std::mutex> takeTurn() { return std::unique_lock(turn_); }

private:
    mutable std::mutex mutex_;
    std::map<std::int64_t, std::string> holders_;
    std::mutex turn_;
};

// The root side's own guard for a frozen application: while a fan is manual, a CPU package
// temperature at or above the limit for the whole hold period asks for automatic control.
class ThermalBackstop {
public:
    // One look, at `nowSeconds` on a monotonic clock. True when it is time to hand back.
    bool sample(bool anyManual, std::optional<double> packageCelsius, double nowSeconds);

private:
    std::optional<double> hotSince_;
};

} // namespace ventoral
