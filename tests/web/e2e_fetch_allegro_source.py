"""src/web/fetch_allegro_source.sh, which fetches the library's source for
the web build: against a stand-in apt-get that hands it a .dsc and an orig
tarball, it unpacks a tarball that matches the .dsc's SHA-256 sum and
refuses, with one line and nothing unpacked, one that does not."""

import hashlib
import io
import os
import subprocess
import tarfile

import pytest

FETCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "web",
                     "fetch_allegro_source.sh")
TARBALL = "allegro4.4_4.4.3.1.orig.tar.gz"
MATH3D = b"/* the library's float matrices */\n"

# apt-get as the script calls it: "update" does nothing, "source" copies the
# prepared files into the folder it runs in.
STAND_IN = """#!/bin/sh
for arg in "$@"; do
  [ "$arg" = source ] && exec cp -r "$FAKE_SOURCE"/. .
done
exit 0
"""


def tarball_bytes():
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w:gz") as tar:
        info = tarfile.TarInfo("allegro-4.4.3.1/src/math3d.c")
        info.size = len(MATH3D)
        tar.addfile(info, io.BytesIO(MATH3D))
    return out.getvalue()


def dsc_text(entries):
    return "Format: 3.0 (quilt)\nSource: allegro4.4\nChecksums-Sha256:\n" + "".join(
        " %s %d %s\n" % (hashlib.sha256(data).hexdigest(), len(data), name) for name, data in entries)


GENUINE = tarball_bytes()
# name: (the tarball the mirror hands out, the .dsc's entries or None for no
# .dsc, exit status, a part of the error line)
CASES = {
    "genuine": (GENUINE, [(TARBALL, GENUINE)], 0, ""),
    "tampered": (GENUINE[:-40] + bytes(40), [(TARBALL, GENUINE)], 1, "does not match the SHA-256 sum"),
    "truncated": (GENUINE[:len(GENUINE) // 2], [(TARBALL, GENUINE)], 1, "does not match the SHA-256 sum"),
    "no_tarball_in_dsc": (GENUINE, [("allegro4.4_4.4.3.1-4.debian.tar.xz", b"x")], 1, "no orig tarball"),
    "no_dsc": (GENUINE, None, 1, "could not be fetched"),
}


@pytest.mark.parametrize("case", list(CASES))
def test_only_a_tarball_matching_the_dsc_is_unpacked(tmp_path, case):
    served, entries, status, error = CASES[case]
    source = tmp_path / "mirror"
    source.mkdir()
    (source / TARBALL).write_bytes(served)
    if entries is not None:
        (source / "allegro4.4_4.4.3.1-4.dsc").write_text(dsc_text(entries))
    tools = tmp_path / "bin"
    tools.mkdir()
    (tools / "apt-get").write_text(STAND_IN)
    (tools / "apt-get").chmod(0o755)
    out = tmp_path / "out"
    env = dict(os.environ, PATH="%s:%s" % (tools, os.environ["PATH"]), FAKE_SOURCE=str(source))
    run = subprocess.run(["bash", FETCH, str(out)], env=env, capture_output=True, text=True, timeout=120)
    assert run.returncode == status, run.stderr
    tree = out / "allegro"
    if status == 0:
        assert (tree / "src" / "math3d.c").read_bytes() == MATH3D
        return
    assert error in run.stderr.splitlines()[-1], run.stderr
    assert not tree.exists() and not (out / "allegro.partial").exists()
