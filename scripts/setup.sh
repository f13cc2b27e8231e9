#!/bin/sh
# Installs the Debian packages that building, running and testing Pelmar need, only those
# that are missing. Runs apt-get update once, before the first install.
set -eu

packages="
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev clang-tidy-14
  qt6-base-dev qt6-qpa-plugins qt6-wayland
  libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev libx11-dev libxdamage-dev
  fonts-dejavu-core
  xvfb xdotool x11-utils imagemagick socat openbox ser2net weston freerdp2-x11 openssl
  at-spi2-core python3-pyatspi
  python3 python3-clang-14 clang-format-14
  gtkterm xterm picocom
  dpkg-dev file desktop-file-utils man-db lintian appstream dbus
"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  echo "setup: every package is installed"
  exit 0
fi

echo "setup: installing$missing"
sudo=""
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "setup: run as root or install sudo" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q $missing
