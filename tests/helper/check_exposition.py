#!/usr/bin/python3
"""Reads an exposition on standard input with Prometheus's own client parser and checks what
a scraper relies on: known families with their types and units, labels, unique series."""
import sys

from prometheus_client.parser import text_string_to_metric_families

FAMILIES = {
    "ventoral_fan_speed_rpm": ("gauge", {"fan", "label"}),
    "ventoral_fan_target_rpm": ("gauge", {"fan", "label"}),
    "ventoral_fan_min_rpm": ("gauge", {"fan", "label"}),
    "ventoral_fan_max_rpm": ("gauge", {"fan", "label"}),
    "ventoral_fan_manual": ("gauge", {"fan", "label"}),
    "ventoral_fan_held": ("gauge", {"fan", "label"}),
    "ventoral_fan_source": ("gauge", {"fan", "label", "source"}),
    "ventoral_fan_stalled": ("gauge", {"fan", "label"}),
    "ventoral_alert_active": ("gauge", {"kind", "subject"}),
    "ventoral_alerts_raised": ("counter", {"kind"}),
    "ventoral_system_policy_active": ("gauge", set()),
    "ventoral_system_policy_info": ("gauge", {"preset"}),
    "ventoral_temperature_celsius": ("gauge", {"sensor"}),
    "ventoral_power_watts": ("gauge", {"rail"}),
    "ventoral_battery_charge_ratio": ("gauge", set()),
    # The client names a counter's family without its _total.
    "ventoral_fan_handbacks": ("counter", {"reason"}),
    "ventoral_refused_writes": ("counter", set()),
    "ventoral_write_errors": ("counter", set()),
    "ventoral_helper_start_time_seconds": ("gauge", set()),
}

problems = []
seen = set()
for family in text_string_to_metric_families(sys.stdin.read()):
    expected = FAMILIES.get(family.name)
    if not expected:
        problems.append(f"unknown family {family.name}")
        continue
    kind, labels = expected
    if family.type != kind:
        problems.append(f"{family.name} is a {family.type}, not a {kind}")
    if not family.documentation:
        problems.append(f"{family.name} has no HELP")
    for sample in family.samples:
        if set(sample.labels) != labels:
            problems.append(f"{sample.name} has labels {sorted(sample.labels)}")
        key = (sample.name, tuple(sorted(sample.labels.items())))
        if key in seen:
            problems.append(f"duplicate series {key}")
        seen.add(key)
        if sample.value != sample.value:
            problems.append(f"{sample.name} is NaN")
for name, labels in sorted(seen):
    print(name, dict(labels))
for problem in problems:
    print("PROBLEM:", problem)
sys.exit(1 if problems else 0)
