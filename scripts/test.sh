#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once in a normal build, the core's
# tests under Wine, the fuzz targets for about 20 s each, then every test once more under
# AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh --test

status=0
# CI keeps only the log's tail: every failed stage and test is named again at the very end.
failures=()
failed() {  # failed STAGE [ctest build dir]
  status=1
  local line="failed in $1"
  if [ -n "${2:-}" ] && [ -s "$2/Testing/Temporary/LastTestsFailed.log" ]; then
    line+=": $(cut -d: -f2- "$2/Testing/Temporary/LastTestsFailed.log" | paste -sd' ')"
  fi
  failures+=("$line")
}

bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && ctest --output-on-failure --timeout 600 -j2) || failed "the normal build" build

# The core's Windows build, its tests under Wine; before the last run, whose summary CI reads.
bash scripts/test-windows.sh build-win || failed "the Windows build under Wine" build-win

# Every fuzz target for a short while (clang, libFuzzer); a crash, leak, sanitizer report or
# failed property fails the run and prints the input. Also before the last run.
bash scripts/fuzz.sh "${ORVANTA_FUZZ_SECONDS:-20}" || failed "the fuzz targets" build-fuzz

bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANTA_SANITIZE=ON -DORVANTA_BUILD_BENCH=OFF
(cd build-asan && ctest --output-on-failure --timeout 900 -j2) || failed "the sanitizer build" build-asan

echo
if [ $status = 0 ]; then
  echo "test.sh: every stage passed"
else
  printf 'test.sh: %s\n' "${failures[@]}"
fi
exit $status
