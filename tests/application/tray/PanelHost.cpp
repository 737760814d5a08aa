#include "tests/application/tray/PanelHost.h"

namespace ventoral::testing {

PanelHost& PanelHost::get() {
    // Given to Google Test before it runs, which sets it up after the application exists and
    // tears it down before the application goes.
    static PanelHost* host = [] {
        auto* environment = new PanelHost();
        ::testing::AddGlobalTestEnvironment(environment);
        return environment;
    }();
    return *host;
}

void PanelHost::SetUp() {
    machine = new ScenarioEngine();
    services = new PanelServices(machine->engine());
    registerPanelModule(*services);
    qml = new QQmlEngine();
}

void PanelHost::TearDown() {
    delete qml;
    delete services;
    delete machine;
    qml = nullptr;
    services = nullptr;
    machine = nullptr;
}

namespace {
[[maybe_unused]] const PanelHost& registered = PanelHost::get();
} // namespace

} // namespace ventoral::testing
