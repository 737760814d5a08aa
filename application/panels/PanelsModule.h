#pragma once

#include "application/tray/PanelWindows.h"

#include <string>
#include <vector>

namespace ventoral::PanelsModule {

inline constexpr const char* fileName = "libventoral-panels.so";
inline constexpr const char* entryPoint = "ventoralMakePanelWindows";
using Entry = PanelWindows* (*)(FanViewModel* engine, PanelWindows::Settings* settings);
// The version it was built as: only a program of the same version may use it.
inline constexpr const char* versionPoint = "ventoralPanelsVersion";
using Version = const char* (*)();

// Where the module is looked for: beside the program (a build tree); in the library folder
// beside the program's folder (an installed tree, wherever its prefix was put); where it was
// configured to be installed.
std::vector<std::string> candidates(const std::string& programFolder,
                                    const std::string& besideLibraries,
                                    const std::string& installedFolder);

// Loads the module on first use and makes the panels with it. When it cannot be loaded, or is
// of another version than the program's, `failed` hears why, once, and no panels are made.
PanelWindowsFactory loader(std::vector<std::string> candidates, std::string programVersion,
                           std::function<void(const std::string& why)> failed);

} // namespace ventoral::PanelsModule
