/*
 * Serves the helper's bus interface and hands every fan back before exit. serveHelperInterface
 * builds the request gate, caller checks, calibrations, guardian, optional policy runner and
 * metrics writer, serves until the event loop ends, then hands back all fans and rethrows any loop
 * failure. runHelperDaemon blocks the stop and reload signals, opens the system bus under the
 * helper's name, and leaves one thread waiting on those signals to end the loop or ask for a
 * policy reload. GuardianBus turns bus daemon and logind signals into guardian calls,
 * SMCHelperDelegate routes each method through the gate, and BackstopWatch samples the CPU once a
 * second on its own thread.
 */
#include "helper/daemon/HelperDaemon.h"

#include "SMCHelperProtocolAdaptor.h"
#include "core/helper/HelperProtocol.h"
#include "core/smc/SMCKeys.h"
#include "helper/daemon/CallerCheck.h"
#include "helper/daemon/FanCalibrations.h"
#include "helper/daemon/FanCustody.h"
#include "helper/daemon/Guardian.h"
#include "helper/daemon/HelperRequests.h"
#include "helper/daemon/RequestGate.h"
#include "helper/metrics/DaemonCounters.h"
#include "helper/metrics/MetricsCollector.h"
#include "helper/metrics/MetricsTextfileWriter.h"
#include "helper/policy/MachineReadings.h"
#include "helper/policy/PolicyRunner.h"
#include "helper/policy/PolicyWatch.h"
#include "helper/policy/SystemPolicyFile.h"
#include "platform/hwmon/HwmonThermalChannelSource.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <pthread.h>
#include <sdbus-c++/sdbus-c++.h>
#include <syncstream>
#include <thread>

namespace ventoral {
namespace {

// Bus names matched in the NameOwnerChanged handler and used to reach logind and the bus daemon.
constexpr const char* loginName = "org.freedesktop.login1";
constexpr const char* loginPath = "/org/freedesktop/login1";
constexpr const char* loginManager = "org.freedesktop.login1.Manager";
constexpr const char* busDaemonName = "org.freedesktop.DBus";
namespace Action = HelperProtocol::Action;

// The guardian's ears and voice on the bus: clients that leave, logind's sleep and its delay.
class GuardianBus {
public:
    // Both proxies use the daemon's own connection rather than opening connections of their own.
    GuardianBus(sdbus::IConnection& connection)
        : login_(sdbus::createProxy(connection, loginName, loginPath)),
          busDaemon_(sdbus::createProxy(connection, busDaemonName, "/org/freedesktop/DBus")) {}

    // Asks logind for a sleep delay; nothing when it cannot be had.
    std::shared_ptr<void> takeSleepDelay() {
        // logind answers with a file descriptor and delays sleep while it stays open; the shared
        // pointer closes it when the last owner lets go.
        try {
            sdbus::UnixFd fd;
            login_->callMethod("Inhibit")
                .onInterface(loginManager)
                .withArguments(std::string("sleep"), std::string("Ventoral"),
                               std::string("Hand the fans back to automatic control first"),
                               std::string("delay"))
                .storeResultsTo(fd);
            return std::make_shared<sdbus::UnixFd>(std::move(fd));
        } catch (const sdbus::Error&) {
            // Any bus error, such as logind being absent, gives a null result, which
            // Guardian::updateInhibitor treats as a refusal.
            return nullptr;
        }
    }

