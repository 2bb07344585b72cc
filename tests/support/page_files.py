"""The web page's files and the bound on their sum, for the page's size test
(tests/web/test_page_size.py) and its bench (bench/web_page.py).

    sizes = page_file_sizes("build/web")   # {"index.html": 3429, "figures/eel.json": ...}
    sum(sizes.values()) <= PAGE_SIZE_LIMIT
"""

import os

# Every file the page ships, index.html to the shipped figures, in all.
PAGE_SIZE_LIMIT = 1 << 20


def page_file_sizes(page_dir):
    """The size in bytes of every file under page_dir, by its path there, in order."""
    sizes = {os.path.relpath(os.path.join(top, name), page_dir): os.path.getsize(os.path.join(top, name))
             for top, _, names in os.walk(page_dir) for name in names}
    return dict(sorted(sizes.items()))
