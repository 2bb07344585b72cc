"""The built page's files (build/web: index.html, page.js, the module and
the shipped figures) must stay under 1 MiB in all; over it, the run names
each file's size.

    test_page_size.py PAGE_DIR

Exits 77 (ctest's skip) when the page has not been built, except under CI,
where that is a failure.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from page_files import PAGE_SIZE_LIMIT, page_file_sizes  # noqa: E402

SKIP = 77
MODULE = ("velloran.js", "velloran.wasm")


def main():
    page_dir = sys.argv[1]
    if not all(os.path.exists(os.path.join(page_dir, name)) for name in MODULE):
        print("no module in %s: run make web first" % page_dir)
        sys.exit(1 if os.environ.get("CI") else SKIP)
    sizes = page_file_sizes(page_dir)
    total = sum(sizes.values())
    if total > PAGE_SIZE_LIMIT:
        sys.exit("%s: %d bytes in all, over %d:\n%s" % (
            page_dir, total, PAGE_SIZE_LIMIT,
            "\n".join("  %9d  %s" % (size, name) for name, size in sizes.items())))
    print("%s: %d bytes in all, %.0f%% of %d" % (page_dir, total, 100 * total / PAGE_SIZE_LIMIT, PAGE_SIZE_LIMIT))


if __name__ == "__main__":
    main()
