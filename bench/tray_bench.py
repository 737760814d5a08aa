#!/usr/bin/env python3
"""Times whole processes: VentoralController as a tray program under Xvfb, with a private
session bus and a fake tray host, beside a minimal Qt Widgets tray program and the headless
engine, each for the same time with every panel closed.

Usage: bench/tray_bench.py BUILD_DIR [SECONDS]

Reports resident memory, CPU time, wake-ups (context switches of all threads), D-Bus messages
sent and tray icons sent (NewIcon signals), and how long quitting from the menu takes. Run by
`./dev bench-tray [seconds]`.
"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise SystemExit(f"tray_bench: {what} did not happen in {seconds} s")


class Session:
    """Xvfb, a session bus that may be monitored, and a watcher with a host."""

    def __init__(self, folder):
        try:
            self.start(folder)
        except BaseException:
            self.close()
            raise

    def start(self, folder):
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.display = ":" + self.xvfb.stdout.readline().strip()
        config = os.path.join(folder, "session.conf")
        with open(config, "w") as f:
            f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path={folder}/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow own="*"/>
<allow send_destination="*" eavesdrop="true"/><allow receive_sender="*"/>
<allow eavesdrop="true"/></policy></busconfig>""")
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.bus.stdout.readline().strip()
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.host = subprocess.Popen(
            # Debian's python3, which has python3-dbusmock.
            ["/usr/bin/python3", "-m", "dbusmock", WATCHER, WATCHER_PATH, WATCHER], env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.busctl("status", WATCHER).returncode == 0, 15, "the fake host")
        self.mock("AddProperty", "ssv", WATCHER, "IsStatusNotifierHostRegistered", "b", "true")
        self.mock("AddProperty", "ssv", WATCHER, "ProtocolVersion", "i", "0")
        self.mock("AddMethod", "sssss", WATCHER, "RegisterStatusNotifierItem", "s", "", "")
        self.mock("AddMethod", "sssss", WATCHER, "RegisterStatusNotifierHost", "s", "", "")

    def busctl(self, *arguments):
        return subprocess.run(["busctl", "--address=" + self.address, *arguments],
                              capture_output=True, text=True)

    def mock(self, *arguments):
        return self.busctl("call", WATCHER, WATCHER_PATH, "org.freedesktop.DBus.Mock", *arguments)

    def unique_name(self, pid):
        listing = self.busctl("--json=short", "list")
        for entry in json.loads(listing.stdout or "[]"):
            if entry.get("pid") == pid and entry.get("name", "").startswith(":"):
                return entry["name"]
        return None

    def close(self):
        for process in (getattr(self, "host", None), getattr(self, "bus", None),
                        getattr(self, "xvfb", None)):
            if process:
                process.terminate()
                process.wait()


def cpu_seconds(pid):
    """Time on a CPU of the process: its live threads' nanosecond counts from the scheduler
    (the clock-tick counts of /proc/PID/stat cannot tell 0 from 10 ms), or the clock-tick count
    where that is larger (it also holds threads that have ended) or the kernel keeps no
    schedstat."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    live = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                live += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # the thread ended meanwhile, or no schedstat: the ticks stand in
    return max(live / 1e9, ticks)


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def wakeups(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if "ctxt_switches" in line:
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def run(session, name, argv, env, seconds, settle=5):
    """Starts `argv`, lets it settle, then measures it for `seconds`."""
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    time.sleep(settle)
    if process.poll() is not None:
        raise SystemExit(f"tray_bench: {name} ended early")
    sender = session.unique_name(process.pid) if session else None
    monitor = None
    if sender:
        monitor = subprocess.Popen(
            ["dbus-monitor", "--address", session.address, "--monitor", f"sender='{sender}'"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        time.sleep(0.5)
    cpu0, wake0 = cpu_seconds(process.pid), wakeups(process.pid)
    time.sleep(seconds)
    cpu1, wake1 = cpu_seconds(process.pid), wakeups(process.pid)
    rss = resident_mb(process.pid)
    messages = icons = 0
    if monitor:
        monitor.terminate()
        output = monitor.communicate()[0]
        headers = [line for line in output.splitlines()
                   if re.match(r"^(signal|method call|method return|error) ", line)
                   and f"sender={sender}" in line]
        messages = len(headers)
        icons = sum(1 for line in headers if "member=NewIcon" in line)
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=10)
    return {"name": name, "rss_mb": rss, "cpu_s": cpu1 - cpu0, "wakeups": wake1 - wake0,
            "dbus_messages": messages, "icons_sent": icons}


def quit_seconds(session, argv, env, runs=5):
    """From the menu's Quit to the process's end, as the tray host's click sends it: the
    fastest and the median of `runs` fresh starts."""
    times = []
    for _ in range(runs):
        process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            times.append(quit_once(session, process))
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
    times.sort()
    return times[0], times[len(times) // 2]


def quit_once(session, process):
    """One start's Quit, in seconds."""
    sender = None
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and not sender:
        time.sleep(0.1)
        sender = session.unique_name(process.pid)
    if not sender:
        raise SystemExit("tray_bench: the controller never joined the bus")
    # The item is up once its menu answers.
    wait_for(lambda: session.busctl("call", sender, "/MenuBar", "com.canonical.dbusmenu",
                                    "GetLayout", "iias", "0", "1", "0").returncode == 0,
             20, "the tray menu")
    time.sleep(2)  # settled: the first telemetry and icon are out
    layout = session.busctl("--json=short", "call", sender, "/MenuBar",
                            "com.canonical.dbusmenu", "GetLayout", "iias", "0", "1", "0")
    quit_id = None
    for item in json.loads(layout.stdout)["data"][1][2]:
        if item["data"][1].get("label", {}).get("data") == "Quit Ventoral Controller":
            quit_id = item["data"][0]
    if quit_id is None:
        raise SystemExit("tray_bench: the menu has no Quit")
    start = time.monotonic()
    session.busctl("call", sender, "/MenuBar", "com.canonical.dbusmenu", "Event", "isvu",
                   str(quit_id), "clicked", "i", "0", "0")
    process.wait(timeout=20)
    return time.monotonic() - start


