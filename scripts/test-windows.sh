#!/usr/bin/env bash
# Cross-compiles the toolkit-free core and its tests for Windows with MinGW-w64 and runs
# them under Wine in a fresh prefix of their own: scripts/test-windows.sh [build dir]
# Exits non-zero when the build or any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-win}

# Debian puts the 64-bit loader outside PATH.
wine64=$(command -v wine64 || true)
[ -n "$wine64" ] || wine64=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
if [ ! -x "$wine64" ] || [ ! -x "$wineserver" ]; then
  echo "test-windows: wine64 is missing (scripts/install-deps.sh --test installs it)" >&2
  exit 1
fi

# Unoptimised: compiling is most of the time here, and the tests check behaviour only.
cmake -S "$root" -B "$dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=Debug -DORVANTA_CORE_ONLY=ON -DORVANTA_BUILD_BENCH=OFF
cmake --build "$dir" --parallel 2

prefix=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-wine.XXXXXX")
keeper=
cleanup() {
  if [ -n "$keeper" ]; then kill "$keeper" 2>/dev/null || true; fi
  WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all
# Wine's ANSI code page follows LANG: 1252, which the settings tests expect.
export LANG=en_US.UTF-8 LC_ALL=
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
"$wine64" wineboot --init >/dev/null 2>&1
# One idle process keeps the session up, so that Wine's own background processes start
# here, away from ctest's output pipes, which they would otherwise hold open after a test
# has ended. It ends when its input does: the sleep holds that open.
mkfifo "$prefix/keep-session"
sleep 3600 >"$prefix/keep-session" &
keeper=$!
"$wine64" cmd.exe <"$prefix/keep-session" >/dev/null 2>&1 &

status=0
(cd "$dir" && ctest --output-on-failure --timeout 300 -j2) || status=1
kill "$keeper" 2>/dev/null || true
# Lets the server write the registry out and end before the prefix goes.
"$wineserver" -w
exit $status
