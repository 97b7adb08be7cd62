#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a while:
#   scripts/fuzz.sh [seconds per target, default 20]
# A crash, leak, sanitizer report or failed property fails the run; the failing input
# is printed (base64) in the log and kept in build-fuzz/tests/fuzz/work/<target>/artifacts/.
set -euo pipefail
seconds=${1:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
bash scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DORVANTA_FUZZ=ON -DORVANTA_CORE_ONLY=ON -DORVANTA_BUILD_BENCH=OFF \
  "${launcher[@]}"
cd build-fuzz
# Verbose: every target's RESULT line (executions, outcome) lands in the log.
ORVANTA_FUZZ_SECONDS=$seconds ctest --verbose -j2 --timeout $((seconds + 300))
