#pragma once

#include "SMCHelperProtocolProxy.h"
#include "core/helper/HelperProtocol.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <sdbus-c++/sdbus-c++.h>
#include <string>
#include <tuple>
#include <vector>

namespace ventoral {

// A caller of the helper daemon's interface over `connection`, made from the generated proxy.
// The calibration and hand-back signals reach the handlers given, on the connection's event
// loop.
class SMCHelperClient final : public sdbus::ProxyInterfaces<com::tesvane::SMCHelperProtocol_proxy> {
public:
    using ProgressHandler =
        std::function<void(std::int64_t index, double fraction, const std::string& message)>;
    using FinishedHandler =
        std::function<void(std::int64_t index, bool success, const std::string& message)>;
    // Every client's hand-backs: `client` is the unique bus name that held `fans`.
    using HandBackHandler = std::function<void(const std::string& reason, const std::string& client,
                                               const std::vector<std::int64_t>& fans)>;

    explicit SMCHelperClient(sdbus::IConnection& connection, ProgressHandler progress = {},
                             FinishedHandler finished = {}, HandBackHandler handedBack = {})
        : ProxyInterfaces(connection, HelperProtocol::busName, HelperProtocol::objectPath),
          progress_(std::move(progress)), finished_(std::move(finished)),
          handedBack_(std::move(handedBack)) {
        registerProxy();
    }
    ~SMCHelperClient() { unregisterProxy(); }

    // SetSystemPolicy, waiting as long as the daemon waits for an administrator's password.
    std::tuple<bool, std::string> SetSystemPolicyAfterPrompt(const std::string& document) {
        bool succeeded = false;
        std::string message;
        getProxy()
            .callMethod("SetSystemPolicy")
            .onInterface(HelperProtocol::interfaceName)
            .withTimeout(std::chrono::seconds(HelperProtocol::promptSeconds + 15))
            .withArguments(document)
            .storeResultsTo(succeeded, message);
        return {succeeded, message};
    }

private:
    void onCalibrationProgress(const int64_t& index, const double& fraction,
                               const std::string& message) override {
        if (progress_) {
            progress_(index, fraction, message);
        }
    }
    void onCalibrationFinished(const int64_t& index, const bool& success,
                               const std::string& message) override {
        if (finished_) {
            finished_(index, success, message);
        }
    }
    void onFansHandedBack(const std::string& reason, const std::string& client,
                          const std::vector<int64_t>& fans) override {
        if (handedBack_) {
            handedBack_(reason, client, fans);
        }
    }

    ProgressHandler progress_;
    FinishedHandler finished_;
    HandBackHandler handedBack_;
};

} // namespace ventoral
