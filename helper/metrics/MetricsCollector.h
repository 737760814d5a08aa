#pragma once

#include "core/smc/ThermalChannelSource.h"
#include "helper/metrics/MetricsExposition.h"
#include "helper/operator/DirectSMCOperator.h"

#include <string>

namespace ventoral {

// What the machine reads now: its fans through the controller, every temperature channel, the
// readable power rails and the battery's charge. Leaves the daemon's counters empty.
MetricsSnapshot readMachineMetrics(DirectSMCOperator& smc, ThermalChannelSource& thermal,
                                   const std::string& sysfsRoot);

} // namespace ventoral
