/*
 * Gathers the pieces for running the helper program outside the daemon: a byte-level UTF-8 check
 * of its output, the text of a speed argument, file-mode tests, the search for which helper binary
 * to use, and a blocking run that turns the helper's exit into a WriteResult. HelperLocator
 * prefers an installed set-user-id copy, then a copy beside this program or in the build tree,
 * then any executable installed copy; `installSource` puts the local copy first.
 * `runHelperProcess` goes through `sudo -n` when the helper is not set-user-id.
 */
#include "application/privileged/HelperProcess.h"

#include "core/common/Format.h"
#include "platform/process/ProcessRunner.h"

#include <charconv>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ventoral {

// Checks only the byte pattern: a lead byte of 110xxxxx needs one continuation byte, 1110xxxx two,
// and 11110xxx three; any other byte of 0x80 or above, such as a stray continuation byte, fails.
bool isValidUTF8(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        if (c >= 0x80) {
            if ((c >> 5) == 0x6) {
                extra = 1;
            } else if ((c >> 4) == 0xE) {
                extra = 2;
            } else if ((c >> 3) == 0x1E) {
                extra = 3;
            } else {
                return false;
            }
        }
        // This catches a sequence cut short at the end of the text: a final "\xC3" gives n - i = 1
        // and extra = 1, so the text is rejected. ASCII bytes have extra = 0 and always pass this
        // test.
        if (n - i <= extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            // Each continuation byte must look like 10xxxxxx.
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

std::string shortestSpeedText(float rpm) {
    char buffer[64];
    // Fixed notation with no precision gives the shortest digits that read back as the same float,
    // but without a forced fraction: 1800.0f becomes "1800", and 1234.5f becomes "1234.5".
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, rpm, std::chars_format::fixed);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // Adds the missing fraction, so "1800" becomes "1800.0".
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

bool isExecutableFile(const std::string& path) {
    // The file must be a regular file that this process may execute, so directories with the
    // execute bit fail.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Tests only that root owns the file and that the set-user-id bit is set; callers pair this with
// isExecutableFile.
bool isHelperSetuid(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_uid == 0 && (st.st_mode & S_ISUID) != 0;
}

bool isHelperOwnedByRoot(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_uid == 0;
}

// The first executable candidate wins, in this order: beside this program, the build-tree sibling,
// then cwd-relative debug, release and sanitize builds. The winner is normalised, so
// "/a/bin/../helper/VentoralHelper" is returned as "/a/helper/VentoralHelper".
std::optional<std::string> HelperLocator::bundledOrBuildHelper() const {
    std::vector<std::string> candidates;
    if (!ownExecutableFolder.empty()) {
        candidates.push_back(ownExecutableFolder + "/VentoralHelper");
        // The application's place in this project's build tree, beside the helper's.
        candidates.push_back(ownExecutableFolder + "/../helper/VentoralHelper");
    }
    if (!currentDirectory.empty()) {
        for (const char* build :
             {"/build/debug/helper/VentoralHelper", "/build/release/helper/VentoralHelper",
              "/build/sanitize/helper/VentoralHelper"}) {
            candidates.push_back(currentDirectory + build);
        }
    }
    for (const std::string& candidate : candidates) {
        if (isExecutableFile(candidate)) {
            return std::filesystem::path(candidate).lexically_normal().string();
        }
    }
    return std::nullopt;
}

InstallLayout HelperLocator::installedLayout() const {
    // The packaged layout shares the self-installed prefix; it wins only when its daemon binary is
    // executable.
    InstallLayout packaged = InstallLayout::packaged(layout.prefix);
    return isExecutableFile(packaged.daemonBinary()) ? packaged : layout;
}

std::optional<std::string> HelperLocator::helperToRun() const {
    const InstallLayout packaged = InstallLayout::packaged(layout.prefix);
    // Checked in this order: the packaged layout before the self-installed one, and the daemon
    // binary before the command binary within each.
    const std::string installed[] = {packaged.daemonBinary(), packaged.commandBinary(),
                                     layout.daemonBinary(), layout.commandBinary()};
    for (const std::string& path : installed) {
        if (isExecutableFile(path) && isHelperSetuid(path)) {
            return path;
        }
    }
    // A local copy is chosen ahead of installed copies that are not set-user-id, which are run
    // through sudo.
    if (auto bundled = bundledOrBuildHelper()) {
        return bundled;
    }
    // The second pass accepts any executable installed copy, which is then run through sudo.
    for (const std::string& path : installed) {
        if (isExecutableFile(path)) {
            return path;
        }
    }
    return std::nullopt;
}

std::optional<std::string> HelperLocator::installSource() const {
    // The local copy comes first, so an install copies this program's own helper rather than the
    // one already installed.
    if (auto bundled = bundledOrBuildHelper()) {
        return bundled;
    }
    return helperToRun();
}

WriteResult runHelperProcess(const std::string& helperPath, bool isSetuid,
                             const std::vector<std::string>& arguments,
                             const std::string& sudoPath) {
    std::string program = helperPath;
    std::vector<std::string> argv = arguments;
    if (!isSetuid) {
        program = sudoPath;
        // For example, arguments {cmd, "0", "1800.0"} on a helper that is not set-user-id run as
        // `sudo -n <helper> cmd 0 1800.0`.
        argv.insert(argv.begin(), {"-n", helperPath});
    }
    auto run = runProgramCapturingOutput(program, argv);
    if (!run.started) {
        return SMCError::platform(run.launchError);
    }
    if (run.exitStatus == 0) {
        return std::nullopt;
    }
    // Output that is not valid UTF-8 is dropped, so the exit-code message is used instead.
    std::string message =
        isValidUTF8(run.output) ? std::string(trimWhitespace(run.output)) : std::string();
    if (message.empty()) {
        message = HelperProcessText::helperExitCode + std::to_string(run.exitStatus);
    }
    // Exit 2, or sudo's password text anywhere in the message, is reported as a missing
    // authorization, whatever else was printed.
    if (message.find(HelperProcessText::passwordRequired) != std::string::npos ||
        run.exitStatus == 2) {
        return SMCError::privilegedRequired();
    }
    return SMCError::writeFailed(message);
}

} // namespace ventoral
