#!/usr/bin/env bash
# Runs one command against a private PulseAudio server: its own runtime, home and
# config folders, the native protocol and the stored stream volumes of a desktop's
# server, no hardware detection. Exits with the command's status.
set -u
T=$(mktemp -d)
export XDG_RUNTIME_DIR=$T/run HOME=$T/home XDG_CONFIG_HOME=$T/config
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME" "$XDG_CONFIG_HOME"
unset PULSE_SERVER PULSE_RUNTIME_PATH PIPEWIRE_REMOTE
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$T"' EXIT

# The daemon is not built with the sanitizers; keep it out of the test's options.
# Should this script be killed without its trap, timeout still ends the daemon.
timeout 900 env -u LD_PRELOAD -u ASAN_OPTIONS -u UBSAN_OPTIONS -u TSAN_OPTIONS \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --enable-memfd=no --log-target=stderr \
  -L module-native-protocol-unix -L module-stream-restore >"$T/pulseaudio.log" 2>&1 &
server=$!
for _ in $(seq 1000); do
  pactl info >/dev/null 2>&1 && break
  if ! kill -0 "$server" 2>/dev/null; then echo "pulseaudio exited early:" >&2; cat "$T/pulseaudio.log" >&2; exit 1; fi
  sleep 0.01
done
pactl info >/dev/null 2>&1 || { echo "pulseaudio did not come up:" >&2; cat "$T/pulseaudio.log" >&2; exit 1; }

"$@"
