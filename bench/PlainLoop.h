#pragma once

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace ventoral {

// Exactly the files a pass opens, read in a plain loop: the floor for that pass. By whole
// paths, as the simplest program would; or, with `atFolders`, relative to descriptors of
// their folders held open, as the tick itself opens them.
class PlainLoop {
public:
    explicit PlainLoop(const std::map<std::string, int>& files, bool atFolders = false) {
        for (const auto& [path, count] : files) {
            Entry entry{path, std::filesystem::is_directory(path), AT_FDCWD, path};
            const auto slash = path.rfind('/');
            if (atFolders && !entry.folder && slash != std::string::npos) {
                const std::string parent = path.substr(0, slash);
                auto [folder, added] = folders_.try_emplace(parent, -1);
                if (added) {
                    folder->second = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                }
                entry.at = folder->second;
                entry.name = path.substr(slash + 1);
            }
            entries_.push_back(std::move(entry));
        }
    }
    ~PlainLoop() {
        for (const auto& [path, fd] : folders_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    PlainLoop(const PlainLoop&) = delete;
    PlainLoop& operator=(const PlainLoop&) = delete;

    std::size_t size() const { return entries_.size(); }
    void run() {
        char buffer[4096];
        for (const auto& entry : entries_) {
            if (entry.folder) {
                if (DIR* dir = ::opendir(entry.path.c_str())) {
                    while (::readdir(dir)) {
                    }
                    ::closedir(dir);
                }
                continue;
            }
            int fd = ::openat(entry.at, entry.name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
                ::close(fd);
            }
        }
    }

private:
    struct Entry {
        std::string path;
        bool folder = false;
        int at = AT_FDCWD;
        std::string name; // relative to `at`
    };
    std::vector<Entry> entries_;
    std::map<std::string, int> folders_;
};

} // namespace ventoral
