"""Plots of the comparison's table: area.png and crossings.png, the area
ratio and the crossing count of the outline against the bend, for every
method in the table (the demo's skinning, linear blend, dual-quaternion and
centre-of-rotation skinning), one panel per inner joint, over the sweep and
stress poses.

    /usr/bin/python3 tools/compare_plots.py OUT_DIR

Reads OUT_DIR/poses.csv as build/velloran-compare writes it and writes the
two pictures beside it, each first under a temporary name.
"""

import argparse
import csv
import os
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")  # no display
import matplotlib.pyplot as plt  # noqa: E402

# How each method is drawn. The methods and their order come from the table;
# one it holds that is not named here is drawn under its own name in grey.
STYLES = {"demo": ("the demo", "#c000c0"), "lbs": ("linear blend", "#d06000"),
          "dqs": ("dual quaternion", "#0060d0"), "cor": ("centres of rotation", "#00a040")}
OTHER_COLOUR = "#606060"
JOINTS = 3
LIMIT_BEND = 125           # 180 minus the 55-degree joint limit
SETS = ("sweep", "stress")


class PlotError(Exception):
    pass


def bend_of(angle):
    """How far a joint is from straight, signed by the way the chain turns."""
    return (180.0 if angle >= 0 else -180.0) - angle


def read_rows(path):
    try:
        with open(path, newline="") as f:
            rows = list(csv.DictReader(f))
    except OSError as e:
        raise PlotError("cannot read %s: %s" % (path, e.strerror))
    if not rows or rows[0]["set"] != "sweep":
        raise PlotError("%s holds no sweep poses" % path)
    return rows


def curves(rows):
    """{(joint, method): sorted [(bend, crossings, area_ratio)]} over sweep
    and stress. A pose belongs to the joint whose angle differs from the
    start pose's (the first row); the start pose belongs to every joint."""
    start = [float(rows[0]["angle%d" % j]) for j in range(JOINTS)]
    found = {}
    for row in rows:
        if row["set"] not in SETS:
            continue
        angles = [float(row["angle%d" % j]) for j in range(JOINTS)]
        moved = [j for j in range(JOINTS) if angles[j] != start[j]]
        for joint in (moved if moved else range(JOINTS)):
            found.setdefault((joint, row["method"]), []).append(
                (bend_of(angles[joint]), int(row["crossings"]), float(row["area_ratio"])))
    return {key: sorted(points) for key, points in found.items()}


def methods_of(rows):
    """The table's methods in the order its rows give them."""
    return list(dict.fromkeys(row["method"] for row in rows))


def plot(data, methods, column, ylabel, title, path, spread=0.0):
    """One panel per joint; spread moves the methods' lines that far apart
    vertically, so equal counts stay visible."""
    fig, axes = plt.subplots(1, JOINTS, figsize=(12, 4), sharey=True, constrained_layout=True)
    for joint, ax in enumerate(axes):
        for k, method in enumerate(methods):
            label, colour = STYLES.get(method, (method, OTHER_COLOUR))
            points = data.get((joint, method), [])
            shift = (k - (len(methods) - 1) / 2) * spread
            ax.plot([p[0] for p in points], [p[column] + shift for p in points], label=label,
                    color=colour, linewidth=1.4, drawstyle="steps-mid" if spread else "default")
        for x in (-LIMIT_BEND, LIMIT_BEND):
            ax.axvline(x, color="#888888", linestyle="--", linewidth=0.8)
        ax.set_title("joint of bones %d and %d" % (joint, joint + 1))
        ax.set_xlabel("bend, degrees (+: the start pose's way)")
        ax.set_xlim(-175, 175)
        ax.grid(True, color="#dddddd", linewidth=0.6)
    axes[0].set_ylabel(ylabel)
    axes[0].legend(loc="best", fontsize=9)
    fig.suptitle(title + "   (dashed: the joint limit; beyond it the stress poses)")
    save(fig, path)
    plt.close(fig)


def save(fig, path):
    folder, name = os.path.split(path)
    fd, temporary = tempfile.mkstemp(prefix=name + ".tmp-", dir=folder or ".")
    os.close(fd)
    try:
        # No software or date stamp, so the same table gives the same file.
        fig.savefig(temporary, format="png", dpi=100, metadata={"Software": None})
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    args = parser.parse_args()
    try:
        rows = read_rows(os.path.join(args.out_dir, "poses.csv"))
        data, methods = curves(rows), methods_of(rows)
        plot(data, methods, 2, "outline area / area at start", "Area of the outline against the bend",
             os.path.join(args.out_dir, "area.png"))
        plot(data, methods, 1, "pairs of outline edges that cross", "Self-crossings of the outline against the bend",
             os.path.join(args.out_dir, "crossings.png"), spread=0.08)
    except (PlotError, OSError) as e:
        print("compare_plots: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
