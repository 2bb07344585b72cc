"""tools/skipped_tests.py, which `make test` runs after ctest: on the JUnit
file of a real ctest run of a small project, it names each skipped test
with its reason, the first reason pytest gave or else the last line the
test printed, and no test that passed or failed."""

import os
import shutil
import subprocess
import sys

import pytest

from demo_harness import ROOT

SCRIPT = os.path.join(ROOT, "tools", "skipped_tests.py")
DEADLINE = 120  # seconds for CMake and ctest, generous for a loaded machine

PROJECT = r"""
cmake_minimum_required(VERSION 3.16)
project(skips NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo fine")
add_test(NAME fails COMMAND sh -c "echo broken; exit 1")
add_test(NAME skips_plain COMMAND sh -c "echo first; echo 'no node: install nodejs'; exit 77")
add_test(NAME skips_pytest COMMAND sh -c "echo 'SKIPPED [3] a/e2e_x.py:12: no built page: run make web first'; echo 'SKIPPED [1] a/e2e_x.py:40: other'; echo '=== 4 skipped ==='; exit 77")
add_test(NAME skips_silent COMMAND sh -c "exit 77")
set_tests_properties(skips_plain skips_pytest skips_silent PROPERTIES SKIP_RETURN_CODE 77)
"""


def test_names_each_skipped_test_and_its_reason(tmp_path):
    if not shutil.which("cmake") or not shutil.which("ctest"):
        pytest.skip("no CMake")
    (tmp_path / "src").mkdir()
    (tmp_path / "src" / "CMakeLists.txt").write_text(PROJECT)
    build = tmp_path / "build"
    subprocess.run(["cmake", "-S", str(tmp_path / "src"), "-B", str(build)], check=True, capture_output=True,
                   timeout=DEADLINE)
    subprocess.run(["ctest", "--output-junit", "results.xml"], cwd=str(build), capture_output=True,
                   timeout=DEADLINE)
    shown = subprocess.run([sys.executable, SCRIPT, str(build / "results.xml")], capture_output=True, text=True,
                           timeout=DEADLINE)
    assert shown.returncode == 0 and shown.stderr == "", shown
    assert shown.stdout.splitlines() == [
        "Skipped, and why:",
        "  skips_plain: no node: install nodejs",
        "  skips_pytest: no built page: run make web first",
        "  skips_silent: (no output)",
    ]


@pytest.mark.parametrize("content", [None, "not xml <"], ids=["missing", "unreadable"])
def test_no_results_file_gives_one_line(tmp_path, content):
    results = tmp_path / "results.xml"
    if content is not None:
        results.write_text(content)
    shown = subprocess.run([sys.executable, SCRIPT, str(results)], capture_output=True, text=True,
                           timeout=DEADLINE)
    assert shown.returncode == 0 and shown.stdout.startswith("No list of skipped tests: "), shown
    assert shown.stdout.count("\n") == 1, shown
