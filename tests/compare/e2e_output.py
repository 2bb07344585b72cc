"""velloran-compare's files under a full disk, an ending signal and a kill:
every run ends with each file whole and in place, or with the old ones
untouched and one line saying why, and leaves no temporary file behind.

A small tmpfs stands in for the full disk (root only; skipped otherwise,
except under CI). strace stops, signals or kills the program at a chosen
system call of its writing, so each case is hit every time.
"""

import io
import os
import shutil
import signal
import subprocess
import tempfile
from contextlib import contextmanager

import pytest
from PIL import Image

from compare_output import read_folder
from demo_harness import in_ci, wait_until

PAGE = 4096  # what a tmpfs gives a file at a time
RENAMES = "rename,renameat,renameat2"


def need_or_skip(why):
    if in_ci():
        pytest.fail("CI: " + why)
    pytest.skip(why)


# The figure these runs take: what is tried here is how the files are
# written, not what they show, and a straight strip of two bones runs
# through the whole program in a fraction of the demo's figure's time.
STRIP_FIGURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "strip_figure.json")


@pytest.fixture(scope="module")
def program(tool_path):
    """The command line of a run, but for its output folder; quiet, so that
    every write it makes is one of its files'. One method of each kind of
    weights writes every file there is, at a fifth of a whole run's cost
    (the ideal, the costliest, left out): these tests are of the files."""
    return [tool_path("velloran-compare"), "--quiet", "--methods", "demo,lbs,lbs-heat,lbs-bbw,lbs-dist",
            "--figure", STRIP_FIGURE]


@pytest.fixture(scope="module")
def reference(program):
    """{name: bytes} of a run with room to spare: what every complete run
    writes, for the program writes the same bytes every time."""
    with tempfile.TemporaryDirectory() as folder:
        run = subprocess.run([*program, folder], capture_output=True, timeout=120)
        assert run.returncode == 0, run.stderr
        files = read_folder(folder)
    for name, data in files.items():
        if name.endswith((".png", ".gif")):
            assert_decodes(name, data)
    return files


@pytest.fixture(scope="module")
def strace():
    """The strace command line, once strace can trace here."""
    if not shutil.which("strace"):
        need_or_skip("no strace (install strace)")
    probe = subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True)
    if probe.returncode != 0:
        need_or_skip("strace cannot trace here: %s" % probe.stderr.decode(errors="replace").strip())
    return ["strace", "-o", "/dev/null"]


@pytest.fixture(scope="module")
def write_order(program, reference, strace):
    """The files' names in the order the program puts them in place, which
    is the order it writes them in: the renames onto the final names, not
    those of the set's record or of the old files moved aside."""
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "strace.log")
        out = os.path.join(folder, "out")
        os.mkdir(out)
        run = subprocess.run(["strace", "-o", log, "-e", "trace=" + RENAMES, *program, out],
                             capture_output=True, timeout=120)
        assert run.returncode == 0, run.stderr
        with open(log) as f:
            order = [os.path.basename(line.rsplit('"', 2)[1]) for line in f if line.startswith("rename")]
    order = [name for name in order if name in reference]
    assert sorted(order) == sorted(reference), order
    return order


def inodes(folder):
    return {name: os.lstat(os.path.join(folder, name)).st_ino for name in os.listdir(folder)}


def assert_decodes(name, data):
    """The whole picture is there: every chunk's checksum, every pixel.
    Read from memory, so that runs of this test side by side share no file."""
    with Image.open(io.BytesIO(data)) as image:
        assert image.format in ("PNG", "GIF"), name
        image.verify()
    with Image.open(io.BytesIO(data)) as image:
        for frame in range(getattr(image, "n_frames", 1)):
            image.seek(frame)
            image.load()


