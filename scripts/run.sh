#!/usr/bin/env bash
# Installs what building and running need, builds Orvanta (without its tests), installs it
# as a portable folder and starts it. The folder (default ~/Applications/Orvanta, or the
# first argument) must be one the user can write: the program keeps its settings file
# Orvanta.ini beside itself.
#
#   bash scripts/run.sh --demo [FOLDER]
# The offline demo: a local station on 127.0.0.1 (Icecast, a soft chord progression whose
# title changes every 20 s) and Orvanta in a folder of its own (default
# ~/Applications/Orvanta-demo) with that station added, selected and playing. The station
# stops when Orvanta ends. ORVANTA_DEMO_BUILD names a finished build folder to take the
# program from instead of installing and building (the demo's test does so).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Without a display Qt could only fail; say what to do instead.
need_display() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<MSG
Orvanta is installed in $1, but there is no display to show it on
(neither DISPLAY nor WAYLAND_DISPLAY is set). Start it from a desktop session:
  $1/Orvanta
or, over ssh, log in with X forwarding (ssh -X) and run that command again.
MSG
    exit 1
  fi
}

if [ "${1:-}" != "--demo" ]; then
  folder=${1:-$HOME/Applications/Orvanta}
  bash scripts/install-deps.sh
  bash scripts/build.sh build-run -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF
  cmake --install build-run --prefix "$folder" --component Orvanta
  need_display "$folder"
  exec "$folder/Orvanta"
fi

folder=${2:-$HOME/Applications/Orvanta-demo}
build=${ORVANTA_DEMO_BUILD:-}
if [ -z "$build" ]; then
  build=build
  # The demo's station is the test suite's: Icecast and ffmpeg come with the test tools.
  bash scripts/install-deps.sh --test
  # Only the program and the station runner: the demo needs no test suite.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" --parallel "$(nproc)" --target Orvanta orvanta-test-station
fi
cmake --install "$build" --prefix "$folder" --component Orvanta
need_display "$folder"

station_log=$(mktemp -t orvanta-demo-station.XXXXXX)
station_pid=""
app_pid=""
stop_station() {
  if [ -n "$station_pid" ]; then
    kill -TERM "$station_pid" 2>/dev/null || true
    wait "$station_pid" 2>/dev/null || true
    station_pid=""
    echo "Demo station stopped."
  fi
  rm -f "$station_log"
}
trap stop_station EXIT
# Asked to end: end Orvanta as a logout would (it stores its settings); the station follows.
end_demo() {
  if [ -z "$app_pid" ]; then exit 130; fi
  kill -TERM "$app_pid" 2>/dev/null || true
}
trap end_demo TERM INT HUP

"$build/tests/harness/orvanta-test-station" --signal chords --name "Orvanta Demo" --genre "Chords" \
  --url "https://morvessa.github.io/orvanta/" --description "Orvanta's offline demo station" \
  --title "Orvanta Demo - C, G, A minor, F" --title "Orvanta Demo - The Same Four Chords" \
  --title "Orvanta Demo - Offline on 127.0.0.1" --title "Orvanta Demo - Titles Change Every 20 Seconds" \
  --title-every 20 >"$station_log" 2>&1 &
station_pid=$!
url=""
for _ in $(seq 300); do
  url=$(grep -m1 '^http://127\.0\.0\.1:' "$station_log" || true)
  [ -n "$url" ] && break
  if ! kill -0 "$station_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$url" ]; then
  echo "The demo station did not start:" >&2
  cat "$station_log" >&2
  exit 1
fi
echo "Demo station: $url"

# The station's port is new on every run: the demo folder's settings name it afresh.
cat >"$folder/Orvanta.ini" <<INI
[Orvanta]
AutoPlay=1
url=$url
[urls]
Orvanta Demo=$url
INI

status=0
"$folder/Orvanta" &
app_pid=$!
# A signal interrupts wait (the trap passes it on): wait again until Orvanta has ended.
while :; do
  wait "$app_pid" && status=0 || status=$?
  kill -0 "$app_pid" 2>/dev/null || break
done
exit "$status"
