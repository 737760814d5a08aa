/*
 * Checks that inLinuxWords rewrites the engine's error messages into the wording the panels show,
 * and that Dashboard::errorText gives the same result. Each case pairs a raw message with its
 * expected text: messages from SMCError's writeFailed, keyNotFound, callFailed and
 * privilegedRequired, a nested daemon failure reworded as a D-Bus failure, messages already fit to
 * show passed through unchanged, and an empty message staying empty.
 */
#include "application/ui/ErrorWording.h"

#include "application/ui/DashboardPresenter.h"
#include "core/smc/SMCError.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

TEST(ErrorWording, ThePanelsSayWhatHappenedInLinuxWords) {
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {SMCError::writeFailed("F0Tg").what(), "Failed to write a fan setting: F0Tg"},
        // Nested: the writer's failure carrying the daemon's.
        {SMCError::writeFailed("XPC write failed").what(),
         "Failed to write a fan setting: The helper did not take the write over D-Bus"},
        {SMCError::keyNotFound("F3Md").what(), "No such fan or sensor setting: F3Md"},
        {SMCError::callFailed(-536870206, 132).what(),
         "Fan controller call failed (kr: -536870206, result: 132)"},
        {SMCError::privilegedRequired().what(), "Root privileges required to change fan speeds"},
        {SMCError::writeFailed("Failed to update Low Power Mode via pmset").what(),
         "Failed to update Low Power Mode through the power profile"},
        {SMCError::writeFailed("Low Power Mode could not be switched: no power profile daemon "
                               "or platform profile accepted it")
             .what(),
         "Low Power Mode could not be switched: no power profile daemon or platform profile "
         "accepted it"},
        {"Direct SMC write failed for fan 2: busy", "Direct fan write failed for fan 2: busy"},
        {"Helper not found", "Helper not found"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The raw message is streamed on failure to name the case that broke.
        EXPECT_EQ(inLinuxWords(c.message), c.shown) << c.message;
    }
    // errorText must apply the same rewording as inLinuxWords.
    EXPECT_EQ(Dashboard::errorText(SMCError::writeFailed("x").what()),
              "Failed to write a fan setting: x");
}

} // namespace
} // namespace ventoral
