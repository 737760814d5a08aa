/*
 * Reads the system policy file without blocking and turns every failure except absence into a
 * present but unusable reading. It also installs a new document by making its folder and writing
 * it atomically with mode 0644.
 */
#include "helper/policy/SystemPolicyFile.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ventoral {
namespace {

// Marking the file present makes the watcher log the problem and keep the last valid policy
// instead of handing fans back.
PolicyFileReading unusable(std::string why) {
    PolicyFileReading file;
    file.present = true;
    file.reading.problems.push_back({"", std::move(why)});
    return file;
}

} // namespace

PolicyFileReading readSystemPolicyFile(const std::string& path) {
    // Non-blocking: a pipe put in its place must not stop the daemon.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            // Only a missing file reads as absent; any other open failure is present but unusable.
            return {};
        }
        return unusable(std::string("cannot be read: ") + std::strerror(errno));
    }
    struct stat info {};
    PolicyFileReading file;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        file = unusable("not a plain file");
    } else {
        // The size limit is enforced while reading, so an oversized file is refused rather than
        // loaded whole.
        const WholeFile whole = readWholeFile(fd, SystemPolicyFile::sizeLimit);
        if (whole.tooLarge) {
            file = unusable(SystemPolicyFile::tooLarge());
        } else if (!whole.bytes) {
            file = unusable(std::string("cannot be read: ") + std::strerror(whole.error));
        } else {
            file.present = true;
            file.bytes = *whole.bytes;
            file.reading = readSystemPolicy(file.bytes);
        }
    }
    ::close(fd);
    return file;
}

std::optional<std::string> installSystemPolicyFile(const std::string& path,
                                                   std::string_view bytes) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    // Folders that already exist are no error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        return "cannot make " + folder.string() + ": " + error.message();
    }
    std::string why;
    if (!writeFileAtomically(path, bytes, 0644, &why)) {
        return "cannot write " + path + ": " + why;
    }
    return std::nullopt;
}

} // namespace ventoral
