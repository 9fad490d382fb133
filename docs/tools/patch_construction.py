"""Draws how the scene's patch is made from what patch_construction prints on stdin.

    patch_construction | python3 patch_construction.py OUTPUT.png

Left: the control points and their net, the four column curves, and cross curves at a few
values of u, one of them with the four points of the column curves that define it. Right: the
10 x 10 samples of the first frame and their 162 triangles. The world's y axis is drawn
upwards, as in the viewer's window.
"""
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from mpl_toolkits.mplot3d.art3d import Poly3DCollection  # noqa: E402

CONTROL = "#444444"
COLUMN = "#1f77b4"
CROSS = "#2ca02c"
DEFINING = "#d62728"
MESH = "#1a7a1a"
MESH_FILL = "#b8e6b8"


def read(stream):
    control = {}
    curves = defaultdict(list)  # (kind, label) -> points
    defining_u, defining = None, []
    triangles = []
    for line in stream:
        kind, *fields = line.split()
        if kind == "control":
            control[(int(fields[0]), int(fields[1]))] = tuple(map(float, fields[2:]))
        elif kind in ("column", "cross"):
            curves[(kind, float(fields[0]))].append(tuple(map(float, fields[1:])))
        elif kind == "defining":
            defining_u = float(fields[0])
            defining.append(tuple(map(float, fields[1:])))
        elif kind == "triangle":
            values = list(map(float, fields))
            triangles.append([tuple(values[k : k + 3]) for k in (0, 3, 6)])
    return control, curves, (defining_u, defining), triangles


def upwards(point):
    """Matplotlib's third axis is the vertical one, so the world's y goes there."""
    x, y, z = point
    return x, z, y


def plot(axes, points, *args, **kwargs):
    return axes.plot(*zip(*map(upwards, points)), *args, **kwargs)


def set_up(axes, title):
    axes.set_title(title, fontsize=11)
    axes.set_xlabel("x")
    axes.set_ylabel("z")
    axes.set_zlabel("y")
    axes.set_xlim(-2, 15)
    axes.set_ylim(0, 30)
    axes.set_zlim(-20, 10)
    axes.set_box_aspect((17, 30, 30))
    axes.view_init(elev=28, azim=-62)


def main():
    control, curves, (defining_u, defining), triangles = read(sys.stdin)
    figure = plt.figure(figsize=(11, 6.6))

    left = figure.add_subplot(1, 2, 1, projection="3d")
    set_up(left, "Control grid, column curves and cross curves")
    for r in range(4):
        plot(left, [control[(r, c)] for c in range(4)], color=CONTROL, linewidth=0.8)
    for c in range(4):
        plot(left, [control[(r, c)] for r in range(4)], color=CONTROL, linewidth=0.8)
    plot(left, list(control.values()), "o", color=CONTROL, markersize=4,
         label="control points and their net")
    columns = sorted(label for kind, label in curves if kind == "column")
    for n, label in enumerate(columns):
        plot(left, curves[("column", label)], color=COLUMN, linewidth=2,
             label="column curves (u from 0 to 1)" if n == 0 else None)
    crosses = sorted(label for kind, label in curves if kind == "cross")
    others = [u for u in crosses if u != defining_u]
    for n, label in enumerate(others):
        plot(left, curves[("cross", label)], color=CROSS, linewidth=1.5,
             label="cross curves at u = " + ", ".join(f"{u:g}" for u in others)
             if n == 0 else None)
    plot(left, curves[("cross", defining_u)], color=DEFINING, linewidth=2)
    plot(left, defining, "--s", color=DEFINING, markersize=5, linewidth=1,
         label=f"the cross curve at u = {defining_u:g} and its control points,"
         f" the column curves' points at u = {defining_u:g}")
    left.legend(loc="upper left", bbox_to_anchor=(0.02, -0.06), fontsize=9, frameon=False)

    # Drawn in the order given, so that the samples show on top of the triangles.
    right = figure.add_subplot(1, 2, 2, projection="3d", computed_zorder=False)
    set_up(right, f"Samples and the {len(triangles)} triangles of the first frame")
    right.add_collection3d(Poly3DCollection(
        [list(map(upwards, triangle)) for triangle in triangles],
        facecolor=MESH_FILL, edgecolor=MESH, linewidth=0.5, alpha=0.9))
    samples = sorted({vertex for triangle in triangles for vertex in triangle})
    plot(right, samples, ".", color="black", markersize=4,
         label=f"{len(samples)} samples: 10 evaluations on each of 10 cross curves")
    right.legend(loc="upper left", bbox_to_anchor=(0.02, -0.06), fontsize=9, frameon=False)

    figure.subplots_adjust(left=0.0, right=1.0, top=0.95, bottom=0.2, wspace=0.0)
    figure.savefig(sys.argv[1], dpi=90)


if __name__ == "__main__":
    main()