    // From here on, the guardian hears of clients leaving, logind arriving and sleep;
    // `sleeping` hears of sleep first and of the resume.
    void listen(Guardian& guardian, std::function<void(bool start)> sleeping) {
        // An empty new owner means the name went away; for a client's unique name, that is the
        // client leaving.
        busDaemon_->uponSignal("NameOwnerChanged")
            .onInterface(busDaemonName)
            .call(
                [&guardian](const std::string& name, const std::string&, const std::string& owner) {
                    // logind gaining an owner lets a refused sleep delay be asked for again.
                    if (name == loginName && !owner.empty()) {
                        guardian.loginArrived();
                    } else if (owner.empty()) {
                        guardian.clientLeft(name);
                    }
                });
        busDaemon_->finishRegistration();
        // The sleeping callback runs before the hand-back, so the policy is suspended before its
        // fans are released.
        login_->uponSignal("PrepareForSleep")
            .onInterface(loginManager)
            .call([&guardian, sleeping = std::move(sleeping)](bool start) {
                if (sleeping) {
                    sleeping(start);
                }
                // Only the start of sleep hands fans back; on resume, just the callback runs.
                if (start) {
                    // then the delay goes, and sleep proceeds
                    guardian.handBackEverything(HandBackCause::beforeSleep());
                }
            });
        login_->finishRegistration();
    }

private:
    std::unique_ptr<sdbus::IProxy> login_;
    std::unique_ptr<sdbus::IProxy> busDaemon_;
};

// The system policy as the interface offers it; unset where the daemon runs none.
struct PolicyDesk {
    // Both members stay empty when no policy runs; the delegate checks them before each use.
    std::function<HelperRequests::Result(const std::string& document, const std::string& sender)>
        set;
    std::function<HelperRequests::Result()> status;
};

// Every method but Ping and SystemPolicyStatus answers through the gate: one waiting for polkit
// holds up nothing else, and a hand-back waits for nothing.
class SMCHelperDelegate final
    : public sdbus::AdaptorInterfaces<com::tesvane::SMCHelperProtocol_adaptor> {
public:
    // registerAdaptor comes last, so no method arrives before the members are set; the destructor
    // unregisters before they are destroyed.
    SMCHelperDelegate(sdbus::IConnection& connection, HelperRequests& requests, RequestGate& gate,
                      PolicyDesk policy)
        : AdaptorInterfaces(connection, HelperProtocol::objectPath), requests_(requests),
          gate_(gate), policy_(std::move(policy)) {
        registerAdaptor();
    }
    ~SMCHelperDelegate() { unregisterAdaptor(); }

private:
    using Result = HelperRequests::Result;
    using Reply = sdbus::Result<bool, std::string>;

    std::string sender() {
        // Meaningful only inside a method handler; outside one, no message is being processed and
        // an empty name results.
        const sdbus::Message* message = getObject().getCurrentlyProcessedMessage();
        return message ? message->getSender() : std::string();
    }
    using Work = std::function<Result(const std::string& sender)>;
    using Fans = RequestGate::Fans;

    // Replies that may come later, on the event loop; a caller gone meanwhile hears nothing.
    static void send(const std::shared_ptr<Reply>& reply, bool succeeded,
                     const std::string& message) {
        try {
            // returnResults throws when the caller has left the bus; the error is swallowed
            // because the work already took effect.
            reply->returnResults(succeeded, message);
        } catch (const sdbus::Error&) {
            // What was done stands, or was handed back when the caller left.
        }
    }
    // The reply is shared, so the work and the overtaken callback can each reach it, however late
    // the gate runs them.
    static std::function<void()> doing(const std::shared_ptr<Reply>& reply, std::string from,
                                       Work work) {
        return [reply, from = std::move(from), work = std::move(work)] {
            const auto [succeeded, message] = work(from);
            send(reply, succeeded, message);
        };
    }
    void answerWhenAllowed(const char* action, Fans fans, Reply&& reply, Work work) {
        auto pending = std::make_shared<Reply>(std::move(reply));
        // Read now, inside the handler, because a later read on the event loop would give another
        // message's sender or none.
        const std::string from = sender();
        // The gate runs the work only once the sender is allowed the action; the last callback is
        // what answers overtakenByHandBack in place of the work.
        gate_.submit(from, action, doing(pending, from, std::move(work)), fans, [pending] {
            send(pending, false, HelperProtocol::Reply::overtakenByHandBack);
        });
    }
    void handBack(Fans fans, Reply&& reply, Work work) {
        auto pending = std::make_shared<Reply>(std::move(reply));
        const std::string from = sender();
        // A hand-back passes no action and no overtaken callback, so it waits for no
        // authorization.
        gate_.handBack(from, fans, doing(pending, from, std::move(work)));
    }

    // Answered directly, outside the gate.
    Result Ping() override { return requests_.ping(); }
    void SetFanRPM(Reply&& reply, int64_t index, double rpm) override {
        answerWhenAllowed(
            Action::controlFans, Fans::one(index), std::move(reply),
            [this, index, rpm](auto& from) { return requests_.setFanRPM(index, rpm, from); });
    }
    void SetFanMode(Reply&& reply, int64_t index, int64_t mode) override {
        Work work = [this, index, mode](auto& from) {
            return requests_.setFanMode(index, mode, from);
        };
        // Mode 1 takes manual control and needs controlFans; any other mode value is taken as a
        // hand-back.
        if (mode == 1) {
            answerWhenAllowed(Action::controlFans, Fans::one(index), std::move(reply),
                              std::move(work));
        } else {
            // Back to automatic control is a hand-back, which anyone may ask for at any time.
            handBack(Fans::one(index), std::move(reply), std::move(work));
        }
    }
    void ResetAllFansToAuto(Reply&& reply) override {
        handBack(Fans::all(), std::move(reply),
                 [this](auto& from) { return requests_.resetAllFansToAuto(from); });
    }
    void SetLowPowerMode(Reply&& reply, bool enabled) override {
        // No fans: a power profile change touches none, so no fan hand-back can overtake it.
        answerWhenAllowed(
            Action::switchPowerProfile, {}, std::move(reply),
            [this, enabled](auto& from) { return requests_.setLowPowerMode(enabled, from); });
    }
    void Calibrate(Reply&& reply, int64_t index) override {
        answerWhenAllowed(Action::controlFans, Fans::one(index), std::move(reply),
                          [this, index](auto& from) { return requests_.calibrate(index, from); });
    }
    void SetSystemPolicy(Reply&& reply, std::string document) override {
        // Without a policy, the refusal is sent at once, with no authorization asked.
        if (!policy_.set) {
            send(std::make_shared<Reply>(std::move(reply)), false,
                 HelperProtocol::Reply::policyUnavailable);
            return;
        }
        answerWhenAllowed(Action::setSystemPolicy, {}, std::move(reply),
                          [this, document = std::move(document)](auto& from) {
                              return policy_.set(document, from);
                          });
    }
    Result SystemPolicyStatus() override {
        // Answered directly, so a status query never waits behind the gate.
        return policy_.status ? policy_.status()
                              : Result{false, HelperProtocol::Reply::policyUnavailable};
    }

    HelperRequests& requests_;
    RequestGate& gate_;
    PolicyDesk policy_;
};

// Looks at the CPU package once a second while any fan is manual, and tries again now and then
// to hand back the fans whose hand-back failed.
class BackstopWatch {
public:
    // The thread starts in the member initializer; it is declared last, so the mutex, condition
    // variable and flag it uses already exist.
    BackstopWatch(DirectSMCOperator& smc, Guardian& guardian)
        : thread_([this, &smc, &guardian] { run(smc, guardian); }) {}
    // The flag is set under the lock before notifying so the wait's predicate sees it; join then
    // waits for any pass in progress, hand-backs included.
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
        int tick = 0;
        std::unique_lock lock(mutex_);
        // wait_for returns true only once stopping_ is set, so each one-second timeout runs one
        // pass, with the lock dropped so the destructor can set the flag meanwhile.
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; })) {
            lock.unlock();
            // One tick a second makes retries every tenth pass; Guardian spaces them further while
            // they keep failing, so with its interval at 4 only every fourth such call tries.
            if (++tick % retryEverySeconds == 0) {
                guardian.retryUnreturned();
            }
            const bool manual = guardian.custody().anyManual();
            // The package temperature is read only while a fan is manual; otherwise nullopt goes
            // in and sample clears any hot stretch.
            auto celsius = manual ? smc.readNumber(SMCKey::cpuPackage) : std::nullopt;
            // Steady-clock seconds, so a wall clock change cannot shorten or stretch the hold
            // period.
            double now =
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            if (backstop.sample(manual, celsius, now)) {
                guardian.thermalHandBack();
            }
            lock.lock();
        }
    }

    static constexpr int retryEverySeconds = 10;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace

