#!/usr/bin/env bash
# Installs what is missing, builds and starts the program: the real one when the
# interface is plugged in, otherwise the demo on the simulated interface.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
vid=$(grep -oP 'PLOVIK_USB_VENDOR_ID:STRING=0x\K[0-9A-Fa-f]+' build/CMakeCache.txt)
pid=$(grep -oP 'PLOVIK_USB_PRODUCT_ID:STRING=0x\K[0-9A-Fa-f]+' build/CMakeCache.txt)
if grep -qil "^${vid}\$" /sys/bus/usb/devices/*/idVendor 2>/dev/null &&
   grep -qil "^${pid}\$" /sys/bus/usb/devices/*/idProduct 2>/dev/null; then
  exec build/bin/Plovik_Controller
fi
exec build/bin/Plovik_Demo
