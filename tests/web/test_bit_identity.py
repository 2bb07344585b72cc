"""Bit identity of the page's placement: the placement trace built natively
(against the library Debian ships) and as WebAssembly (against the library's
source, run under node) must print the same lines, each a hash of every bit
of one method's placed points and measures after one step of the script:
on the demo's figure from its tables, and on every shipped figure read from
its file; each trace's first line is the figure's mesh.

    test_bit_identity.py NATIVE_TRACE WASM_TRACE_JS FIGURES_DIR

Exits 77 (ctest's skip) when the WebAssembly trace or node is missing,
except under CI, where that is a failure.
"""

import glob
import os
import shutil
import subprocess
import sys

SKIP = 77
STEPS = "10000"
FIGURE_STEPS = "3000"  # each shipped figure's: the eel's 16 bones take long
# Every method of the viewer's panes with every kind of weights a figure
# without weights of its own has, which the trace's panes take by turns, and
# the ideal's outline.
METHODS = {"demo"} | {"%s%s" % (blend, kind) for blend in ("lbs", "dqs", "cor", "ddm")
                      for kind in ("", "-heat", "-bbw", "-dist")} | {"ideal"}


def unavailable(why):
    """Skips, or fails under CI."""
    print(why)
    sys.exit(1 if os.environ.get("CI") else SKIP)


def main():
    native, wasm, figures = sys.argv[1], sys.argv[2], sys.argv[3]
    node = shutil.which("node") or shutil.which("nodejs")
    if not node:
        unavailable("no node: install nodejs (make web does)")
    if not os.path.exists(wasm):
        unavailable("no %s: run make web first" % wasm)

    runs = [("the demo's tables", [STEPS])]
    for path in sorted(glob.glob(os.path.join(figures, "*.json"))):
        runs.append((os.path.basename(path), [FIGURE_STEPS, path]))
    if len(runs) < 2:
        sys.exit("no figure files in %s" % figures)
    for what, args in runs:
        expected = subprocess.run([native, *args], check=True, capture_output=True, text=True).stdout.splitlines()
        # The trace is one file with the module inside, which node 20's fetch
        # could not load from a path.
        got = subprocess.run([node, wasm, *args], check=True, capture_output=True, text=True).stdout.splitlines()
        if len(expected) < int(args[0]):
            sys.exit("%s: the native trace printed only %d lines" % (what, len(expected)))
        if not expected[0].startswith("mesh "):
            sys.exit("%s: the native trace's first line is not the mesh's: %s" % (what, expected[0]))
        traced = {line.split()[1] for line in expected[1:]}
        if traced != METHODS:
            sys.exit("%s: the native trace places %s, not every method" % (what, " ".join(sorted(traced))))
        for native_line, wasm_line in zip(expected, got):
            if native_line != wasm_line:
                sys.exit("%s: first difference (step method hash crossings area; or mesh vertices triangles "
                         "hash):\n  native %s\n  wasm   %s" % (what, native_line, wasm_line))
        if len(expected) != len(got):
            sys.exit("%s: native printed %d lines, wasm %d" % (what, len(expected), len(got)))
        print("%s: %d lines alike: the mesh and every placed point of every method, bit for bit"
              % (what, len(expected)))


if __name__ == "__main__":
    main()
