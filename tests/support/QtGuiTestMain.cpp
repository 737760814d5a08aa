// The test entry point for code that draws: a GUI application on the offscreen platform (a
// widgets application where the code under test uses widgets, as Qt Test then expects one).
#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <gtest/gtest.h>
#ifdef QT_WIDGETS_LIB
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv) {
    ventoral::testing::pointAwayFromTheMachine();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Views draw with Qt Quick's software renderer, as the snapshot tool does: no GPU needed.
    setenv("QT_QUICK_BACKEND", "software", 1);
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
