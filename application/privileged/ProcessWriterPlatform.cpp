// The writer's platform for this process: its installed paths, its controller service, the
// system bus and the main thread.
#include "application/privileged/PrivilegedSMCWriter.h"
#include "core/common/MainThread.h"
#include "platform/system/ProcessEnvironment.h"

#include <filesystem>
#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

namespace ventoral {

PrivilegedWriterPlatform processWriterPlatform(SMCService& smc) {
    PrivilegedWriterPlatform p;
    p.rootPrefix = testSetting(EnvironmentSetting::rootPrefix).value_or("");
    p.effectiveUid = [] { return geteuid(); };
    p.smc = [&smc]() -> SMCService& { return smc; };
    p.systemBus = openSystemBus;
    p.postToMain = postToMainThread;
    p.ownExecutableFolder = std::filesystem::path(ownExecutablePath()).parent_path().string();
    std::error_code error;
    p.currentDirectory = std::filesystem::current_path(error).string();
    p.sysfsRoot = sysfsRoot();
    return p;
}

} // namespace ventoral
