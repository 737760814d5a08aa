// Qt Quick Test runner for the views' behaviour under real mouse events (tst_*.qml beside
// this file). The engine is the real one over an emulated two-fan machine whose writes are
// recorded; `Probe` lets the tests arrange its state and read what happened.
#include "application/engine/EngineScenario.h"
#include "application/qml/PanelModule.h"
#include "tests/application/engine/EngineRig.h"

#include <QQmlEngine>
#include <QtQuickTest>
#include <memory>

namespace ventoral {

// Probe exposes the rig's fake writer to QML; `changed` is emitted only by note and reset, so
// writes and counters read through it may change without a notification.
class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList actions READ actions NOTIFY changed)
    Q_PROPERTY(QStringList writes READ writes NOTIFY changed)
    Q_PROPERTY(int authorizations READ authorizations NOTIFY changed)
    Q_PROPERTY(int lowPowerCalls READ lowPowerCalls NOTIFY changed)
public:
    explicit Probe(testing::Rig& rig) : rig_(rig) {}
    QStringList actions() const { return actions_; }
    QStringList writes() const {
        QStringList list;
        // The list is rebuilt from the writer's calls on every read.
        for (const auto& call : rig_.writer.calls) {
            list << QString::fromStdString(call);
        }
        return list;
    }
    int authorizations() const { return rig_.writer.authorizations; }
    int lowPowerCalls() const { return rig_.writer.lowPowerCalls; }
    void note(const QString& action) {
        actions_ << action;
        emit changed();
    }

    Q_INVOKABLE void reset() {
        actions_.clear();
        rig_.writer.calls.clear();
        rig_.writer.authorizations = 0;
        rig_.writer.status = PrivilegedWriteMode::privilegedHelper;
        rig_.engine->selectPreset(ActivePresetSelection::builtin(BuiltinPresetType::automatic));
        rig_.engine->clearError();
        rig_.engine->setPopoverBatteryDetailsVisible(false);
        rig_.engine->checkHardware();
        // Cleared a second time to drop any writes recorded by the preset selection and hardware
        // check above.
        rig_.writer.calls.clear();
        emit changed();
    }
    // Writes need authorization, which the helper refuses until the user gives it.
    Q_INVOKABLE void requireAuthorization() {
        // The hardware check makes the engine see the unauthorized status at once.
        rig_.writer.status = PrivilegedWriteMode::unauthorized;
        rig_.writer.hold = true; // the authorization stays in progress
        rig_.engine->checkHardware();
    }
    Q_INVOKABLE void finishAuthorization() {
        rig_.writer.hold = false;
        // Each parked completion is finished with an empty result, then the list is cleared so
        // none runs twice.
        for (auto& done : rig_.writer.parked) {
            done(std::nullopt);
        }
        rig_.writer.parked.clear();
    }
    Q_INVOKABLE void showError(const QString& message) {
        EngineScenario s;
        s.lastErrorMessage = message.toStdString();
        rig_.engine->showScenario(s);
        rig_.engine->startTelemetry(); // the scenario stopped it; the rig's engine runs
    }
    // A board with `count` fans, the first with `firstName`.
    Q_INVOKABLE void showFans(int count, const QString& firstName) {
        EngineScenario s;
        // emplace sets the optional even for zero fans, so an empty list is shown rather than left
        // unset.
        s.fans.emplace();
        for (int i = 0; i < count; ++i) {
            // For count 3 and "CPU" the names are "CPU", "Fan 2 (nct6775)" and "Fan 3 (nct6775)".
            s.fans->push_back(FanInfo{
                i, i == 0 ? firstName.toStdString() : "Fan " + std::to_string(i + 1) + " (nct6775)",
                900, 300, 2000, 900, FanMode::automatic, false});
        }
        s.hardwareFanCount = count;
        rig_.engine->showScenario(s);
    }
    // A drive and a CPU channel.
    Q_INVOKABLE void showSensors() {
        EngineScenario s;
        s.sensors = std::vector<ThermalSensor>{
            {"nvme/Composite", "Composite (nvme)", 41.9, SensorCategory::storage},
            {"k10temp/Tctl", "Tctl (k10temp)", 58.6, SensorCategory::cpu}};
        rig_.engine->showScenario(s);
    }
    Q_INVOKABLE void addCurve(const QString& name) {
        auto curve = testing::testCurve();
        curve.name = name.toStdString();
        rig_.engine->saveCustomPreset(curve);
    }

signals:
    void changed();

private:
    testing::Rig& rig_;
    QStringList actions_;
};

class PanelQuickTestSetup : public QObject {
    Q_OBJECT
public slots:
    // Qt Quick Test calls this once the application object exists and before any test file loads,
    // so the Probe and module are registered in time.
    void applicationAvailable() {
        rig_ = std::make_unique<testing::Rig>();
        probe_ = std::make_unique<Probe>(*rig_);
        PopoverModel::Actions actions;
        // The actions record what was asked instead of acting on the desktop.
        actions.dismissPopover = [this] { probe_->note(QStringLiteral("dismiss")); };
        actions.openDashboard = [this] {
            probe_->note(
                QStringLiteral("open ") +
                QString::fromUtf8(rawValue(rig_->engine->selectedDashboardSection()).data()));
        };
        actions.quit = [this] { probe_->note(QStringLiteral("quit")); };
        actions.batterySettingsCommand = std::vector<std::string>{"power-settings", "battery"};
        actions.startDetached = [this](const std::vector<std::string>& command) {
            // Only the command's first word is recorded.
            probe_->note(QStringLiteral("start ") + QString::fromStdString(command.front()));
        };
        services_ = std::make_unique<PanelServices>(*rig_->engine, std::move(actions),
                                                    "com.tesvane.VentoralController", "9.9.9");
        registerPanelModule(*services_);
        // QML files import this instance as the Probe singleton from VentoralTest 1.0.
        qmlRegisterSingletonInstance("VentoralTest", 1, 0, "Probe", probe_.get());
    }

private:
    // Declared first so it is destroyed last, after services_ and probe_, which refer to it.
    std::unique_ptr<testing::Rig> rig_;
    std::unique_ptr<Probe> probe_;
    std::unique_ptr<PanelServices> services_;
};

} // namespace ventoral

QUICK_TEST_MAIN_WITH_SETUP(panels, ventoral::PanelQuickTestSetup)

#include "PanelQuickTests.moc"
