"""`make install` into a temporary DESTDIR and the .deb of `make package`:
every program, manual page, desktop entry, icon and document in place, the
pages rendered by man without a warning, and lintian without an error."""

import glob
import os
import re
import shutil
import subprocess

import pytest

from demo_harness import ROOT, in_ci

PREFIX = "/usr/local"


def build_dir(pytestconfig):
    return os.path.dirname(os.path.abspath(pytestconfig.getoption("demo")))


DOC = "share/doc/velloran-demo/"
PLOTS = "share/velloran-demo/compare_plots.py"  # the plot script, run as the manual page says


def expected_files(build):
    """What an install must put under its prefix, the pages of docs/ and
    their pictures aside; this list is the check."""
    programs = ["velloran-demo", "velloran-compare", "velloran-import"]
    pages = ["share/man/man6/velloran-demo.6.gz", "share/man/man1/velloran-compare.1.gz",
             "share/man/man1/velloran-import.1.gz"]
    entries = ["share/applications/velloran-demo.desktop"]
    if os.path.exists(os.path.join(build, "velloran-live")):
        programs.append("velloran-live")
        pages.append("share/man/man1/velloran-live.1.gz")
        entries.append("share/applications/velloran-live.desktop")
    return set(["bin/" + p for p in programs] + pages + entries +
               ["share/icons/hicolor/%dx%d/apps/velloran-demo.png" % (s, s) for s in (48, 64, 128)] +
               [DOC + "README.md", DOC + "copyright", DOC + "changelog.gz"] +
               ["share/velloran-demo/figures/%s.json" % f for f in ("demo", "arm", "tail", "finger", "eel")] +
               [PLOTS])


def doc_links():
    """The pages of docs/ and the files there that they and the README show
    or link, where they must be found beside the installed README."""
    found = set()
    for page in ["README.md"] + sorted(os.path.relpath(p, ROOT) for p in glob.glob(os.path.join(ROOT, "docs", "*.md"))):
        folder = os.path.dirname(page)
        if folder:
            found.add(DOC + page)
        with open(os.path.join(ROOT, page)) as f:
            for link in re.findall(r"\]\(([^)#\s:]+)", f.read()):
                path = os.path.normpath(os.path.join(folder, link))
                if path.startswith("docs/"):
                    found.add(DOC + path)
    return found


def check_files(found, build):
    """found holds every expected file, every page of docs/ and every file
    the pages link, and nothing else but other pictures of docs/."""
    links = doc_links()
    assert links
    assert links <= found, sorted(links - found)
    rest = {f for f in found - links if not f.startswith(DOC + "docs/")}
    assert rest == expected_files(build)


def files_under(top):
    return {os.path.relpath(os.path.join(folder, name), top)
            for folder, _, names in os.walk(top) for name in names}


