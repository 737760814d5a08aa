/*
 * Maps each write mode to the label shown to the user and back again. The reverse lookup goes
 * through allPrivilegedWriteModes and compares labels exactly, so each label must stay distinct,
 * and a mode left out of that array can never be parsed.
 */
#include "application/privileged/PrivilegedWriteMode.h"

namespace ventoral {

std::string_view rawValue(PrivilegedWriteMode mode) {
    switch (mode) {
    case PrivilegedWriteMode::directRoot:
        return "Direct Root (Full Hardware Access)";
    case PrivilegedWriteMode::dbusDaemon:
        return "Privileged XPC Daemon"; // the report's words, kept
    case PrivilegedWriteMode::privilegedHelper:
        return "Privileged Helper Tool";
    case PrivilegedWriteMode::unauthorized:
        return "Authorization Required (Read-Only)";
    case PrivilegedWriteMode::simulationOnly:
        return "Simulated / Safe Observation";
    }
    return "";
}

// The match is exact and case-sensitive: "direct root (full hardware access)" gives nullopt.
std::optional<PrivilegedWriteMode> privilegedWriteModeFromRaw(std::string_view raw) {
    for (PrivilegedWriteMode mode : allPrivilegedWriteModes) {
        if (rawValue(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}

} // namespace ventoral
