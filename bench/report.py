#!/usr/bin/python3
"""Turns the benchmarks' JSON into the tables of docs/PERFORMANCE.md (on stdout) and a plot in
two panels: rebuild time against samples for the patch and its memory floors, and frame time
for the patch's cached frame, in the real window and off screen, against its limits.

Usage: report.py RESULTS.json PLOT.png [--update PERFORMANCE.md] [REBUILDS.json ...]

The rebuilds and their floors come from the REBUILDS files, one a fresh process: the best of the
processes' medians is kept and the range shown, since the first touch of fresh memory on a
virtual machine can make one process's figures many times slower than the others'."""
import argparse
import json
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


# The benchmarks' argument names, in the order they are given.
ARGUMENTS = ("samples", "normals", "lit", "huge_pages")


def load(path):
    """{(benchmark, args): row}, taking the median where the run was repeated."""
    if os.path.getsize(path) == 0:  # a run whose filter matched no benchmark
        return {}, {}
    with open(path) as f:
        report = json.load(f)
    rows = {}
    for row in report["benchmarks"]:
        if row.get("run_type") == "aggregate" and row.get("aggregate_name") != "median":
            continue
        name, *parts = row["run_name"].split("/")
        fields = dict(p.split(":") for p in parts if ":" in p)
        arguments = tuple(int(fields[a]) for a in ARGUMENTS if a in fields)
        rows[(name, arguments)] = row
    return report["context"], rows


# The benchmarks the REBUILDS files hold.
REBUILD_BENCHMARKS = ("rebuild", "rebuildInPlace", "memoryFloor", "inPlaceMemoryFloor")


def load_processes(paths):
    """{(benchmark, args): row} over several processes: the row of the least median, with the
    medians of all processes in row["process_times"], in the order of the files."""
    rows = {}
    for path in paths:
        for key, row in load(path)[1].items():
            if key[0] not in REBUILD_BENCHMARKS or row.get("error_occurred"):
                continue
            times = rows[key]["process_times"] + [ms(row)] if key in rows else [ms(row)]
            if key not in rows or ms(row) < ms(rows[key]):
                rows[key] = dict(row)
            rows[key]["process_times"] = times
    return rows


def ms(row):
    assert row["time_unit"] == "ms"
    return row["real_time"]


def ns_per(row, counter):
    return ms(row) * 1e6 / row[counter]


def sample_counts(rows, name):
    return sorted({args[0] for (n, args) in rows if n == name})


def machine(context):
    caches = ", ".join(
        f"L{c['level']} {c['size'] // 1024} KiB" + (f" x{c['num_sharing']}" if c["num_sharing"] > 1 else "")
        for c in context.get("caches", [])
        if c["type"] in ("Data", "Unified")
    )
    return (
        f"- {context['num_cpus']} CPUs at {context['mhz_per_cpu']} MHz ({caches}); "
        f"benchmarks pinned to {context.get('usable_cpus', '?')} of them, "
        f"LP_NUM_THREADS={context.get('LP_NUM_THREADS', '?')}\n"
        f"- {context.get('gl_renderer', '?')}, OpenGL {context.get('gl_version', '?')}\n"
        f"- run {context['date']}"
    )


def spread(row):
    """The best of the processes and, in brackets, the range of all."""
    times = row["process_times"]
    return f"{min(times):.3f} ({min(times):.3f}–{max(times):.3f})"


def ratio(row, floor):
    """Best over best and, in brackets, the range of the ratios within each process, where both
    were measured side by side."""
    ratios = [r / f for r, f in zip(row["process_times"], floor["process_times"])]
    return f"**{ms(row) / ms(floor):.2f}** ({min(ratios):.2f}–{max(ratios):.2f})"


