// The panels: what the engine's QML adapter costs per tick, and drawing the component gallery
// offscreen with the software renderer.
#include "application/engine/ScenarioEngine.h"
#include "application/menubar/TrioMenuBarIconRenderer.h"
#include "application/qml/PanelItems.h"
#include "application/qml/PanelModule.h"
#include "application/qml/PanelRenderer.h"
#include "application/tray/DashboardWindow.h"
#include "application/tray/PopoverWindow.h"
#include "application/ui/CurveEditorModel.h"
#include "application/ui/EngineAdapter.h"
#include "application/ui/MenuBarPagePresenter.h"
#include "application/ui/PanelRules.h"
#include "application/ui/PanelTheme.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMetaProperty>
#include <QPainter>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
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

PanelServices& panelServices() {
    static ScenarioEngine machine;
    static PanelServices services(machine.engine());
    static bool registered = false;
    if (!registered) {
        machine.show(scenario("two-fan-laptop-charging.json"));
        registerPanelModule(services);
        registered = true;
    }
    return services;
}

// One engine for every benchmark: singletons given as instances live in one engine only.
QQmlEngine& panelEngine() {
    static QQmlEngine engine;
    return engine;
}

// Runs the event loop until `window` has shown a frame; false when none came within 5 s.
bool waitForFrame(QQuickWindow& window) {
    QEventLoop loop;
    bool shown = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        shown = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return shown;
}

// Runs what is posted and due now, deferred deletions included.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

// The process's resident size before the first opening, while open, and after 20 openings and
// closings. Run alone (`./dev bench` does), "before" is a process that has not yet shown a Qt
// Quick window: the first opening also pays for Qt Quick's own start (its libraries' pages, the
// QML engine, the fonts). "cyclesGrowthMB" is what the 19 openings after the first kept: the
// panel is released on each close.
void PopoverMemoryOverTwentyOpenings(benchmark::State& state) {
    PanelServices& services = panelServices();
    PopoverWindow popover(panelEngine(), services.adapter.engine());
    for (auto _ : state) {
        const double before = residentMegabytes();
        popover.open(QPoint(400, 10));
        waitForFrame(*popover.window());
        const double open = residentMegabytes();
        popover.close();
        settle();
        const double afterFirst = residentMegabytes();
        for (int i = 0; i < 19; ++i) {
            popover.open(QPoint(400, 10));
            waitForFrame(*popover.window());
            popover.close();
            settle();
        }
        const double after = residentMegabytes();
        state.counters["beforeMB"] = before;
        state.counters["openMB"] = open;
        state.counters["after20MB"] = after;
        state.counters["growthMB"] = after - before;
        state.counters["cyclesGrowthMB"] = after - afterFirst;
    }
}
BENCHMARK(PopoverMemoryOverTwentyOpenings)->Unit(benchmark::kMillisecond)->Iterations(1);

