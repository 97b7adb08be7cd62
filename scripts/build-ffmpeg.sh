#!/usr/bin/env bash
# Builds the FFmpeg Orvanta links on Linux from Debian's source package: static,
# position-independent, only the parts the engine uses (scripts/ffmpeg-components.sh, the same
# list as the Windows build's), no network, TLS or other libraries found on the machine, and
# libopus (the system's) for recordings.
#
#   bash scripts/build-ffmpeg.sh           builds it if missing, prints its folder last
#   bash scripts/build-ffmpeg.sh --prefix  prints the folder if it is built, else fails
#
# The libraries land in ${XDG_CACHE_HOME:-~/.cache}/orvanta/ffmpeg-<key>; the key changes
# with the source version, this script, the component list and the compiler, so every build
# tree of the machine (normal, sanitizer, package) shares one copy. A stopped run goes on
# where it was; two runs at once wait for each other. CMake runs this when it configures
# (ORVANTA_SYSTEM_FFMPEG=OFF, the default).
# Environment: ORVANTA_FFMPEG_JOBS (default: the number of cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${ORVANTA_FFMPEG_JOBS:-$(nproc)}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/orvanta
srcdir=$cache/ffmpeg-src

mode=build
case "${1:-}" in
  --prefix) mode=prefix ;;
  "") ;;
  *) echo "usage: $0 [--prefix]" >&2; exit 2 ;;
esac

say() { echo "build-ffmpeg: $*" >&2; }

# shellcheck source=scripts/debian-source.sh
. "$root/scripts/debian-source.sh"
# shellcheck source=scripts/ffmpeg-components.sh
. "$root/scripts/ffmpeg-components.sh"

cc=${CC:-cc}
ffmpeg_key() {
  local v
  v=$(source_version ffmpeg)
  [ -n "$v" ] || return 1
  { echo "$v"; "$cc" --version | head -1
    cat "$root/scripts/build-ffmpeg.sh" "$root/scripts/ffmpeg-components.sh"; } | sha256sum | cut -c1-16
}

if [ "$mode" = prefix ]; then
  key=$(ffmpeg_key) || exit 1
  [ -f "$cache/ffmpeg-$key/.complete" ] || exit 1
  echo "$cache/ffmpeg-$key"
  exit 0
fi

# apt-get source needs dpkg-source; the x86 assembly (the codecs' DSP) needs nasm.
for tool in dpkg-source nasm pkg-config make; do
  command -v "$tool" >/dev/null || { say "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
pkg-config --exists opus || { say "libopus-dev is missing (scripts/install-deps.sh installs it)"; exit 1; }

if ! have_deb_src || ! ffmpeg_key >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    say "apt knows no source package for ffmpeg; run this once as root to add the deb-src entries"
    exit 1
  fi
  say "adding deb-src entries for the configured suites"
  add_deb_src
fi
key=$(ffmpeg_key) || { say "apt knows no source package for ffmpeg"; exit 1; }
prefix=$cache/ffmpeg-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec {lock}>"$prefix.lock"
if ! flock -n "$lock"; then
  say "another run is building $prefix; waiting for it"
  flock "$lock"
fi
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

start=$(date +%s)
ver=$(source_version ffmpeg)
say "ffmpeg $ver: fetching the source package"
src=$(fetch_source ffmpeg "$ver" "$srcdir")

build=$prefix.build
log=$build.log
options=(--prefix="$prefix" --cc="$cc" --pkg-config=pkg-config --pkg-config-flags=--static
  --enable-static --disable-shared --enable-pic --disable-programs --disable-doc --disable-debug
  --disable-autodetect --enable-pthreads --disable-network --disable-avdevice --disable-avfilter
  --disable-swscale --disable-postproc "${ffmpeg_component_options[@]}")
# make does not see changed options: new ones start from an empty folder.
want=$(printf '%s\n' "$src" "${options[@]}")
if [ "$(cat "$build/.orvanta-configured" 2>/dev/null)" != "$want" ]; then
  rm -rf "$build"
  mkdir -p "$build"
  say "ffmpeg $ver: configuring (log: $log)"
  (cd "$build" && "$src/configure" "${options[@]}") >"$log" 2>&1 ||
    { say "configure failed; the last lines of $log:"; tail -n 30 "$log" >&2; exit 1; }
  printf '%s\n' "$want" >"$build/.orvanta-configured"
fi
say "ffmpeg $ver: building with $jobs jobs (log: $log)"
rm -rf "$build/destdir"
(cd "$build" && make -j"$jobs" && make install DESTDIR="$build/destdir") >>"$log" 2>&1 ||
  { say "the build failed; the last lines of $log:"; tail -n 30 "$log" >&2; exit 1; }

rm -rf "$prefix"
mv "$build/destdir$prefix" "$prefix"
secs=$(($(date +%s) - start))
printf 'ffmpeg %s built in %dm%02ds\n' "$ver" $((secs / 60)) $((secs % 60)) >"$prefix/version.txt"
touch "$prefix/.complete"
rm -rf "$build" "$log"
say "$(cat "$prefix/version.txt"): $prefix"
echo "$prefix"