def rebuild_table(rows):
    if ("rebuild", (1024, 1, 1)) not in rows:
        return "Rebuilds: not measured."
    processes = len(rows[("rebuild", (1024, 1, 1))]["process_times"])
    lines = [
        f"Rebuilds, ms: the best of {processes} fresh processes' medians, and their range; each floor "
        "fills the same arrays on as many threads as the rebuild writes on.",
        "",
        "| N = M | normals | pages | threads | fresh rebuild ms | ns / triangle | fresh floor ms "
        "| fresh rebuild / floor | in-place rebuild ms | in-place floor ms "
        "| in-place rebuild / in-place floor | page faults (fresh rebuild, floor, in-place rebuild) |",
        "|---:|:---|:---|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for n in sample_counts(rows, "rebuild"):
        for normals in (0, 1):
            for huge in (1, 0):
                key = (n, normals, huge)
                r, f = rows[("rebuild", key)], rows[("memoryFloor", key)]
                p, fp = rows[("rebuildInPlace", key)], rows[("inPlaceMemoryFloor", key)]
                assert r["threads"] == f["threads"] == p["threads"] == fp["threads"]
                lines.append(
                    f"| {n} | {'on' if normals else 'off'} | {'2 MiB' if huge else '4 KiB'} | {r['threads']:.0f} "
                    f"| {spread(r)} | {ns_per(r, 'triangles'):.2f} | {spread(f)} | {ratio(r, f)} "
                    f"| {spread(p)} | {spread(fp)} | {ratio(p, fp)} "
                    f"| {r['page_faults']:.0f}, {f['page_faults']:.0f}, {p['page_faults']:.0f} |"
                )
    return "\n".join(lines)


def frame_table(rows):
    lines = [
        "| N = M | lit | rebuilding draw ms | cached draw ms | cached ns / triangle | evaluator ms | glDrawArrays ms "
        "| cached / evaluator | rebuilding / evaluator | cached / glDrawArrays | evaluator / glDrawArrays |",
        "|---:|:---|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for n in sample_counts(rows, "cachedFrame"):
        for lit in (0, 1):
            key = (n, lit)
            rebuilding, cached = rows[("rebuildingFrame", key)], rows[("cachedFrame", key)]
            evaluator, arrays = rows[("evaluatorFrame", key)], rows[("drawArraysFrame", key)]
            lines.append(
                f"| {n} | {'on' if lit else 'off'} | {ms(rebuilding):.2f} | {ms(cached):.2f} "
                f"| {ns_per(cached, 'triangles'):.1f} | {ms(evaluator):.2f} | {ms(arrays):.2f} "
                f"| **{ms(cached) / ms(evaluator):.2f}** | {ms(rebuilding) / ms(evaluator):.2f} "
                f"| {ms(cached) / ms(arrays):.2f} | {ms(evaluator) / ms(arrays):.2f} |"
            )
    return "\n".join(lines)


def window_table(rows):
    lines = [
        "| N = M | lit | cached frame ms | glDrawArrays limit ms | cached / limit | cached ns / triangle |",
        "|---:|:---|---:|---:|---:|---:|",
    ]
    for n in sample_counts(rows, "windowCachedFrame"):
        for lit in (0, 1):
            cached = rows.get(("windowCachedFrame", (n, lit)))
            limit = rows.get(("windowDrawArraysFrame", (n, lit)))
            if cached is None or limit is None or cached.get("error_occurred") or limit.get("error_occurred"):
                continue
            lines.append(
                f"| {n} | {'on' if lit else 'off'} | {ms(cached):.1f} | {ms(limit):.1f} "
                f"| **{ms(cached) / ms(limit):.2f}** | {ns_per(cached, 'triangles'):.1f} |"
            )
    if len(lines) == 2:
        return "Frames in the window: not measured (no display)."
    strips = [
        "| N = M, unlit | one triangle strip a row ms | glDrawArrays limit ms | strips / limit |",
        "|---:|---:|---:|---:|",
    ]
    for n in sample_counts(rows, "windowRowStripFrame"):
        strip = rows.get(("windowRowStripFrame", (n, 0)))
        limit = rows.get(("windowDrawArraysFrame", (n, 0)))
        if strip is None or limit is None or strip.get("error_occurred") or limit.get("error_occurred"):
            continue
        strips.append(f"| {n} | {ms(strip):.1f} | {ms(limit):.1f} | **{ms(strip) / ms(limit):.2f}** |")
    if len(strips) > 2:
        lines += [""] + strips
    return "\n".join(lines)


def start_up(rows):
    row = rows.get(("startUp", ()))
    if row is None or row.get("error_occurred"):
        return "Start-up: not measured (no display)."
    text = f"Start-up, launch to the first \"Number of triangles\" line: **{ms(row):.0f} ms** (median)"
    minimal = rows.get(("minimalStartUp", ()))
    if minimal is None or minimal.get("error_occurred"):
        return text + "."
    return (text + f"; a minimal freeglut program with the same window, launch to its first display "
            f"callback: {ms(minimal):.0f} ms ({ms(row) / ms(minimal):.2f}).")



def draw_series(axes, rows, series):
    for name, tail, label, colour, style, marker in series:
        points = sorted(
            (args[0] ** 2, ms(row))
            for (n, args), row in rows.items()
            if n == name and args[1:] == tail and not row.get("error_occurred")
        )
        if points:
            xs, ys = zip(*points)
            axes.plot(xs, ys, style, color=colour, marker=marker, markersize=7, fillstyle="none", label=label)
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel("samples N x M (N = M)")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend(fontsize="medium", loc="upper left")


def plot(rows, path):
    figure, (rebuilds, frames) = plt.subplots(1, 2, figsize=(14, 7))
    draw_series(rebuilds, rows, [
        ("rebuild", (1, 1), "patch rebuild, normals on", "C0", "-", "o"),
        ("rebuild", (0, 1), "patch rebuild, normals off", "C0", ":", "o"),
        ("rebuild", (1, 0), "patch rebuild, normals on, 4 KiB pages", "C0", "--", "o"),
        ("memoryFloor", (1, 1), "memory floor, normals on", "C1", "-", "s"),
        ("memoryFloor", (0, 1), "memory floor, normals off", "C1", ":", "s"),
        ("memoryFloor", (1, 0), "memory floor, normals on, 4 KiB pages", "C1", "--", "s"),
        ("rebuildInPlace", (1, 1), "patch rebuild in place, normals on", "C2", "-", "o"),
        ("inPlaceMemoryFloor", (1, 1), "in-place memory floor, normals on", "C2", "--", "s"),
    ])
    rebuilds.set_ylabel("time per rebuild (ms)")
    rebuilds.set_title("Rebuild against the memory floor on as many threads, best of fresh processes\n(fresh arrays and 2 MiB pages unless noted)")
    draw_series(frames, rows, [
        ("windowCachedFrame", (1,), "patch's cached frame, window, lit", "C0", "-", "o"),
        ("windowCachedFrame", (0,), "patch's cached frame, window, unlit", "C0", ":", "o"),
        ("windowDrawArraysFrame", (1,), "glDrawArrays limit, window, lit", "C1", "-", "s"),
        ("windowDrawArraysFrame", (0,), "glDrawArrays limit, window, unlit", "C1", ":", "s"),
        ("cachedFrame", (1,), "patch's cached frame, off screen, lit", "C2", "-", "o"),
        ("cachedFrame", (0,), "patch's cached frame, off screen, unlit", "C2", ":", "o"),
        ("evaluatorFrame", (1,), "GL evaluator, off screen, lit", "C3", "-", "^"),
        ("evaluatorFrame", (0,), "GL evaluator, off screen, unlit", "C3", ":", "^"),
    ])
    frames.set_ylabel("time per frame (ms)")
    frames.set_title("Cached frame against its limit and OpenGL's evaluator\n(window: Xvfb; off screen: OSMesa)")
    figure.tight_layout()
    figure.savefig(path, dpi=100)


TABLES_BEGIN = "<!-- tables written by bench/report.py -->"
TABLES_END = "<!-- end of the tables written by bench/report.py -->"


def replace_tables(document, tables):
    with open(document) as f:
        text = f.read()
    begin, end = text.index(TABLES_BEGIN) + len(TABLES_BEGIN), text.index(TABLES_END)
    with open(document, "w") as f:
        f.write(text[:begin] + "\n\n" + tables + "\n" + text[end:])


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("results")
    arguments.add_argument("plot")
    arguments.add_argument("--update", metavar="PERFORMANCE.md")
    arguments.add_argument("rebuilds", nargs="*")
    options = arguments.parse_intermixed_args()
    context, rows = load(options.results)
    for path in options.rebuilds:
        context = context or load(path)[0]
    rows = {key: row for key, row in rows.items() if key[0] not in REBUILD_BENCHMARKS}
    rows.update(load_processes(options.rebuilds))
    tables = "\n\n".join(
        [machine(context), rebuild_table(rows), frame_table(rows), window_table(rows), start_up(rows)]
    ) + "\n"
    print(tables, end="")
    plot(rows, options.plot)
    if options.update:
        replace_tables(options.update, tables)


if __name__ == "__main__":
    main()
