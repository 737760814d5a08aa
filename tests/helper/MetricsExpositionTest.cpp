/*
 * Checks the Prometheus text that formatExposition builds from a MetricsSnapshot, and the
 * MetricsTextfileWriter that puts that text on disk. Snapshots are either built by hand through
 * sample() or read from sysfs fixtures with readMachineMetrics. The text is then searched with
 * lines() and has(), so a series counts only when a whole line matches exactly. Fixture output is
 * also passed to promtool and a Python checker, and the Grafana fleet dashboard's queries are
 * matched against the metric names the exposition declares. The writer tests drive writeNow and
 * writeSoon against temporary folders, then read back the file, the folder listing and the log
 * stream.
 */
#include "helper/metrics/MetricsCollector.h"
#include "helper/metrics/MetricsTextfileWriter.h"
#include "platform/hwmon/HwmonSmcTransport.h"
#include "platform/hwmon/HwmonThermalChannelSource.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SysfsFixture.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <sys/resource.h>

namespace ventoral {
namespace {

using testing::SysfsFixture;

// Covers the awkward cases in one snapshot: a label that needs escaping, fan 1's absent optional
// readings (its target, minimum and held series must not appear), a negative battery rail and two
// sensors with the same name.
MetricsSnapshot sample() {
    MetricsSnapshot s;
    s.fans.push_back({0, "CPU Fan", 1800, 2000, 1200, 5200, true, true, std::nullopt});
    // The quote and the backslash in this label exercise label-value escaping: `Case "rear"\2`
    // must come out as `Case \"rear\"\\2`.
    s.fans.push_back({1, "Case \"rear\"\\2", 950, std::nullopt, std::nullopt, 1500, false,
                      std::nullopt, std::nullopt});
    // The two "nvme Composite" entries must stay distinct series, so the second is expected as
    // "nvme Composite (2)".
    s.temperatures = {
        {"coretemp Package id 0", 52.5}, {"nvme Composite", 40}, {"nvme Composite", 41}};
    s.cpuPackageWatts = 7.25;
    // Negative watts stand for a discharging battery and must be printed with their sign, as
    // -12.5.
    s.batteryWatts = -12.5;
    s.batteryChargeRatio = 0.81;
    return s;
}

// Keeps only newline-terminated lines, so a trailing fragment is dropped; for example "a\nb" gives
// {"a"}.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        out.push_back(text.substr(start, end - start));
    }
    return out;
}

// Matches whole lines exactly, so a series whose labels or value merely begin with `line` does not
// count.
bool has(const std::string& text, const std::string& line) {
    const auto all = lines(text);
    return std::find(all.begin(), all.end(), line) != all.end();
}

