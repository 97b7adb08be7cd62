#!/usr/bin/env bash
# Cross-builds the libraries Orvanta.exe needs for 64-bit Windows (x86_64-w64-mingw32) from
# Debian's source packages: opus, SDL2, curl (Schannel), FFmpeg (our codecs only) and Qt's
# qtbase (Core, Gui, Widgets, Network, the windows platform plugin).
#
#   bash scripts/build-windows-sdk.sh           builds what is missing, prints the SDK folder
#   bash scripts/build-windows-sdk.sh --prefix  prints the SDK folder if it is complete, else fails
#
# The SDK lands in ${XDG_CACHE_HOME:-~/.cache}/orvanta/mingw-sdk-<key>; the key changes with the
# source versions and with this script, so a machine builds it once. Sources and build folders
# stay beside it (mingw-sdk-src, mingw-sdk-build): the parts are installed into a staging folder
# there, each marked with the version and the recipe it was built from, so a stopped run goes on
# where it was and a change to one part's recipe rebuilds only that part; the finished staging
# folder is then copied to the keyed one.
# Environment: ORVANTA_SDK_JOBS (default 2), ORVANTA_SDK_NICE (default 19), ORVANTA_SDK_PARTS
# (some of: opus libsdl2 curl ffmpeg qt6-base; builds only those, e.g. Qt beside the rest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
self="$root/scripts/build-windows-sdk.sh"
jobs=${ORVANTA_SDK_JOBS:-2}
niceness=${ORVANTA_SDK_NICE:-19}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/orvanta
srcdir=$cache/mingw-sdk-src
blddir=$cache/mingw-sdk-build
host=x86_64-w64-mingw32
# Build order: FFmpeg links opus; the rest stand alone. Qt is by far the longest.
packages=(opus libsdl2 curl ffmpeg qt6-base)

mode=build
case "${1:-}" in
  --prefix) mode=prefix ;;
  "") ;;
  *) echo "usage: $0 [--prefix]" >&2; exit 2 ;;
esac

say() { echo "build-windows-sdk: $*" >&2; }

# deb-src entries, source versions, apt-get source; the FFmpeg parts Linux builds too.
# shellcheck source=scripts/debian-source.sh
. "$root/scripts/debian-source.sh"
# shellcheck source=scripts/ffmpeg-components.sh
. "$root/scripts/ffmpeg-components.sh"
shared=("$root/scripts/debian-source.sh" "$root/scripts/ffmpeg-components.sh")

sdk_key() {
  local v all=""
  for p in "${packages[@]}"; do
    v=$(source_version "$p")
    [ -n "$v" ] || return 1
    all="$all$p=$v;"
  done
  printf '%s%s' "$all" "$(cat "$self" "${shared[@]}" | sha256sum | cut -c1-64)" | sha256sum | cut -c1-16
}

if [ "$mode" = prefix ]; then
  key=$(sdk_key) || exit 1
  [ -f "$cache/mingw-sdk-$key/.complete" ] || exit 1
  echo "$cache/mingw-sdk-$key"
  exit 0
fi

# What the builds need on the Linux side; Qt's host tools must be the same 6.4.2 as its sources.
need=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix cmake ninja-build pkg-config make
      dpkg-dev qt6-base-dev qt6-base-dev-tools perl python3 xz-utils)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if ! have_deb_src || ! sdk_key >/dev/null; then
  say "adding deb-src entries for the configured suites"
  add_deb_src
fi
key=$(sdk_key) || { say "apt knows no source packages for: ${packages[*]}"; exit 1; }
prefix=$cache/mingw-sdk-$key
if [ -f "$prefix/.complete" ]; then
  say "complete already: $prefix"
  echo "$prefix"
  exit 0
fi
stage=$blddir/stage
mkdir -p "$stage/.parts" "$srcdir" "$blddir"
say "building into $stage, then $prefix"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
run() { nice -n "$niceness" "$@"; }

fetch() { fetch_source "$1" "$2" "$srcdir"; }

# The libraries' own toolchain file (Debian's MinGW-w64, posix threads), with the staging
# folder to find earlier parts in. Kept here rather than shared, so that the recipes below
# are all that decides how a part is built.
toolchain=$blddir/toolchain.cmake
cat >"$toolchain.new" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host "$stage")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
if ! cmp -s "$toolchain.new" "$toolchain"; then mv "$toolchain.new" "$toolchain"; else rm "$toolchain.new"; fi

export PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig"
export PKG_CONFIG_PATH=
export PKG_CONFIG_SYSROOT_DIR=

# A cache keeps options that are no longer given: other options start from an empty folder.
cmake_part() {  # cmake_part NAME SOURCE_DIR [cmake options...]
  local name=$1 src=$2
  shift 2
  local b="$blddir/$name" want
  want=$(printf '%s\n' "$src" "$@")
  if [ "$(cat "$b/.orvanta-options" 2>/dev/null)" != "$want" ]; then
    rm -rf "$b"
    mkdir -p "$b"
    printf '%s\n' "$want" >"$b/.orvanta-options"
  fi
  run cmake -S "$src" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" "${launcher[@]}" "$@" >"$b.log" 2>&1 &&
    run cmake --build "$b" --parallel "$jobs" >>"$b.log" 2>&1 &&
    cmake --install "$b" >>"$b.log" 2>&1
}

# Out-of-tree autotools or FFmpeg-style configure; new options start from an empty folder,
# because make does not see changed compiler flags.
configure_part() {  # configure_part NAME CONFIGURE [options...]
  local name=$1 conf=$2
  shift 2
  local b="$blddir/$name" want
  mkdir -p "$b"
  want=$(printf '%s\n' "$@")
  if [ ! -f "$b/.orvanta-configured" ] || [ "$(cat "$b/.orvanta-configured")" != "$want" ]; then
    rm -rf "$b"
    mkdir -p "$b"
    (cd "$b" && run "$conf" "$@") >"$b.log" 2>&1 || return 1
    printf '%s\n' "$want" >"$b/.orvanta-configured"
  fi
  (cd "$b" && run make -j"$jobs" && make install) >>"$b.log" 2>&1
}

# opus 1.3.1's release tarball lacks a file its CMake build includes; its configure works.
# A _FORTIFY_SOURCE of our own keeps configure from adding one that needs MinGW's libssp.
build_opus() {
  configure_part opus "$1/configure" --host=$host --prefix="$stage" CC=$host-gcc-posix \
    "CFLAGS=-O2 -D_FORTIFY_SOURCE=0" \
    --enable-shared --disable-static --disable-doc --disable-extra-programs --disable-stack-protector
}

# SDL's Windows video code carries functions its DLL exports either way: kept in one piece.
build_libsdl2() {
  cmake_part libsdl2 "$1" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF
}

build_curl() {
  cmake_part curl "$1" -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF \
    -DCURL_USE_LIBSSH2=OFF -DENABLE_MANUAL=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_UNICODE=ON
}

# Only what the engine uses (scripts/ffmpeg-components.sh), as DLLs.
build_ffmpeg() {
  configure_part ffmpeg "$1/configure" --prefix="$stage" --enable-cross-compile --target-os=mingw32 \
    --arch=x86_64 --cross-prefix=$host- --cc=$host-gcc-posix --cxx=$host-g++-posix \
    --pkg-config=pkg-config --enable-shared --disable-static --disable-programs --disable-doc \
    --disable-debug --disable-autodetect --enable-w32threads --disable-x86asm --disable-network \
    --disable-avdevice --disable-avfilter --disable-swscale --disable-postproc \
    "${ffmpeg_component_options[@]}"
}

# qtbase for win32-g++ against Debian's host Qt (the same 6.4.2) for moc, rcc and uic.
build_qt6-base() {
  local host_cmake
  # Qt 6.4's Windows platform plugin asks for the DirectWrite font database whenever
  # DirectWrite 3 is on, which Gui builds only with Direct2D as well: without Direct2D the
  # plugin keeps to the GDI font database, as Gui does.
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$1/src/plugins/platforms/windows/qwindowsintegration.cpp"
  host_cmake=$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/cmake/Qt6/Qt6Config.cmake$')")")
  cmake_part qt6-base "$1" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DQT_GENERATE_SBOM=OFF \
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_network=ON -DFEATURE_testlib=OFF \
    -DFEATURE_schannel=ON -DFEATURE_openssl=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
    -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_accessibility=ON -DFEATURE_freetype=OFF -DFEATURE_fontconfig=OFF \
    -DFEATURE_harfbuzz=ON -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_zlib=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF -DFEATURE_icu=OFF \
    -DFEATURE_sql_sqlite=OFF -DFEATURE_brotli=OFF -DFEATURE_zstd=OFF -DFEATURE_glib=OFF \
    -DFEATURE_sctp=OFF -DFEATURE_libproxy=OFF -DFEATURE_directwrite3=ON \
    -DFEATURE_direct2d=OFF -DFEATURE_textodfwriter=OFF -DFEATURE_androiddeployqt=OFF \
    -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF -DFEATURE_gif=OFF \
    -DFEATURE_relocatable=ON -DFEATURE_pkg_config=OFF
}

