"""`make screenshots` writes the same bytes on every run, as indexed PNGs
like the committed pictures: 4 bits a pixel, 8 for the fill's colours."""

import os
import struct
import subprocess

from demo_harness import ROOT

# Each picture and its bits a pixel.
PICTURES = {"help-screen.png": 4, "bent-figure.png": 4, "live.png": 4, "live-mesh.png": 8}


def png_form(path):
    """(bit depth, colour type) from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(33)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path
    return struct.unpack(">BB", head[24:26])


def test_two_runs_write_the_same_pictures(xdisplay, pytestconfig, tmp_path):
    build = os.path.dirname(os.path.abspath(pytestconfig.getoption("demo")))
    runs = []
    for n in range(2):
        out = tmp_path / ("run%d" % n)
        # -o build: the build under test is taken as it is.
        r = subprocess.run(["make", "-s", "-C", ROOT, "-o", "build", "screenshots",
                            "BUILD_DIR=" + build, "SCREENSHOTS_DIR=%s" % out],
                           env=xdisplay.env, capture_output=True, text=True, timeout=300)
        assert r.returncode == 0, r.stdout + r.stderr
        assert sorted(os.listdir(out)) == sorted(PICTURES)
        runs.append({name: (out / name).read_bytes() for name in PICTURES})
    for name in PICTURES:
        assert runs[0][name] == runs[1][name], "%s differs between two runs" % name
        # Indexed colour: the form of the committed files.
        assert png_form(tmp_path / "run0" / name) == (PICTURES[name], 3), name
        assert png_form(os.path.join(ROOT, "docs", name)) == (PICTURES[name], 3), name