// From a request to open until the popover's first frame, beside a minimal Qt Quick window of
// the same size showing its first frame, in turns; "ratio" is the popover's over the minimal.
// Run alone (`./dev bench` does): an opening before it would have paid part of the first.
// One window is shown before either is timed: Qt Quick's own start (its render loop, its
// shaders) would otherwise fall to whichever comes first. The popover's first opening still
// pays all of its own, and is also given alone ("firstOpenMs").
void PopoverFirstFrameOverMinimalWindow(benchmark::State& state) {
    PanelServices& services = panelServices();
    PopoverWindow popover(panelEngine(), services.adapter.engine());
    {
        QQuickWindow warmUp;
        warmUp.resize(332, 560);
        warmUp.show();
        if (!waitForFrame(warmUp)) {
            state.SkipWithError("a Qt Quick window showed no frame");
            return;
        }
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration popoverTime{}, minimalTime{}, buildTime{}, firstOpen{}, firstMinimal{};
    for (auto _ : state) {
        auto start = Clock::now();
        popover.open(QPoint(400, 10));
        buildTime += Clock::now() - start;
        const bool popoverShown = waitForFrame(*popover.window());
        if (firstOpen == Clock::duration{}) {
            firstOpen = Clock::now() - start;
        }
        popoverTime += Clock::now() - start;
        const QSize size = popover.window()->size();
        popover.close();
        // What the closing left for later (the panel's deletion, a garbage collection) is done
        // untimed, not charged to the minimal window.
        settle();

        start = Clock::now();
        auto minimal = std::make_unique<QQuickWindow>();
        minimal->resize(size);
        minimal->show();
        const bool minimalShown = waitForFrame(*minimal);
        if (firstMinimal == Clock::duration{}) {
            firstMinimal = Clock::now() - start;
        }
        minimalTime += Clock::now() - start;
        minimal.reset();
        settle(); // and the same for the minimal window
        if (!popoverShown || !minimalShown) {
            state.SkipWithError(popoverShown ? "the minimal window showed no frame"
                                             : "the popover showed no frame");
            return;
        }
    }
    const auto ms = [&](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["ratio"] = ms(popoverTime) / ms(minimalTime);
    // Where the popover's time goes: building the panel, then everything until its frame.
    state.counters["buildMs"] = ms(buildTime);
    state.counters["frameMs"] = ms(popoverTime - buildTime);
    state.counters["minimalMs"] = ms(minimalTime);
    state.counters["firstOpenMs"] = std::chrono::duration<double, std::milli>(firstOpen).count();
    // The same ratio without the first turn: what each later opening costs.
    if (state.iterations() > 1) {
        state.counters["laterRatio"] = std::chrono::duration<double>(popoverTime - firstOpen) /
                                       std::chrono::duration<double>(minimalTime - firstMinimal);
    }
}
BENCHMARK(PopoverFirstFrameOverMinimalWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

// Closes the dashboard and lets its content go, as the deferred step after a close does.
void closeAndRelease(DashboardWindow& dashboard) {
    QPointer<QQuickItem> content = dashboard.content();
    dashboard.close();
    for (int i = 0; i < 100 && !content.isNull(); ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// From a request to show the dashboard until its first frame: on a window created for it
// (argument 0) and on the kept window after a close (argument 1).
void DashboardFirstFrame(benchmark::State& state) {
    PanelServices& services = panelServices();
    const bool reuse = state.range(0) != 0;
    auto dashboard =
        std::make_unique<DashboardWindow>(panelEngine(), services.adapter.engine(), [] {});
    if (reuse) {
        dashboard->show();
        waitForFrame(*dashboard->window());
        closeAndRelease(*dashboard);
    }
    for (auto _ : state) {
        if (!reuse) {
            dashboard =
                std::make_unique<DashboardWindow>(panelEngine(), services.adapter.engine(), [] {});
        }
        dashboard->show(DashboardSection::cooling);
        waitForFrame(*dashboard->window());
        state.PauseTiming();
        closeAndRelease(*dashboard);
        state.ResumeTiming();
    }
}
BENCHMARK(DashboardFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

// One step of a handle's drag: the working copy moves the point, the view reads the handles
// and the curve, and the plot is drawn again.
void CurveEditorDragStep(benchmark::State& state) {
    PanelServices& services = panelServices();
    CurveEditorModel editor;
    editor.setEngine(&services.adapter);
    editor.setPlotWidth(650);
    editor.setPlotHeight(184);
    CurvePlot plot;
    plot.setSize(QSizeF(650, 184));
    QImage frame(650, 184, QImage::Format_ARGB32_Premultiplied);
    double x = 100;
    for (auto _ : state) {
        x = x > 600 ? 100 : x + 3;
        editor.drag(1, x, 90);
        benchmark::DoNotOptimize(editor.points());
        plot.setProperty("curve", editor.curve());
        plot.setProperty("readingX", editor.readingX());
        plot.setProperty("readingY", editor.readingY());
        QPainter painter(&frame);
        plot.paint(&painter);
    }
}
BENCHMARK(CurveEditorDragStep)->Unit(benchmark::kMicrosecond);

// The process's resident size before the first show, while shown, and after 10 shows and
// closes (the content is released after each close). Run alone (`./dev bench` does), "before"
// is a process that has not yet shown a Qt Quick window.
void DashboardMemoryOverTenShows(benchmark::State& state) {
    PanelServices& services = panelServices();
    DashboardWindow dashboard(panelEngine(), services.adapter.engine(), [] {});
    for (auto _ : state) {
        const double before = residentMegabytes();
        dashboard.show();
        waitForFrame(*dashboard.window());
        const double shown = residentMegabytes();
        closeAndRelease(dashboard);
        for (int i = 0; i < 9; ++i) {
            dashboard.show();
            waitForFrame(*dashboard.window());
            closeAndRelease(dashboard);
        }
        const double after = residentMegabytes();
        state.counters["beforeMB"] = before;
        state.counters["shownMB"] = shown;
        state.counters["after10MB"] = after;
        state.counters["growthMB"] = after - before;
    }
}
BENCHMARK(DashboardMemoryOverTenShows)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every miniature of the menu-bar page (the icon style's and each Trio row's options): drawn
// cold (argument 0, the icon cache emptied first) and from the cache (argument 1).
void MenuBarPageMiniatures(benchmark::State& state) {
    PanelServices& services = panelServices();
    MenuBarPageModel& page = services.menuBarPage;
    const bool cached = state.range(0) != 0;
    int images = 0;
    for (auto _ : state) {
        if (!cached) {
            TrioMenuBarIconRenderer::RenderCache::shared().clear();
        }
        images = 0;
        benchmark::DoNotOptimize(page.iconStyleMiniature(QStringLiteral("trioRing")));
        ++images;
        for (const char* field : {"trioTopStyle", "trioCenterSlot", "trioBottomStyle"}) {
            for (const MenuBarOption& option : MenuBarPage::options(field)) {
                benchmark::DoNotOptimize(page.variantMiniature(
                    QString::fromLatin1(field), QString::fromStdString(option.value)));
                ++images;
            }
        }
    }
    state.counters["images"] = images;
}
BENCHMARK(MenuBarPageMiniatures)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void GallerySnapshot(benchmark::State& state) {
    PanelServices& services = panelServices();
    PanelRenderer renderer(panelEngine());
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
