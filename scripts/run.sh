#!/usr/bin/env bash
# Installs what is needed, builds Orvanta into a portable folder and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
exec ./build/src/app/Orvanta