@pytest.fixture(scope="module")
def installed(pytestconfig, tmp_path_factory):
    """The tree that make install leaves in a temporary DESTDIR."""
    build = build_dir(pytestconfig)
    destdir = tmp_path_factory.mktemp("destdir")
    # -o build: the build under test is taken as it is.
    r = subprocess.run(["make", "-s", "-C", ROOT, "-o", "build", "install", "BUILD_DIR=" + build,
                        "DESTDIR=%s" % destdir, "PREFIX=" + PREFIX],
                       capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr
    return build, str(destdir) + PREFIX


def test_install_puts_every_file_in_place(installed):
    build, prefix = installed
    check_files(files_under(prefix), build)
    for name in os.listdir(os.path.join(prefix, "bin")):
        assert os.access(os.path.join(prefix, "bin", name), os.X_OK), name
    assert os.access(os.path.join(prefix, PLOTS), os.X_OK)


def test_the_installed_plot_script_runs_as_the_page_says(installed, tmp_path):
    """The page's command line, with the installed script and program: the
    two plots beside the table."""
    _, prefix = installed
    page = subprocess.run(["man", "-l", os.path.join(prefix, "share/man/man1/velloran-compare.1.gz")],
                          capture_output=True, text=True, env=dict(os.environ, MANWIDTH="200")).stdout
    assert "/usr/share/velloran-demo/compare_plots.py OUT_DIR" in page, page
    out = str(tmp_path / "out")
    strip = os.path.join(ROOT, "tests", "compare", "strip_figure.json")
    subprocess.run([os.path.join(prefix, "bin", "velloran-compare"), "--figure", strip, out], check=True)
    r = subprocess.run([os.path.join(prefix, PLOTS), out], capture_output=True, text=True, timeout=300)
    assert r.returncode == 0, r.stderr
    assert {"area.png", "crossings.png"} <= set(os.listdir(out))


def test_every_page_renders_without_a_warning(installed):
    _, prefix = installed
    pages = glob.glob(os.path.join(prefix, "share/man/man*/*.gz"))
    assert pages
    for page in pages:
        # As lintian reads a page: its warnings are what lintian would report.
        r = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page],
                           capture_output=True, text=True,
                           env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANROFFSEQ=""))
        assert r.returncode == 0 and r.stderr == "", (page, r.stderr)
        name = os.path.basename(page).split(".")[0]
        text = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                              env=dict(os.environ, MANWIDTH="80")).stdout
        assert "NAME" in text and name in text and "EXIT STATUS" in text, page


def test_desktop_entries_start_installed_programs(installed):
    _, prefix = installed
    for entry in glob.glob(os.path.join(prefix, "share/applications/*.desktop")):
        with open(entry) as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        assert os.path.exists(os.path.join(prefix, "bin", fields["Exec"])), entry
        icons = glob.glob(os.path.join(prefix, "share/icons/hicolor/*/apps/%s.png" % fields["Icon"]))
        assert icons, entry


def test_installed_programs_give_the_version(installed):
    build, prefix = installed
    with open(os.path.join(build, "generated", "version.h")) as f:
        version = f.read().split('#define VELLORAN_VERSION "', 1)[1].split('"')[0]
    r = subprocess.run([os.path.join(prefix, "bin", "velloran-compare"), "--version"],
                       capture_output=True, text=True)
    assert r.stdout == "velloran-compare %s\n" % version


def test_package_holds_the_same_files_and_lintian_finds_no_error(installed, tmp_path):
    build, _ = installed
    if not shutil.which("dpkg-shlibdeps") and not in_ci():
        pytest.skip("dpkg-dev is not installed")
    r = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                        "-B", str(tmp_path)], capture_output=True, text=True, timeout=300)
    assert r.returncode == 0, r.stdout + r.stderr
    (deb,) = glob.glob(str(tmp_path / "velloran-demo_*.deb"))
    # Mode, owner, size, date, time, path: no path here has a blank.
    listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True).stdout
    paths = [line.split()[5] for line in listing.splitlines()]
    packed = {p[len("./usr/"):] for p in paths if not p.endswith("/")}
    check_files(packed, build)
    depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True, text=True).stdout
    assert "liballegro4.4" in depends and "libc6" in depends, depends
    # The description names every method velloran-compare measures against.
    help_text = subprocess.run([os.path.join(build, "velloran-compare"), "--help"], capture_output=True,
                               text=True).stdout
    methods = help_text.split("\nmethods:", 1)[1].split()
    description = subprocess.run(["dpkg-deb", "-f", deb, "Description"], capture_output=True, text=True).stdout
    assert len(methods) > 2 and all("(%s)" % m in description for m in methods if m != "demo"), \
        (methods, description)

    if not shutil.which("lintian"):
        if in_ci():
            pytest.fail("CI: lintian is not installed")
        pytest.skip("lintian is not installed")
    r = subprocess.run(["lintian", "--fail-on", "error", deb], capture_output=True, text=True,
                       timeout=300)
    assert r.returncode == 0, r.stdout + r.stderr
    assert not [line for line in r.stdout.splitlines() if line.startswith("E:")], r.stdout
