#include "helper/daemon/HelperDaemon.h"

#include "SMCHelperProtocolAdaptor.h"
#include "core/helper/HelperProtocol.h"
#include "core/smc/SMCKeys.h"
#include "helper/daemon/CallerCheck.h"
#include "helper/daemon/FanCalibrations.h"
#include "helper/daemon/FanCustody.h"
#include "helper/daemon/HelperRequests.h"
#include "helper/metrics/DaemonCounters.h"
#include "helper/metrics/MetricsCollector.h"
#include "helper/metrics/MetricsTextfileWriter.h"
#include "platform/hwmon/HwmonThermalChannelSource.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <pthread.h>
#include <sdbus-c++/sdbus-c++.h>
#include <thread>

namespace ventoral {
namespace {

constexpr const char* loginName = "org.freedesktop.login1";
constexpr const char* loginPath = "/org/freedesktop/login1";
constexpr const char* loginManager = "org.freedesktop.login1.Manager";
constexpr const char* busDaemonName = "org.freedesktop.DBus";

// Why fans go back: the key the signal carries, the log's words, the counter it adds to.
struct HandBackCause {
    const char* reason;
    const char* logged;
    HandBackKind kind;
};
constexpr HandBackCause beforeSleep{HelperProtocol::HandBackReason::sleep, "before sleep",
                                    HandBackKind::sleep};
constexpr HandBackCause daemonStopped{HelperProtocol::HandBackReason::stop, "the daemon stopped",
                                      HandBackKind::stop};
constexpr HandBackCause tooHot{HelperProtocol::HandBackReason::thermalBackstop,
                               "the CPU stayed at or above 95 C", HandBackKind::thermalBackstop};

// Tells the bus which fans of `client` went back, and why. Never throws.
using HandBackAnnouncer = std::function<void(const std::string& reason, const std::string& client,
                                             const std::vector<std::int64_t>& fans)>;

// What the daemon holds beside the interface: who holds which fan, the sleep inhibitor taken
// while any fan is manual, and the ways fans are handed back.
class Guardian {
public:
    Guardian(sdbus::IConnection& connection, DirectSMCOperator& smc, ThermalHold& hold,
             CallerCheck& callers, FanCalibrations& calibrations, HandBackAnnouncer announce,
             DaemonCounters& counters, std::ostream& log)
        : smc_(smc), hold_(hold), callers_(callers), calibrations_(calibrations),
          announce_(std::move(announce)), counters_(counters), log_(log),
          login_(sdbus::createProxy(connection, loginName, loginPath)),
          busDaemon_(sdbus::createProxy(connection, busDaemonName, "/org/freedesktop/DBus")) {
        busDaemon_->uponSignal("NameOwnerChanged")
            .onInterface(busDaemonName)
            .call([this](const std::string& name, const std::string&, const std::string& owner) {
                if (name == loginName && !owner.empty()) {
                    loginArrived();
                } else if (owner.empty()) {
                    clientLeft(name);
                }
            });
        busDaemon_->finishRegistration();
        login_->uponSignal("PrepareForSleep").onInterface(loginManager).call([this](bool start) {
            if (start) {
                handBackEverything(beforeSleep); // then the inhibitor goes, and sleep proceeds
            }
        });
        login_->finishRegistration();
    }

    FanCustody& custody() { return custody_; }
    // Told after fans went back, from the thread that handed them back.
    std::function<void()> afterHandBack;

    void clientLeft(const std::string& client) {
        callers_.forget(client);
        const auto held = custody_.release(client);
        if (!held.empty()) {
            const auto handedBack = smc_.handBackFans(held, false);
            counters_.handedBack(HandBackKind::clientLeft, handedBack.size());
            report(handedBack, "its client " + client + " left");
            announce(HelperProtocol::HandBackReason::clientLeft, {{client, held}}, handedBack);
        }
        updateInhibitor();
    }

    // Every fan this program took over goes back as it was; the fans it holds for clients
    // where the controller remembers nothing. Returns the fans handed back.
    std::vector<std::int64_t> handBackEverything(const HandBackCause& cause) {
        calibrations_.cancel(); // a fan being measured goes back by itself
        const FanCustody::Holdings held = custody_.releaseAll();
        std::vector<std::int64_t> fans;
        for (const auto& [client, its] : held) {
            fans.insert(fans.end(), its.begin(), its.end());
        }
        auto handedBack = smc_.handBackFans(fans, true);
        counters_.handedBack(cause.kind, handedBack.size());
        report(handedBack, cause.logged);
        // Told before the inhibitor goes: sleep waits for nothing after that.
        announce(cause.reason, held, handedBack);
        updateInhibitor();
        return handedBack;
    }

    // The backstop: everything back, and kept there until the CPU has cooled.
    void thermalHandBack() { hold_.hold(handBackEverything(tooHot)); }

