#pragma once

#include "helper/cli/HelperCommandLine.h"

#include <string>
#include <vector>

namespace ventoral {

// "policy check FILE", "policy show" and "policy set FILE" (the arguments after "policy").
int runPolicyCommand(const std::vector<std::string>& arguments, DirectSMCOperator& smc,
                     HelperServices& services);

} // namespace ventoral
