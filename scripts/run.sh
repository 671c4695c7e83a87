#!/usr/bin/env bash
# Installs what is missing, builds and starts the program: the real one when the
# interface is plugged in, otherwise the demo on the simulated interface.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
vid=$(printf "%04x" "$(grep -oP "PLOVIK_USB_VENDOR_ID:STRING=\K0x[0-9A-Fa-f]+" build/CMakeCache.txt)")
pid=$(printf "%04x" "$(grep -oP "PLOVIK_USB_PRODUCT_ID:STRING=\K0x[0-9A-Fa-f]+" build/CMakeCache.txt)")
for dev in /sys/bus/usb/devices/*; do
  if [ "$(cat "$dev/idVendor" 2>/dev/null)" = "$vid" ] &&
     [ "$(cat "$dev/idProduct" 2>/dev/null)" = "$pid" ]; then
    exec build/bin/Plovik_Controller
  fi
done
exec build/bin/Plovik_Demo
