// The test entry point for code that draws: a GUI application on the offscreen platform.
#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Views draw with Qt Quick's software renderer, as the snapshot tool does: no GPU needed.
    setenv("QT_QUICK_BACKEND", "software", 1);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