def pages(files):
    return sum(-(-len(data) // PAGE) * PAGE for data in files.values())


@contextmanager
def tmpfs(size):
    if os.geteuid() != 0:
        need_or_skip("mounting a tmpfs needs root")
    folder = tempfile.mkdtemp(prefix="compare-tmpfs-")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d,mode=0755" % size, "tmpfs", folder],
                             capture_output=True)
    if mounted.returncode != 0:
        os.rmdir(folder)
        need_or_skip("cannot mount a tmpfs: %s" % mounted.stderr.decode(errors="replace").strip())
    try:
        yield folder
    finally:
        subprocess.run(["umount", folder], check=True)
        os.rmdir(folder)


def place(folder, files):
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def assert_one_line(run):
    errors = run.stderr.decode()
    assert errors.startswith("velloran-compare: ") and errors.count("\n") == 1 and errors.endswith("\n"), errors


# A user's files beside the run's, some named much like its temporary files.
USER_FILES = {"notes.txt": b"mine\n", "poses.csv.tmp-a1B2c3": b"mine too\n", ".velloran-compare": b"and this\n"}


@pytest.mark.parametrize("old_set", [False, True], ids=["empty_folder", "old_set_there"])
def test_a_full_disk_leaves_every_file_whole_or_the_old_ones(program, reference, write_order, old_set):
    """Disks that fill up at the start and at the end of each file's write,
    then ones with room for all: at each size either exit 0 with every file
    complete, or exit 1 with one line and the folder as it was. With an old
    set there, exit 1 leaves every old file untouched (not one replaced),
    exit 0 replaces them all."""
    room = pages(reference) if old_set else 0
    sizes, before = [], 0
    for name in write_order:
        own = pages({name: reference[name]})
        sizes += sorted({room + before + PAGE, room + before + max(own - PAGE, PAGE)})
        before += own
    sizes += [room + before + k * PAGE for k in range(3)]
    outcomes = set()
    for size in sizes:
        with tmpfs(size) as folder:
            if old_set:
                place(folder, reference)
            before = inodes(folder)
            run = subprocess.run([*program, folder], capture_output=True, timeout=120)
            after = read_folder(folder)
            where = "tmpfs of %d bytes: status %d, %s" % (size, run.returncode, run.stderr)
            outcomes.add(run.returncode)
            assert run.returncode in (0, 1), where
            if run.returncode == 1:
                assert_one_line(run)
                assert after == (reference if old_set else {}), where
                assert inodes(folder) == before, where
            else:
                assert run.stderr == b"", where
                assert after == reference, where
                replaced = inodes(folder)
                assert all(replaced[name] != before[name] for name in before), where
    assert outcomes == {0, 1}, "the sizes tried should give both outcomes"


@pytest.mark.parametrize("call,error", [("write", "ENOSPC"), ("fsync", "EIO"), ("rename", "EIO")])
def test_any_failed_write_or_sync_ends_the_run_with_the_old_files(program, reference, strace, tmp_path, call, error):
    """Each write, each sync and each rename of a run failed in turn,
    whichever file it is for (the library's own writes of the PNG too): exit
    1 with one line, the old files as they were, even when some of the new
    ones were in place already. Only the folder's last sync finds the new
    files in place, and says so."""
    folder = str(tmp_path / "out")
    os.mkdir(folder)
    log = str(tmp_path / "strace.log")
    counted = subprocess.run(["strace", "-o", log, "-e", "trace=" + call, *program, folder],
                             capture_output=True, timeout=120)
    assert counted.returncode == 0, counted.stderr
    with open(log) as f:
        calls = sum(1 for line in f if line.startswith(call + "("))
    assert calls >= len(reference)

    old = {name: b"old " + name.encode() for name in reference}
    for when in range(1, calls + 1):
        place(folder, old)
        run = subprocess.run(strace + ["-e", "trace=" + call, "-e",
                                       "inject=%s:error=%s:when=%d" % (call, error, when), *program, folder],
                             capture_output=True, timeout=120)
        where = "%s %d failed: status %d, %s" % (call, when, run.returncode, run.stderr)
        assert run.returncode == 1, where
        assert_one_line(run)
        after = read_folder(folder)
        assert after == old or (after == reference and b"sync the folder" in run.stderr), where


def test_no_file_is_in_place_before_every_file_is_complete(program, reference, strace, tmp_path):
    """Killed at its first rename (which never happens): every file is there
    in full under a temporary name, beside the set's record, and none under
    its final one. The next run then removes those leftovers, and nothing of
    the user's."""
    folder = str(tmp_path)
    place(folder, USER_FILES)
    killed = subprocess.run(strace + ["-e", "trace=" + RENAMES, "-e",
                                      "inject=%s:error=EPERM:signal=SIGKILL:when=1" % RENAMES, *program, folder],
                            capture_output=True, timeout=120)
    assert killed.returncode == -signal.SIGKILL, killed.stderr
    left = {name: data for name, data in read_folder(folder).items()
            if name not in USER_FILES and "journal" not in name}
    assert not set(left) & set(reference), "a final file was renamed first"
    assert sorted(left.values()) == sorted(reference.values()), \
        "not every file was complete at the first rename: %s" % sorted(left)

    run = subprocess.run([*program, folder], capture_output=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert read_folder(folder) == dict(reference, **USER_FILES)


@pytest.mark.parametrize("number", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP], ids=lambda n: n.name)
def test_an_ending_signal_removes_the_temporary_files(program, reference, strace, tmp_path, number):
    """The signal comes after the first file is written, then after the
    second: status 128 + N, the old set and the user's files untouched,
    nothing else left. During the renames it waits for them: the new set is
    then in place whole."""
    folder = str(tmp_path)
    old = {name: b"old " + name.encode() for name in reference}
    place(folder, dict(old, **USER_FILES))
    before = inodes(folder)
    for call, when in (("fsync", 1), ("fsync", 2)):
        run = subprocess.run(strace + ["-e", "trace=" + call, "-e",
                                       "inject=%s:signal=%s:when=%d" % (call, number.name, when), *program, folder],
                             capture_output=True, timeout=120)
        assert run.returncode == 128 + number, "%s %d: %s" % (call, when, run.stderr)
        assert read_folder(folder) == dict(old, **USER_FILES) and inodes(folder) == before

    run = subprocess.run(strace + ["-e", "trace=" + RENAMES, "-e",
                                   "inject=%s:signal=%s:when=1" % (RENAMES, number.name), *program, folder],
                         capture_output=True, timeout=120)
    assert run.returncode == 128 + number, run.stderr
    assert read_folder(folder) == dict(reference, **USER_FILES)


def test_a_run_beside_a_live_one_leaves_its_files(program, reference, strace, tmp_path):
    """A run stopped while writing holds its temporary files; a second run in
    the same folder removes only what killed runs left, so both succeed."""
    folder = str(tmp_path / "out")
    os.mkdir(folder)
    log = str(tmp_path / "strace.log")
    # strace's own log says when the first run has stopped: its state alone
    # would also show the stops at each traced call.
    first = subprocess.Popen(["strace", "-o", log, "-e", "trace=fsync", "-e", "inject=fsync:signal=SIGSTOP:when=2",
                              *program, folder], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    child = None
    try:
        def stopped():
            with open(log) as f:
                return "--- stopped by SIGSTOP ---" in f.read()
        wait_until(lambda: os.path.exists(log) and stopped(), "the first run stopped after its second sync")
        with open("/proc/%d/task/%d/children" % (first.pid, first.pid)) as f:
            child = int(f.read().split()[0])
        assert len(os.listdir(folder)) >= 2
        second = subprocess.run([*program, folder], capture_output=True, timeout=120)
        assert second.returncode == 0, second.stderr
        os.kill(child, signal.SIGCONT)
        assert first.wait(timeout=120) == 0, first.stderr.read()
    finally:
        if first.poll() is None:
            if child:
                os.kill(child, signal.SIGKILL)  # a stopped tracee outlives its tracer
            first.kill()
            first.wait()
    assert read_folder(folder) == reference


@pytest.mark.parametrize("mask", [0o022, 0o077, 0o002], ids=lambda m: "umask_%03o" % m)
def test_the_files_get_the_modes_new_files_get(program, tmp_path, mask):
    """Each file is made private while it is written, and in place has the
    mode any new file would have under the run's umask."""
    def with_mask():
        os.umask(mask)
    run = subprocess.run([*program, str(tmp_path)], capture_output=True, timeout=120, preexec_fn=with_mask)
    assert run.returncode == 0, run.stderr
    modes = {name: os.stat(os.path.join(tmp_path, name)).st_mode & 0o777 for name in os.listdir(tmp_path)}
    assert modes and set(modes.values()) == {0o666 & ~mask}, {n: oct(m) for n, m in modes.items()}


def test_the_folder_is_synced_after_the_last_rename(program, reference, strace, tmp_path):
    """Each file is synced before its rename, and the folder after the last
    one, so that the renames themselves reach the disk."""
    folder = str(tmp_path / "out")
    os.mkdir(folder)
    log = str(tmp_path / "strace.log")
    # -y names the file behind each descriptor.
    run = subprocess.run(["strace", "-y", "-o", log, "-e", "trace=fsync,fdatasync," + RENAMES, *program, folder],
                         capture_output=True, timeout=120)
    assert run.returncode == 0, run.stderr
    with open(log) as f:
        calls = [line for line in f if line.startswith(("fsync", "fdatasync", "rename"))]
    # The renames onto the final names; the set's record comes first.
    renames = [i for i, line in enumerate(calls)
               if line.startswith("rename") and os.path.basename(line.rsplit('"', 2)[1]) in reference]
    synced = [line for line in calls[:renames[0]] if line.startswith(("fsync", "fdatasync"))]
    assert len(renames) == len(reference) and len(synced) >= len(reference), calls
    after = calls[renames[-1] + 1:]
    assert any("<%s>" % os.path.realpath(folder) in line for line in after), after


def test_a_file_system_that_keeps_fewer_bytes_fails_the_run(program, reference, strace, tmp_path):
    """Each write of a run in turn is told it wrote one byte, and none of
    them reaches the file, as a file system that keeps fewer bytes than it
    was given: exit 1 with one line, the old files as they were."""
    folder = str(tmp_path / "out")
    os.mkdir(folder)
    log = str(tmp_path / "strace.log")
    counted = subprocess.run(["strace", "-y", "-o", log, "-e", "trace=write", *program, folder],
                             capture_output=True, timeout=120)
    assert counted.returncode == 0, counted.stderr
    with open(log) as f:
        # write(FD<PATH>, "...", SIZE) = SIZE, each write counted as strace
        # counts them. Only the writes of the files into the folder are cut
        # short: a library's own scratch file (the PNG writer's) may take up
        # a short write as stdio does, by writing the rest; and a write of
        # one byte told it wrote one was not cut short.
        writes = [(line.split(">", 1)[0], int(line.rsplit(")", 1)[0].rsplit(",", 1)[1]))
                  for line in f if line.startswith("write(")]
    into = "<" + os.path.realpath(folder) + "/"
    assert sum(into in target for target, _ in writes) >= len(reference), writes
    old = {name: b"old " + name.encode() for name in reference}
    for when, (target, size) in enumerate(writes, 1):
        if into not in target or size <= 1:
            continue
        place(folder, old)
        run = subprocess.run(strace + ["-e", "trace=write", "-e", "inject=write:retval=1:when=%d" % when,
                                       *program, folder], capture_output=True, timeout=120)
        where = "write %d kept one byte: status %d, %s" % (when, run.returncode, run.stderr)
        assert run.returncode == 1, where
        assert_one_line(run)
        assert read_folder(folder) == old, where
