#include "core/control/ThermalPolicy.h"

#include "core/helper/HelperProtocol.h"

#include <gtest/gtest.h>

namespace ventoral {
namespace {

// The thresholds reach users inside sentences; the sentences must not drift from them.
TEST(ThermalPolicy, MessagesSayTheThresholds) {
    EXPECT_EQ(ThermalPolicy::degrees(ThermalPolicy::tripCelsius), "95\u00B0C");
    EXPECT_EQ(ThermalPolicy::degrees(ThermalPolicy::rearmCelsius), "88\u00B0C");
    EXPECT_EQ(ThermalPolicy::seconds(ThermalPolicy::backstopHoldSeconds), "10 seconds");
    EXPECT_EQ(HelperProtocol::Reply::thermalHold(3),
              "Fan 3 stays under automatic control: the CPU reached 95\u00B0C while it was held "
              "manually. Manual control returns once the CPU is below 88\u00B0C.");
}

} // namespace
} // namespace ventoral
