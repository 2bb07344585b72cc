#!/usr/bin/env python3
"""The web page's size, load and frame time, beside the native viewer's.

    /usr/bin/python3 bench/web_page.py --build build [--loads 5] [--hold 5] [--before OLD_BUILD]

- The size of every file of build/web and their sum, against 1 MiB.
- The time from the start of a load to the first drawn frame, the page served
  on 127.0.0.1 (src/web/serve.py) in headless Chromium with its cache off:
  median and slowest of --loads loads.
- The work of one frame in Chromium (its updates, the four placements, the
  drawing and the canvas; the module's part alone too) while PageDown is
  held for --hold seconds, as the page times it, and in the same run one pass of the native
  viewer (bench/live_pass: one update with PageDown held and one drawn frame
  into a memory bitmap): medians and 95th percentiles, and their ratio.
- With --before OLD_BUILD, the same frame time of that build's page
  (OLD_BUILD/web), measured in the same browser in the same run, turn and
  turn about with this build's, and the ratio of the two.

Prints a table and writes it as markdown to <build>/web-bench.md.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
from chromium import serve_page, start_chromium  # noqa: E402
from page_files import PAGE_SIZE_LIMIT, page_file_sizes  # noqa: E402

TICK_MS = 1000 / 70


def wait_until(test, deadline=60):
    """Polls test() until true; raises after the deadline."""
    end = time.monotonic() + deadline
    while not test():
        if time.monotonic() > end:
            raise RuntimeError("the page did not get there in %d s" % deadline)
        time.sleep(0.02)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


def hold_page_down(driver, url, hold):
    """One load of the page, then PageDown held for hold seconds: the work
    of every frame meanwhile, [module, whole] ms, and the frames counted."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    driver.get("about:blank")
    driver.get(url)
    wait_until(lambda: driver.execute_script("return window.velloranPage && velloranPage.frames > 2"))
    driver.execute_script("velloranPage.work.length = 0")
    frames_before = driver.execute_script("return velloranPage.frames")
    ActionChains(driver).key_down(Keys.PAGE_DOWN).perform()
    time.sleep(hold)
    work = driver.execute_script("return velloranPage.work.slice()")
    frames = driver.execute_script("return velloranPage.frames") - frames_before
    ActionChains(driver).key_up(Keys.PAGE_DOWN).perform()
    return work, frames


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("--hold", type=float, default=5.0)
    parser.add_argument("--before", metavar="OLD_BUILD", help="a build whose page is timed beside this one's")
    args = parser.parse_args()
    page_dir = os.path.join(args.build, "web")

    rows = []
    # The page's own files, then the shipped figures it fetches when chosen.
    sizes = page_file_sizes(page_dir)
    total = sum(sizes.values())
    for name, size in sizes.items():
        rows.append(("file " + name, "%.1f KiB" % (size / 1024), ""))
    rows.append(("all files", "%.1f KiB" % (total / 1024), "%.0f%% of 1 MiB" % (100 * total / PAGE_SIZE_LIMIT)))

    with serve_page(page_dir) as url, start_chromium() as driver:
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        firsts = []
        for _ in range(args.loads):
            driver.get("about:blank")
            driver.get(url)
            wait_until(lambda: driver.execute_script("return window.velloranPage && velloranPage.firstFrameAt"))
            firsts.append(driver.execute_script("return velloranPage.firstFrameAt"))
        rows.append(("first drawn frame after the load starts", "%.0f ms" % statistics.median(firsts),
                     "slowest %.0f ms of %d loads" % (max(firsts), len(firsts))))

        work, frames = hold_page_down(driver, url, args.hold)
        # The frame's times are as fine as the page's clock: 0.1 ms steps in
        # Chromium unless the page is cross-origin isolated, as serve.py makes it.
        isolated = driver.execute_script("return crossOriginIsolated")
        rows.append(("the page's clock", "fine" if isolated else "0.1 ms",
                     "cross-origin isolated" if isolated else
                     "steps of 0.1 ms: the page is not cross-origin isolated"))
        before_work = []
        if args.before:
            # Turn and turn about, so that the load of the machine falls on both alike.
            with serve_page(os.path.join(args.before, "web")) as before_url:
                for _ in range(2):
                    before_work += hold_page_down(driver, before_url, args.hold / 2)[0]
                    work += hold_page_down(driver, url, args.hold / 2)[0]

    native = subprocess.run([os.path.join(args.build, "bench", "live_pass"), str(int(args.hold * 70))],
                            check=True, capture_output=True, text=True).stdout.split()
    native_median, native_p95 = float(native[0]) / 1000, float(native[1]) / 1000
    module = [m for m, _ in work]
    whole = [w for _, w in work]
    web_median, web_p95 = statistics.median(whole), percentile(whole, 0.95)
    rows.append(("Chromium, one frame with PageDown held", "%.2f ms" % web_median,
                 "95%%: %.2f ms; %d frames in %.0f s, %.0f%% of the tick" %
                 (web_p95, frames, args.hold, 100 * web_median / TICK_MS)))
    rows.append(("  of which the module (updates, placements, drawing)", "%.2f ms" % statistics.median(module),
                 "95%%: %.2f ms" % percentile(module, 0.95)))
    rows.append(("native viewer, one pass with PageDown held", "%.2f ms" % native_median,
                 "95%%: %.2f ms, %d passes" % (native_p95, int(native[2]))))
    rows.append(("Chromium / native", "%.1f" % (web_median / native_median), "medians, this run"))
    rows.append(("Chromium's module / native", "%.1f" % (statistics.median(module) / native_median),
                 "medians, this run"))
    if before_work:
        before_whole = [w for _, w in before_work]
        before_median = statistics.median(before_whole)
        rows.append(("--before's page, one frame with PageDown held", "%.2f ms" % before_median,
                     "95%%: %.2f ms; module %.2f ms" % (percentile(before_whole, 0.95),
                                                      statistics.median(m for m, _ in before_work))))
        rows.append(("this page / --before's", "%.2f" % (web_median / before_median),
                     "medians, this run, turn and turn about"))

    width = max(len(r[0]) for r in rows)
    for name, value, note in rows:
        print("%-*s  %10s  %s" % (width, name, value, note))
    with open(os.path.join(args.build, "web-bench.md"), "w") as f:
        f.write("| measure | value | |\n|---|---|---|\n")
        for row in rows:
            f.write("| %s | %s | %s |\n" % row)


if __name__ == "__main__":
    main()
