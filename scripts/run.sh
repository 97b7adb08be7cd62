#!/usr/bin/env bash
# Installs what is needed, builds Orvanta, installs it as a portable folder and starts it.
# The folder (default ~/Applications/Orvanta, or the first argument) must be one the user
# can write: the program keeps its settings file Orvanta.ini beside itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
folder=${1:-$HOME/Applications/Orvanta}
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
cmake --install build --prefix "$folder" --component Orvanta
exec "$folder/Orvanta"
