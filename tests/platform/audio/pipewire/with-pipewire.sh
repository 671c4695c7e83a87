#!/usr/bin/env bash
# Runs one command against a private PipeWire server and WirePlumber session manager:
# their own runtime, home, config and state folders (WirePlumber keeps restored stream
# volumes in the state folder) and their own session bus, which WirePlumber needs.
# Exits with the command's status.
set -u
if [ -z "${PLOVIK_PIPEWIRE_BUS:-}" ]; then
  export PLOVIK_PIPEWIRE_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi
T=$(mktemp -d)
export XDG_RUNTIME_DIR=$T/run HOME=$T/home XDG_CONFIG_HOME=$T/config XDG_STATE_HOME=$T/state
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"
unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR PULSE_SERVER
# The daemons are not built with the sanitizers; keep them out of the test's options.
# A plain command, not a function: started in the background, its pid is the one the
# trap below stops (timeout hands the signal on). Should this script be killed
# without its trap, timeout still ends the daemons.
clean_env=(timeout 900 env -u LD_PRELOAD -u ASAN_OPTIONS -u UBSAN_OPTIONS -u TSAN_OPTIONS)

pids=()
stop_daemons() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  wait 2>/dev/null
}
trap 'stop_daemons; rm -rf "$T"' EXIT

wait_for() {  # what, pid, command...
  local what=$1 pid=$2; shift 2
  for _ in $(seq 1000); do
    "$@" >/dev/null 2>&1 && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$what exited early:" >&2; cat "$T/$what.log" >&2; return 1
    fi
    sleep 0.01
  done
  echo "$what did not come up:" >&2; cat "$T/$what.log" >&2; return 1
}
session_ready() { pw-cli ls Metadata 2>/dev/null | grep -q 'metadata.name = "default"'; }

"${clean_env[@]}" pipewire >"$T/pipewire.log" 2>&1 & pids+=($!)
wait_for pipewire "${pids[0]}" pw-cli info 0 || exit 1
"${clean_env[@]}" wireplumber >"$T/wireplumber.log" 2>&1 & pids+=($!)
wait_for wireplumber "${pids[1]}" session_ready || exit 1

"$@"
status=$?
if [ $status -ne 0 ]; then
  echo "== wireplumber log (tail)" >&2; tail -n 30 "$T/wireplumber.log" >&2
fi
exit $status
