#!/usr/bin/env python3
"""Usage: bench/figures_summary.py OUT BUILD STARTED [--quick]

Reads what bench/figures left in OUT and prints, as Markdown, each row's counters: for every counter its median over
the row's runs, their range and each run's value, with the row's commands, times and loads. Ratios that no tool prints
itself (the deal's, two servers' latency against one's, the top 100 beside a large board...) are worked out run by run
from the figures that they divide."""

import json
import re
import statistics
import subprocess
import sys
from collections import defaultdict
from pathlib import Path

# Fields of a benchmark's JSON that describe the run rather than measure it.
BENCHMARK_FIELDS = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
                    "repetition_index", "threads", "iterations", "time_unit", "aggregate_name", "label"}
# Items of a list that these name are told apart by it; other lists of records give each field's spread.
RECORD_KEYS = ("writers",)


def number(value):
    if isinstance(value, float) and abs(value) >= 1000:
        return f"{value:,.0f}"
    return f"{value:.4g}" if isinstance(value, float) else f"{value:,}"


def flatten(value, prefix, figures):
    """Adds every number under `value` to `figures` by its dotted path."""
    if isinstance(value, dict) and value and all(key.isdigit() for key in value):
        # The service's values write a list as a map of its indexes.
        value = [value[key] for key in sorted(value, key=int)]
    if isinstance(value, bool):
        figures[prefix].append(int(value))
    elif isinstance(value, (int, float)):
        figures[prefix].append(value)
    elif isinstance(value, dict):
        for key, child in value.items():
            flatten(child, f"{prefix}.{key}" if prefix else key, figures)
    elif isinstance(value, list) and not all(isinstance(item, (int, float)) for item in value):
        # A plain list of numbers is a spread's rounds, which its median and range beside it already give.
        for item in value:
            key = next((f"{k}={item[k]}" for k in RECORD_KEYS if isinstance(item, dict) and k in item), "each")
            flatten(item, f"{prefix}[{key}]", figures)


def read_benchmarks(path, figures, errors, notes):
    for benchmark in json.loads(path.read_text())["benchmarks"]:
        name = re.sub(r"/(iterations:\d+|manual_time|real_time)", "", benchmark["name"])
        if benchmark.get("error_occurred"):
            errors.append(f"{name}: {benchmark.get('error_message', 'failed')}")
        if benchmark.get("label"):
            notes.append(f"{name}: {benchmark['label']}")
        unit = benchmark.get("time_unit", "")
        for key, value in benchmark.items():
            if key in BENCHMARK_FIELDS or isinstance(value, bool) or not isinstance(value, (int, float)):
                continue
            figures[f"{name} {key} ({unit})" if key in ("real_time", "cpu_time") else f"{name} {key}"].append(value)


def read_text(text, figures, lines):
    """The lines of bench/idle_cpu and bench/window_cpu, and the shares of a core and the ratios that they print."""
    for line in text.splitlines():
        lines.append(line)
        if match := re.match(r"round \d+: game ([0-9.]+)% of a core, bare ([0-9.]+)%, ratio ([0-9.]+)", line):
            for key, value in zip(("game %", "bare %", "round ratio"), match.groups()):
                figures[key].append(float(value))
        elif match := re.match(r"ratio: ([0-9.]+)", line):
            figures["ratio"].append(float(match.group(1)))
        elif match := re.match(r"(.*): +([0-9.]+)% of a core", line):
            figures[f"{match.group(1).strip()} %"].append(float(match.group(2)))


def ratio(run, numerator, denominator):
    """Each value of the first figure whose name begins with `numerator` over the one of `denominator`'s."""
    top, bottom = (next((v for k, v in run.items() if k.startswith(prefix)), None) for prefix in (numerator, denominator))
    return [a / b for a, b in zip(top, bottom) if b] if top and bottom else []


# Ratios worked out in each run of a row, by the row's name: (figure, numerator, denominator).
DERIVED = {
    "deal": [("Deal CellCopies / Masks, by the clock", "Deal/CellCopies real_time", "Deal/Masks real_time"),
             ("Deal CellCopies / Masks, processor time", "Deal/CellCopies cpu_time", "Deal/Masks cpu_time")],
    "frame": [("Frame/Scroll 10,000 rows / 100 rows", "Frame/Scroll/10000 real_time",
               "Frame/Scroll/100 real_time")],
    "fanout": [(f"{what} {at} with the windows / without", f"fanout.with.{key}{at}Ms", f"fanout.without.{key}{at}Ms")
               for what, key in (("acknowledgement", "ack"), ("read", "read")) for at in ("P50", "P99")],
    "store-start": [("start / one bare read", "startup.startSeconds", "startup.bareScanSeconds")],
    "top100": [("small board beside the large / alone", "top100.smallBesideLargeMs", "top100.smallAloneMs")],
}


def spread(values):
    if len(values) == 1:
        return number(values[0]), "", ""
    ordered = sorted(values)
    return (number(statistics.median(ordered)), f"{number(ordered[0])} to {number(ordered[-1])}",
            ", ".join(number(v) for v in values))


