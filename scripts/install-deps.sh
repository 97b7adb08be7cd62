#!/usr/bin/env bash
# Installs every Debian package Orvanta needs to build, run and test.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # libraries
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6
  libcurl4-openssl-dev libssl-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libsdl2-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # real peers for integration and end-to-end tests
  icecast2 ffmpeg pulseaudio pulseaudio-utils xvfb xauth x11-utils xdotool trayer
  imagemagick sox fonts-dejavu-core openssl procps psmisc mpv
  libx11-dev  # the test harness asks X who owns the tray selection
  python3  # the fake station directory (tests/fixtures/fake_directory.py), reading PLS back
  # the desktop's D-Bus peers: a private session bus, the media-player client, busctl (systemd),
  # gdbus (libglib2.0-bin) and a notification server (Qt's D-Bus module comes with qt6-base-dev)
  dbus-daemon playerctl systemd libglib2.0-bin dunst
  # the core's Windows build and its tests under Wine (wine: wineserver on PATH)
  g++-mingw-w64-x86-64-posix wine64 wine
)

$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${packages[@]}"
