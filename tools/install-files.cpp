// install-files: writes the files an installation puts beside the programs (the helper's unit,
// D-Bus policy and polkit actions, the application's menu entry) for the paths it is installed
// at, from the same texts the helper's own install writes.
#include "helper/install/HelperInstaller.h"
#include "platform/files/AtomicFile.h"
#include "platform/system/Autostart.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace ventoral;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "Usage: install-files OUTPUT-FOLDER DAEMON-PATH HELPER-PATH "
                             "APPLICATION-PROGRAM\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string daemon = argv[2];
    const std::string helper = argv[3];
    const std::string program = argv[4];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::pair<std::string, std::string> files[] = {
        {InstalledPath::unitName, systemdUnitText(daemon)},
        {std::filesystem::path(InstalledPath::busPolicyFile).filename(), dbusPolicyText()},
        {std::filesystem::path(InstalledPath::polkitActionsFile).filename(),
         polkitActionsText(helper)},
        {std::string(Autostart::entryName), Autostart::menuEntryText(program)},
    };
    for (const auto& [name, text] : files) {
        std::string why;
        if (!writeFileAtomically(folder + "/" + name, text, 0644, &why)) {
            std::fprintf(stderr, "install-files: %s: %s\n", name.c_str(), why.c_str());
            return 1;
        }
    }
    return 0;
}
