#!/usr/bin/env bash
# Installs the Debian packages that a make target needs and that are missing.
#   install-deps.sh build   compiler, CMake, Allegro 4, GoogleTest, and the
#                           comparison program's libraries (Boost.Geometry,
#                           GLM, the PNG addon)
#   install-deps.sh test    the above, plus the X server and tools the
#                           end-to-end tests drive the real window with
#   install-deps.sh compare the build group, plus matplotlib for the plots
#   install-deps.sh bench   all of the above, plus Google Benchmark
set -eu

build_pkgs="cmake make g++ pkg-config liballegro4-dev libgtest-dev"
test_pkgs="xvfb xdotool x11-apps x11-utils imagemagick python3"
bench_pkgs="libbenchmark-dev"
compare_pkgs="libboost-dev libglm-dev libloadpng4-dev"
plot_pkgs="python3-matplotlib"

case "${1:-build}" in
  build) wanted="$build_pkgs $compare_pkgs" ;;
  test) wanted="$build_pkgs $compare_pkgs $test_pkgs" ;;
  compare) wanted="$build_pkgs $compare_pkgs $plot_pkgs" ;;
  bench) wanted="$build_pkgs $compare_pkgs $test_pkgs $plot_pkgs $bench_pkgs" ;;
  *) echo "usage: $0 build|test|compare|bench" >&2; exit 2 ;;
esac

missing=""
for p in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "These Debian packages are missing:$missing" >&2
  echo "Install them as root (apt-get install$missing) and run make again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -qq
# shellcheck disable=SC2086
$as_root apt-get install -y -qq --no-install-recommends $missing