def settings_folder(base, name, documents):
    folder = os.path.join(base, name)
    store = os.path.join(folder, "com.tesvane.VentoralController")
    os.makedirs(store, exist_ok=True)
    for key, value in documents.items():
        with open(os.path.join(store, key), "w") as f:
            f.write(json.dumps(value))
    return folder


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    build = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    controller = os.path.join(build, "application", "VentoralController")
    minimal = os.path.join(build, "bench", "minimal-tray")
    with tempfile.TemporaryDirectory() as folder:
        session = None
        try:
            session = Session(folder)
            base = dict(os.environ, DISPLAY=session.display, QT_QPA_PLATFORM="xcb",
                        WAYLAND_DISPLAY="", DBUS_SESSION_BUS_ADDRESS=session.address,
                        DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent",
                        XDG_CURRENT_DESKTOP="XFCE", VENTORAL_SYSFS_ROOT="",
                        VENTORAL_ROOT_PREFIX=os.path.join(folder, "prefix"))
            laptop = os.path.join(ROOT, "platform/smc/profiles/two-fan-laptop.json")
            fanless = os.path.join(ROOT, "platform/smc/profiles/fanless.json")
            defaults = settings_folder(folder, "defaults", {})
            spinning = settings_folder(folder, "spinning", {
                "com.tesvane.menuBarDisplay.v1": {"iconStyle": "fanBlades"},
                "com.tesvane.activePreset.v1": {"builtin": {"_0": "Max (Full Blast)"}}})
            results = [
                run(session, "minimal Qt tray", [minimal], base, seconds),
                run(session, "tray, default settings",
                    [controller], dict(base, VENTORAL_SMC_PROFILE=laptop,
                                       XDG_CONFIG_HOME=defaults), seconds),
                run(None, "headless engine",
                    [controller], dict(base, DISPLAY="", QT_QPA_PLATFORM="",
                                       VENTORAL_SMC_PROFILE=laptop, XDG_CONFIG_HOME=defaults),
                    seconds),
                run(session, "tray, classic fan at full speed",
                    [controller], dict(base, VENTORAL_SMC_PROFILE=fanless,
                                       XDG_CONFIG_HOME=spinning), seconds),
            ]
            held = settings_folder(folder, "held", {
                "com.tesvane.activePreset.v1": {"builtin": {"_0": "Max (Full Blast)"}}})
            quits = [
                ("quit, nothing held", quit_seconds(
                    session, [controller], dict(base, VENTORAL_SMC_PROFILE=laptop,
                                                XDG_CONFIG_HOME=defaults))),
                # Without an installed helper the emulated machine's writes need no hand-back:
                # this shows what a chosen preset adds on the tray's side only.
                ("quit, Max chosen (no helper)", quit_seconds(
                    session, [controller], dict(base, VENTORAL_SMC_PROFILE=laptop,
                                                XDG_CONFIG_HOME=held))),
            ]
        finally:
            if session:
                session.close()
    print(f"{'over ' + str(int(seconds)) + ' s':34} {'RSS MB':>8} {'CPU s':>8} {'wakeups':>8} "
          f"{'D-Bus':>7} {'icons':>6}")
    for r in results:
        print(f"{r['name']:34} {r['rss_mb']:8.1f} {r['cpu_s']:8.3f} {r['wakeups']:8d} "
              f"{r['dbus_messages']:7d} {r['icons_sent']:6d}")
    for name, (fastest, median) in quits:
        print(f"{name:34} fastest {fastest * 1000:6.0f} ms, median {median * 1000:6.0f} ms")
    print("  (goal with nothing held: at most 200 ms)")
    minimal_r, tray, headless = results[0], results[1], results[2]
    print(f"\nresident memory, tray over minimal tray: {tray['rss_mb'] / minimal_r['rss_mb']:.2f}x "
          "(goal at most 1.3x)")
    if headless["cpu_s"] > 0:
        print(f"CPU time, tray over headless engine: {tray['cpu_s'] / headless['cpu_s']:.2f}x "
              "(goal at most 2x)")


if __name__ == "__main__":
    main()
