// The test entry point for code that needs no Qt application.
#include "tests/support/TestEnvironment.h"

#include <gmock/gmock.h>

int main(int argc, char** argv) {
    ventoral::testing::pointAwayFromTheMachine();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
