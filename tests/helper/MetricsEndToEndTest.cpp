// The whole path a fleet uses: the real daemon on a fixture machine writes its textfile, the
// real node_exporter serves it, a real Prometheus scrapes it and runs contrib/'s alerting rules,
// all on the loopback address.
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/SysfsFixture.h"

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

namespace ventoral {
namespace {

using namespace testing;

// A port on 127.0.0.1 that nothing listens on now.
int freeLoopbackPort() {
    // Binding to port 0 makes the kernel pick a free port, which getsockname then reads back. The
    // socket is closed, so the caller can bind the port itself.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// One instant query of Prometheus's HTTP API: the value of the single series it returns.
std::optional<double> query(int port, const std::string& expression) {
    // Python's urllib does the HTTP request, with a 2-second timeout on the request itself.
    const std::string script = "import sys, urllib.parse, urllib.request\n"
                               "url = 'http://127.0.0.1:' + sys.argv[1] + '/api/v1/query?query=' + "
                               "urllib.parse.quote(sys.argv[2])\n"
                               "print(urllib.request.urlopen(url, timeout=2).read().decode())\n";
    auto run =
        runCommand({"/usr/bin/python3", "-c", script, std::to_string(port), expression}, {}, 5);
    if (run.exitStatus != 0) {
        return std::nullopt;
    }
    // Parsing without exceptions yields a discarded value on malformed output, which is then
    // reported as no answer.
    const auto reply = nlohmann::json::parse(run.out, nullptr, false);
    if (reply.is_discarded() || reply.value("status", "") != "success") {
        return std::nullopt;
    }
    const auto& result = reply["data"]["result"];
    // Zero series (nothing scraped yet) and several series both count as no answer, so waitUntil
    // keeps polling.
    if (result.size() != 1) {
        return std::nullopt;
    }
    // The API gives each sample as [timestamp, "value"], with the value as a string, so it is
    // converted here.
    return std::stod(result[0]["value"][1].get<std::string>());
}

TEST(MetricsEndToEnd, PrometheusScrapesTheDaemonsFansSeesAHandBackAndAStalledFanAlerts) {
    // Both binaries must be installed; the test asserts rather than skips when they are absent.
    for (const char* program : {"/usr/bin/prometheus", "/usr/bin/prometheus-node-exporter"}) {
        ASSERT_EQ(::access(program, X_OK), 0) << program << " is missing: ./dev test installs it";
    }
    SysfsFixture machine;
    nct6775Desktop(machine);
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    // The private polkit is given the fan-control action, so callers on this bus may take fans.
    auto polkit = bus.startPolkit({"com.tesvane.smchelper.control-fans"});
    ASSERT_TRUE(polkit);
    // The policy holds the board's second fan, which never turns.
    machine.write("devices/platform/nct6775.656/hwmon/hwmon2/fan2_input", "0");
    std::filesystem::create_directories(bus.rootPrefix() + "/etc/ventoral");
    // The policy drives fan2 manually at 3000 RPM. Because its input reads 0, the daemon should
    // see it as stalled.
    std::ofstream(bus.rootPrefix() + "/etc/ventoral/policy.json")
        << R"j({"fanPresets":{"/devices/platform/nct6775.656:nct6775:fan2":{"manualFixed":{"rpm":3000}}}})j";
    TemporaryFolder work;
    const std::string textfiles = work.path() + "/textfile";
    std::filesystem::create_directories(textfiles);
    auto daemon = bus.startHelperDaemon(VENTORAL_HELPER_PATH, machine.root(),
                                        {"--metrics-textfile-dir", textfiles});
    ASSERT_TRUE(daemon);
    // The textfile only appears once the daemon has written metrics. Exporter and Prometheus start
    // after that.
    ASSERT_TRUE(
        waitUntil([&] { return std::filesystem::exists(textfiles + "/ventoral.prom"); }, 10));

    const int exporterPort = freeLoopbackPort();
    // Only the textfile collector runs, so every scraped series comes from the daemon's file.
    BackgroundProcess exporter({"/usr/bin/prometheus-node-exporter",
                                "--web.listen-address=127.0.0.1:" + std::to_string(exporterPort),
                                "--collector.disable-defaults", "--collector.textfile",
                                "--collector.textfile.directory=" + textfiles});
    const int prometheusPort = freeLoopbackPort();
    const std::string config = work.path() + "/prometheus.yml";
    // A 1-second scrape and rule evaluation keep the waits below in seconds, not minutes. The
    // rules come straight from the source tree.
    std::ofstream(config) << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                             "rule_files: ['" VENTORAL_SOURCE_DIR
                             "/contrib/prometheus/ventoral-alerts.yml']\n"
                             "scrape_configs:\n  - job_name: ventoral\n    static_configs:\n"
                             "      - targets: ['127.0.0.1:"
                          << exporterPort << "']\n";
    BackgroundProcess prometheus(
        {"/usr/bin/prometheus", "--config.file=" + config,
         "--storage.tsdb.path=" + work.path() + "/tsdb",
         "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort)});

    // The first fan in the machine's stable order is the graphics card's, at 1100 RPM.
    std::optional<double> speed;
    ASSERT_TRUE(waitUntil(
        [&] {
            speed = query(prometheusPort, "ventoral_fan_speed_rpm{fan=\"0\",job=\"ventoral\"}");
            return speed.has_value();
        },
        30))
        << prometheus.errorOutput();
    EXPECT_EQ(*speed, 1100);
    const std::string clientLeft = "ventoral_fan_handbacks_total{reason=\"client_left\"}";
    // Before any client has taken a fan, the client_left counter is scraped as 0.
    EXPECT_EQ(query(prometheusPort, clientLeft), 0);

    // A client takes a fan and leaves the bus: the daemon hands it back and says so at once.
    auto take = runCommand({"/usr/bin/busctl", "--address=" + bus.address(), "call",
                            "com.tesvane.smchelper", "/com/tesvane/smchelper",
                            "com.tesvane.SMCHelperProtocol", "SetFanMode", "xx", "1", "1"});
    ASSERT_EQ(take.exitStatus, 0) << take.err;
    // The reply decodes as the success flag true with an empty message.
    ASSERT_EQ(take.out, "bs true \"\"\n");
    EXPECT_TRUE(waitUntil([&] { return query(prometheusPort, clientLeft) == 1; }, 10))
        << "the hand-back never reached Prometheus";
    EXPECT_EQ(query(prometheusPort, "ventoral_fan_held{fan=\"1\"}"), 0);

    // The stalled fan: the daemon's own alert and contrib/'s rule, firing.
    EXPECT_TRUE(waitUntil(
        [&] {
            // ALERTS is the series Prometheus itself keeps for rule alerts. The query returns 1
            // while the stall rule fires for fan 2.
            return query(prometheusPort, "ALERTS{alertname=\"VentoralFanStalled\",fan=\"2\","
                                         "alertstate=\"firing\"}") == 1;
        },
        40))
        << "the stalled fan never fired its rule\n"
        << daemon->errorOutput();
    EXPECT_TRUE(waitUntil(
        [&] {
            return query(prometheusPort,
                         "ventoral_alert_active{kind=\"fan_failed\",subject=\"nct6775 Fan 2\"}") ==
                   1;
        },
        30))
        << daemon->errorOutput();
    // The stall is counted once, even though the fan stays stalled across many scrapes.
    EXPECT_EQ(query(prometheusPort, "ventoral_alerts_raised_total{kind=\"fan_stalled\"}"), 1);
}

// Where the textfile cannot go, the fans are driven all the same.
TEST(MetricsEndToEnd, AMissingTextfileFolderNeverStopsTheFanWork) {
    SysfsFixture machine;
    nct6775Desktop(machine);
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    auto polkit = bus.startPolkit({"com.tesvane.smchelper.control-fans"});
    // The folder is never created, so every write of the textfile fails.
    const std::string missing = machine.root() + "/no-such-folder";
    auto daemon = bus.startHelperDaemon(VENTORAL_HELPER_PATH, machine.root(),
                                        {"--metrics-textfile-dir", missing});
    ASSERT_TRUE(daemon);
    auto take = runCommand({"/usr/bin/busctl", "--address=" + bus.address(), "call",
                            "com.tesvane.smchelper", "/com/tesvane/smchelper",
                            "com.tesvane.SMCHelperProtocol", "SetFanMode", "xx", "1", "1"});
    // Fan control still answers normally although the metrics cannot be written.
    EXPECT_EQ(take.out, "bs true \"\"\n") << take.err;
    // The daemon exits with status 0 on SIGTERM, and has reported the failed textfile write on
    // stderr.
    EXPECT_EQ(daemon->stop(SIGTERM), 0);
    EXPECT_NE(daemon->errorOutput().find("metrics could not be written to " + missing),
              std::string::npos)
        << daemon->errorOutput();
}

} // namespace
} // namespace ventoral
