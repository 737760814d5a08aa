/*
 * Builds a FanViewModel over an emulated SMC transport, an in-memory preset store and a writer
 * that refuses every write. It then shows a blank scenario, so the panels start from nothing
 * rather than from the simulation. show parses a document against the same clock and hands any
 * system policy to the writer before showing it. The engine's later policy reads then return that
 * policy.
 */
#include "application/engine/ScenarioEngine.h"

#include "core/smc/SMCError.h"
#include "platform/smc/EmulatedSmcTransport.h"

namespace ventoral {

// Every write is refused: a drawn panel must never reach a fan.
class ScenarioEngine::RefusingWriter final : public FanWriter {
public:
    PrivilegedWriteMode checkPrivilegeStatus() const override {
        return PrivilegedWriteMode::simulationOnly;
    }
    void setFanRPM(std::int64_t, float, WriteCompletion done) override { refuse(done); }
    void setFanMode(std::int64_t, FanMode, WriteCompletion done) override { refuse(done); }
    void restoreAllFansToAuto(WriteCompletion done) override { refuse(done); }
    // The synchronous restore has no completion to refuse, so it does nothing.
    void restoreAllFansToAutoSynchronously(double) override {}
    void authorize(WriteCompletion done) override { refuse(done); }
    void setLowPowerMode(bool, WriteCompletion done) override { refuse(done); }
    void calibrateFan(std::int64_t, CalibrationProgress, CalibrationCompletion done) override {
        if (done) {
            done({false, "There is no machine to calibrate."});
        }
    }
    // The scenario's word, which the engine asks for again now and then.
    void readSystemPolicy(SystemPolicyReading done) override {
        if (done) {
            done(policy);
        }
    }
    // Empty until a scenario with a system policy is shown; a later scenario without one leaves it
    // as it was.
    std::optional<PolicyStatus> policy;

private:
    // The privilegedRequired error is what handleWriteError takes as a need for authorization.
    static void refuse(const WriteCompletion& done) {
        if (done) {
            done(SMCError::privilegedRequired());
        }
    }
};

// The engine is built over these services. engine_ is declared last in the class, so it is
// destroyed first, before them.
ScenarioEngine::ScenarioEngine(WallClock clock) : clock_(std::move(clock)) {
    smc_ = std::make_unique<SMCService>(std::make_unique<EmulatedSmcTransport>(), nullptr, clock_);
    SimulationHost host;
    host.now = clock_;
    sim_ = std::make_unique<FanSimulationService>(host);
    PowerBatteryPlatform platform;
    platform.now = clock_;
    power_ = PowerBatteryService::make(platform);
    presets_ = std::make_unique<FanPresetManager>(std::make_shared<InMemoryDefaultsStore>());
    writer_ = std::make_unique<RefusingWriter>();
    FanViewModelCollaborators c(*smc_, *sim_, *power_, *presets_, *writer_);
    c.now = clock_;
    // Fixed uptime, light appearance and a scale of 2 keep drawings the same from run to run.
    c.systemUptime = [] { return 0.0; };
    c.systemIsDark = [] { return false; };
    c.screenScale = [] { return 2.0; };
    engine_ = std::make_unique<FanViewModel>(std::move(c), false);
    // A machine with nothing in it, not the simulation the engine falls back to without fans:
    // a scenario shows only what it writes down.
    EngineScenario blank;
    blank.fans.emplace();
    blank.sensors.emplace();
    blank.battery = BatteryStateSnapshot(false, 0, false, false, true, false, std::nullopt,
                                         BatteryChargeTimeState::unavailable());
    blank.power = PowerTelemetrySnapshot{};
    blank.power->readAt = clock_();
    blank.health = BatteryHealthSnapshot{};
    blank.apps.emplace();
    blank.history.emplace();
    blank.manualRPM.emplace();
    // Set explicitly, so the blank state reads as a real machine with no fans rather than as
    // simulation.
    blank.isSimulatedMode = false;
    blank.hardwareFanCount = 0;
    engine_->showScenario(blank);
}

ScenarioEngine::~ScenarioEngine() = default;

void ScenarioEngine::show(std::string_view document) {
    EngineScenario scenario = parseEngineScenario(document, clock_());
    if (scenario.systemPolicy) {
        writer_->policy = scenario.systemPolicy;
    }
    engine_->showScenario(scenario);
}

} // namespace ventoral
