/*
 * Feeds the policy runner from one SMCService that joins the operator's reading transport with
 * hwmon temperatures under the sysfs root. Each callback reads the service anew whenever it is
 * called.
 */
#include "helper/policy/MachineReadings.h"

#include "platform/hwmon/HwmonThermalChannelSource.h"

namespace ventoral {

MachineReadings::MachineReadings(DirectSMCOperator& smc, const std::string& sysfsRoot)
    : service_(smc.readingTransport(), std::make_shared<HwmonThermalChannelSource>(sysfsRoot)) {}

PolicyReadings MachineReadings::readings() {
    return {[this] { return service_.readSnapshot(true, false); },
            [this] {
                FanKeys keys;
                for (const FanLimitsInfo& fan : service_.fanLimits()) {
                    // A fan with no identity gets no key, so per-fan presets cannot name it.
                    if (!fan.identity.empty()) {
                        keys[fan.index] = fan.identity;
                    }
                }
                return keys;
            }};
}

} // namespace ventoral
