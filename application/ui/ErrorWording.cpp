/*
 * Rewrites an error message for the panels by replacing each known phrase from the SMC, helper and
 * privileged writer texts with Linux wording. The pairs are applied in table order, and a
 * rewritten copy is returned.
 */
#include "application/ui/ErrorWording.h"

#include "application/privileged/PrivilegedSMCWriter.h"
#include "core/helper/HelperProtocol.h"
#include "core/smc/SMCError.h"

#include <utility>

namespace ventoral {

std::string inLinuxWords(std::string_view message) {
    namespace Reply = HelperProtocol::Reply;
    constexpr std::string_view lowPowerFailed =
        "Failed to update Low Power Mode through the power profile";
    // A Low Power Mode failure is no fan setting's, whatever carried it.
    const std::string wrappedLowPower =
        std::string(SMCErrorText::writeFailed) + Reply::lowPowerModeFailed;
    // The two prefixed forms lead the table, so a Low Power Mode failure carried inside a write
    // failure is replaced whole, instead of its writeFailed prefix becoming fan-setting wording.
    const std::string wrappedProfile =
        std::string(SMCErrorText::writeFailed) + PrivilegedWriterText::lowPowerModeFailed;
    // Longest first where one contains another; a message may nest another's words.
    const std::pair<std::string_view, std::string_view> words[] = {
        {wrappedLowPower, lowPowerFailed},
        {wrappedProfile, PrivilegedWriterText::lowPowerModeFailed},
        {Reply::lowPowerModeFailed, lowPowerFailed},
        {SMCErrorText::privilegedRequired, "Root privileges required to change fan speeds"},
        {SMCErrorText::writeFailed, "Failed to write a fan setting: "},
        {SMCErrorText::keyNotFound, "No such fan or sensor setting: "},
        {SMCErrorText::unsupportedType, "Unsupported sensor data type: "},
        {SMCErrorText::callFailed, "Fan controller call failed"},
        {Reply::rpmFailedPrefix, "Direct fan write failed for fan "},
        {Reply::modeFailedPrefix, "Direct fan mode write failed for fan "},
        {PrivilegedWriterText::daemonWriteFailed, "The helper did not take the write over D-Bus"},
    };
    std::string text(message);
    // Each pair is applied to the whole text before the next one, so later pairs also search text
    // that earlier pairs produced.
    for (const auto& [original, replacement] : words) {
        // The search resumes past the inserted replacement, so a replacement that contains the
        // phrase it replaces is not rewritten again, and the loop ends.
        for (std::size_t at = text.find(original); at != std::string::npos;
             at = text.find(original, at + replacement.size())) {
            text.replace(at, original.size(), replacement);
        }
    }
    return text;
}

} // namespace ventoral
