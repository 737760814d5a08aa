/*
 * Finds the panels module on disk and binds its factory function on first use. `candidates` builds
 * the ordered list of paths to try, and `loader` returns a factory closure that walks that list,
 * opens each existing file, checks its version symbol against the program's version, and then
 * resolves the entry point. Once an entry is bound it stays in the closure, and every later call
 * makes panels straight away. Until then, each call tries the whole list again, and only the first
 * failure is reported.
 */
#include "application/panels/PanelsModule.h"

#include <dlfcn.h>
#include <unistd.h>

namespace ventoral::PanelsModule {

// The order sets precedence: beside the program first, then its sibling library folder, then the
// configured install folder. For example, "/opt/v/bin" and "lib" give
// "/opt/v/bin/libventoral-panels.so" and then "/opt/v/bin/../lib/libventoral-panels.so".
std::vector<std::string> candidates(const std::string& programFolder,
                                    const std::string& besideLibraries,
                                    const std::string& installedFolder) {
    std::vector<std::string> paths;
    // The library-folder path is relative to the program folder, so it is skipped when the program
    // folder is empty; if all three inputs are empty, the list is empty and the factory reports
    // the file as not found.
    if (!programFolder.empty()) {
        paths.push_back(programFolder + "/" + fileName);
        if (!besideLibraries.empty()) {
            paths.push_back(programFolder + "/../" + besideLibraries + "/" + fileName);
        }
    }
    if (!installedFolder.empty()) {
        paths.push_back(installedFolder + "/" + fileName);
    }
    return paths;
}

PanelWindowsFactory loader(std::vector<std::string> candidates, std::string programVersion,
                           std::function<void(const std::string& why)> failed) {
    // `entry` and `reported` live in the mutable closure, so they carry over between calls of the
    // same factory: a bound entry is never looked up again, and a failure is reported only once.
    return [candidates = std::move(candidates), programVersion = std::move(programVersion),
            failed = std::move(failed), entry = Entry{}, reported = false](
               FanViewModel& engine,
               PanelWindows::Settings settings) mutable -> std::unique_ptr<PanelWindows> {
        std::string why;
        // With an entry already bound, the loop stops at its first step, so later calls never open
        // the files again.
        for (const std::string& path : candidates) {
            if (entry) {
                break;
            }
            // Files that do not exist leave `why` untouched, so the "not found" message appears
            // only when none of the candidates exists.
            if (::access(path.c_str(), F_OK) != 0) {
                continue;
            }
            // Kept loaded for the life of the process: its classes outlive any one window.
            void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* error = ::dlerror();
                // `why` keeps the last failure seen; a later candidate that also fails overwrites
                // it.
                why = error ? error : path + ": cannot be loaded";
                continue;
            }
            const auto version = reinterpret_cast<Version>(::dlsym(handle, versionPoint));
            if (!version) {
                why = path + ": not the panels module";
            } else if (version() != programVersion) {
                // After an upgrade the installed module may be newer than the running program.
                why = path + " is of version " + version() + ", this program of version " +
                      programVersion + ": start the program again to show the panels";
            } else if (!(entry = reinterpret_cast<Entry>(::dlsym(handle, entryPoint)))) {
                why = path + ": not the panels module";
            }
            // A handle is closed whenever its file was rejected; the handle that supplied the
            // entry is never closed.
            if (!entry) {
                ::dlclose(handle);
            }
        }
        if (!entry) {
            // The failure callback is called only once per factory; every failed call still
            // returns null.
            if (!reported && failed) {
                reported = true;
                failed(why.empty() ? std::string(fileName) + " was not found" : why);
            }
            return nullptr;
        }
        // `settings` is passed by address and the module's entry moves out of it; the returned
        // object is owned by the caller's unique_ptr.
        return std::unique_ptr<PanelWindows>(entry(&engine, &settings));
    };
}

} // namespace ventoral::PanelsModule
