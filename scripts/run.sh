#!/usr/bin/env bash
# Installs what building and running need, builds Orvanta (without its tests), installs it
# as a portable folder and starts it. The folder (default ~/Applications/Orvanta, or the
# first argument) must be one the user can write: the program keeps its settings file
# Orvanta.ini beside itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
folder=${1:-$HOME/Applications/Orvanta}
bash scripts/install-deps.sh
bash scripts/build.sh build-run -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF
cmake --install build-run --prefix "$folder" --component Orvanta
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
Orvanta is installed in $folder, but there is no display to show it on
(neither DISPLAY nor WAYLAND_DISPLAY is set). Start it from a desktop session:
  $folder/Orvanta
or, over ssh, log in with X forwarding (ssh -X) and run that command again.
MSG
  exit 1
fi
exec "$folder/Orvanta"
