// VentoralController: the tray application, or one of its two command-line modes.
#include "application/engine/FanViewModel.h"
#include "application/engine/TerminationSignals.h"
#include "application/menubar/ApplicationIcon.h"
#include "application/panels/PanelsModule.h"
#include "application/privileged/PrivilegedSMCWriter.h"
#include "application/shell/ControllerServices.h"
#include "application/shell/SingleInstance.h"
#include "application/shell/TrayApplication.h"
#include "application/shell/VerificationReport.h"
#include "application/ui/PopoverPresenter.h"
#include "core/common/MainThread.h"
#include "platform/smc/SharedSMCService.h"
#include "platform/system/Autostart.h"
#include "platform/system/DesktopPowerSettings.h"
#include "platform/system/ProcessEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QMetaObject>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* usage =
    "Usage: VentoralController [--verify | --install-helper | --help]\n"
    "  (no argument)     run the fan controller until it is quit\n"
    "  --verify          print what this machine's fans, sensors, battery and privileges look\n"
    "                    like, and exit\n"
    "  --install-helper  install the privileged helper (run as root), and exit\n";

bool hasArgument(int argc, char** argv, const char* wanted) {
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == wanted) {
            return true;
        }
    }
    return false;
}

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return (x && *x) || (wayland && *wayland) || (platform && *platform);
}

ventoral::MenuBarPageModel::StartAtLogin startAtLogin() {
    const auto autostart =
        std::make_shared<ventoral::Autostart>(ventoral::Autostart::forThisProgram());
    return {[autostart] { return autostart->isEnabled(); },
            [autostart](bool enabled) { return autostart->setEnabled(enabled); }};
}

ventoral::PopoverModel::Actions popoverActions() {
    ventoral::PopoverModel::Actions actions;
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const char* path = std::getenv("PATH");
    actions.batterySettingsCommand = ventoral::desktopPowerSettingsCommand(
        desktop ? desktop : "", [path](const std::string& program) {
            return ventoral::isProgramOnPath(program, path ? path : "");
        });
    actions.startDetached = [](const std::vector<std::string>& command) {
        QStringList arguments;
        for (std::size_t i = 1; i < command.size(); ++i) {
            arguments << QString::fromStdString(command[i]);
        }
        QProcess::startDetached(QString::fromStdString(command.front()), arguments);
    };
    actions.quit = [] { QCoreApplication::quit(); };
    return actions;
}

// The panels come from a module, loaded when one is first opened.
ventoral::PanelWindowsFactory panelsModule() {
    const std::string program = ventoral::ownExecutablePath();
    const auto slash = program.rfind('/');
    return ventoral::PanelsModule::loader(
        ventoral::PanelsModule::candidates(slash == std::string::npos ? std::string()
                                                                      : program.substr(0, slash),
                                           VENTORAL_PANELS_LIBRARY_FOLDER, VENTORAL_PANELS_FOLDER),
        VENTORAL_VERSION, [](const std::string& why) {
            std::fprintf(stderr, "VentoralController: the panels cannot be shown: %s\n",
                         why.c_str());
        });
}

} // namespace

int main(int argc, char** argv) {
    using namespace ventoral;
    if (hasArgument(argc, argv, "--help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    // The two modes run before anything graphical or the engine exists.
    if (hasArgument(argc, argv, "--verify")) {
        ControllerServices services;
        VerificationSources sources{services.smc(),        services.power(),  services.presets(),
                                    services.simulation(), services.writer(), geteuid()};
        writeVerificationReport(std::cout, sources);
        std::cout.flush();
        return 0;
    }
    if (hasArgument(argc, argv, "--install-helper")) {
        // Only the writer: run as root, nothing of the user's settings may be touched.
        const auto smc = makeProcessSMCService();
        const auto writer = PrivilegedSMCWriter::make(processWriterPlatform(*smc));
        const int status = installHelper(std::cout, *writer, geteuid(), ownExecutablePath());
        std::cout.flush();
        return status;
    }

    std::unique_ptr<QCoreApplication> app;
    const bool graphical = hasDisplay();
    if (graphical) {
        // The panels draw their own look over the plain controls style, the same on every
        // desktop (and as the snapshots show it).
        qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
        app = std::make_unique<QApplication>(argc, argv);  // the tray's menu is a QMenu
        QGuiApplication::setQuitOnLastWindowClosed(false); // closing the dashboard is no quit
        QGuiApplication::setDesktopFileName(QString::fromUtf8(PopoverText::applicationId.data(),
                                                              PopoverText::applicationId.size()));
        QGuiApplication::setWindowIcon(ApplicationIcon::icon());
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv); // headless: the loop alone
    }
    setMainThreadExecutor([](MainThreadJob job) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job),
                                  Qt::QueuedConnection);
    });
    // One instance per session: a second launch reopens the first, before it touches a fan.
    std::unique_ptr<TrayApplication> desktop;
    SingleInstance instance(QDBusConnection::sessionBus(), [&desktop] {
        if (desktop) {
            desktop->reopen();
        }
    });
    switch (instance.claim()) {
    case SingleInstance::Outcome::reopened:
        return 0;
    case SingleInstance::Outcome::otherRunning:
        std::fputs("VentoralController: already running in this session\n", stderr);
        return 0;
    case SingleInstance::Outcome::first:
    case SingleInstance::Outcome::unshared:
        break;
    }
    // Quitting (the menu, Ctrl+Q, the session ending) removes the item before the engine,
    // connected later, hands the fans back.
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit, [&desktop] {
        if (desktop) {
            desktop->removeTray();
        }
    });
    // Taken before the engine starts, so a stop request during start-up ends cleanly too.
    FanViewModel* engine = nullptr;
    TerminationSignals terminations([&engine, &desktop](int) {
        if (desktop) {
            desktop->removeTray(); // gone at once, even while the fans are handed back
        }
        if (engine) {
            engine->handleTermination();
        }
        QCoreApplication::quit();
    });
    // Static, so that a process ended from inside (the display's connection lost, a fatal
    // error) still tears it down in order and hands the fans back; after a normal end that
    // does nothing more.
    static ControllerServices services;
    engine = &services.engine();
    // What the user must know goes to standard error too.
    QObject::connect(engine, &FanViewModel::lastErrorMessageChanged, [engine] {
        if (const auto& message = engine->lastErrorMessage()) {
            std::fprintf(stderr, "VentoralController: %s\n", message->c_str());
        }
    });
    if (const auto& message = engine->lastErrorMessage()) {
        std::fprintf(stderr, "VentoralController: %s\n", message->c_str());
    }
    if (graphical) {
        const char* currentDesktop = std::getenv("XDG_CURRENT_DESKTOP");
        desktop = std::make_unique<TrayApplication>(
            *engine, TrayApplication::Settings{
                         QDBusConnection::sessionBus(), currentDesktop ? currentDesktop : "",
                         [] { QCoreApplication::quit(); }, popoverActions(), startAtLogin(),
                         std::string(VENTORAL_VERSION),
                         [](DaemonHandBackListener listener) {
                             services.writer().onDaemonHandBacks(std::move(listener));
                         },
                         panelsModule()});
        desktop->launch();
    }
    const int status = app->exec();
    if (desktop) {
        desktop->removeTray(); // the item goes before the fans are handed back
    }
    services.handBack(); // a second call does nothing
    desktop.reset();
    engine = nullptr;
    services.shutDown(); // before the application object goes with its event dispatcher
    return status;
}
