#!/usr/bin/python3
"""Installs a build tree into a staging folder and checks what a desktop and the system's
services will read there: every file, its validators, the icon's sizes, the helper's paths."""
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

APP_ID = "com.tesvane.VentoralController"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def png_size(path):
    header = path.read_bytes()[:24]
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", header[16:24])


def main(build, prefix):
    with tempfile.TemporaryDirectory() as staging:
        # The real prefix is never written: the staging folder takes the whole tree.
        install = subprocess.run(["cmake", "--install", build], capture_output=True, text=True,
                                 env={"DESTDIR": staging, "PATH": "/usr/bin:/bin"})
        if install.returncode != 0:
            print("cmake --install failed:", install.stdout, install.stderr, file=sys.stderr)
            return 1
        root = Path(staging) / prefix.lstrip("/")
        unit_dir = Path(staging) / ("lib/systemd/system" if prefix == "/usr"
                                    else prefix.lstrip("/") + "/lib/systemd/system")
        share = root / "share"
        expected = {
            "program": root / "bin/VentoralController",
            "helper": root / "bin/VentoralHelper",
            "daemon": root / "libexec/com.tesvane.smchelper",
            "unit": unit_dir / "com.tesvane.smchelper.service",
            "bus policy": share / "dbus-1/system.d/com.tesvane.smchelper.conf",
            "polkit actions": share / "polkit-1/actions/com.tesvane.smchelper.policy",
            "menu entry": share / f"applications/{APP_ID}.desktop",
            "metainfo": share / f"metainfo/{APP_ID}.metainfo.xml",
            "scalable icon": share / f"icons/hicolor/scalable/apps/{APP_ID}.svg",
            "copyright": share / "doc/ventoral/copyright",
            "manual page": share / "man/man1/VentoralController.1.gz",
            "helper's manual page": share / "man/man1/VentoralHelper.1.gz",
            "changelog": share / "doc/ventoral/changelog.gz",
        }
        for name, path in expected.items():
            check(path.is_file(), f"{name} missing: {path}")
        if failures:
            return report()

        # The panels module, where the program looks for it.
        modules = list(root.glob("lib*/**/ventoral/libventoral-panels.so"))
        check(len(modules) == 1, f"the panels module is not installed once: {modules}")
        if modules:
            folder = "/" + str(modules[0].parent.relative_to(staging))
            check(folder.encode() + b"\0" in expected["program"].read_bytes(),
                  f"the program does not look for the panels in {folder}")
            check(not modules[0].stat().st_mode & 0o111, "the panels module is executable")
        check(expected["daemon"].resolve() == expected["helper"].resolve(),
              "the daemon's name is not the helper's program")
        for name in ("program", "helper", "daemon"):
            check(expected[name].stat().st_mode & 0o111, f"{name} is not executable")
            # The package's statoverride, not the install, makes a copy set-user-id.
            check(not expected[name].stat().st_mode & 0o4000, f"{name} is set-user-id")

        code, output = run("desktop-file-validate", str(expected["menu entry"]))
        check(code == 0 and "error" not in output, f"desktop-file-validate: {output}")
        entry = expected["menu entry"].read_text()
        for line in ("Name=Ventoral Controller", f"Icon={APP_ID}", "Terminal=false",
                     "Categories=System;Monitor;HardwareSettings;", "Exec=VentoralController"):
            check(f"\n{line}\n" in entry, f"menu entry lacks {line}")
        check(re.search(r"\nComment=.+\n", entry), "menu entry has no comment")

        code, output = run("appstreamcli", "validate", "--no-net", str(expected["metainfo"]))
        check(code == 0, f"appstreamcli validate: {output}")

        polkit = expected["polkit actions"]
        code, output = run("xmllint", "--noout", "--dtdvalid",
                           "/usr/share/polkit-1/policyconfig-1.dtd", str(polkit))
        check(code == 0, f"polkit actions do not follow their DTD: {output}")
        helper_path = f"{prefix}/bin/VentoralHelper"
        check(f'<annotate key="org.freedesktop.policykit.exec.path">{helper_path}</annotate>'
              in polkit.read_text(), f"pkexec's action does not name {helper_path}")
        code, output = run("xmllint", "--noout", str(expected["bus policy"]))
        check(code == 0, f"bus policy: {output}")

        unit = expected["unit"].read_text()
        check(f"\nExecStart={prefix}/libexec/com.tesvane.smchelper\n" in unit,
              "the unit does not start the installed daemon")
        check("\nWantedBy=multi-user.target\n" in unit, "the unit is wanted by nothing")

        code, output = run("xmllint", "--noout", str(expected["scalable icon"]))
        check(code == 0, f"scalable icon: {output}")
        for size in (16, 22, 24, 32, 48, 64, 128, 256):
            path = share / f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
            check(path.is_file() and png_size(path) == (size, size),
                  f"icon at {size} px missing or of another size")
    return report()


def report():
    for failure in failures:
        print("FAIL:", failure)
    print(f"install tree: {'ok' if not failures else f'{len(failures)} failures'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
