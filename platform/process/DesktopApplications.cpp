/*
 * Finds the user's running applications by matching desktop entries against the executables of the
 * user's processes. parseDesktopEntry reads one entry's main group, drops entries that are not
 * shown applications, resolves the Exec program through the caller's lookup and picks a localized
 * name. The resolved program then maps to a bundle through bundleOf. DesktopApplications keeps the
 * parsed entries with each application folder's modification time, and list and iconFor both take
 * the mutex before reloadIfChanged, so reloads never overlap.
 */
#include "platform/process/DesktopApplications.h"

#include "platform/process/ProcfsProcessTable.h"
#include "platform/sysfs/SysfsFiles.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ventoral {
namespace {

// Uses `fallback` when the variable is unset or empty, and keeps only absolute parts: "a::/x:/y"
// gives "/x" and "/y", and an empty fallback gives no folders at all.
std::vector<std::string> splitList(const char* text, const std::string& fallback) {
    std::string value = text && *text ? text : fallback;
    std::vector<std::string> parts;
    std::stringstream in(value);
    for (std::string part; std::getline(in, part, ':');) {
        if (!part.empty() && part.front() == '/') {
            parts.push_back(part);
        }
    }
    return parts;
}

// The first word of an Exec line, past "env" and its assignments, with quotes removed.
std::optional<std::string> programOfExec(const std::string& exec) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    // Backslash escapes count only inside quotes, and a quote starts a word even when empty: `env
    // A=1 "/opt/my app/run" %U` splits into env, A=1, "/opt/my app/run" and %U.
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    std::size_t i = 0;
    // Skips "env" and every NAME=value after it, so the example above yields "/opt/my app/run"; an
    // empty quoted word in that place yields none.
    if (i < words.size() && (words[i] == "env" || words[i] == "/usr/bin/env")) {
        ++i;
        while (i < words.size() && words[i].find('=') != std::string::npos) {
            ++i;
        }
    }
    if (i >= words.size() || words[i].empty()) {
        return std::nullopt;
    }
    return words[i];
}

bool isTrue(const std::string& value) {
    return value == "true";
}

// For "de_DE.UTF-8@euro" this gives "de_DE" with the country and "de" without it.
std::string localeLanguage(const std::string& locale, bool withCountry) {
    std::string tag = locale.substr(0, locale.find_first_of(".@"));
    return withCountry ? tag : tag.substr(0, tag.find('_'));
}

} // namespace

// Tries each root in turn: "/opt/foo/bin/foo" gives "/opt/foo", and
// "/usr/lib/x86_64-linux-gnu/app/bin/app" gives "/usr/lib/x86_64-linux-gnu/app". A file lying
// directly in a root, such as "/usr/lib/foo", matches no folder and stands for itself.
std::string bundleOf(const std::string& program) {
    static const char* const roots[] = {
        "/opt/",       "/usr/lib/",       "/usr/lib64/",      "/usr/libexec/",
        "/usr/share/", "/usr/local/lib/", "/usr/local/share/"};
    for (const char* root : roots) {
        const std::string prefix = root;
        if (program.rfind(prefix, 0) != 0) {
            continue;
        }
        std::string rest = program.substr(prefix.size());
        std::string first = rest.substr(0, rest.find('/'));
        std::string folder = prefix + first;
        if (first.find("-linux-gnu") != std::string::npos) { // a multiarch folder
            std::string inner = rest.substr(first.size() + 1);
            folder += "/" + inner.substr(0, inner.find('/'));
            rest = inner;
        }
        if (rest.find('/') != std::string::npos) {
            return folder;
        }
    }
    return program;
}

std::optional<DesktopEntry> parseDesktopEntry(
    const std::string& text, const std::string& locale,
    const std::function<std::optional<std::string>(const std::string&)>& findProgram) {
    // Only keys inside the [Desktop Entry] group are kept, trimmed of spaces and tabs; emplace
    // keeps the first of duplicate keys.
    std::map<std::string, std::string> values;
    bool inMainGroup = false;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        auto eq = line.find('=');
        if (!inMainGroup || eq == std::string::npos) {
            continue;
        }
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t") + 1);
            return s;
        };
        values.emplace(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    auto value = [&](const std::string& key) -> std::string {
        auto found = values.find(key);
        return found == values.end() ? "" : found->second;
    };
    // Hidden and NoDisplay hide the entry only when exactly "true".
    if (value("Type") != "Application" || isTrue(value("Hidden")) || isTrue(value("NoDisplay"))) {
        return std::nullopt;
    }
    auto program = programOfExec(value("Exec"));
    if (!program) {
        return std::nullopt;
    }
    // An entry whose program is not installed is dropped here.
    auto path = findProgram(*program);
    if (!path) {
        return std::nullopt;
    }
    std::string name;
    // Tries "Name[de_DE]", then "Name[de]", then "Name"; with none set, the program's file name is
    // used.
    for (const std::string& key :
         {"Name[" + localeLanguage(locale, true) + "]",
          "Name[" + localeLanguage(locale, false) + "]", std::string("Name")}) {
        if (!(name = value(key)).empty()) {
            break;
        }
    }
    if (name.empty()) {
        name = path->substr(path->rfind('/') + 1);
    }
    // The bundle comes from the resolved path, so a program reached through a link maps to its
    // real installation folder.
    return DesktopEntry{name, bundleOf(*path), value("Icon")};
}

