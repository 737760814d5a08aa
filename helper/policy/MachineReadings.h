#pragma once

#include "core/smc/SMCService.h"
#include "helper/operator/DirectSMCOperator.h"
#include "helper/policy/PolicyRunner.h"

#include <string>

namespace ventoral {

// The machine's fans and temperatures as the application reads them, through the operator.
class MachineReadings {
public:
    MachineReadings(DirectSMCOperator& smc, const std::string& sysfsRoot);
    // Reads for as long as this lives.
    PolicyReadings readings();

private:
    SMCService service_;
};

} // namespace ventoral
