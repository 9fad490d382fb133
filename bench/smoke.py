#!/usr/bin/python3
"""Runs every benchmark once, briefly, and fails unless each reported a result: of each benchmark
the cases at its smallest size alone, one repetition each, with Google Benchmark's JSON checked
for every case picked. Then the rebuild after a key in the real viewer (key_rebuild.py), one
round near the viewer's start, whose table must have a row.

Usage: smoke.py BUILD_FOLDER JSON_OUT   (DISPLAY set; cores as the caller pins)"""
import json
import os
import re
import subprocess
import sys

SIZE = re.compile(r"/samples:(\d+)/")


def smallest_cases(names):
    """Of each benchmark (the name before its first '/'), the cases at its smallest size."""
    families = {}
    for name in names:
        size = SIZE.search(name + "/")
        families.setdefault(name.split("/")[0], []).append((int(size.group(1)) if size else 0,
                                                            name))
    return [name for cases in families.values() for size, name in cases
            if size == min(size for size, _ in cases)]


def failures(picked, report):
    """What is wrong with the JSON `report` of the cases `picked`: each must be there, without
    an error, with iterations and a time."""
    runs = {run["name"]: run for run in report.get("benchmarks", [])
            if run.get("run_type") == "iteration"}
    found = []
    for name in picked:
        run = runs.get(name)
        if run is None:
            found.append(f"{name}: no result")
        elif run.get("error_occurred"):
            found.append(f"{name}: {run.get('error_message', 'an error')}")
        elif not run.get("iterations") or not run.get("real_time", 0) > 0:
            found.append(f"{name}: no iterations or no time")
    return found


def main():
    build, out = sys.argv[1], sys.argv[2]
    program = os.path.join(build, "bench", "velmora_bench")
    # The program's reporter writes to standard error, the list of benchmarks too.
    listed = subprocess.run([program, "--benchmark_list_tests"], check=True, capture_output=True,
                            text=True).stderr.split()
    if not listed:
        sys.exit("smoke.py: the benchmark program lists no benchmarks")
    picked = smallest_cases(listed)
    pattern = "^(" + "|".join(re.escape(name) for name in picked) + ")$"
    print(f"smoke.py: {len(picked)} cases of {len(listed)}, the smallest of each benchmark",
          file=sys.stderr)
    subprocess.run([program, f"--benchmark_filter={pattern}", "--benchmark_min_time=0.01",
                    "--benchmark_repetitions=1", f"--benchmark_out={out}",
                    "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL)
    with open(out) as report:
        wrong = failures(picked, json.load(report))
    if wrong:
        sys.exit("smoke.py: benchmarks without a result:\n  " + "\n  ".join(wrong))

    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "key_rebuild.py")
    table = subprocess.run([sys.executable, script, build, "1", "20"], check=True,
                           capture_output=True, text=True).stdout
    rows = [line for line in table.splitlines() if re.match(r"\| 20 \|", line)]
    if not rows:
        sys.exit(f"smoke.py: key_rebuild.py printed no row:\n{table}")
    print(f"smoke.py: every benchmark reported; key_rebuild.py: {len(rows)} rows",
          file=sys.stderr)


if __name__ == "__main__":
    main()
