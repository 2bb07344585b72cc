#!/usr/bin/env bash
# Fetches the library's own source from Debian's allegro4.4 source package
# and unpacks the upstream tarball, for the web build (src/web/CMakeLists.txt),
# which compiles the library's float-matrix routines from it.
#
#   fetch_allegro_source.sh DIR
#
# Everything apt needs lives in DIR: a sources list with one deb-src entry
# made from the machine's own Debian entry (same mirror, suite and keyring),
# and apt's lists and cache folders. The machine's apt configuration is left
# as it was. The orig tarball is checked against the SHA-256 sum in the
# .dsc; Debian's packaging part is not needed and may be missing from the
# mirror. Once DIR/allegro holds the unpacked tree it is not fetched again,
# so a rebuild needs no network.
set -euo pipefail

dir="$1"
tree="$dir/allegro"
[ -f "$tree/src/math3d.c" ] && exit 0

mkdir -p "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial" "$dir/apt/parts" "$dir/download"
dir="$(cd "$dir" && pwd)"

# The machine's Debian entry: the first deb822 stanza or one-line "deb" entry
# naming the release's main suite. Falls back to Debian's own mirror.
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
uri="" keyring=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  read -r uri keyring < <(awk -v suite="$codename" '
    function flush() { if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uri != "" && !done) { print uri, keyring; done = 1 } types = suites = uri = keyring = "" }
    /^[ \t]*$/ { flush(); next }
    /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
    /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
    /^URIs:/ { uri = $2 }
    /^Signed-By:/ { keyring = $2 }
    END { flush() }' "$f") || true
  [ -n "$uri" ] && break
done
if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
  uri="$(awk -v suite="$codename" '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++; if ($(i + 1) == suite) { print $i; exit } }' /etc/apt/sources.list)"
fi
[ -n "$uri" ] || uri="http://deb.debian.org/debian"
[ -n "$keyring" ] || keyring="/usr/share/keyrings/debian-archive-keyring.gpg"
echo "deb-src [signed-by=$keyring] $uri $codename main" >"$dir/apt/sources.list"

apt_own=(-o "Dir::Etc::sourcelist=$dir/apt/sources.list" -o "Dir::Etc::sourceparts=$dir/apt/parts"
         -o "Dir::State::Lists=$dir/apt/lists" -o "Dir::Cache=$dir/apt/cache"
         -o "APT::Sandbox::User=$(id -un)")
echo "Fetching the allegro4.4 source package from $uri"
log="$dir/apt/fetch.log"
if ! apt-get "${apt_own[@]}" update -q >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  exit 1
fi
# The packaging part's download may fail; only the .dsc and the tarball count.
(cd "$dir/download" && apt-get "${apt_own[@]}" source --download-only allegro4.4 >>"$log" 2>&1) || true

# With pipefail, ls finding no .dsc would end the script before it could say so.
dsc="$(ls "$dir"/download/allegro4.4_*.dsc 2>/dev/null | head -n 1)" || true
if [ -z "$dsc" ]; then
  tail -n 20 "$log" >&2
  echo "the allegro4.4 source package could not be fetched" >&2
  exit 1
fi
# The .dsc's own line for the orig tarball: " SUM SIZE NAME" under Checksums-Sha256.
# read fails when there is no such line; the check below says so.
read -r sum _ tarball < <(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 ~ /\.orig\.tar\./ { print $1, $2, $3; exit }' "$dsc") || true
if [ -z "${tarball:-}" ] || [ ! -f "$dir/download/$tarball" ]; then
  echo "no orig tarball next to $dsc" >&2
  exit 1
fi
if ! echo "$sum  $dir/download/$tarball" | sha256sum --check --status; then
  echo "$tarball does not match the SHA-256 sum in $(basename "$dsc")" >&2
  exit 1
fi

rm -rf "$tree.partial"
mkdir -p "$tree.partial"
tar -xzf "$dir/download/$tarball" -C "$tree.partial" --strip-components=1
mv "$tree.partial" "$tree"
