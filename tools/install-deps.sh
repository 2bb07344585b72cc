#!/usr/bin/env bash
# Installs the Debian packages that a make target needs and that are missing.
#
#   install-deps.sh GROUP...
#
#   demo      compiler, CMake, Allegro 4 and the X libraries: the demo alone
#             (make run)
#   test      GoogleTest, Python with pytest and Pillow, the X server and the
#             tools the end-to-end tests drive the real window with (XTest
#             for the short taps, here and in the latency probe); strace,
#             which stops the comparison program at a chosen system call;
#             and the plots group
#   compare   the libraries of the comparison program (make, make test)
#   docs      scdoc, which turns the manual pages into roff (make)
#   package   dpkg-shlibdeps for CPack's dependencies, lintian, and man to
#             check the pages (make package, make test)
#   plots     matplotlib, for the comparison's plots (make compare)
#   bench     Google Benchmark (make bench)
#   web       emscripten and node, the headers of Boost, GLM, nlohmann-json,
#             CGAL and Eigen: the web page
#             (make web; make test where emscripten is there, and under CI)
#   browser   Chromium, its WebDriver and selenium: the page's browser tests
#             (make test under CI; skipped elsewhere without them)
#   lint      clang-format and clang-tidy 14 (make format, format-check, lint)
#
# Each make target names every group it needs. Prints the packages it is
# about to install, then apt-get's own lines: the size of the download, one
# line per package as it arrives (the long wait on a slow mirror), one as it
# is unpacked and one as it is set up, and one per trigger; a step that
# stays quiet longer (an upgrade of the C library takes some 20 s) gets a
# line from tools/heartbeat.sh every 15 s. The whole of apt-get's output goes
# to a log that is shown only if the installation fails.
set -eu

pkgs_demo="cmake make g++ pkg-config liballegro4-dev libx11-dev libxext-dev"
pkgs_test="libgtest-dev libgmock-dev libxtst-dev python3 python3-pytest python3-pil xvfb xdotool x11-apps x11-utils imagemagick strace"
# libloadpng4-dev is a static library that needs libpng and zlib at link
# time, yet its package does not pull in their -dev packages.
pkgs_compare="libboost-dev libglm-dev libeigen3-dev nlohmann-json3-dev libloadpng4-dev libpng-dev zlib1g-dev libgif-dev libcgal-dev"
pkgs_docs="scdoc"
pkgs_package="dpkg-dev file lintian man-db"
pkgs_plots="python3-matplotlib"
pkgs_bench="libbenchmark-dev"
pkgs_web="emscripten nodejs libboost-dev libglm-dev nlohmann-json3-dev libcgal-dev libeigen3-dev cmake make"
pkgs_browser="chromium chromium-driver python3-selenium"
pkgs_lint="clang-format-14 clang-tidy-14"

[ "$#" -gt 0 ] || set -- demo
wanted=""
for group in "$@"; do
  case "$group" in
    demo) wanted="$wanted $pkgs_demo" ;;
    test) wanted="$wanted $pkgs_test $pkgs_plots" ;;  # the plots tool has its tests too
    compare) wanted="$wanted $pkgs_compare" ;;
    docs) wanted="$wanted $pkgs_docs" ;;
    package) wanted="$wanted $pkgs_package" ;;
    plots) wanted="$wanted $pkgs_plots" ;;
    bench) wanted="$wanted $pkgs_bench" ;;
    web) wanted="$wanted $pkgs_web" ;;
    browser) wanted="$wanted $pkgs_browser" ;;
    lint) wanted="$wanted $pkgs_lint" ;;
    *) echo "usage: $0 demo|test|compare|docs|package|plots|bench|web|browser|lint..." >&2; exit 2 ;;
  esac
done

missing=""
for p in $wanted; do
  case " $missing " in *" $p "*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "These Debian packages are missing:$missing" >&2
  echo "Install them as root (apt-get install$missing) and run make again." >&2
  exit 1
fi

echo "Installing Debian packages:$missing"
log="$(mktemp "${TMPDIR:-/tmp}/install-deps.XXXXXX")"
export DEBIAN_FRONTEND=noninteractive
failed() {
  echo "apt-get failed; its last lines (full log: $log):" >&2
  tail -n 20 "$log" >&2
  exit 1
}
echo "Updating the package lists"
$as_root apt-get update -q >"$log" 2>&1 || failed
# grep finds nothing when apt-get fails early: only apt-get's status counts.
set +e
# shellcheck disable=SC2086
$as_root apt-get install -y -q --no-install-recommends $missing 2>&1 | tee -a "$log" \
  | grep --line-buffered -E '^(Need to get |Get:[0-9]+ |Unpacking |Setting up |Processing triggers for )' \
  | bash "$(dirname "$0")/heartbeat.sh" "apt-get"
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || failed
rm -f "$log"
