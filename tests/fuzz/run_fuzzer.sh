#!/usr/bin/env bash
# Runs one libFuzzer target: run_fuzzer.sh BINARY SEEDS DICT WORKDIR [SECONDS]
# It fuzzes from a copy of the committed seeds (new finds stay in WORKDIR), prints the
# executions, and on a crash, leak or failed property fails with the input in the log.
set -uo pipefail
fuzzer=$1 seeds=$2 dict=$3 work=$4
seconds=${ORVANTA_FUZZ_SECONDS:-${5:-20}}
name=$(basename "$fuzzer")
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp -r "$seeds"/. "$work/corpus/"
log="$work/fuzz.log"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  "$fuzzer" -max_total_time="$seconds" -dict="$dict" -artifact_prefix="$work/artifacts/" \
  -timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 "$work/corpus" >"$log" 2>&1
status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
grep -E '^(INFO: Loaded|INFO: seed corpus|#[0-9]+ +DONE|Done [0-9]+ runs)' "$log" | tail -3
if [ "$status" -ne 0 ]; then
  # Everything from the first report on, then each input that failed.
  sed -n '/ERROR: \|property violated\|==ERROR\|runtime error\|SUMMARY:/,$p' "$log" | head -150
  for input in "$work"/artifacts/*; do
    [ -f "$input" ] || continue
    echo "--- failing input $input ($(stat -c %s "$input") bytes), base64:"
    base64 -w 76 "$input" | head -200
  done
  echo "RESULT $name: FAILED (exit $status) after ${runs:-?} executions in up to ${seconds} s"
  exit 1
fi
echo "RESULT $name: ok, ${runs:-?} executions in ${seconds} s, corpus $(ls "$work/corpus" | wc -l) inputs"