    // `rememberRefusal`: a refusal stops the asking until the hold ends or logind appears.
    void updateInhibitor(bool rememberRefusal = true) {
        std::lock_guard guard(inhibitLock_);
        if (!custody_.anyManual()) {
            inhibitor_.reset(); // closing our end lets logind go on
            inhibitRefused_ = false;
            return;
        }
        // Asked once per hold: without logind every write would otherwise wait for a refusal.
        if (inhibitor_ || inhibitRefused_) {
            return;
        }
        try {
            sdbus::UnixFd fd;
            login_->callMethod("Inhibit")
                .onInterface(loginManager)
                .withArguments(std::string("sleep"), std::string("Ventoral"),
                               std::string("Hand the fans back to automatic control first"),
                               std::string("delay"))
                .storeResultsTo(fd);
            inhibitor_ = std::move(fd);
        } catch (const sdbus::Error&) {
            // No logind (containers, tests): nothing to delay, until it appears.
            inhibitRefused_ = rememberRefusal;
        }
    }

    // Its name may come before its objects: a refusal now leaves the next write to ask.
    void loginArrived() {
        {
            std::lock_guard guard(inhibitLock_);
            inhibitRefused_ = false;
        }
        updateInhibitor(false);
    }

private:
    // Each holder hears of its own fans that went back; one that held none of them hears nothing.
    void announce(const char* reason, const FanCustody::Holdings& held,
                  const std::vector<std::int64_t>& handedBack) {
        for (const auto& [client, its] : held) {
            std::vector<std::int64_t> back;
            for (std::int64_t fan : its) {
                if (std::find(handedBack.begin(), handedBack.end(), fan) != handedBack.end()) {
                    back.push_back(fan);
                }
            }
            if (!back.empty() && announce_) {
                announce_(reason, client, back);
            }
        }
    }

    void report(const std::vector<std::int64_t>& fans, const std::string& reason) {
        if (!fans.empty() && afterHandBack) {
            afterHandBack();
        }
        for (std::int64_t fan : fans) {
            log_ << "VentoralHelper: handed fan " << fan << " back: " << reason << "\n";
        }
        for (const std::string& notice : smc_.takeNotices()) {
            log_ << "VentoralHelper: " << notice << "\n";
        }
        log_.flush();
    }

