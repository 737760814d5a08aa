/*
 * Encodes and decodes the values and request records exchanged with the system management
 * controller: four-character key codes, byte-order conversion, clamping and encoding of fan speeds
 * for writes, and decoding of numeric data types. Each request builder starts from a zeroed record
 * and fills in the key, command and sizes; SMCService then sends the record through a transport
 * and decodes the reply with these functions. It also defines the do-nothing FanDriverControl that
 * FanDriverControl::none() returns.
 */
#include "core/smc/SMCProtocol.h"

#include "core/smc/SMCError.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace ventoral {
namespace {

// Reads b[0] and b[1] without a bounds check, the first byte as the high one; each caller checks
// that the span holds enough bytes before calling.
std::uint16_t bigEndian16(std::span<const std::uint8_t> b) {
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint32_t bigEndian32(std::span<const std::uint8_t> b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

// Rejects NaN and infinities, so a bad reading becomes no value instead of a non-finite number.
std::optional<double> finiteFloat(std::span<const std::uint8_t> bytes) {
    float value = littleEndianFloat(bytes);
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::uint32_t fourCharCode(std::string_view text) {
    std::uint32_t code = 0;
    // Characters past the fourth are ignored, and shorter keys are not padded, so "ab" yields
    // 0x6162 with its bytes at the low end.
    for (std::size_t i = 0; i < text.size() && i < 4; ++i) {
        code = (code << 8) | static_cast<std::uint8_t>(text[i]);
    }
    return code;
}

std::string stringFromFourCharCode(std::uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        auto byte = static_cast<std::uint8_t>(code >> shift);
        // Bytes of 0x80 and above are written as two-byte UTF-8 sequences, so the result can be
        // longer than four bytes; 0xE9 becomes 0xC3 0xA9.
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
        } else {
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

double clampTargetRPM(float rpm, std::optional<double> minimum, std::optional<double> maximum) {
    // The upper bound is raised to at least lo + 100, so minimum 2000 with maximum 1500 gives
    // bounds [2000, 2100], and a request of 2500 becomes 2100.
    double lo = std::max(minimum.value_or(1200.0), 0.0);
    double upper = std::max(maximum.value_or(6800.0), lo + 100);
    return std::clamp(static_cast<double>(rpm), lo, upper);
}

std::array<std::uint8_t, 2> bigEndianBytes(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::vector<std::uint8_t> encodeTargetRPM(double value, const std::string& dataType) {
    // The type "flt " (with its trailing space) is written as a little-endian float; every other
    // type is rounded and stored big-endian, with "fpe2" scaled by 4 first, so 2150 RPM as fpe2
    // becomes 8600 = 0x2198, bytes 0x21 0x98.
    if (dataType == "flt ") {
        auto le = littleEndianBytes(static_cast<float>(value));
        return {le.begin(), le.end()};
    }
    // The value is capped at 65535 and floored at 0 before the cast, so out-of-range speeds
    // saturate instead of wrapping.
    double scaled = std::min(dataType == "fpe2" ? value * 4 : value, 65535.0);
    auto be = bigEndianBytes(static_cast<std::uint16_t>(std::max(std::round(scaled), 0.0)));
    return {be.begin(), be.end()};
}

// Needs at least four bytes; they are read least significant first and reinterpreted as an IEEE
// float.
float littleEndianFloat(std::span<const std::uint8_t> bytes) {
    std::uint32_t bits = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                         (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
    return std::bit_cast<float>(bits);
}

std::array<std::uint8_t, 4> littleEndianBytes(float value) {
    auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

SMCKeyData_t keyInfoRequest(std::string_view key) {
    SMCKeyData_t input = zeroRecord();
    input.key = fourCharCode(key);
    input.data8 = SMCCommand::readKeyInfo;
    return input;
}

SMCKeyData_t readBytesRequest(std::string_view key, std::uint32_t dataSize) {
    SMCKeyData_t input = zeroRecord();
    input.key = fourCharCode(key);
    input.keyInfo.dataSize = dataSize;
    input.data8 = SMCCommand::readBytes;
    return input;
}

SMCKeyData_t writeBytesRequest(std::string_view key, const SMCKeyInfoData& info,
                               std::span<const std::uint8_t> bytes) {
    SMCKeyData_t input = zeroRecord();
    input.key = fourCharCode(key);
    input.keyInfo = info;
    input.data8 = SMCCommand::writeBytes;
    // Bytes beyond the record's data area are dropped rather than written past it.
    std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof input.bytes), input.bytes);
    return input;
}

std::vector<std::uint8_t> replyBytes(const SMCKeyData_t& reply, std::uint32_t dataSize) {
    // A dataSize larger than the data area is cut down to it, so an oversized size from the
    // controller cannot read past the record.
    const std::size_t n = std::min<std::size_t>(dataSize, sizeof reply.bytes);
    return {reply.bytes, reply.bytes + n};
}

double decodeSMCNumber(std::span<const std::uint8_t> bytes, const std::string& type) {
    static constexpr std::string_view knownTypes[] = {"flt ", "fpe2", "sp78", "ui8 ",
                                                      "si8 ", "ui16", "si16", "ui32"};
    const std::size_t n = bytes.size();
    std::string_view effective = type;
    // An unrecognised type is read by size alone: 4 bytes as a float, 2 as unsigned 16-bit, 1 as
    // unsigned 8-bit; any other size leaves no usable type, and the call throws.
    if (std::find(std::begin(knownTypes), std::end(knownTypes), effective) ==
        std::end(knownTypes)) {
        // Types outside the table are read by their size alone.
        effective = n == 4 ? "flt " : n == 2 ? "ui16" : n == 1 ? "ui8 " : "";
    }
    std::optional<double> value;
    if (effective == "flt " && n >= 4) {
        value = finiteFloat(bytes);
    } else if (effective == "fpe2" && n >= 2) {
        // fpe2 is unsigned fixed point with 2 fractional bits (0x2198 gives 8600 / 4 = 2150); sp78
        // below is signed with 8 fractional bits (0x1980 gives 6528 / 256 = 25.5).
        value = bigEndian16(bytes) / 4.0;
    } else if (effective == "sp78" && n >= 2) {
        value = static_cast<std::int16_t>(bigEndian16(bytes)) / 256.0;
    } else if (effective == "ui8 " && n >= 1) {
        value = bytes[0];
    } else if (effective == "si8 " && n >= 1) {
        value = static_cast<std::int8_t>(bytes[0]);
    } else if (effective == "ui16" && n >= 2) {
        value = bigEndian16(bytes);
    } else if (effective == "si16" && n >= 2) {
        value = static_cast<std::int16_t>(bigEndian16(bytes));
    } else if (effective == "ui32" && n >= 4) {
        value = bigEndian32(bytes);
    }
    // No value is reached when the type is unusable, the bytes are too short for it, or a float is
    // not finite; the error names the type as given, not the one used in its place.
    if (!value) {
        throw SMCError::unsupportedType(type);
    }
    return *value;
}

std::optional<double> decodeSMCPowerScalar(std::span<const std::uint8_t> bytes,
                                           const std::string& type) {
    // Unlike decodeSMCNumber, this never throws and never infers a type from the size, so any
    // other type yields no value.
    if (type == "flt " && bytes.size() >= 4) {
        return finiteFloat(bytes);
    }
    if (type == "fpe2" && bytes.size() >= 2) {
        return bigEndian16(bytes) / 4.0;
    }
    if (type == "sp78" && bytes.size() >= 2) {
        return static_cast<std::int16_t>(bigEndian16(bytes)) / 256.0;
    }
    return std::nullopt;
}

} // namespace ventoral

namespace ventoral {

namespace {

// A controller with nothing behind it: nothing taken over, no notices, fans, limits or key
// sources, and every calibration request refused with the message that none is needed.
class NoFanDrivers final : public FanDriverControl {
public:
    std::optional<std::set<std::int64_t>> fansTakenOver() override { return std::nullopt; }
    std::vector<std::string> takeNotices() override { return {}; }
    std::vector<std::string> unlistedFans() override { return {}; }
    std::vector<FanLimitsInfo> fanLimits() override { return {}; }
    bool fanLimitsChanged() override { return false; }
    FanCalibrationOutcome calibrateFan(std::int64_t index, const FanCalibrationControl&) override {
        return {false, noCalibrationNeeded(index)};
    }
    std::optional<std::string> keySource(const std::string&) override { return std::nullopt; }
};

} // namespace

// Every call returns the same instance.
FanDriverControl& FanDriverControl::none() {
    // Never destroyed: a hand-back at exit may still ask it.
    static auto* none = new NoFanDrivers;
    return *none;
}

} // namespace ventoral
