#!/usr/bin/python3
"""Turns the benchmarks' JSON into the tables of docs/PERFORMANCE.md (on stdout) and a plot of
rebuild time against samples for the patch, its memory floor and OpenGL's evaluator."""
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


# The benchmarks' argument names, in the order they are given.
ARGUMENTS = ("samples", "normals", "lit", "huge_pages")


def load(path):
    """{(benchmark, args): row}, taking the median where the run was repeated."""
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


# kTwoThreadTriangleCount in surface/tessellation.h: smaller rebuilds run on one thread, so the
# two-thread floor does not bound them.
TWO_THREAD_TRIANGLES = 1 << 17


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


def rebuild_table(rows):
    lines = [
        "| N = M | normals | pages | rebuild ms | ns / sample | ns / triangle | floor ms | rebuild / floor "
        "| two-thread floor ms | rebuild / two-thread floor | page faults (rebuild, floor, two-thread floor) |",
        "|---:|:---|:---|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for n in sample_counts(rows, "rebuild"):
        for normals in (0, 1):
            for huge in (1, 0):
                key = (n, normals, huge)
                r, f, f2 = rows[("rebuild", key)], rows[("memoryFloor", key)], rows[("twoThreadMemoryFloor", key)]
                lines.append(
                    f"| {n} | {'on' if normals else 'off'} | {'2 MiB' if huge else '4 KiB'} "
                    f"| {ms(r):.3f} | {ns_per(r, 'samples'):.2f} | {ns_per(r, 'triangles'):.2f} "
                    f"| {ms(f):.3f} | **{ms(r) / ms(f):.2f}** "
                    + (
                        f"| {ms(f2):.3f} | **{ms(r) / ms(f2):.2f}** "
                        if r["triangles"] >= TWO_THREAD_TRIANGLES
                        else "| – | – "
                    )
                    + f"| {r['page_faults']:.0f}, {f['page_faults']:.0f}, {f2['page_faults']:.0f} |"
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


def start_up(rows):
    row = rows.get(("startUp", ()))
    if row is None or row.get("error_occurred"):
        return "Start-up: not measured (no display)."
    return f"Start-up, launch to the first \"Number of triangles\" line: **{ms(row):.0f} ms** (median)."


def plot(rows, path):
    figure, axes = plt.subplots(figsize=(8, 5.5))
    series = [
        ("rebuild", (1, 1), "patch rebuild, normals on", "C0", "-"),
        ("rebuild", (0, 1), "patch rebuild, normals off", "C0", ":"),
        ("memoryFloor", (1, 1), "memory floor, normals on", "C1", "-"),
        ("memoryFloor", (0, 1), "memory floor, normals off", "C1", ":"),
        ("twoThreadMemoryFloor", (1, 1), "two-thread memory floor, normals on", "C3", "-"),
        ("rebuild", (1, 0), "patch rebuild, normals on, 4 KiB pages", "C0", "--"),
        ("memoryFloor", (1, 0), "memory floor, normals on, 4 KiB pages", "C1", "--"),
        ("evaluatorFrame", (1,), "GL evaluator frame, lit", "C2", "-"),
        ("evaluatorFrame", (0,), "GL evaluator frame, unlit", "C2", ":"),
    ]
    for name, tail, label, colour, style in series:
        points = sorted(
            (args[0] ** 2, ms(row))
            for (n, args), row in rows.items()
            if n == name and args[1:] == tail
            and (n != "twoThreadMemoryFloor" or row["triangles"] >= TWO_THREAD_TRIANGLES)
        )
        if points:
            xs, ys = zip(*points)
            axes.plot(xs, ys, style, color=colour, marker="o", label=label)
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel("samples N x M (N = M)")
    axes.set_ylabel("time per rebuild or frame (ms)")
    axes.set_title("Rebuild against the memory floor and OpenGL's evaluator\n(2 MiB pages unless noted, 2 cores)")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend(fontsize="small")
    figure.tight_layout()
    figure.savefig(path, dpi=110)


def main():
    context, rows = load(sys.argv[1])
    print(machine(context), end="\n\n")
    print(rebuild_table(rows), end="\n\n")
    print(frame_table(rows), end="\n\n")
    print(start_up(rows))
    plot(rows, sys.argv[2])


if __name__ == "__main__":
    main()
