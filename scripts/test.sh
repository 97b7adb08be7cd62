#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once in a normal build, then once
# more under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh --test

status=0
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && ctest --output-on-failure --timeout 600 -j2) || status=1

# The core's Windows build, its tests under Wine; before the last run, whose summary CI reads.
bash scripts/test-windows.sh build-win || status=1

bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANTA_SANITIZE=ON -DORVANTA_BUILD_BENCH=OFF
(cd build-asan && ctest --output-on-failure --timeout 900 -j2) || status=1

exit $status
