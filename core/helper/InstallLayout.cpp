/*
 * Builds the install paths for the two layouts, choosing the packaged or self-installed path for
 * each file by kind. Each path is the prefix joined directly to an absolute path, so the prefix
 * "/tmp/root" gives "/tmp/root/usr/bin/systemctl".
 */
#include "core/helper/InstallLayout.h"

#include "core/policy/SystemPolicy.h"

#include <filesystem>

namespace ventoral {

const char* InstallLayout::installedDaemonBinary() const {
    return kind == Kind::packaged ? PackagedPath::daemonBinary : InstalledPath::daemonBinary;
}

const char* InstallLayout::installedCommandBinary() const {
    return kind == Kind::packaged ? PackagedPath::commandBinary : InstalledPath::commandBinary;
}

std::string InstallLayout::unitFile() const {
    return prefix + (kind == Kind::packaged ? PackagedPath::unitFile : InstalledPath::unitFile);
}

std::string InstallLayout::systemPolicyFile() const {
    // The system policy file has the same path in both layouts.
    return prefix + SystemPolicyFile::path;
}

std::string InstallLayout::policyFile() const {
    return prefix +
           (kind == Kind::packaged ? PackagedPath::busPolicyFile : InstalledPath::busPolicyFile);
}

std::string InstallLayout::systemctl() const {
    namespace fs = std::filesystem;
    // Candidates are tried in order, and the first that is a regular file with any execute bit set
    // is used.
    for (const char* candidate : {"/usr/bin/systemctl", "/bin/systemctl"}) {
        const std::string path = prefix + candidate;
        std::error_code error;
        // The error_code overload reports a missing path instead of throwing. fs::status follows
        // symlinks, so a link to the binary counts.
        const auto status = fs::status(path, error);
        if (!error && fs::is_regular_file(status) &&
            (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                     fs::perms::others_exec)) != fs::perms::none) {
            return path;
        }
    }
    // If neither candidate is found, the first candidate's path is returned anyway, whether or not
    // it exists.
    return prefix + "/usr/bin/systemctl";
}

} // namespace ventoral
