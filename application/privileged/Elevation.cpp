/*
 * Maps one pkexec run onto an ElevationOutcome: a run that did not start, or a failure with no
 * output, is unavailable; exit 0 is success; exit 126 is the dismissed prompt; any other status is
 * a failure carrying the trimmed output.
 */
#include "application/privileged/Elevation.h"

#include "core/common/Format.h"
#include "platform/process/ProcessRunner.h"

namespace ventoral {

ElevationOutcome runWithPkexec(const std::string& pkexecPath,
                               const std::vector<std::string>& command) {
    auto run = runProgramCapturingOutput(pkexecPath, command);
    if (!run.started) {
        return {ElevationOutcome::Kind::unavailable, {}};
    }
    if (run.exitStatus == 0) {
        return {ElevationOutcome::Kind::succeeded, {}};
    }
    // Status 126 is reported as the dismissed prompt, whatever was printed.
    if (run.exitStatus == 126) {
        return {ElevationOutcome::Kind::failed, ElevationText::promptDismissed};
    }
    std::string message = std::string(trimWhitespace(run.output));
    // A non-zero exit with nothing printed counts as unavailable rather than as a failure with an
    // empty message.
    if (message.empty()) {
        return {ElevationOutcome::Kind::unavailable, {}};
    }
    return {ElevationOutcome::Kind::failed, message};
}

} // namespace ventoral
