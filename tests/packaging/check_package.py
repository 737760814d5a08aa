#!/usr/bin/python3
"""Checks the Debian package: its control fields and contents, lintian, and an installation and
removal in a throwaway root whose maintainer scripts run with fake systemd tools, showing the
daemon registered on installation and the fans handed back on removal."""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

UNIT = "com.tesvane.smchelper.service"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*command, env=None):
    result = subprocess.run(command, capture_output=True, text=True, env=env)
    return result.returncode, result.stdout + result.stderr


def control_fields(deb):
    code, output = run("dpkg-deb", "--field", deb)
    fields, key = {}, None
    for line in output.splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    return fields


def check_control_and_contents(deb):
    fields = control_fields(deb)
    check(fields.get("Package") == "ventoral", f"package name: {fields.get('Package')}")
    check(fields.get("Architecture") == "amd64", "architecture")
    depends = fields.get("Depends", "")
    # Found by the library scan, and named by hand where no scan can see them.
    for needed in ("libqt6core6", "libqt6quick6", "libsdbus-c++", "libsystemd0",
                   "qml6-module-qtquick-controls", "qml6-module-qtquick-shapes",
                   "fonts-material-design-icons-iconfont", "pkexec"):
        check(needed in depends, f"Depends lacks {needed}: {depends}")
    code, listing = run("dpkg-deb", "--contents", deb)
    paths = {}
    for line in listing.splitlines():
        parts = line.split()
        paths[parts[5].lstrip(".")] = parts[0]
    for path in ("/usr/bin/VentoralController", "/usr/bin/VentoralHelper",
                 "/usr/libexec/com.tesvane.smchelper", f"/lib/systemd/system/{UNIT}",
                 "/usr/share/dbus-1/system.d/com.tesvane.smchelper.conf",
                 "/usr/share/polkit-1/actions/com.tesvane.smchelper.policy",
                 "/usr/share/applications/com.tesvane.VentoralController.desktop",
                 "/usr/share/metainfo/com.tesvane.VentoralController.metainfo.xml",
                 "/usr/share/icons/hicolor/scalable/apps/com.tesvane.VentoralController.svg",
                 "/usr/share/icons/hicolor/48x48/apps/com.tesvane.VentoralController.png",
                 "/usr/share/doc/ventoral/copyright",
                 "/usr/share/man/man1/VentoralController.1.gz",
                 "/usr/share/man/man1/VentoralHelper.1.gz",
                 "/usr/lib/x86_64-linux-gnu/ventoral/libventoral-panels.so"):
        check(path in paths, f"the package lacks {path}")
    check(not any(p.startswith(("/usr/local", "/etc/systemd")) for p in paths),
          "the package writes the self-installed layout")
    # The system policy is the administrator's: never shipped, so never a conffile prompt.
    check(not any(p.startswith("/etc/ventoral") for p in paths), "the package ships a policy")
    # The set-user-id bit comes from dpkg-statoverride, never from the archive.
    check(paths.get("/usr/bin/VentoralHelper", "").startswith("-rwxr-xr-x"),
          f"helper mode in the archive: {paths.get('/usr/bin/VentoralHelper')}")


def check_lintian(deb):
    code, output = run("lintian", "--fail-on", "error", "--tag-display-limit", "0", deb)
    errors = [line for line in output.splitlines() if line.startswith("E:")]
    check(code == 0 and not errors, "lintian errors:\n" + output)
    print(output.strip() or "lintian: clean")


FAKE_TOOL = """#!/bin/sh
echo "$(basename "$0") $*" >> "{log}"
[ "$(basename "$0") $1 $2" = "deb-systemd-helper --quiet was-enabled" ] && exit 0
exit 0
"""


def write_fake_machine(sys_root):
    """A board with one pwm fan under automatic control (mode 2)."""
    chip = sys_root / "devices/platform/nct6775.656/hwmon/hwmon2"
    chip.mkdir(parents=True)
    for name, value in {"name": "nct6775", "fan1_input": "900", "pwm1": "100",
                        "pwm1_enable": "2"}.items():
        (chip / name).write_text(value + "\n")
    (sys_root / "class/hwmon").mkdir(parents=True)
    (sys_root / "class/hwmon/hwmon2").symlink_to("../../devices/platform/nct6775.656/hwmon/hwmon2")
    return chip


