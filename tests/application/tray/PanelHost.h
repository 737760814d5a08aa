#pragma once

#include "application/engine/ScenarioEngine.h"
#include "application/qml/PanelModule.h"

#include <QQmlEngine>
#include <gtest/gtest.h>

namespace ventoral::testing {

// The engine, the panels' services and the QML engine the windows share for the whole test
// program: the panels' singletons belong to one QML engine per process.
class PanelHost : public ::testing::Environment {
public:
    static PanelHost& get();
    void SetUp() override;
    void TearDown() override;

    ScenarioEngine* machine = nullptr;
    PanelServices* services = nullptr;
    QQmlEngine* qml = nullptr;
};

} // namespace ventoral::testing
