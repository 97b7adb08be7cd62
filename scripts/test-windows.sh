#!/usr/bin/env bash
# Cross-compiles the toolkit-free core and its tests for Windows with MinGW-w64 and runs
# them under Wine in a fresh prefix of their own: scripts/test-windows.sh [build dir]
# On a machine that has the Windows SDK (scripts/build-windows-sdk.sh), the whole program
# too: scripts/build-windows.sh builds Orvanta.exe, its Windows tests (run here beside the
# core's) and the portable zip, and the Linux build's windows_program_test (ORVANTA_LINUX_BUILD,
# default build/) runs Orvanta.exe from that zip under Wine. ORVANTA_WINDOWS_PROGRAM_TEST=0
# leaves that test out; ORVANTA_WINDOWS_SDK_BUILD=0 leaves the program's build out as well.
# Exits non-zero when a build or any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-win}
program_dir=$root/build-win-program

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

status=0
zip=
sdk=
if [ "${ORVANTA_WINDOWS_SDK_BUILD:-1}" = 0 ]; then
  echo "test-windows: the Windows program build is left out (ORVANTA_WINDOWS_SDK_BUILD=0)"
elif sdk=$(bash "$root/scripts/build-windows-sdk.sh" --prefix 2>/dev/null); then
  if zip=$(bash "$root/scripts/build-windows.sh" "$program_dir" | tail -n 1) && [ -f "$zip" ]; then
    echo "test-windows: $(basename "$zip"), $(du -k "$zip" | cut -f1) KiB"
  else
    echo "test-windows: building the Windows program failed" >&2
    zip=
    status=1
  fi
else
  sdk=
  echo "test-windows: the whole-program Windows test is skipped: this machine has no Windows SDK;" \
       "build it once with: bash scripts/build-windows-sdk.sh (then bash scripts/build-windows.sh)"
fi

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

(cd "$dir" && ctest --output-on-failure --timeout 300 -j2) || status=1
# The same tests and the engine's Windows parts, built against the SDK's DLLs (WINEPATH also
# for ctest's test discovery, which runs the programs before the tests' own environment applies).
if [ -n "$zip" ]; then
  (cd "$program_dir" && WINEPATH="$sdk/bin" ctest --output-on-failure --timeout 300 -j2 -L windows) || status=1
fi
kill "$keeper" 2>/dev/null || true
# Lets the server write the registry out and end before the prefix goes.
"$wineserver" -w

if [ -n "$zip" ] && [ "${ORVANTA_WINDOWS_PROGRAM_TEST:-1}" = 0 ]; then
  echo "test-windows: the whole-program test under Wine is left out (ORVANTA_WINDOWS_PROGRAM_TEST=0)"
elif [ -n "$zip" ]; then
  linux=${ORVANTA_LINUX_BUILD:-$root/build}
  if [ -x "$linux/tests/windows/windows_program_test" ]; then
    (cd "$linux" && ORVANTA_WINDOWS_ZIP=$zip ctest -R "^WindowsProgram[.]" --no-tests=error --output-on-failure --timeout 480) || status=1
  else
    echo "test-windows: the whole-program Windows test needs the Linux build's windows_program_test in $linux" >&2
    status=1
  fi
fi
exit $status
