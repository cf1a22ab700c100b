#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its demo need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-httpserver-dev
  qt6-websockets-dev qt6-l10n-tools libgl1-mesa-dev qt6-svg-dev
  libavformat-dev libavcodec-dev libswresample-dev libavfilter-dev libavutil-dev libmpg123-dev
  portaudio19-dev libsoundtouch-dev libsimpleini-dev libzip-dev libasound2-dev
  libgtest-dev libgmock-dev libbenchmark-dev libtag1-dev
  libsecret-1-dev gnome-keyring dbus-daemon dbus-bin
  lame mp3gain ffmpeg openssl xvfb xauth xdotool xdg-utils fonts-dejavu-core
  fluidsynth fluid-soundfont-gm python3
  dpkg-dev file lintian desktop-file-utils appstream
  libmpdclient-dev mpd mtools dosfstools
  libebur128-dev
  libburn-dev libisofs-dev xorriso genisoimage
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${packages[@]}"
