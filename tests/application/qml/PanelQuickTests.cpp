// Qt Quick Test runner for the views' behaviour under real mouse events (tst_*.qml beside
// this file), with the panels' module registered over an engine with no machine.
#include "application/engine/ScenarioEngine.h"
#include "application/qml/PanelModule.h"
#include "application/ui/EngineAdapter.h"
#include "application/ui/PanelRules.h"
#include "application/ui/PanelTheme.h"

#include <QQmlEngine>
#include <QtQuickTest>
#include <memory>

namespace ventoral {

class PanelQuickTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        machine_ = std::make_unique<ScenarioEngine>();
        adapter_ = std::make_unique<EngineAdapter>(machine_->engine());
        registerPanelModule(*adapter_, theme_, rules_);
    }

private:
    std::unique_ptr<ScenarioEngine> machine_;
    std::unique_ptr<EngineAdapter> adapter_;
    PanelTheme theme_;
    PanelRules rules_;
};

} // namespace ventoral

QUICK_TEST_MAIN_WITH_SETUP(panels, ventoral::PanelQuickTestSetup)

#include "PanelQuickTests.moc"
