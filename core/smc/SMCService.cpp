/*
 * Serialises all controller access behind one mutex and adds caching and error mapping on top of a
 * SmcTransport. A read first gets the key's size and type from readKeyInfoUnlocked, which caches
 * answers by key code and remembers keys the controller refused; it then sends a read request of
 * that size and decodes or returns the bytes. Public methods take lock_ and call the *Unlocked
 * helpers, which must only run while it is held. Writes reuse the key info to build the request
 * and map permission return codes to privilegedRequired.
 */
#include "core/smc/SMCService.h"

#include <algorithm>

namespace ventoral {

SMCService::SMCService(std::unique_ptr<SmcTransport> transport,
                       std::shared_ptr<ThermalChannelSource> thermalChannels, WallClock clock)
    : transport_(std::move(transport)), clock_(std::move(clock)),
      hidClient_(std::move(thermalChannels)) {
    std::lock_guard guard(lock_);
    // A failed open is ignored here, because callUnlocked tries to open again on each request.
    transport_->open();
}

SMCService::~SMCService() {
    // Goes through close(), which takes the lock itself.
    close();
}

bool SMCService::open() {
    std::lock_guard guard(lock_);
    // Opens only if not already open and reports whether the transport is open afterwards.
    return transport_->isOpen() || transport_->open();
}

void SMCService::close() {
    std::lock_guard guard(lock_);
    if (transport_->isOpen()) {
        transport_->close();
    }
}

SmcTransport::Reply SMCService::callUnlocked(const SMCKeyData_t& input) {
    // Reopens lazily; if that fails, the reply carries notOpen and an empty record, which
    // readKeyInfoUnlocked turns into callFailed and the tolerant readers turn into no value.
    if (!transport_->isOpen() && !transport_->open()) {
        return {SMCReturn::notOpen, {}};
    }
    return transport_->call(toBytes(input));
}

SMCKeyInfo SMCService::readKeyInfo(const std::string& key) {
    std::lock_guard guard(lock_);
    return readKeyInfoUnlocked(key);
}

SMCKeyInfo SMCService::readKeyInfoUnlocked(const std::string& key) {
    const std::uint32_t code = fourCharCode(key);
    // A known-missing key fails at once, with no controller call, and a key answered once is
    // served from the cache from then on.
    if (missingKeys_.contains(code)) {
        throw SMCError::keyNotFound(key);
    }
    if (auto it = cachedKeyInfo_.find(code); it != cachedKeyInfo_.end()) {
        return it->second;
    }
    auto reply = callUnlocked(keyInfoRequest(key));
    SMCKeyData_t output = fromBytes(reply.output);
    // A failed call is thrown as callFailed and not remembered, so the key is asked again next
    // time; only a nonzero result byte on a successful call marks the key missing.
    if (reply.kernelReturn != SMCReturn::success) {
        throw SMCError::callFailed(reply.kernelReturn, output.result);
    }
    if (output.result != 0) {
        missingKeys_.insert(code);
        throw SMCError::keyNotFound(key);
    }
    SMCKeyInfo info{output.keyInfo.dataSize, stringFromFourCharCode(output.keyInfo.dataType)};
    cachedKeyInfo_.emplace(code, info);
    return info;
}

SMCService::BytesReply SMCService::readBytesUnlocked(const std::string& key,
                                                     const SMCKeyInfo& info) {
    auto reply = callUnlocked(readBytesRequest(key, info.dataSize));
    SMCKeyData_t output = fromBytes(reply.output);
    return {reply.kernelReturn, output.result, output, info.dataSize};
}

SMCRawValue SMCService::readKeyRaw(const std::string& key) {
    std::lock_guard guard(lock_);
    return readKeyRawUnlocked(key);
}

SMCRawValue SMCService::readKeyRawUnlocked(const std::string& key) {
    SMCKeyInfo info = readKeyInfoUnlocked(key);
    auto reply = readBytesUnlocked(key, info);
    if (reply.kernelReturn != SMCReturn::success) {
        throw SMCError::callFailed(reply.kernelReturn, reply.result);
    }
    if (reply.result != 0) {
        throw SMCError::keyNotFound(key);
    }
    const auto bytes = reply.bytes();
    return {{bytes.begin(), bytes.end()}, info.dataType};
}

// The lock is held only inside readKeyRaw, so decoding runs outside it; any SMCError from reading
// or decoding propagates.
double SMCService::readNumber(const std::string& key) {
    auto raw = readKeyRaw(key);
    return decodeSMCNumber(raw.bytes, raw.dataType);
}

std::optional<double> SMCService::readNumberOrNothing(const std::string& key) {
    std::lock_guard guard(lock_);
    if (missingKeys_.contains(fourCharCode(key))) {
        return std::nullopt; // probed on every tick: answer without raising
    }
    try {
        const SMCKeyInfo info = readKeyInfoUnlocked(key);
        const auto reply = readBytesUnlocked(key, info);
        // Every failing step, a non-finite decode included, yields no value instead of an
        // exception.
        if (reply.kernelReturn != SMCReturn::success || reply.result != 0) {
            return std::nullopt;
        }
        double value = decodeSMCNumber(reply.bytes(), info.dataType);
        return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    } catch (const SMCError&) {
        return std::nullopt;
    }
}

SMCCachedRead SMCService::readCachedKeyRawUnlocked(const std::string& key) {
    if (missingKeys_.contains(fourCharCode(key))) {
        return {}; // the common case on every tick: answer without raising
    }
    SMCKeyInfo info;
    try {
        // A refused key is remembered as missing; a failed call is not.
        info = readKeyInfoUnlocked(key);
    } catch (const SMCError&) {
        return {};
    }
    // After valid key info, the result counts as acknowledged even if the read fails, so callers
    // can tell a key that exists but gave no bytes from an unknown one.
    auto reply = readBytesUnlocked(key, info);
    if (reply.kernelReturn != SMCReturn::success || reply.result != 0) {
        return {true, {}, info.dataType};
    }
    const auto bytes = reply.bytes();
    return {true, {bytes.begin(), bytes.end()}, info.dataType};
}

SMCPowerScalar SMCService::decodePowerScalarUnlocked(const std::string& key) {
    auto read = readCachedKeyRawUnlocked(key);
    if (!read.acknowledged) {
        return {};
    }
    // An acknowledged key whose type the power decoder does not handle gives acknowledged with no
    // value.
    return {true, decodeSMCPowerScalar(read.bytes, read.dataType)};
}

void SMCService::writeKeyRaw(const std::string& key, std::span<const std::uint8_t> bytes,
                             std::optional<std::string> dataType) {
    std::lock_guard guard(lock_);
    const SMCKeyInfo info = readKeyInfoUnlocked(key);
    // The size always comes from the controller's key info; only the type can be overridden, and
    // the third field is sent as 0.
    const SMCKeyInfoData sent{info.dataSize, fourCharCode(dataType.value_or(info.dataType)), 0};
    auto reply = callUnlocked(writeBytesRequest(key, sent, bytes));
    // Permission codes are checked before the result byte, so they surface as privilegedRequired
    // rather than as a generic call failure.
    if (reply.kernelReturn == SMCReturn::notPrivileged ||
        reply.kernelReturn == SMCReturn::notPermitted) {
        throw SMCError::privilegedRequired();
    }
    SMCKeyData_t output = fromBytes(reply.output);
    if (reply.kernelReturn != SMCReturn::success || output.result != 0) {
        throw SMCError::callFailed(reply.kernelReturn, output.result);
    }
}

} // namespace ventoral
