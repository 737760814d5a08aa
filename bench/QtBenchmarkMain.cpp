// The entry point for benchmarks that draw: a GUI application on the offscreen platform, unless
// VENTORAL_BENCH_NATIVE asks for the platform and renderer the environment names.
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

int main(int argc, char** argv) {
    const bool native = std::getenv("VENTORAL_BENCH_NATIVE") != nullptr;
    if (!native) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_QUICK_BACKEND", "software", 1); // views draw as the snapshot tool draws them
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
