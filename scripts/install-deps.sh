#!/usr/bin/env bash
# Installs what the build, the tests and the program need on Debian 12 (only what is missing).
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  libssl-dev libusb-1.0-0-dev libudev-dev libasound2-dev alsa-utils
  umockdev libumockdev-dev
  pipewire pipewire-bin wireplumber libpipewire-0.3-dev pulseaudio pulseaudio-utils libpulse-dev
  dbus xvfb xauth x11-utils imagemagick fonts-wqy-microhei desktop-file-utils
  python3 python3-cryptography openssl
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
