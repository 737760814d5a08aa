/*
 * Builds SMCError values through named factories, each of which fixes the kind, the user-facing
 * text and the payload; equality compares kind, codes and payload, but not the message text.
 */
#include "core/smc/SMCError.h"

namespace ventoral {

SMCError::SMCError(Kind kind, std::string description, std::string payload,
                   std::int32_t kernelReturn, std::uint8_t result)
    : std::runtime_error(std::move(description)), kind_(kind), payload_(std::move(payload)),
      kernelReturn_(kernelReturn), result_(result) {}

SMCError SMCError::callFailed(std::int32_t kernelReturn, std::uint8_t result) {
    // The return code and the controller's result byte are appended to the text in decimal and
    // also kept as fields, so callers can test them without parsing the message.
    return {Kind::callFailed,
            std::string(SMCErrorText::callFailed) + " (kr: " + std::to_string(kernelReturn) +
                ", result: " + std::to_string(result) + ")",
            {},
            kernelReturn,
            result};
}

SMCError SMCError::keyNotFound(const std::string& key) {
    return {Kind::keyNotFound, SMCErrorText::keyNotFound + key, key, 0, 0};
}

SMCError SMCError::unsupportedType(const std::string& dataType) {
    return {Kind::unsupportedType, SMCErrorText::unsupportedType + dataType, dataType, 0, 0};
}

SMCError SMCError::writeFailed(const std::string& text) {
    return {Kind::writeFailed, SMCErrorText::writeFailed + text, text, 0, 0};
}

SMCError SMCError::privilegedRequired() {
    return {Kind::privilegedRequired, SMCErrorText::privilegedRequired, {}, 0, 0};
}

SMCError SMCError::platform(const std::string& description) {
    // A platform error's description doubles as its payload, so two such errors compare equal only
    // when their texts match.
    return {Kind::platform, description, description, 0, 0};
}

} // namespace ventoral
