#!/usr/bin/env python3
"""Names each test that ctest skipped and why, after `make test`: ctest's
own summary lists a skipped test without its output, where the reason is.

    skipped_tests.py RESULTS.xml      # ctest --output-junit RESULTS.xml

Prints nothing when no test was skipped; otherwise a heading and a line per
skipped test: its name and its reason, the first reason pytest gave
("SKIPPED [N] file:line: reason") or else the test's last line of output.
A results file that is missing or unreadable (ctest stopped before it wrote
it) gets one line saying so. Always ends with status 0: the tests' status is
ctest's.
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

PYTEST_SKIP = re.compile(r"^SKIPPED \[\d+\] [^:]+:\d+: (.*)$", re.MULTILINE)


def reason(output):
    """Why a test skipped, from its output."""
    found = PYTEST_SKIP.search(output)
    if found:
        return found[1]
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    return lines[-1] if lines else "(no output)"


def skipped(results):
    """(name, reason) of each skipped test in a ctest JUnit file, in its order."""
    found = []
    for case in ElementTree.parse(results).getroot().iter("testcase"):
        if case.find("skipped") is not None:
            out = case.find("system-out")
            found.append((case.get("name"), reason(out.text or "") if out is not None else "(no output)"))
    return found


def main():
    if len(sys.argv) != 2:
        print("usage: skipped_tests.py JUNIT.xml", file=sys.stderr)
        return 2
    try:
        tests = skipped(sys.argv[1])
    except (OSError, ElementTree.ParseError) as why:
        print("No list of skipped tests: %s" % why)
        return 0
    if tests:
        print("Skipped, and why:")
        for name, why in tests:
            print("  %s: %s" % (name, why))
    return 0


if __name__ == "__main__":
    sys.exit(main())