# What a part's stamp records: its version and everything that decides how it is built.
recipe() {
  local helper=configure_part
  declare -f "build_$1" | grep -q cmake_part && helper=cmake_part
  # FFmpeg's component list lives in a file of its own.
  { echo "$2"; declare -f "build_$1" "$helper"; cat "$toolchain"
    [ "$1" != ffmpeg ] || cat "$root/scripts/ffmpeg-components.sh"; } |
    sha256sum | cut -c1-16
}

total_start=$(date +%s)
read -r -a wanted <<<"${ORVANTA_SDK_PARTS:-${packages[*]}}"
for pkg in "${wanted[@]}"; do
  ver=$(source_version "$pkg")
  stamp="$stage/.parts/$pkg"
  want="$ver $(recipe "$pkg" "$ver")"
  if [ -f "$stamp" ] && [ "$(head -1 "$stamp")" = "$want" ]; then
    say "$pkg $ver: built already ($(tail -1 "$stamp"))"
    continue
  fi
  # Two runs at once (say, Qt beside the rest) never build the same part.
  exec {lock}>"$blddir/$pkg.lock"
  if ! flock -n "$lock"; then
    say "$pkg: another run is building it"
    continue
  fi
  rm -f "$stamp"
  say "$pkg $ver: fetching the source package"
  src=$(fetch "$pkg" "$ver")
  say "$pkg $ver: building (log: $blddir/$pkg.log)"
  start=$(date +%s)
  if ! "build_$pkg" "$src"; then
    say "$pkg failed; the last lines of $blddir/$pkg.log:"
    tail -n 30 "$blddir/$pkg.log" >&2
    exit 1
  fi
  secs=$(($(date +%s) - start))
  printf '%s\n%dm%02ds\n' "$want" $((secs / 60)) $((secs % 60)) >"$stamp"
  say "$pkg $ver: done in $(tail -1 "$stamp")"
  exec {lock}>&-
done

missing=()
for pkg in "${packages[@]}"; do
  [ -f "$stage/.parts/$pkg" ] || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "still to build: ${missing[*]}"
  exit 0
fi

# The C++ runtime the Qt DLLs link against, from the cross compiler itself.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  f=$($host-g++-posix -print-file-name=$dll)
  [ -f "$f" ] || f=$(find /usr/lib/gcc/$host /usr/$host -name "$dll" 2>/dev/null | grep -m1 posix || true)
  [ -f "$f" ] || f=$(find /usr/lib/gcc/$host /usr/$host -name "$dll" 2>/dev/null | head -1)
  if [ -f "$f" ]; then install -m 644 "$f" "$stage/bin/$dll"; else say "no $dll"; exit 1; fi
done

# The keyed copy; the few files that name their folder are pointed at it.
say "copying to $prefix"
rm -rf "$prefix.tmp"
cp -a "$stage" "$prefix.tmp"
grep -rlF "$stage" "$prefix.tmp/lib/pkgconfig" "$prefix.tmp/bin" "$prefix.tmp/lib/cmake" 2>/dev/null |
  while read -r f; do
    case "$f" in *.dll | *.exe | *.a) continue ;; esac
    sed -i "s|$stage|$prefix|g" "$f"
  done
for pkg in "${packages[@]}"; do
  echo "$pkg $(source_version "$pkg") $(tail -1 "$stage/.parts/$pkg")"
done >"$prefix.tmp/versions.txt"
touch "$prefix.tmp/.complete"
rm -rf "$prefix"
mv "$prefix.tmp" "$prefix"
# Earlier SDKs (other versions or an older script) are not used any more.
for old in "$cache"/mingw-sdk-*; do
  case "$old" in "$prefix" | "$srcdir" | "$blddir") continue ;; esac
  rm -rf "$old"
done
secs=$(($(date +%s) - total_start))
say "complete in $((secs / 60))m$((secs % 60))s this run: $prefix"
say "time per part (when it was built):"
cat "$prefix/versions.txt" >&2
echo "$prefix"
