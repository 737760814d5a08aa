/*
 * Builds a throwaway directory tree laid out like the kernel's sysfs, so code under test can read
 * hwmon chips, power supplies, powercap zones and USB entries from it instead of from the machine.
 * Each fixture owns one root folder. The default constructor picks a fresh folder per process and
 * instance, while the fixed-root constructor takes an exclusive file lock beside the folder so
 * parallel test processes use it one at a time. Both constructors call prepare to empty the root
 * and create its class folders. hwmon, powerSupply, powercap, write and link then add entries
 * below the root, and read, exists and remove inspect or change them by root-relative path; the
 * free functions fill a fixture with whole machines that suites share.
 */
#include "tests/support/SysfsFixture.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace ventoral::testing {

namespace fs = std::filesystem;

namespace {

// The process id and a per-process counter keep parallel test processes, and several fixtures in
// one process, from sharing a folder. For example, the second fixture made by process 4242 gets
// ventoral-sysfs-4242-1 under the system temporary folder.
std::string scratchRoot() {
    static std::atomic<int> counter{0};
    return (fs::temp_directory_path() /
            ("ventoral-sysfs-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
        .string();
}

} // namespace

// A private folder is this fixture's alone: no lock, and nothing left behind.
SysfsFixture::SysfsFixture() : root_(scratchRoot()) {
    // Empties any folder left at the same path and lays down the class folders that the builders
    // link into.
    prepare();
}

SysfsFixture::SysfsFixture(std::string root) : root_(std::move(root)) {
    // A fixed folder is shared by every test that uses it; tests run in parallel processes, so
    // each holds it alone for its whole life.
    fs::create_directories(fs::path(root_).parent_path());
    // The lock file sits beside the root, not inside it, so the remove_all calls in prepare and
    // the destructor leave it alone. O_CLOEXEC keeps programs a test starts from inheriting the
    // descriptor and holding the lock after this fixture closes it.
    lockFd_ = ::open((root_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ >= 0) {
        // flock blocks until no other process holds the lock. A signal that interrupts the wait
        // returns EINTR and the wait is retried; any other error ends the loop.
        while (::flock(lockFd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // Preparing only once the lock is held keeps this process from emptying a tree another test is
    // still reading.
    prepare();
}

void SysfsFixture::prepare() {
    // remove_all succeeds on a missing path, so a first run and a tree left by a crashed run both
    // start empty. The throwing overloads stop the test if the folder cannot be cleared.
    fs::remove_all(root_);
    fs::create_directories(root_ + "/class/hwmon");
    fs::create_directories(root_ + "/class/power_supply");
    fs::create_directories(root_ + "/class/powercap");
}

// Removes the tree before closing the lock. If the lock were released first, a waiting process
// could prepare the folder and then have it deleted underneath it.
SysfsFixture::~SysfsFixture() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    fs::remove_all(root_, ignored);
    if (lockFd_ >= 0) {
        ::close(lockFd_); // and with it the lock
    }
}

// Creates the folder, then one file per attribute holding its value and a newline, the way sysfs
// attributes read. An existing file is overwritten, and because Attributes is a std::map the files
// are written in name order.
void SysfsFixture::writeAll(const std::string& folder, const Attributes& attributes) {
    fs::create_directories(folder);
    for (const auto& [name, value] : attributes) {
        std::ofstream(folder + "/" + name) << value << "\n";
    }
}

// Lays out devices/<devicePath>/hwmon/hwmonN with a device link back to the device folder, puts
// the attributes and a name file either there or on the device, then links class/hwmon/hwmonN to
// it. Calling it twice with the same number throws, because the links already exist.
void SysfsFixture::hwmon(int number, const std::string& devicePath, const std::string& name,
                         const Attributes& attributes, bool onDevice) {
    const std::string device = root_ + "/devices/" + devicePath;
    const std::string hwmonName = "hwmon" + std::to_string(number);
    const std::string folder = device + "/hwmon/" + hwmonName;
    fs::create_directories(folder);
    // The link resolves relative to the hwmon folder, and three levels up from there is the
    // device's parent. For platform/coretemp.0 the link holds ../../../coretemp.0 and reaches
    // devices/platform/coretemp.0.
    fs::create_directory_symlink("../../../" + fs::path(devicePath).filename().string(),
                                 folder + "/device");
    if (onDevice) {
        writeAll(device, attributes);
        std::ofstream(device + "/name") << name << "\n";
    } else {
        writeAll(folder, attributes);
        std::ofstream(folder + "/name") << name << "\n";
    }
    // The class entry is a relative link, for example
    // ../../devices/platform/coretemp.0/hwmon/hwmon6, so the tree reads the same wherever the root
    // lies.
    fs::create_directory_symlink(fs::relative(folder, root_ + "/class/hwmon"),
                                 root_ + "/class/hwmon/" + hwmonName);
}

// Power supplies and powercap zones are plain folders under their class folder, with no device
// link.
void SysfsFixture::powerSupply(const std::string& name, const Attributes& attributes) {
    writeAll(root_ + "/class/power_supply/" + name, attributes);
}

void SysfsFixture::powercap(const std::string& entry, const Attributes& attributes) {
    writeAll(root_ + "/class/powercap/" + entry, attributes);
}

// Missing parent folders are created, so a path such as class/typec/port0/data_role needs nothing
// made first. The text gets the trailing newline that read strips.
void SysfsFixture::write(const std::string& relativePath, const std::string& text) {
    fs::create_directories(fs::path(root_ + "/" + relativePath).parent_path());
    std::ofstream(root_ + "/" + relativePath) << text << "\n";
}

// The target is stored as given and resolves relative to the link's own folder, so a relative
// target must climb as many levels as the link sits below the root.
void SysfsFixture::link(const std::string& relativePath, const std::string& target) {
    const fs::path at = root_ + "/" + relativePath;
    fs::create_directories(at.parent_path());
    fs::create_symlink(target, at);
}

// A missing file reads as an empty string. Every trailing newline is dropped, so a value written
// by write or writeAll reads back as given.
std::string SysfsFixture::read(const std::string& relativePath) const {
    std::ifstream file(root_ + "/" + relativePath);
    std::stringstream text;
    text << file.rdbuf();
    std::string s = text.str();
    while (!s.empty() && s.back() == '\n') {
        s.pop_back();
    }
    return s;
}

bool SysfsFixture::exists(const std::string& relativePath) const {
    return fs::exists(root_ + "/" + relativePath);
}

// Removes a file or a whole folder; a path that does not exist is not an error.
void SysfsFixture::remove(const std::string& relativePath) {
    fs::remove_all(root_ + "/" + relativePath);
}

// hwmon numbers are handed out as 4, 6, then 1, not in creation order. The battery's voltage_now
// and current_now, read in microvolts and microamps, give 12.1 V times 1.5 A, which is the 18.15 W
// in power_now.
void thinkpadLaptop(SysfsFixture& f) {
    f.hwmon(4, "platform/thinkpad_hwmon", "thinkpad",
            {{"fan1_input", "2900"}, {"pwm1", "128"}, {"pwm1_enable", "2"}});
    f.hwmon(6, "platform/coretemp.0", "coretemp",
            {{"temp1_input", "52000"},
             {"temp1_label", "Package id 0"},
             {"temp2_input", "50000"},
             {"temp2_label", "Core 0"}});
    f.hwmon(1, "LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT0", "BAT0",
            {{"temp1_input", "31500"}});
    f.powerSupply("AC", {{"type", "Mains"}, {"online", "0"}});
    f.powerSupply("BAT0", {{"type", "Battery"},
                           {"status", "Discharging"},
                           {"voltage_now", "12100000"},
                           {"current_now", "1500000"},
                           {"capacity", "81"},
                           {"energy_now", "40000000"},
                           {"energy_full", "50000000"},
                           {"power_now", "18150000"}});
    f.powercap(
        "intel-rapl:0",
        {{"name", "package-0"}, {"energy_uj", "1000000"}, {"max_energy_range_uj", "262143328850"}});
    f.powercap("intel-rapl:0:0", {{"name", "core"}, {"energy_uj", "500000"}});
}

void nct6775Desktop(SysfsFixture& f) {
    // The desktop at its usual numbering: k10temp is hwmon0, amdgpu hwmon1, nct6775 hwmon2 and
    // nvme hwmon3.
    nct6775DesktopNumbered(f, 0);
}

// Reads the fans as enable/pwm strings from hwmon1 and hwmon2, the numbers nct6775Desktop gives.
// On the untouched machine this yields 2/80, then 5/91, 5/92 and 5/93.
std::vector<std::string> nct6775DesktopFans(const SysfsFixture& f) {
    const std::string gpu = "devices/pci0000:00/0000:00:01.1/0000:03:00.0/hwmon/hwmon1/";
    const std::string board = "devices/platform/nct6775.656/hwmon/hwmon2/";
    std::vector<std::string> states{f.read(gpu + "pwm1_enable") + "/" + f.read(gpu + "pwm1")};
    for (int n = 1; n <= 3; ++n) {
        const std::string i = std::to_string(n);
        states.push_back(f.read(board + "pwm" + i + "_enable") + "/" + f.read(board + "pwm" + i));
    }
    return states;
}

void nct6775DesktopNumbered(SysfsFixture& f, int firstHwmon) {
    Attributes board{{"temp1_input", "34000"},
                     {"temp1_label", "SYSTIN"},
                     {"temp2_input", "41000"},
                     {"temp2_label", "CPUTIN"}};
    for (int n = 1; n <= 3; ++n) {
        const std::string i = std::to_string(n);
        // Fan n spins at 800 + 100n RPM with duty 90 + n. Fans 1 to 3 therefore read 900, 1000 and
        // 1100 RPM at duties 91, 92 and 93, all in mode 5.
        board["fan" + i + "_input"] = std::to_string(800 + 100 * n);
        board["fan" + i + "_min"] = "0";
        board["pwm" + i] = std::to_string(90 + n);
        board["pwm" + i + "_enable"] = "5";
    }
    // The board is created first although it takes the number two above firstHwmon, so creation
    // order differs from hwmon numbering.
    f.hwmon(firstHwmon + 2, "platform/nct6775.656", "nct6775", board);
    f.hwmon(firstHwmon + 0, "pci0000:00/0000:00:18.3", "k10temp",
            {{"temp1_input", "48250"}, {"temp1_label", "Tctl"}});
    f.hwmon(firstHwmon + 1, "pci0000:00/0000:00:01.1/0000:03:00.0", "amdgpu",
            {{"temp1_input", "45000"},
             {"temp1_label", "edge"},
             {"temp2_input", "52000"},
             {"temp2_label", "junction"},
             {"fan1_input", "1100"},
             {"fan1_min", "0"},
             {"fan1_max", "3300"},
             {"fan1_target", "1100"},
             {"pwm1", "80"},
             {"pwm1_enable", "2"}});
    f.hwmon(firstHwmon + 3, "pci0000:00/0000:00:02.1/0000:04:00.0/nvme/nvme0", "nvme",
            {{"temp1_input", "38850"}, {"temp1_label", "Composite"}});
}

// 1990 + 10n gives fan inputs of 2000 and 2010 RPM against an output of 2000 for both fans.
void applesmcLaptop(SysfsFixture& f) {
    Attributes smc{{"temp1_input", "51000"}, {"temp1_label", "TC0P"}};
    const char* labels[] = {"Left side", "Right side"};
    for (int n = 1; n <= 2; ++n) {
        const std::string i = std::to_string(n);
        smc["fan" + i + "_input"] = std::to_string(1990 + n * 10);
        smc["fan" + i + "_min"] = "1200";
        smc["fan" + i + "_max"] = "6200";
        smc["fan" + i + "_output"] = "2000";
        smc["fan" + i + "_manual"] = "0";
        smc["fan" + i + "_label"] = labels[n - 1];
    }
    // With onDevice set, the attributes and the name sit in devices/platform/applesmc.768 itself,
    // and hwmon0 holds only the device link.
    f.hwmon(0, "platform/applesmc.768", "applesmc", smc, true);
    f.hwmon(1, "platform/coretemp.0", "coretemp",
            {{"temp1_input", "53000"}, {"temp1_label", "Package id 0"}});
}

void userTunedDesk(SysfsFixture& f) {
    // Numbers 7, 2, 5 and 0 are handed out of creation order. The max6650 chip has a fan target
    // and no pwm files.
    f.hwmon(7, "i2c-0/0-001b", "max6650", {{"fan1_input", "2900"}, {"fan1_target", "3000"}});
    f.hwmon(2, "platform/nct6775.656", "nct6775",
            {{"fan1_input", "900"},
             {"pwm1", "120"},
             {"pwm1_enable", "2"},
             {"fan2_input", "950"},
             {"pwm2", "80"},
             {"pwm2_enable", "3"},
             {"fan3_input", "700"},
             {"pwm3", "60"},
             {"pwm3_enable", "1"}});
    f.hwmon(5, "platform/pwm-fan", "pwmfan",
            {{"fan1_input", "1500"}, {"pwm1", "100"}, {"pwm1_enable", "2"}});
    f.hwmon(0, "pci0000:00/0000:00:18.3", "k10temp",
            {{"temp1_input", "48250"}, {"temp1_label", "Tctl"}});
}

void fanlessMachine(SysfsFixture& f) {
    // One temperature and no fan or pwm attribute at all.
    f.hwmon(0, "platform/soc/cpu_thermal", "cpu_thermal", {{"temp1_input", "47000"}});
}

void usbCChargingLaptop(SysfsFixture& f) {
    f.hwmon(3, "platform/coretemp.0", "coretemp",
            {{"temp1_input", "61000"}, {"temp1_label", "Package id 0"}});
    f.powerSupply("ADP1", {{"type", "Mains"}, {"online", "1"}});
    f.powerSupply("BAT0", {{"type", "Battery"},
                           {"status", "Charging"},
                           {"present", "1"},
                           {"voltage_now", "16800000"},
                           {"current_now", "1800000"},
                           {"capacity", "55"},
                           {"charge_now", "2750000"},
                           {"charge_full", "5000000"},
                           {"charge_full_design", "5200000"},
                           {"cycle_count", "87"},
                           {"health", "Good"}});
    // The online USB source carries 20 V at 2.25 A, read in microvolts and microamps. Its
    // usb_type, like data_role, marks the current choice in brackets.
    f.powerSupply("ucsi-source-psy-USBC000:001", {{"type", "USB"},
                                                  {"online", "1"},
                                                  {"voltage_now", "20000000"},
                                                  {"current_now", "2250000"},
                                                  {"voltage_max", "20000000"},
                                                  {"current_max", "3250000"},
                                                  {"usb_type", "C [PD] PD_PPS"}});
    f.powerSupply("ucsi-source-psy-USBC000:002", {{"type", "USB"},
                                                  {"online", "0"},
                                                  {"voltage_now", "5000000"},
                                                  {"current_now", "0"},
                                                  {"usb_type", "[C] PD PD_PPS"}});
    // The bracketed word is the current role: port0 acts as device and port1 as host.
    f.write("class/typec/port0/data_role", "host [device]");
    f.write("class/typec/port1/data_role", "[host] device");
    // Port 1 names its USB 3 root port; port 0 is found through the root port's connector link.
    f.link("class/typec/port1/usb3-port2", "../../../bus/usb/devices/usb3/3-0:1.0/usb3-port2");
    // This state file sits in the folder that port1's link points to.
    f.write("bus/usb/devices/usb3/3-0:1.0/usb3-port2/state", "configured");
    // Six levels up from usb1-port1 is the root, so the connector link resolves to
    // class/typec/port0.
    f.link("bus/usb/devices/usb1/1-0:1.0/usb1-port1/connector",
           "../../../../../../class/typec/port0");
    // Each USB device folder gets a product name and a device class written as two-digit hex text.
    auto device = [&](const std::string& name, const std::string& product, const char* cls) {
        f.write("bus/usb/devices/" + name + "/product", product);
        f.write("bus/usb/devices/" + name + "/bDeviceClass", cls);
    };
    // 3-2 is a hub on bus 3 with 3-2.1 and 3-2.3 behind it. Its interface 3-2:1.0 reports class
    // 09, the USB hub class.
    device("3-2", "USB3.0 Hub", "09");
    device("3-2.3", "Pixel 7 ", "00");
    device("3-2.1", "Pixel 7", "00");
    f.write("bus/usb/devices/3-2:1.0/bInterfaceClass", "09");
    device("1-1", "YubiKey", "00");
    device("1-3", "Integrated Camera", "ef"); // wired to no Type-C port
}

void fullOnPowerLaptop(SysfsFixture& f) {
    f.powerSupply("AC", {{"type", "Mains"}, {"online", "1"}});
    // energy_now equals energy_full and power_now is 0, consistent with the Full status.
    f.powerSupply("BAT1", {{"type", "Battery"},
                           {"status", "Full"},
                           {"present", "1"},
                           {"voltage_now", "12900000"},
                           {"power_now", "0"},
                           {"capacity", "100"},
                           {"energy_now", "51300000"},
                           {"energy_full", "51300000"},
                           {"energy_full_design", "57000000"},
                           {"voltage_min_design", "11400000"},
                           {"health", "Calibration required"}});
}

} // namespace ventoral::testing
