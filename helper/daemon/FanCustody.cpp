/*
 * Keeps a lock-guarded map from fan index to the name of whoever holds it, plus a timer that
 * decides when a long hot stretch under manual control should force the fans back. Every custody
 * method holds the same mutex for its whole body, so each read or change is atomic on its own.
 * Callers that check a holder and then write a fan take the separate turn lock from the header
 * across both steps. Two holder names are special: fans under `unreturned` had a failed hand-back,
 * and fans under `systemPolicy` are run by the policy; queries treat both apart from bus clients.
 * ThermalBackstop keeps only the start time of the current hot stretch.
 */
#include "helper/daemon/FanCustody.h"

#include "core/control/ThermalPolicy.h"

#include <algorithm>
#include <cmath>

namespace ventoral {

void FanCustody::noteManual(std::int64_t fan, const std::string& client) {
    std::lock_guard guard(mutex_);
    // Overwrites any earlier holder, so the last client to take manual control owns the fan.
    holders_[fan] = client;
}

void FanCustody::noteManualIfUnheld(std::int64_t fan, const std::string& client) {
    std::lock_guard guard(mutex_);
    // try_emplace leaves an existing entry alone, so a fan a client took meanwhile stays that
    // client's.
    holders_.try_emplace(fan, client);
}

void FanCustody::noteAutomatic(std::int64_t fan) {
    std::lock_guard guard(mutex_);
    holders_.erase(fan);
}

void FanCustody::noteAllAutomatic() {
    std::lock_guard guard(mutex_);
    holders_.clear();
}

std::vector<std::int64_t> FanCustody::release(const std::string& client) {
    std::lock_guard guard(mutex_);
    std::vector<std::int64_t> fans;
    for (auto it = holders_.begin(); it != holders_.end();) {
        if (it->second == client) {
            fans.push_back(it->first);
            // erase hands back the next iterator, which keeps the loop valid while entries are
            // removed.
            it = holders_.erase(it);
        } else {
            ++it;
        }
    }
    return fans;
}

FanCustody::Holdings FanCustody::releaseAll() {
    std::lock_guard guard(mutex_);
    Holdings held;
    // Unreturned and system policy entries are grouped like any client, so callers must filter
    // them out themselves.
    for (const auto& [fan, client] : holders_) {
        held[client].push_back(fan);
    }
    holders_.clear();
    return held;
}

bool FanCustody::anyClientHolds() const {
    std::lock_guard guard(mutex_);
    // Entries under `unreturned` are skipped, so a map holding only failed hand-backs gives false.
    return std::any_of(holders_.begin(), holders_.end(),
                       [](const auto& held) { return held.second != unreturned; });
}

bool FanCustody::holds(std::int64_t fan) const {
    std::lock_guard guard(mutex_);
    return holders_.contains(fan);
}

bool FanCustody::transfer(std::int64_t fan, const std::string& from, const std::string& to) {
    std::lock_guard guard(mutex_);
    // With no entry, try_emplace installs `to` at once and the check below is true; an entry held
    // by someone other than `from` is left alone. Example: fan 3 held by A; transfer(3, A, B)
    // gives B and true, while transfer(3, C, B) keeps A and gives false.
    auto [held, unheld] = holders_.try_emplace(fan, to);
    if (!unheld && held->second == from) {
        held->second = to;
    }
    return held->second == to;
}

std::optional<std::string> FanCustody::holder(std::int64_t fan) const {
    std::lock_guard guard(mutex_);
    if (auto found = holders_.find(fan); found != holders_.end()) {
        return found->second;
    }
    return std::nullopt;
}

FanSource FanCustody::source(std::int64_t fan) const {
    std::lock_guard guard(mutex_);
    auto found = holders_.find(fan);
    if (found == holders_.end() || found->second == unreturned) {
        return FanSource::firmware;
    }
    return found->second == systemPolicy ? FanSource::policy : FanSource::client;
}

bool FanCustody::anyManual() const {
    std::lock_guard guard(mutex_);
    return !holders_.empty();
}

// Returns true at most once per hot stretch, because the start time is cleared when it fires.
bool ThermalBackstop::sample(bool anyManual, std::optional<double> packageCelsius,
                             double nowSeconds) {
    // An unreadable or implausible reading does not count as hot, nor end a hot stretch.
    if (!anyManual || (packageCelsius && std::isfinite(*packageCelsius) &&
                       *packageCelsius < ThermalPolicy::tripCelsius)) {
        hotSince_.reset();
        return false;
    }
    // Reached only while manual with a reading that is missing, non-finite, above 150 or at or
    // above the trip; the first three neither start nor end the hot stretch.
    if (!packageCelsius || !std::isfinite(*packageCelsius) || *packageCelsius > 150) {
        return false;
    }
    if (!hotSince_) {
        hotSince_ = nowSeconds;
    }
    // Example: the first hot sample at 100 s sets hotSince_ to 100; true comes from the first
    // later hot sample with now at least 100 plus backstopHoldSeconds.
    if (nowSeconds - *hotSince_ >= ThermalPolicy::backstopHoldSeconds) {
        hotSince_.reset();
        return true;
    }
    return false;
}

} // namespace ventoral
