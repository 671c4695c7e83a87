#!/usr/bin/env python3
"""Runs the demo twice at once, each on an Xvfb display of its own: as a user sees it
and with its meter timer stopped ("--stop-meter-timer"). After a warm-up it samples
/proc for the given number of seconds and prints, per run, the CPU share of one core
of the whole program, of its main thread and of its X server, and the program's
resident memory at the end.

usage: demo-cost.py PATH_TO_Plovik_Demo SECONDS"""
import os
import subprocess
import sys
import tempfile
import time

WARM_UP_SECONDS = 5
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ticks(stat_path):
    # utime + stime; the command name in parentheses may hold spaces.
    fields = open(stat_path).read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def rss_mib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return float("nan")


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = pipe.readline().strip()
    if not display:
        raise SystemExit("Xvfb did not start")
    return server, ":" + display


class Run:
    def __init__(self, name, demo, extra_args, home):
        self.name = name
        self.xvfb, display = start_xvfb()
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=home,
                   DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        self.demo = subprocess.Popen([demo, *extra_args], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)

    def sample(self):
        pid = self.demo.pid
        return (cpu_ticks(f"/proc/{pid}/stat"), cpu_ticks(f"/proc/{pid}/task/{pid}/stat"),
                cpu_ticks(f"/proc/{self.xvfb.pid}/stat"), time.monotonic())

    def stop(self):
        for process in (self.demo, self.xvfb):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


def main():
    demo, seconds = sys.argv[1], float(sys.argv[2])
    with tempfile.TemporaryDirectory() as home_a, tempfile.TemporaryDirectory() as home_b:
        runs = [Run("meters moving", demo, [], home_a),
                Run("meter timer stopped", demo, ["--stop-meter-timer"], home_b)]
        try:
            time.sleep(WARM_UP_SECONDS)
            for run in runs:
                if run.demo.poll() is not None:
                    raise SystemExit(f"the demo ({run.name}) exited with {run.demo.returncode}")
            before = [run.sample() for run in runs]
            time.sleep(seconds)
            after = [run.sample() for run in runs]
            for run, b, a in zip(runs, before, after):
                elapsed = a[3] - b[3]
                share = [100.0 * (a[k] - b[k]) / TICKS / elapsed for k in range(3)]
                print(f"demo ({run.name}): program {share[0]:.2f} % of one core, main thread "
                      f"{share[1]:.2f} %, X server {share[2]:.2f} %, RSS {rss_mib(run.demo.pid):.1f} MiB")
        finally:
            for run in runs:
                run.stop()


if __name__ == "__main__":
    main()