def table(figures):
    print("| figure | median | range | each |\n|---|---|---|---|")
    for key, values in figures.items():
        median, between, each = spread(values)
        print(f"| {key} | {median} | {between} | {each} |")
    print()


def commit_of(build):
    try:
        cache = (Path(build) / "CMakeCache.txt").read_text()
        source = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", cache, re.M).group(1)
        described = subprocess.run(["git", "-C", source, "log", "-1", "--format=%h (%cI) %s"], capture_output=True,
                                   text=True, check=True).stdout.strip()
        dirty = subprocess.run(["git", "-C", source, "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True, text=True, check=True).stdout.strip()
        return f"{described} (the checkout {source} as summed up){', with changes not committed' if dirty else ''}"
    except (OSError, AttributeError, subprocess.CalledProcessError):
        return "unknown"


def main():
    out, build, started = Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    quick = "--quick" in sys.argv[4:]
    rows = defaultdict(list)
    for meta_path in sorted(out.glob("*.meta.json")):
        base = meta_path.name[: -len(".meta.json")]
        rows[base.rsplit(".", 1)[0]].append((base, json.loads(meta_path.read_text())))
    metas = [meta for runs in rows.values() for _, meta in runs]
    loads = [meta[key][0] for meta in metas for key in ("loadBefore", "loadAfter")]
    ended = max((meta["ended"] for meta in metas), default=started)

    print(f"# Figures{' (QUICK: a check that every part runs, not a measurement)' if quick else ''}\n")
    print(f"- build `{build}`, commit {commit_of(build)}")
    print(f"- from {started} to {ended}, each command alone on cores 10-14 under `flock /tmp/zembrel-bench.lock`")
    if loads:
        print(f"- load average over a minute, before and after each command: {min(loads):.2f} to {max(loads):.2f}, "
              f"median {statistics.median(loads):.2f}, of 15 cores")
    failed = [f"{m['name']} run {m['run']}" for m in metas if m["exit"] != 0 and m["name"] != "ceiling-past"]
    print(f"- commands that failed: {', '.join(failed) or 'none'}\n")

    runs_of = {}
    for row, runs in rows.items():
        name = row.split("-", 1)[1]
        figures = defaultdict(list)
        lines, errors, notes, each_run = [], [], [], []
        print(f"## {name}\n")
        program, *arguments = [a for a in runs[0][1]["command"] if not a.startswith("--benchmark_out")]
        print(f"`{' '.join([Path(program).name, *arguments])}`\n")
        for base, meta in runs:
            print(f"- run {meta['run']}: {meta['started']} to {meta['ended'][11:]}, {meta['seconds']} s, load "
                  f"{meta['loadBefore'][0]:.2f} to {meta['loadAfter'][0]:.2f}, exit {meta['exit']}")
            run = defaultdict(list)
            try:
                if (out / f"{base}.json").exists():
                    read_benchmarks(out / f"{base}.json", run, errors, notes)
                else:
                    text = (out / f"{base}.out").read_text()
                    if text.lstrip().startswith("{"):
                        flatten(json.loads(text), "", run)
                    else:
                        read_text(text, run, lines)
            except (OSError, ValueError, KeyError) as error:
                errors.append(f"run {meta['run']}'s output could not be read: {error}")
            if meta["exit"] != 0:
                said = (out / f"{base}.err").read_text().strip().splitlines()[-1:]
                errors.append(f"run {meta['run']} said: {' / '.join(line.strip() for line in said)}")
                if match := re.search(r"Connection (\d+) found no room on its server (\d+) times", said[0] if said else ""):
                    run["connections held before one found no room"].append(int(match.group(1)) - 1)
            for key, top, bottom in DERIVED.get(name, []):
                run[key] = ratio(run, top, bottom)
            each_run.append(run)
            for key, values in run.items():
                figures[key].extend(values)
        runs_of[name] = each_run
        print()
        for error in errors:
            print(f"**{error}**\n")
        for note in notes:
            print(f"- {note}")
        if notes:
            print()
        if lines and len(runs) == 1:
            print("```\n" + "\n".join(lines) + "\n```\n")
        if figures:
            table({key: values for key, values in figures.items() if values})

    # Two servers' latency on PostgreSQL against one's, pair by pair as they ran in turn.
    two, one = runs_of.get("postgres-latency-2", []), runs_of.get("postgres-latency-1", [])
    pairs = defaultdict(list)
    for a, b in zip(two, one):
        for key in ("p50Ms", "p99Ms"):
            top, bottom = a.get(f"latency.runs[each].{key}"), b.get(f"latency.runs[each].{key}")
            if top and bottom and bottom[0]:
                pairs[f"two servers / one, {key[:3]}"].append(top[0] / bottom[0])
    if pairs:
        print("## postgres-latency, two servers against one\n")
        table(pairs)


if __name__ == "__main__":
    main()