TEST(MetricsExposition, SeriesForEveryReadingAndNoneForAMissingOne) {
    const std::string text = formatExposition(sample());
    // Each HELP and TYPE header is checked once for its family. Fan 1 has manual false, so it must
    // still get a 0 series rather than none.
    const char* present[] = {
        "# HELP ventoral_fan_speed_rpm Fan speed in revolutions per minute.",
        "# TYPE ventoral_fan_speed_rpm gauge",
        "ventoral_fan_speed_rpm{fan=\"0\",label=\"CPU Fan\"} 1800",
        // Quotes and backslashes escaped as the format asks.
        "ventoral_fan_speed_rpm{fan=\"1\",label=\"Case \\\"rear\\\"\\\\2\"} 950",
        "ventoral_fan_manual{fan=\"0\",label=\"CPU Fan\"} 1",
        "ventoral_fan_manual{fan=\"1\",label=\"Case \\\"rear\\\"\\\\2\"} 0",
        "ventoral_fan_held{fan=\"0\",label=\"CPU Fan\"} 1",
        "ventoral_temperature_celsius{sensor=\"coretemp Package id 0\"} 52.5",
        "ventoral_temperature_celsius{sensor=\"nvme Composite\"} 40",
        "ventoral_temperature_celsius{sensor=\"nvme Composite (2)\"} 41",
        "ventoral_power_watts{rail=\"cpu_package\"} 7.25",
        "ventoral_power_watts{rail=\"battery\"} -12.5",
        "ventoral_battery_charge_ratio 0.81",
    };
    for (const char* line : present) {
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    }
    // Absent readings, and the daemon's counters outside the daemon, are absent series.
    for (const char* absent :
         {"ventoral_fan_target_rpm{fan=\"1\"", "ventoral_fan_min_rpm{fan=\"1\"",
          "ventoral_fan_held{fan=\"1\"", "rail=\"system\"", "rail=\"adapter\"",
          "ventoral_fan_handbacks_total", "ventoral_helper_start_time_seconds", "NaN"}) {
        // These are substring searches on a series-name-plus-label prefix, so any fan 1 series of
        // those families fails the test whatever its other labels are. The "NaN" check ensures a
        // missing value is never printed as NaN in place of being left out.
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
    // An empty snapshot yields no text at all, not even bare HELP or TYPE headers.
    EXPECT_EQ(formatExposition({}), "");
}

TEST(MetricsExposition, TheDaemonsCountersStartAtZeroForEveryReason) {
    MetricsSnapshot s;
    // The handback counts map in order to client_left, sleep, stop and thermal_backstop. They are
    // followed by refused writes, write errors and the start time. Reasons at zero still get a
    // series.
    s.counters = MetricsSnapshot::Counters{{0, 2, 0, 1}, 3, 0, 1765612800.5};
    const std::string text = formatExposition(s);
    for (const char* line : {"# TYPE ventoral_fan_handbacks_total counter",
                             "ventoral_fan_handbacks_total{reason=\"client_left\"} 0",
                             "ventoral_fan_handbacks_total{reason=\"sleep\"} 2",
                             "ventoral_fan_handbacks_total{reason=\"stop\"} 0",
                             "ventoral_fan_handbacks_total{reason=\"thermal_backstop\"} 1",
                             "ventoral_refused_writes_total 3", "ventoral_write_errors_total 0",
                             "ventoral_helper_start_time_seconds 1765612800.5"}) {
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    }
}

TEST(MetricsExposition, ThePolicyAndWhoHasEachFan) {
    MetricsSnapshot s = sample();
    s.fans[0].source = "policy";
    s.fans[1].source = "client";
    // The fields are active, preset and paused: {true, "Max (Full Blast)", false} gives active 1
    // and an info series at 1.
    s.policy = MetricsSnapshot::Policy{true, "Max (Full Blast)", false};
    std::string text = formatExposition(s);
    // Each fan gets one series per possible source, with 1 on its current source and 0 on the
    // others.
    for (const char* line :
         {"ventoral_fan_source{fan=\"0\",label=\"CPU Fan\",source=\"firmware\"} 0",
          "ventoral_fan_source{fan=\"0\",label=\"CPU Fan\",source=\"policy\"} 1",
          "ventoral_fan_source{fan=\"0\",label=\"CPU Fan\",source=\"client\"} 0",
          "ventoral_system_policy_active 1",
          "ventoral_system_policy_info{preset=\"Max (Full Blast)\"} 1"}) {
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    }
    EXPECT_TRUE(has(text, "ventoral_fan_source{fan=\"1\",label=\"Case \\\"rear\\\"\\\\2\","
                          "source=\"client\"} 1"))
        << text;
    // Pausing keeps the policy active but turns its info gauge to 0.
    s.policy->paused = true; // the watchdog, or sleep
    EXPECT_TRUE(
        has(formatExposition(s), "ventoral_system_policy_info{preset=\"Max (Full Blast)\"} 0"));
    // A default Policy reports active 0, and because it names no preset, it gets no info series.
    s.policy = MetricsSnapshot::Policy{};
    text = formatExposition(s);
    EXPECT_TRUE(has(text, "ventoral_system_policy_active 0"));
    EXPECT_EQ(text.find("ventoral_system_policy_info"), std::string::npos);
    // With no policy in the snapshot at all, no ventoral_system_policy family appears.
    EXPECT_EQ(formatExposition(sample()).find("ventoral_system_policy"), std::string::npos);
}

TEST(MetricsExposition, AlertsAndStalledFans) {
    MetricsSnapshot s = sample();
    // sample() leaves stalled unset, so the stalled family is left out entirely.
    EXPECT_EQ(formatExposition(s).find("ventoral_fan_stalled{"), std::string::npos);
    s.fans[0].stalled = true;
    s.fans[1].stalled = false;
    // Each active entry holds a kind, a subject, a message and an optional detail. The second
    // fan_failed alert on "CPU Fan" must be renamed "CPU Fan (2)" to keep the series distinct. Of
    // the raised counts, fan_stalled is 2 and fan_failed is 1.
    s.alerts = MetricsSnapshot::Alerts{
        {{AlertKind::fanFailed, "CPU Fan", "CPU Fan has failed", "fan 0"},
         {AlertKind::sensorLost, "nvme \"Composite\"", "No reading"},
         {AlertKind::fanFailed, "CPU Fan", "the other one failed", "fan 3"}},
        {2, 1, 0, 0}};
    // The sensor_lost subject also carries quotes, so alert subjects get the same escaping as fan
    // labels.
    const std::string text = formatExposition(s);
    for (const char* line :
         {"ventoral_fan_stalled{fan=\"0\",label=\"CPU Fan\"} 1",
          "ventoral_alert_active{kind=\"fan_failed\",subject=\"CPU Fan\"} 1",
          "ventoral_alert_active{kind=\"fan_failed\",subject=\"CPU Fan (2)\"} 1",
          "ventoral_alert_active{kind=\"sensor_lost\",subject=\"nvme \\\"Composite\\\"\"} 1",
          "ventoral_alerts_raised_total{kind=\"fan_stalled\"} 2",
          "ventoral_alerts_raised_total{kind=\"fan_failed\"} 1",
          "ventoral_alerts_raised_total{kind=\"temperature\"} 0"}) {
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    }
    // Fan 1 has stalled == false, which still gives a 0 series, unlike an unset value.
    EXPECT_TRUE(has(text, "ventoral_fan_stalled{fan=\"1\",label=\"Case \\\"rear\\\"\\\\2\"} 0"))
        << text;
    // Nothing in force: no series, and the counts stay.
    s.alerts->active.clear();
    // Clearing the active list drops every alert_active series, while the raised counters remain.
    EXPECT_EQ(formatExposition(s).find("ventoral_alert_active"), std::string::npos);
    EXPECT_TRUE(has(formatExposition(s), "ventoral_alerts_raised_total{kind=\"fan_stalled\"} 2"));
}

// Prometheus's own tools read what the daemon writes for a real machine's files.
TEST(MetricsExposition, PrometheusToolsAcceptAFixtureMachine) {
    // Each entry is a function that fills a SysfsFixture with one machine's hwmon files.
    for (auto machine : {&testing::thinkpadLaptop, &testing::nct6775Desktop,
                         &testing::userTunedDesk, &testing::usbCChargingLaptop}) {
        SysfsFixture fixture;
        machine(fixture);
        // The operator reads fans through the hwmon transport rooted in the fixture, with an empty
        // second argument.
        DirectSMCOperator smc(std::make_unique<HwmonSmcTransport>(fixture.root(), ""));
        HwmonThermalChannelSource thermal(fixture.root());
        MetricsSnapshot snapshot = readMachineMetrics(smc, thermal, fixture.root());
        // Counters, a policy, alerts, sources and stall flags are added to the machine's real
        // readings so every metric family is present for the linters.
        snapshot.counters = MetricsSnapshot::Counters{};
        snapshot.policy = MetricsSnapshot::Policy{true, "Balanced", false};
        snapshot.alerts = MetricsSnapshot::Alerts{
            {{AlertKind::fanStalled, "Fan 1", "stalled"}, {AlertKind::temperature, "nvme", "hot"}},
            {1, 0, 0, 1}};
        for (auto& fan : snapshot.fans) {
            fan.source = "policy";
            // Only fan 0 is stalled, so both the 1 and the 0 form of the stalled series get
            // checked.
            fan.stalled = fan.index == 0;
        }
        const std::string text = formatExposition(snapshot);
        // Without the counters block, the linters would only ever see the reading families.
        ASSERT_NE(text.find("ventoral_helper_start_time_seconds"), std::string::npos);
        const std::string file = fixture.root() + "/ventoral.prom";
        // The text goes to a file because both checkers read it on standard input through a shell
        // redirect.
        std::ofstream(file) << text;

        auto lint =
            testing::runCommand({"/bin/sh", "-c", "promtool check metrics < '" + file + "'"});
        EXPECT_EQ(lint.exitStatus, 0) << lint.out << lint.err << text;
        // promtool can exit 0 yet still print lint remarks, so any output at all fails the test.
        EXPECT_EQ(lint.out + lint.err, "") << text; // no lint remarks either
        auto parse = testing::runCommand({"/bin/sh", "-c",
                                          "/usr/bin/python3 '" VENTORAL_SOURCE_DIR
                                          "/tests/helper/check_exposition.py' < '" +
                                              file + "'"});
        EXPECT_EQ(parse.exitStatus, 0) << parse.out << parse.err;
    }
}

TEST(MetricsExposition, AFixtureLaptopReadsAsItsFilesSay) {
    SysfsFixture fixture;
    testing::thinkpadLaptop(fixture);
    DirectSMCOperator smc(std::make_unique<HwmonSmcTransport>(fixture.root(), ""));
    HwmonThermalChannelSource thermal(fixture.root());
    // No counters, policy or alerts are set here, so only what readMachineMetrics itself reads
    // appears.
    const std::string text = formatExposition(readMachineMetrics(smc, thermal, fixture.root()));
    for (const char* line :
         {"ventoral_fan_speed_rpm{fan=\"0\",label=\"Fan (thinkpad)\"} 2900",
          "ventoral_fan_manual{fan=\"0\",label=\"Fan (thinkpad)\"} 0",
          "ventoral_temperature_celsius{sensor=\"coretemp Package id 0\"} 52",
          "ventoral_temperature_celsius{sensor=\"BAT0 temp1 Battery\"} 31.5",
          "ventoral_battery_charge_ratio 0.81", "ventoral_power_watts{rail=\"system\"} 18.15"}) {
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    }
    // Discharging: the battery's power is negative.
    EXPECT_NE(text.find("ventoral_power_watts{rail=\"battery\"} -18.15"), std::string::npos);
}

TEST(MetricsTextfileWriter, WritesWholeFilesAndAgainWhenAsked) {
    testing::TemporaryFolder folder;
    std::ostringstream log;
    std::atomic<int> writes{0};
    {
        // The arguments are folder, fallback folder, exposition callback, log stream and interval.
        // An hour-long interval means every write in the test comes either from the writer's start
        // or from a request.
        MetricsTextfileWriter writer(
            folder.path(), std::nullopt,
            [&] { return "ventoral_refused_writes_total " + std::to_string(++writes) + "\n"; }, log,
            std::chrono::hours(1));
        // The first write comes at once, a requested one without waiting for the interval.
        ASSERT_TRUE(testing::waitUntil([&] { return writes >= 1; }, 5));
        // writeSoon returns before writing, so the test waits for the second call of the callback.
        writer.writeSoon();
        ASSERT_TRUE(testing::waitUntil([&] { return writes >= 2; }, 5));
        // The file is read right after writeNow returns, so it must be complete by then and must
        // hold the latest count.
        writer.writeNow();
        EXPECT_EQ(testing::readFile(folder.path() + "/ventoral.prom"),
                  "ventoral_refused_writes_total " + std::to_string(writes.load()) + "\n");
    }
    // No temporary left for the collector to trip over.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
    // Successful writes log nothing.
    EXPECT_EQ(log.str(), "");
}

TEST(MetricsTextfileWriter, TheFallbackServesWhileItExistsAndLeftoversGo) {
    testing::TemporaryFolder folder;
    const std::string fallback = folder.path() + "/node-exporter";
    std::ostringstream log;
    std::atomic<int> writes{0};
    // The counter shows whether the exposition was ever asked for.
    auto exposition = [&] {
        ++writes;
        return std::string("x 1\n");
    };
    {
        MetricsTextfileWriter writer(std::nullopt, fallback, exposition, log,
                                     std::chrono::hours(1));
        // The fallback directory does not exist yet, so the writer has no folder.
        EXPECT_EQ(writer.folder(), std::nullopt);
        // With no folder, writeNow neither calls the exposition nor logs anything.
        writer.writeNow(); // nowhere, and silently
        EXPECT_EQ(writes, 0);
    }
    std::filesystem::create_directories(fallback);
    // A ventoral.prom.tmp-* leftover must be removed, while node.prom from another exporter must
    // stay.
    std::ofstream(fallback + "/ventoral.prom.tmp-AbC123") << "torn";
    std::ofstream(fallback + "/node.prom") << "theirs 1\n";
    // This writer is made after the fallback directory exists, and reports it as its folder.
    MetricsTextfileWriter writer(std::nullopt, fallback, exposition, log, std::chrono::hours(1));
    EXPECT_EQ(writer.folder(), fallback);
    writer.writeNow();
    EXPECT_EQ(testing::readFile(fallback + "/ventoral.prom"), "x 1\n");
    EXPECT_FALSE(std::filesystem::exists(fallback + "/ventoral.prom.tmp-AbC123"));
    EXPECT_TRUE(std::filesystem::exists(fallback + "/node.prom")); // another's file stays
    EXPECT_EQ(log.str(), "");
}

TEST(MetricsTextfileWriter, AFolderItCannotWriteCostsOneLogLine) {
    testing::TemporaryFolder folder;
    // This plain file sits where a folder is expected, for the second case.
    std::ofstream(folder.path() + "/not-a-folder") << "";
    struct Case {
        const char* name;
        std::string folder;
    };
    const Case cases[] = {
        {"missing", folder.path() + "/missing"},
        {"a file where the folder should be", folder.path() + "/not-a-folder"},
    };
    for (const Case& c : cases) {
        std::ostringstream log;
        MetricsTextfileWriter writer(
            c.folder, std::nullopt, [] { return std::string("x 1\n"); }, log,
            std::chrono::hours(1));
        // Three failing writes must produce exactly one log line, so repeated failures are not
        // logged again.
        for (int i = 0; i < 3; ++i) {
            writer.writeNow();
        }
        const std::string said = log.str();
        // rfind(prefix, 0) == 0 is a starts-with test on the log text.
        EXPECT_EQ(said.rfind("VentoralHelper: metrics could not be written to " + c.folder +
                                 "/ventoral.prom: ",
                             0),
                  0u)
            << c.name << ": " << said;
        // Exactly one newline means exactly one log line.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
    }
}

// A disk that is full: writes fail past a size, as under a file size limit.
TEST(MetricsTextfileWriter, AFullDiskLeavesTheLastFileAndNoTemporary) {
    testing::TemporaryFolder folder;
    std::ostringstream log;
    std::string text = "small 1\n";
    std::atomic<int> asked{0};
    MetricsTextfileWriter writer(
        folder.path(), std::nullopt,
        [&] {
            std::string copy = text;
            ++asked;
            return copy;
        },
        log, std::chrono::hours(1));
    writer.writeNow();
    // The writer's own first write, at its start, is under way or done before the disk fills.
    ASSERT_TRUE(testing::waitUntil([&] { return asked >= 2; }, 5));
    // The current file-size limit is saved so it can be restored.
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the test
    // process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // 64 bytes leaves room for "small 1\n" (8 bytes) but not for the 4096-byte-plus text that
    // follows.
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    text = std::string(4096, '#') + "\nlarge 1\n";
    writer.writeNow();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    // The failed write went to a temporary file, so the previous file stays whole.
    EXPECT_EQ(testing::readFile(folder.path() + "/ventoral.prom"), "small 1\n");
    EXPECT_NE(log.str().find("could not be written"), std::string::npos) << log.str();
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++files;
    }
    // The failed write's temporary file has been removed.
    EXPECT_EQ(files, 1);
    // Once there is room again, it says so.
    text = "small 2\n";
    writer.writeNow();
    EXPECT_EQ(testing::readFile(folder.path() + "/ventoral.prom"), "small 2\n");
    // Recovery after a failure gets its own log line, ending in "again".
    EXPECT_NE(log.str().find("written to " + folder.path() + "/ventoral.prom again"),
              std::string::npos);
}

