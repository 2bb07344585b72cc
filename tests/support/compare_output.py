"""What velloran-compare writes, read back by the end-to-end tests: the
files of an output folder (tests/compare/e2e_output.py, e2e_plots.py), and
the limit pose's measures in its poses.csv, which the live viewer
(tests/live/e2e_live.py) and the web page (tests/web/e2e_page.py) must show.

    files = read_folder(folder)                 # {name: bytes}
    measures, angle = limit_pose_measures(path_of_velloran_compare)
"""

import csv
import os
import subprocess
import tempfile


def read_folder(folder):
    """{name: bytes} of every file in the folder."""
    found = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = f.read()
    return found


def limit_pose_measures(compare):
    """{method: (crossings, area ratio)} and the angle of the sweep's last
    pose turning the first inner joint with positive steps, from a run of
    the velloran-compare at `compare`: the only sweep poses with that
    joint's angle negative, the last the nearest to 0."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([compare, out], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(out, "poses.csv")) as f:
            rows = list(csv.DictReader(f))
    start = next(r for r in rows if r["set"] == "sweep" and r["pose"] == "0")
    turned = [r for r in rows if r["set"] == "sweep" and float(r["angle0"]) < 0
              and r["angle1"] == start["angle1"] and r["angle2"] == start["angle2"]]
    last = max(float(r["angle0"]) for r in turned)
    return {r["method"]: (int(r["crossings"]), float(r["area_ratio"]))
            for r in turned if float(r["angle0"]) == last}, last
