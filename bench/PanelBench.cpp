// The panels: what the engine's QML adapter costs per tick, and drawing the component gallery
// offscreen with the software renderer.
#include "application/engine/ScenarioEngine.h"
#include "application/qml/PanelModule.h"
#include "application/qml/PanelRenderer.h"
#include "application/ui/EngineAdapter.h"
#include "application/ui/PanelRules.h"
#include "application/ui/PanelTheme.h"

#include <QFile>
#include <QMetaProperty>
#include <QQmlEngine>
#include <benchmark/benchmark.h>
#include <string>

namespace ventoral {
namespace {

std::string scenario(const char* name) {
    QFile file(QString::fromLatin1(VENTORAL_SOURCE_DIR) + "/tools/snapshot/scenarios/" +
               QString::fromLatin1(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

// What the views do on a notification: read the property that changed. Here, every one.
void readEverything(const EngineAdapter& adapter) {
    const QMetaObject* meta = adapter.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        benchmark::DoNotOptimize(meta->property(i).read(&adapter));
    }
}

// The same state shown again, as a tick that finds nothing new publishes nothing.
void AdapterTickNothingChanged(benchmark::State& state) {
    ScenarioEngine machine;
    const EngineScenario laptop =
        parseEngineScenario(scenario("two-fan-laptop-charging.json"), systemWallClock()());
    machine.engine().showScenario(laptop);
    EngineAdapter adapter(machine.engine());
    for (auto _ : state) {
        machine.engine().showScenario(laptop);
    }
}
BENCHMARK(AdapterTickNothingChanged)->Unit(benchmark::kMicrosecond);

// Two states that differ in every field, in turns; the adapter refreshes its readouts and the
// views read every property, as they would after such a tick. Beside it, the same without the
// adapter, so that its share shows.
void AdapterTickEverythingChanged(benchmark::State& state) {
    const bool withAdapter = state.range(0) != 0;
    ScenarioEngine machine;
    const TimePoint now = systemWallClock()();
    const EngineScenario a = parseEngineScenario(scenario("two-fan-laptop-charging.json"), now);
    const EngineScenario b = parseEngineScenario(scenario("laptop-on-battery-low-power.json"), now);
    std::unique_ptr<EngineAdapter> adapter;
    if (withAdapter) {
        adapter = std::make_unique<EngineAdapter>(machine.engine());
    }
    bool flip = false;
    for (auto _ : state) {
        machine.engine().showScenario((flip = !flip) ? a : b);
        if (adapter) {
            readEverything(*adapter);
        }
    }
}
BENCHMARK(AdapterTickEverythingChanged)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"adapter"})
    ->Unit(benchmark::kMicrosecond);

void GallerySnapshot(benchmark::State& state) {
    static ScenarioEngine machine;
    static PanelServices services(machine.engine());
    static bool registered = false;
    if (!registered) {
        machine.show(scenario("two-fan-laptop-charging.json"));
        registerPanelModule(services);
        registered = true;
    }
    QQmlEngine engine;
    PanelRenderer renderer(engine);
    QString error;
    for (auto _ : state) {
        const QImage image = renderer.render(PanelViews::url(QStringLiteral("gallery")), {},
                                             services.theme.windowColor(), error);
        if (image.isNull()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(GallerySnapshot)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace ventoral