DesktopApplications::DesktopApplications(Settings settings) : settings_(std::move(settings)) {}

DesktopApplications::Settings
DesktopApplications::settingsFromEnvironment(const std::string& procRoot, uid_t user) {
    const char* home = std::getenv("HOME");
    // The user's data folder comes first, so its entries win over system entries with the same
    // file name in reloadIfChanged.
    std::vector<std::string> folders;
    for (const auto& folder :
         splitList(std::getenv("XDG_DATA_HOME"), home ? std::string(home) + "/.local/share" : "")) {
        folders.push_back(folder + "/applications");
    }
    for (const auto& folder :
         splitList(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share")) {
        folders.push_back(folder + "/applications");
    }
    std::string locale;
    // The first non-empty of LC_ALL, LC_MESSAGES and LANG decides the locale; with none set, it
    // stays empty.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(name); v && *v) {
            locale = v;
            break;
        }
    }
    return {folders, splitList(std::getenv("PATH"), "/usr/local/bin:/usr/bin:/bin"), locale,
            procRoot, user};
}

// Must be called with the mutex held. A folder that cannot be read is recorded with a zero time,
// so its appearing later also counts as a change.
void DesktopApplications::reloadIfChanged() {
    std::vector<timespec> times;
    for (const std::string& folder : settings_.applicationFolders) {
        struct stat st {};
        times.push_back(::stat(folder.c_str(), &st) == 0 ? st.st_mtim : timespec{});
    }
    auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    if (loaded_ &&
        std::equal(times.begin(), times.end(), folderTimes_.begin(), folderTimes_.end(), same)) {
        return;
    }
    // An absolute program is resolved as it is, a relative one with a slash is refused, and a bare
    // name is looked up through PATH in order, the first executable winning. The program is never
    // empty, as programOfExec refuses that.
    auto findProgram = [this](const std::string& program) -> std::optional<std::string> {
        if (program.front() == '/') {
            return sysfs::resolve(program);
        }
        if (program.find('/') != std::string::npos) {
            return std::nullopt;
        }
        for (const std::string& folder : settings_.programPath) {
            const std::string candidate = folder + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0) {
                return sysfs::resolve(candidate);
            }
        }
        return std::nullopt;
    };
    std::vector<DesktopEntry> entries;
    std::set<std::string> seenFiles, seenBundles;
    for (const std::string& folder : settings_.applicationFolders) {
        // Names arrive sorted, so within one folder the order is fixed; a file name already seen
        // in an earlier folder is skipped.
        for (const std::string& file : sysfs::list(folder)) {
            // A user's entry hides the system's of the same name.
            if (file.size() < 8 || file.compare(file.size() - 8, 8, ".desktop") != 0 ||
                !seenFiles.insert(file).second) {
                continue;
            }
            std::ifstream stream(folder + "/" + file);
            std::stringstream text;
            text << stream.rdbuf();
            auto entry = parseDesktopEntry(text.str(), settings_.locale, findProgram);
            // A second entry for the same bundle is dropped, so each bundle is listed once, from
            // the first entry found.
            if (entry && seenBundles.insert(entry->bundle).second) {
                entries.push_back(std::move(*entry));
            }
        }
    }
    entries_ = std::move(entries);
    folderTimes_ = std::move(times);
    loaded_ = true;
}

std::optional<std::string> DesktopApplications::iconFor(const std::string& bundle) {
    std::lock_guard guard(mutex_);
    reloadIfChanged();
    for (const DesktopEntry& entry : entries_) {
        if (entry.bundle == bundle && !entry.icon.empty()) {
            return entry.icon;
        }
    }
    return std::nullopt;
}

std::vector<RunningApplication> DesktopApplications::list() {
    std::lock_guard guard(mutex_);
    reloadIfChanged();
    ProcfsProcessTable processes(settings_.procRoot, settings_.user, 100);
    std::set<std::string> programs;
    for (std::int32_t pid : processes.listProcessIds(SIZE_MAX)) {
        if (auto path = processes.executablePath(pid)) {
            programs.insert(*path);
        }
    }
    std::vector<RunningApplication> running;
    for (const DesktopEntry& entry : entries_) {
        // Programs inside the bundle sort right after its own path (with siblings such as
        // "/opt/x-y" possibly between), so only that stretch is looked at.
        bool inside = false;
        // For bundle "/opt/x" with programs "/opt/x-y/run" and "/opt/x/run", both share the
        // prefix, and '-' sorts before '/'. The first fails the check on the next character, the
        // second passes. An exact match counts when the bundle is a program file.
        for (auto it = programs.lower_bound(entry.bundle);
             !inside && it != programs.end() && it->rfind(entry.bundle, 0) == 0; ++it) {
            inside = it->size() == entry.bundle.size() || (*it)[entry.bundle.size()] == '/';
        }
        if (inside) {
            running.push_back({entry.bundle, entry.name});
        }
    }
    return running;
}

} // namespace ventoral