// Returns 0 after a normal stop; an exception from the event loop is rethrown only after the fans
// are handed back.
int serveHelperInterface(sdbus::IConnection& connection, DirectSMCOperator& smc,
                         LowPowerModeSetter setLowPowerMode, uid_t effectiveUid, ThermalHold& hold,
                         std::ostream& log, const DaemonMetricsOptions* metrics,
                         const DaemonPolicyOptions* policy) {
    DaemonCounters counters;
    CallerCheck callers(connection, log);
    // The first callback gives the cached answer for a sender and action, if any; the second asks
    // and reports back later through `answered`.
    RequestGate gate([&callers](const std::string& sender,
                                const char* action) { return callers.known(sender, action); },
                     [&callers](const std::string& sender, const char* action,
                                std::function<void(bool)> answered) {
                         callers.ask(sender, action, std::move(answered));
                     });
    // Told from the measuring thread; the signals go out once the interface is served.
    std::atomic<SMCHelperDelegate*> announcer{nullptr};
    FanCalibrations calibrations(
        smc,
        [&announcer](std::int64_t index, double fraction, const std::string& message) {
            // Null until the delegate exists and cleared before it goes, so progress told outside
            // that window is dropped.
            if (auto* delegate = announcer.load()) {
                try {
                    delegate->emitCalibrationProgress(index, fraction, message);
                } catch (const sdbus::Error&) {
                    // Nobody hears it now; the measurement goes on and its fan goes back.
                }
            }
        },
        [&](std::int64_t index, bool succeeded, const std::string& message) {
            std::osyncstream(log) << "VentoralHelper: calibration of fan " << index << " "
                                  << (succeeded ? "done: " : "failed: ") << message << "\n"
                                  << std::flush;
            // The log line is written even when no delegate can emit the signal.
            if (auto* delegate = announcer.load()) {
                try {
                    delegate->emitCalibrationFinished(index, succeeded, message);
                } catch (const sdbus::Error&) {
                }
            }
        });
    // Hand-backs are told until the last one, after the event loop has ended.
    std::atomic<SMCHelperDelegate*> handBackAnnouncer{nullptr};
    // Made just after the guardian and gone before it: no signal reaches a guardian that is gone.
    GuardianBus* guardianBus = nullptr;
    GuardianLinks links;
    // Uses its own pointer, cleared later than `announcer`, so the stop's final hand-back is still
    // signalled.
    links.announce = [&handBackAnnouncer](const std::string& reason, const std::string& client,
                                          const std::vector<std::int64_t>& fans) {
        if (auto* delegate = handBackAnnouncer.load()) {
            try {
                delegate->emitFansHandedBack(reason, client, fans);
            } catch (const sdbus::Error&) {
                // The fans are back all the same; only the telling failed.
            }
        }
    };
    // Runs before the guardian releases the client's fans, so a queued request of the client's is
    // not done afterwards.
    links.forgetCaller = [&callers, &gate](const std::string& client) {
        gate.forget(client); // what it asked for and still waited for is not done
        callers.forget(client);
    };
    links.cancelCalibration = [&calibrations] { calibrations.cancel(); };
    // guardianBus is set only once the bus object is made, so until then no sleep delay is taken.
    links.takeSleepDelay = [&guardianBus]() -> std::shared_ptr<void> {
        return guardianBus ? guardianBus->takeSleepDelay() : nullptr;
    };
    // Made just after the guardian, before the bus is served.
    PolicyRunner* policyRunner = nullptr;
    PolicyWatch* policyWatch = nullptr;
    // Shared by the guardian and HelperRequests; it gives nothing until a runner exists.
    auto keepForPolicy = [&policyRunner](const std::vector<std::int64_t>& fans,
                                         const std::string& from) {
        return policyRunner ? policyRunner->keep(fans, from) : std::vector<std::int64_t>{};
    };
    links.keepForPolicy = keepForPolicy;
    // Built before the runner and the bus, which both refer to it; they are destroyed before it.
    Guardian guardian(smc, hold, counters, log, std::move(links));
    std::unique_ptr<MachineReadings> readings;
    std::unique_ptr<PolicyRunner> runner;
    if (policy) {
        readings = std::make_unique<MachineReadings>(smc, policy->sysfsRoot);
        // The runner works on the guardian's custody, so the guardian and the requests see the
        // fans it holds.
        runner = std::make_unique<PolicyRunner>(smc, guardian.custody(), hold, readings->readings(),
                                                log);
        // Fans the policy holds delay sleep as a client's do, so they go back first.
        runner->custodyChanged = [&guardian] { guardian.updateInhibitor(); };
        // Set before the bus listens and the interface is served, so no client leaving reaches the
        // guardian without it.
        policyRunner = runner.get();
    }
    GuardianBus bus(connection);
    // Set before listen, so logind's first signals already find it.
    guardianBus = &bus;
    // The callback checks the pointers at each call, so a sleep before the policy watch exists
    // skips wake().
    bus.listen(guardian, [&policyRunner, &policyWatch](bool start) {
        if (!policyRunner) {
            return;
        }
        if (start) {
            policyRunner->suspend(); // before the hand-back, so no pass takes a fan again
        } else {
            // Resumes from the current time, then wakes the watch so a pass comes without waiting
            // for its next turn.
            policyRunner->resume(PolicyRunner::Clock::now());
            if (policyWatch) {
                policyWatch->wake();
            }
        }
    });
    std::unique_ptr<MetricsTextfileWriter> metricsWriter;
    if (metrics) {
        auto thermal = std::make_shared<HwmonThermalChannelSource>(metrics->sysfsRoot);
        // The second folder is given only on a real machine; elsewhere it is nullopt.
        metricsWriter = std::make_unique<MetricsTextfileWriter>(
            metrics->folder,
            metrics->realMachine ? std::optional<std::string>(MetricsTextfile::defaultFolder)
                                 : std::nullopt,
            [&smc, &guardian, &counters, &policyRunner, thermal, root = metrics->sysfsRoot] {
                MetricsSnapshot snapshot = readMachineMetrics(smc, *thermal, root);
                const FanCustody& custody = guardian.custody();
                for (auto& fan : snapshot.fans) {
                    const FanSource source = custody.source(fan.index);
                    // Fans the policy holds are in custody but not reported as held by the daemon.
                    fan.heldByDaemon = custody.holds(fan.index) && source != FanSource::policy;
                    fan.source = std::string(sourceName(source));
                }
                snapshot.counters = counters.snapshot();
                if (policyRunner) {
                    const PolicyStatus status = policyRunner->status();
                    snapshot.policy = {status.inEffect, status.preset,
                                       !status.pausedBecause.empty()};
                    MetricsSnapshot::Alerts alerts;
                    alerts.active = status.alerts;
                    // raised[i] lines up with allAlertKinds[i], so both arrays must keep the same
                    // order.
                    for (std::size_t i = 0; i < allAlertKinds.size(); ++i) {
                        alerts.raised[i] = policyRunner->alertsRaised(allAlertKinds[i]);
                    }
                    snapshot.alerts = alerts;
                    for (auto& fan : snapshot.fans) {
                        auto its = std::find_if(
                            status.fans.begin(), status.fans.end(),
                            [&](const PolicyFanStatus& f) { return f.index == fan.index; });
                        // A fan the policy status does not list counts as not stalled.
                        fan.stalled = its != status.fans.end() && its->stalled;
                    }
                }
                return formatExposition(snapshot);
            },
            log, metrics->interval);
        // Each hand-back asks for an early metrics write, so counters change soon after it.
        guardian.afterHandBack = [writer = metricsWriter.get()] { writer->writeSoon(); };
    }
    HelperRequests requests(
        smc, std::move(setLowPowerMode), effectiveUid, guardian.custody(),
        [&guardian] { guardian.updateInhibitor(); }, hold,
        // Asked only once the gate has the answer.
        [&callers](const std::string& sender, const char* action) {
            // value_or(false) counts an unknown answer as a refusal, though the gate runs the work
            // only after the answer arrived.
            return callers.known(sender, action).value_or(false);
        },
        log, &calibrations, &counters);
    requests.keepForPolicy = keepForPolicy;
    PolicyDesk desk;
    if (policy) {
        // The sender is checked again here, so only an authorized caller can install a file.
        desk.set = [&callers, &policyWatch, &log,
                    file = policy->file](const std::string& document,
                                         const std::string& sender) -> HelperRequests::Result {
            if (!callers.known(sender, Action::setSystemPolicy).value_or(false)) {
                return {false, HelperProtocol::Reply::notAuthorizedForPolicy};
            }
            // The size is checked before parsing, so a large document is refused without being
            // read.
            if (document.size() > SystemPolicyFile::sizeLimit) {
                return {false,
                        HelperProtocol::Reply::invalidPolicyPrefix + SystemPolicyFile::tooLarge()};
            }
            const PolicyReading reading = readSystemPolicy(document);
            if (!reading.policy) {
                std::string why;
                for (const PolicyProblem& problem : reading.problems) {
                    // Each problem is joined with "; " after the prefix, so the reply lists them
                    // all.
                    why += (why.empty() ? "" : "; ") + problem.describe();
                }
                return {false, HelperProtocol::Reply::invalidPolicyPrefix + why};
            }
            // An error string means the install failed; it is logged and sent back as the reply
            // message.
            if (auto error = installSystemPolicyFile(file, document)) {
                std::osyncstream(log) << "VentoralHelper: " << *error << "\n" << std::flush;
                return {false, *error};
            }
            std::osyncstream(log) << "VentoralHelper: " << sender << " set the system policy in "
                                  << file << "\n"
                                  << std::flush;
            // Null until the watch thread exists, so a document installed before then is read when
            // the watch starts.
            if (policyWatch) {
                policyWatch->reload();
            }
            return {true, {}};
        };
        // Set only when a policy is given, and the runner always exists then, so the dereference
        // is reached only with a runner.
        desk.status = [&runner]() -> HelperRequests::Result {
            return {true, toJson(runner->status()).dump()};
        };
    }
    // Made after HelperRequests and the desk, whose references it keeps.
    SMCHelperDelegate delegate(connection, requests, gate, std::move(desk));
    // Signals go out only from here on, once the interface is registered.
    announcer = &delegate;
    handBackAnnouncer = &delegate;
    std::exception_ptr failure;
    {
        // Declared before the policy thread, so the policy thread is destroyed first and the
        // backstop thread is joined after it.
        BackstopWatch watch(smc, guardian);
        std::unique_ptr<PolicyWatch> policyThread;
        if (runner) {
            policyThread = std::make_unique<PolicyWatch>(
                *runner, policy->file, log, [&calibrations] { return calibrations.running(); });
            policyWatch = policyThread.get();
            // connect runs a reload at once if a SIGHUP came before this point.
            if (policy->reloads) {
                policy->reloads->connect([watch = policyWatch] { watch->reload(); });
            }
        }
        try {
            // Blocks until the stopper thread ends the loop or the connection fails; a failure is
            // kept so the hand-back below still runs.
            connection.enterEventLoop();
        } catch (...) {
            failure = std::current_exception();
        }
        // Disconnected first, so a SIGHUP from now on only marks a reload as pending instead of
        // reaching a watch that is gone.
        if (policy && policy->reloads) {
            policy->reloads->disconnect();
        }
        // Cleared before the scope ends, so the sleep callback no longer calls wake() on a
        // destroyed watch.
        policyWatch = nullptr; // its passes end here; the hand-back below takes its fans too
    }
    // Waits for the measurement to end and tell its result while `announcer` still points at the
    // delegate.
    calibrations.cancelAndWait(); // its end is still told
    announcer = nullptr;
    // Stopped, or the bus went away: no fan stays manual behind us.
    guardian.handBackEverything(HandBackCause::daemonStopped());
    // Cleared only after the stop's hand-back, so its FansHandedBack signals still go out.
    handBackAnnouncer = nullptr;
    if (metricsWriter) {
        // The early-write hook is dropped, and writeNow writes once with the final counters.
        guardian.afterHandBack = nullptr;
        metricsWriter->writeNow(); // the stop's hand-backs included
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return 0;
}

// A reload asked for while nothing was connected runs once when something connects; running it
// under the lock orders it with request and disconnect.
void ReloadLine::connect(std::function<void()> reload) {
    std::lock_guard guard(mutex_);
    reload_ = std::move(reload);
    if (pending_ && reload_) {
        pending_ = false;
        reload_();
    }
}

void ReloadLine::disconnect() {
    std::lock_guard guard(mutex_);
    // A request from here on only sets pending_.
    reload_ = nullptr;
}

// Called from the signal thread; with no reload connected, the request waits in pending_ for
// connect.
void ReloadLine::request() {
    std::lock_guard guard(mutex_);
    if (reload_) {
        reload_();
    } else {
        pending_ = true;
    }
}

// Returns the status from serving, rejected when the bus name cannot be served, or operationFailed
// when the connection fails while serving.
int runHelperDaemon(DirectSMCOperator& smc, LowPowerModeSetter setLowPowerMode, uid_t effectiveUid,
                    ThermalHold& hold, std::ostream& err, const DaemonMetricsOptions* metrics,
                    const DaemonPolicyOptions* policy) {
    // Stop and reload requests are taken by one thread, which ends the event loop so the fans
    // can be handed back before exit, or has the policy read again.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    // Blocked before any thread starts, so every thread started later inherits the mask, and only
    // the stopper's sigwait receives these signals.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Whatever it writes to (a pipe standing in for an attribute, a log reader that left),
    // a daemon holding fans must not be ended by SIGPIPE, with or without systemd.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<sdbus::IConnection> connection;
    try {
        // Takes the helper's bus name; failing that, nothing is served and no thread is started.
        connection = sdbus::createSystemBusConnection(HelperProtocol::busName);
    } catch (const sdbus::Error& error) {
        err << "VentoralHelper: cannot serve " << HelperProtocol::busName
            << " on the system bus: " << error.getMessage() << "\n";
        return HelperProtocol::ExitStatus::rejected;
    }
    // Tells the stopper that serving ended, so a late signal only ends the thread.
    std::atomic<bool> served{false};
    std::thread stopper([&] {
        for (;;) {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            // A SIGHUP while serving asks for a reload and goes on waiting; with no policy reload
            // line it is ignored.
            if (signal == SIGHUP && !served) {
                if (policy && policy->reloads) {
                    policy->reloads->request();
                }
                continue;
            }
            // The loop is left only while still serving; once served is set, the signal just ends
            // the thread.
            if (!served) {
                connection->leaveEventLoop();
            }
            return;
        }
    });
    int status = HelperProtocol::ExitStatus::success;
    try {
        status = serveHelperInterface(*connection, smc, std::move(setLowPowerMode), effectiveUid,
                                      hold, err, metrics, policy);
    } catch (const sdbus::Error& error) {
        err << "VentoralHelper: the bus connection failed: " << error.getMessage() << "\n";
        status = HelperProtocol::ExitStatus::operationFailed;
    }
    // Set before the wake-up signal, so the stopper returns without touching the event loop.
    served = true;
    // Wakes a stopper still in sigwait when the loop ended on its own, such as on a bus failure.
    pthread_kill(stopper.native_handle(), SIGTERM); // wake it if the loop ended by itself
    stopper.join();
    return status;
}

} // namespace ventoral