// Every expression of the fleet dashboard, and every query of its host variable.
void collectExpressions(const nlohmann::json& node, std::vector<std::string>& out) {
    // Collects panel queries ("expr") and template-variable queries ("definition"), recursing into
    // every other value. A non-string "expr" is recursed into too.
    if (node.is_object()) {
        for (const auto& [key, value] : node.items()) {
            if ((key == "expr" || key == "definition") && value.is_string()) {
                out.push_back(value.get<std::string>());
            } else {
                collectExpressions(value, out);
            }
        }
    } else if (node.is_array()) {
        for (const auto& item : node) {
            collectExpressions(item, out);
        }
    }
}

TEST(MetricsExposition, TheFleetDashboardAsksOnlyForExportedMetrics) {
    // Every optional family is set, so each metric the dashboard may use has a TYPE line.
    MetricsSnapshot everything = sample();
    everything.systemWatts = 20;
    everything.adapterWatts = 30;
    everything.counters = MetricsSnapshot::Counters{};
    everything.policy = MetricsSnapshot::Policy{true, "Balanced", false};
    everything.alerts = MetricsSnapshot::Alerts{{{AlertKind::fanStalled, "Fan 1", "stalled"}}, {}};
    for (auto& fan : everything.fans) {
        fan.source = "policy";
        fan.stalled = false;
    }
    const std::string exposition = formatExposition(everything);
    std::ifstream file(VENTORAL_SOURCE_DIR "/contrib/grafana/ventoral-fleet.json");
    const auto dashboard = nlohmann::json::parse(file);
    std::vector<std::string> expressions;
    collectExpressions(dashboard, expressions);
    // Guards against an empty or renamed dashboard making the loop below pass vacuously.
    ASSERT_GE(expressions.size(), 10u);
    // Only lowercase letters and underscores are matched, so a name containing a digit would be
    // cut at that digit.
    const std::regex metric("ventoral_[a-z_]+");
    std::set<std::string> asked;
    for (const std::string& expression : expressions) {
        for (std::sregex_iterator it(expression.begin(), expression.end(), metric), end; it != end;
             ++it) {
            asked.insert(it->str());
            // The trailing space stops a shorter name from matching the TYPE line of a longer one.
            EXPECT_NE(exposition.find("# TYPE " + it->str() + " "), std::string::npos)
                << it->str() << " in " << expression;
        }
        // Each panel shows the host of its row.
        if (expression.find("label_values") == std::string::npos) {
            EXPECT_NE(expression.find("instance=\"$instance\""), std::string::npos) << expression;
        }
    }
    // At least these families must appear somewhere on the dashboard.
    for (const char* shown :
         {"ventoral_fan_speed_rpm", "ventoral_fan_target_rpm", "ventoral_temperature_celsius",
          "ventoral_power_watts", "ventoral_fan_handbacks_total"}) {
        EXPECT_TRUE(asked.count(shown)) << shown;
    }
    bool repeatsByHost = false;
    // Host separation comes from a row panel repeated over the instance variable.
    for (const auto& panel : dashboard["panels"]) {
        repeatsByHost = repeatsByHost || (panel.value("type", "") == "row" &&
                                          panel.value("repeat", "") == "instance");
    }
    EXPECT_TRUE(repeatsByHost);
}

} // namespace
} // namespace ventoral
