#!/usr/bin/env bash
# Installs the Debian packages Orvanta needs.
#   scripts/install-deps.sh          what building and running the program need
#   scripts/install-deps.sh --test   that, and everything the tests and benchmarks use
#   scripts/install-deps.sh --bench  that, and the other players bench/program_bench compares
#                                    with (VLC) and perf for per-thread profiles
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # libraries
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6
  libcurl4-openssl-dev libssl-dev
  # FFmpeg: built from Debian's source package with only our codecs (scripts/build-ffmpeg.sh:
  # dpkg-dev for apt-get source, nasm for the codecs' x86 assembly, libopus for recordings);
  # the system's -dev packages for -DORVANTA_SYSTEM_FFMPEG=ON
  dpkg-dev nasm libopus-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libsdl2-dev
  libebur128-dev  # EBU R128 loudness for "Even out loudness"
  libsqlite3-dev  # the title history
  # translations: lupdate/lrelease and their CMake package; Qt's own texts (dialogs, buttons)
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
)

test_packages=(
  git
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # real peers for integration and end-to-end tests: a station, a sound server, a display
  # with a real window manager (openbox) and a panel with a tray (trayer), X tools
  icecast2 ffmpeg pulseaudio pulseaudio-utils xvfb xauth x11-utils xdotool trayer openbox
  imagemagick sox fonts-dejavu-core openssl procps psmisc mpv
  libx11-dev  # the test harness asks X who owns the tray selection
  # the Debian package (cpack -G DEB: dpkg-shlibdeps and file) and the validators of its metadata
  dpkg-dev file desktop-file-utils appstream lintian
  python3  # the fake station directory (tests/fixtures/fake_directory.py), reading PLS back, the layering test
  sqlite3  # the history tests read the database as another program would
  # the desktop's D-Bus peers: a private session bus, the media-player client, busctl (systemd),
  # gdbus (libglib2.0-bin) and a notification server (Qt's D-Bus module comes with qt6-base-dev)
  dbus-daemon playerctl systemd libglib2.0-bin dunst
  # logind and NetworkManager stand-ins on a private system bus (suspend, network, inhibit)
  python3-dbusmock
  # the core's Windows build and its tests under Wine (wine: wineserver on PATH)
  g++-mingw-w64-x86-64-posix wine64 wine
  # the Russian and German runs of the screenshot test need those locales (generated below);
  # the accessibility test walks the program's tree on a private AT-SPI bus
  locales at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  # fuzz targets: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-dev
)

# Only for benchmarking: VLC's command-line player with its PulseAudio output and MP3 decoder.
bench_packages=(vlc-bin vlc-plugin-base linux-perf)

case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  --bench) packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--test|--bench]" >&2; exit 2 ;;
esac

$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${packages[@]}"

# Locales the translated test runs use.
if [ "${1:-}" = "--test" ] || [ "${1:-}" = "--bench" ]; then
  for locale in ru_RU.UTF-8 de_DE.UTF-8; do
    $SUDO sed -i "s/^# *${locale} UTF-8/${locale} UTF-8/" /etc/locale.gen
  done
  $SUDO locale-gen
fi
