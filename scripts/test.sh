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

# Runs a build's tests; a test that fails is run once more. Many tests drive real servers,
# a sound server and a desktop on two cores, so a failure is shown in full and a test that
# passes only on its second run is named at the end, but does not fail the run.
run_tests() {  # run_tests BUILD-DIR STAGE [ctest options]
  local dir=$1 stage=$2
  shift 2
  local rc=0
  (cd "$dir" && ctest --output-on-failure --repeat until-pass:2 "$@") 2>&1 | tee "$dir/ctest-output.log" || rc=$?
  local name
  for name in $(sed -nE 's/^.*Test +#[0-9]+: ([^ ]+) .*\*\*\*(Failed|Timeout|Exception).*$/\1/p' "$dir/ctest-output.log" | sort -u); do
    if ! grep -qx "[0-9]*:$name" "$dir/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || [ $rc = 0 ]; then
      second_runs+=("$name ($stage)")
    fi
  done
  [ $rc = 0 ] || failed "$stage" "$dir"
}
second_runs=()

bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tests build "the normal build" --timeout 600 -j2

# The core's Windows build, its tests under Wine; before the last run, whose summary CI reads.
bash scripts/test-windows.sh build-win || failed "the Windows build under Wine" build-win

# Every fuzz target for a short while (clang, libFuzzer); a crash, leak, sanitizer report or
# failed property fails the run and prints the input. Also before the last run.
bash scripts/fuzz.sh "${ORVANTA_FUZZ_SECONDS:-20}" || failed "the fuzz targets" build-fuzz

bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANTA_SANITIZE=ON -DORVANTA_BUILD_BENCH=OFF
run_tests build-asan "the sanitizer build" --timeout 900 -j2

echo
if [ ${#second_runs[@]} -gt 0 ]; then
  printf 'test.sh: passed only on its second run: %s\n' "${second_runs[@]}"
fi
if [ $status = 0 ]; then
  echo "test.sh: every stage passed"
else
  printf 'test.sh: %s\n' "${failures[@]}"
fi
exit $status