    DirectSMCOperator& smc_;
    ThermalHold& hold_;
    CallerCheck& callers_;
    FanCalibrations& calibrations_;
    HandBackAnnouncer announce_;
    DaemonCounters& counters_;
    std::ostream& log_;
    FanCustody custody_;
    std::unique_ptr<sdbus::IProxy> login_;
    std::unique_ptr<sdbus::IProxy> busDaemon_;
    std::mutex inhibitLock_;
    std::optional<sdbus::UnixFd> inhibitor_;
    bool inhibitRefused_ = false;
};

class SMCHelperDelegate final
    : public sdbus::AdaptorInterfaces<com::tesvane::SMCHelperProtocol_adaptor> {
public:
    SMCHelperDelegate(sdbus::IConnection& connection, HelperRequests& requests)
        : AdaptorInterfaces(connection, HelperProtocol::objectPath), requests_(requests) {
        registerAdaptor();
    }
    ~SMCHelperDelegate() { unregisterAdaptor(); }

private:
    using Result = HelperRequests::Result;

    std::string sender() {
        const sdbus::Message* message = getObject().getCurrentlyProcessedMessage();
        return message ? message->getSender() : std::string();
    }

    Result Ping() override { return requests_.ping(); }
    Result SetFanRPM(const int64_t& index, const double& rpm) override {
        return requests_.setFanRPM(index, rpm, sender());
    }
    Result SetFanMode(const int64_t& index, const int64_t& mode) override {
        return requests_.setFanMode(index, mode, sender());
    }
    Result ResetAllFansToAuto() override { return requests_.resetAllFansToAuto(); }
    Result SetLowPowerMode(const bool& enabled) override {
        return requests_.setLowPowerMode(enabled, sender());
    }
    Result Calibrate(const int64_t& index) override { return requests_.calibrate(index, sender()); }

    HelperRequests& requests_;
};

// Looks at the CPU package once a second while any fan is manual.
class BackstopWatch {
public:
    BackstopWatch(DirectSMCOperator& smc, Guardian& guardian)
        : thread_([this, &smc, &guardian] { run(smc, guardian); }) {}
    ~BackstopWatch() {
        {
            std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void run(DirectSMCOperator& smc, Guardian& guardian) {
        ThermalBackstop backstop;
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; })) {
            lock.unlock();
            const bool manual = guardian.custody().anyManual();
            auto celsius = manual ? smc.readNumber(SMCKey::cpuPackage) : std::nullopt;
            double now =
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            if (backstop.sample(manual, celsius, now)) {
                guardian.thermalHandBack();
            }
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace

int serveHelperInterface(sdbus::IConnection& connection, DirectSMCOperator& smc,
                         LowPowerModeSetter setLowPowerMode, uid_t effectiveUid, ThermalHold& hold,
                         std::ostream& log, const DaemonMetricsOptions* metrics) {
    DaemonCounters counters;
    CallerCheck callers(connection, log);
    // Told from the measuring thread; the signals go out once the interface is served.
    std::atomic<SMCHelperDelegate*> announcer{nullptr};
    std::mutex logLock;
    FanCalibrations calibrations(
        smc,
        [&announcer](std::int64_t index, double fraction, const std::string& message) {
            if (auto* delegate = announcer.load()) {
                try {
                    delegate->emitCalibrationProgress(index, fraction, message);
                } catch (const sdbus::Error&) {
                    // Nobody hears it now; the measurement goes on and its fan goes back.
                }
            }
        },
        [&](std::int64_t index, bool succeeded, const std::string& message) {
            {
                std::lock_guard guard(logLock);
                log << "VentoralHelper: calibration of fan " << index << " "
                    << (succeeded ? "done: " : "failed: ") << message << "\n";
                log.flush();
            }
            if (auto* delegate = announcer.load()) {
                try {
                    delegate->emitCalibrationFinished(index, succeeded, message);
                } catch (const sdbus::Error&) {
                }
            }
        });
    // Hand-backs are told until the last one, after the event loop has ended.
    std::atomic<SMCHelperDelegate*> handBackAnnouncer{nullptr};
    Guardian guardian(
        connection, smc, hold, callers, calibrations,
        [&handBackAnnouncer](const std::string& reason, const std::string& client,
                             const std::vector<std::int64_t>& fans) {
            if (auto* delegate = handBackAnnouncer.load()) {
                try {
                    delegate->emitFansHandedBack(reason, client, fans);
                } catch (const sdbus::Error&) {
                    // The fans are back all the same; only the telling failed.
                }
            }
        },
        counters, log);
    std::unique_ptr<MetricsTextfileWriter> metricsWriter;
    if (metrics) {
        auto thermal = std::make_shared<HwmonThermalChannelSource>(metrics->sysfsRoot);
        metricsWriter = std::make_unique<MetricsTextfileWriter>(
            metrics->folder,
            metrics->realMachine ? std::optional<std::string>(MetricsTextfile::defaultFolder)
                                 : std::nullopt,
            [&smc, &guardian, &counters, thermal, root = metrics->sysfsRoot] {
                MetricsSnapshot snapshot = readMachineMetrics(smc, *thermal, root);
                for (auto& fan : snapshot.fans) {
                    fan.heldByDaemon = guardian.custody().holds(fan.index);
                }
                snapshot.counters = counters.snapshot();
                return formatExposition(snapshot);
            },
            log, metrics->interval);
        guardian.afterHandBack = [writer = metricsWriter.get()] { writer->writeSoon(); };
    }
    HelperRequests requests(
        smc, std::move(setLowPowerMode), effectiveUid, guardian.custody(),
        [&guardian] { guardian.updateInhibitor(); }, hold,
        [&callers](const std::string& sender, const char* action) {
            return callers.allowed(sender, action);
        },
        log, &calibrations, &counters);
    SMCHelperDelegate delegate(connection, requests);
    announcer = &delegate;
    handBackAnnouncer = &delegate;
    std::exception_ptr failure;
    {
        BackstopWatch watch(smc, guardian);
        try {
            connection.enterEventLoop();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    calibrations.cancelAndWait(); // its end is still told
    announcer = nullptr;
    // Stopped, or the bus went away: no fan stays manual behind us.
    guardian.handBackEverything(daemonStopped);
    handBackAnnouncer = nullptr;
    if (metricsWriter) {
        guardian.afterHandBack = nullptr;
        metricsWriter->writeNow(); // the stop's hand-backs included
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return 0;
}

int runHelperDaemon(DirectSMCOperator& smc, LowPowerModeSetter setLowPowerMode, uid_t effectiveUid,
                    ThermalHold& hold, std::ostream& err, const DaemonMetricsOptions* metrics) {
    // Stop requests are taken by one thread, which ends the event loop so the fans can be
    // handed back before exit.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<sdbus::IConnection> connection;
    try {
        connection = sdbus::createSystemBusConnection(HelperProtocol::busName);
    } catch (const sdbus::Error& error) {
        err << "VentoralHelper: cannot serve " << HelperProtocol::busName
            << " on the system bus: " << error.getMessage() << "\n";
        return HelperProtocol::ExitStatus::rejected;
    }
    std::atomic<bool> served{false};
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (!served) {
            connection->leaveEventLoop();
        }
    });
    int status = HelperProtocol::ExitStatus::success;
    try {
        status = serveHelperInterface(*connection, smc, std::move(setLowPowerMode), effectiveUid,
                                      hold, err, metrics);
    } catch (const sdbus::Error& error) {
        err << "VentoralHelper: the bus connection failed: " << error.getMessage() << "\n";
        status = HelperProtocol::ExitStatus::operationFailed;
    }
    served = true;
    pthread_kill(stopper.native_handle(), SIGTERM); // wake it if the loop ended by itself
    stopper.join();
    return status;
}

} // namespace ventoral