def check_install_and_remove(deb):
    if os.geteuid() != 0:
        print("install and removal: skipped, dpkg needs root")
        return
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        root = work / "root"
        for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers",
                       "run/systemd/system"):
            (root / folder).mkdir(parents=True)
        (root / "var/lib/dpkg/status").write_text("")
        (root / "var/lib/dpkg/available").write_text("")
        tools = work / "tools"
        tools.mkdir()
        log = work / "systemd.log"
        for tool in ("deb-systemd-helper", "deb-systemd-invoke", "systemctl", "dbus-send"):
            (tools / tool).write_text(FAKE_TOOL.format(log=log))
            (tools / tool).chmod(0o755)
        chip = write_fake_machine(work / "sys")
        env = dict(os.environ, PATH=f"{tools}:/usr/sbin:/usr/bin:/sbin:/bin",
                   VENTORAL_SYSFS_ROOT=str(work / "sys"))
        dpkg = ["dpkg", f"--root={root}", "--force-script-chrootless", "--force-depends",
                "--force-not-root", "--log=/dev/null"]

        code, output = run(*dpkg, "--install", deb, env=env)
        check(code == 0, f"dpkg --install: {output}")
        calls = log.read_text() if log.exists() else ""
        check(f"deb-systemd-helper enable {UNIT}" in calls, f"unit not enabled: {calls}")
        check(f"deb-systemd-invoke start {UNIT}" in calls, f"unit not started: {calls}")
        helper = root / "usr/bin/VentoralHelper"
        check(helper.stat().st_mode & 0o4000 and helper.stat().st_uid == 0,
              "the helper is not set-user-id root after installation")
        code, overrides = run("dpkg-statoverride", f"--root={root}", "--list")
        check("root root 4755 /usr/bin/VentoralHelper" in overrides, f"statoverride: {overrides}")

        # node_exporter installed later: its textfile folder is one the running unit could not
        # write, so the daemon is restarted. dpkg registers the interest; the trigger itself is
        # run here as dpkg would once the package's dependencies are there (they are not, in
        # this root).
        interests = (root / "var/lib/dpkg/triggers/File").read_text()
        check("/var/lib/prometheus/node-exporter ventoral/noawait" in interests,
              f"no interest in node_exporter's folder: {interests}")
        log.write_text("")
        code, output = run(str(root / "var/lib/dpkg/info/ventoral.postinst"), "triggered",
                           "/var/lib/prometheus/node-exporter",
                           env=dict(env, DPKG_ROOT=str(root)))
        check(code == 0, f"postinst triggered: {output}")
        check(f"deb-systemd-invoke try-restart {UNIT}" in log.read_text(),
              f"the daemon was not restarted for node_exporter's folder: {log.read_text()}")

        # The installed helper takes the fan, as a write the daemon could not carry would.
        code, output = run(str(helper), "set-mode", "0", "1", env=env)
        check(code == 0 and (chip / "pwm1_enable").read_text().strip() == "1",
              f"the installed helper did not take the fan: {output}")

        log.write_text("")
        code, output = run(*dpkg, "--remove", "ventoral", env=env)
        check(code == 0, f"dpkg --remove: {output}")
        calls = log.read_text()
        check(f"deb-systemd-invoke stop {UNIT}" in calls, f"unit not stopped: {calls}")
        check(f"deb-systemd-helper mask {UNIT}" in calls, f"unit not masked: {calls}")
        check((chip / "pwm1_enable").read_text().strip() == "2",
              "the fan was not handed back on removal")
        check("Fan 0 handed back" in output, f"removal said: {output}")
        check(not helper.exists(), "the helper is still there")
        code, overrides = run("dpkg-statoverride", f"--root={root}", "--list")
        check("VentoralHelper" not in overrides, f"statoverride left: {overrides}")

        policy = root / "etc/ventoral/policy.json"
        policy.parent.mkdir(parents=True)
        policy.write_text('{"activePreset":{"builtin":{"_0":"Balanced"}}}')
        code, output = run(*dpkg, "--purge", "ventoral", env=env)
        check(code == 0, f"dpkg --purge: {output}")
        check(policy.exists(), "purging removed the administrator's policy")
        print("installed, registered, set-user-id; removed with the fan handed back; purged")


def main(deb):
    check_control_and_contents(deb)
    check_lintian(deb)
    check_install_and_remove(deb)
    for failure in failures:
        print("FAIL:", failure)
    print(f"package: {'ok' if not failures else f'{len(failures)} failures'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
