"""The floors of src/: every #include of a project header in src/NAME comes
from NAME itself or from a folder on a lower floor, as docs/layout.md draws
them, but for the exceptions listed there. The page is the one place the
floors are written down; this reads it."""

import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LAYOUT = os.path.join(ROOT, "docs", "layout.md")
SRC = os.path.join(ROOT, "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def fenced_block(text, kind):
    """The lines of the first ```kind block of the page."""
    match = re.search(r"^```%s\n(.*?)^```" % re.escape(kind), text, re.M | re.S)
    assert match, "docs/layout.md has no ```%s block" % kind
    return [line for line in match.group(1).splitlines() if line.strip()]


def read_floors():
    """{folder: floor}, 0 the lowest, and the set of allowed (from, to)
    arrows that run up. A floor's line names its folders, then a gap of two
    spaces or more before its description."""
    text = open(LAYOUT).read()
    folders = set(os.listdir(SRC))
    lines = fenced_block(text, "floors")
    floors = {}
    for depth, line in enumerate(reversed(lines)):
        names = re.split(r"\s{2,}", line.strip())
        for name in names:
            if name in folders:
                assert name not in floors, "%s is on two floors" % name
                floors[name] = depth
    exceptions = set()
    for line in fenced_block(text, "floor-exceptions"):
        match = re.match(r"\s*([a-z_]+)\s*->\s*([a-z_]+)", line)
        assert match, "not an arrow: %r" % line
        exceptions.add(match.groups())
    return floors, exceptions


def includes():
    """(folder, file, included folder) for every project include in src/."""
    for folder in sorted(os.listdir(SRC)):
        path = os.path.join(SRC, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp", ".c", ".inc")):
                continue
            with open(os.path.join(path, name), errors="replace") as f:
                for target in INCLUDE.findall(f.read()):
                    yield folder, name, target


def test_every_folder_has_a_floor():
    floors, _ = read_floors()
    missing = [d for d in sorted(os.listdir(SRC))
               if os.path.isdir(os.path.join(SRC, d)) and d not in floors]
    assert not missing, "folders of src/ not on docs/layout.md's floors: %s" % missing


def test_no_include_reaches_up():
    floors, exceptions = read_floors()
    wrong = []
    for folder, name, target in includes():
        if target == folder or target not in floors or folder not in floors:
            continue
        if floors[target] >= floors[folder] and (folder, target) not in exceptions:
            wrong.append("src/%s/%s includes from %s" % (folder, name, target))
    assert not wrong, "includes that reach up or sideways:\n" + "\n".join(wrong)


def test_every_exception_is_still_needed():
    """An exception that no include uses any more is a floor drawn wrong."""
    _, exceptions = read_floors()
    used = {(folder, target) for folder, _, target in includes()}
    assert exceptions <= used, "exceptions no include needs: %s" % sorted(exceptions - used)

