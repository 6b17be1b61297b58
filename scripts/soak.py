#!/usr/bin/env python3
"""Soak runs: the driver and the oscilloscope kept busy for minutes while their
resident memory, threads and open descriptors are sampled.

    soak.py driver|scope|all [--minutes M] [--interval S] [--bin DIR]
    soak.py watch [--minutes M] [--interval S] -- COMMAND...   (any program)

A run fails when a sampled figure keeps growing after the warm-up (the first
minute, or a fifth of a short run), when a process exits, or when it stops
answering: the driver's processes must answer every request within 10 s, the
oscilloscope must keep using CPU (its 100 ms tick runs while it lives).
Everything runs on 127.0.0.1, and every run ends by itself.
"""

import argparse
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ANSWER_TIMEOUT_S = 10.0


def log(text):
    print(f"soak: {text}", flush=True)


class Sampler:
    """Resident memory (KiB), threads and descriptors of one process over time."""

    FIGURES = ("rss_kib", "threads", "fds")
    # Growth below these is noise: allocator pools, a reconnect's socket.
    TOLERANCE = {"rss_kib": 4096, "threads": 2, "fds": 4}

    def __init__(self, name, pid):
        self.name = name
        self.pid = pid
        self.samples = []  # (seconds since start, {figure: value})
        self.cpu = []      # (seconds, utime + stime in ticks)

    def sample(self, at):
        status = {}
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                status[key] = value.strip()
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        state = fields[0]
        if state in ("Z", "X"):
            raise ProcessLookupError(self.pid)
        figures = {
            "rss_kib": int(status.get("VmRSS", "0 kB").split()[0]),
            "threads": int(status.get("Threads", "0")),
            "fds": len(os.listdir(f"/proc/{self.pid}/fd")),
        }
        self.samples.append((at, figures))
        self.cpu.append((at, int(fields[11]) + int(fields[12])))
        return figures

    def growth(self, warmup_s):
        """Names of the figures that keep growing after the warm-up.

        The samples after the warm-up are cut in halves: a leak makes the
        second half's peak and the last sample both exceed the first half's
        peak by more than the tolerance; a figure that settled does not."""
        later = [f for t, f in self.samples if t >= warmup_s]
        if len(later) < 4:
            return []
        half = len(later) // 2
        grown = []
        for k in self.FIGURES:
            first_peak = max(f[k] for f in later[:half])
            second_peak = max(f[k] for f in later[half:])
            last = later[-1][k]
            tol = self.TOLERANCE[k]
            if second_peak > first_peak + tol and last > first_peak + tol:
                grown.append(f"{k} {first_peak} -> {last}")
        return grown

    def cpu_stalled(self, window_s):
        """True when no CPU time was used over the last window_s seconds."""
        if not self.cpu or self.cpu[-1][0] - self.cpu[0][0] < window_s:
            return False
        now, ticks = self.cpu[-1]
        earlier = [c for t, c in self.cpu if t <= now - window_s]
        return bool(earlier) and earlier[-1] == ticks

    def summary(self):
        if not self.samples:
            return f"{self.name}: no samples"
        first, last = self.samples[0][1], self.samples[-1][1]
        peak = {k: max(f[k] for _, f in self.samples) for k in self.FIGURES}
        return (f"{self.name}: rss {first['rss_kib'] // 1024}..{last['rss_kib'] // 1024} MiB "
                f"(peak {peak['rss_kib'] // 1024}), threads {first['threads']}..{last['threads']}, "
                f"fds {first['fds']}..{last['fds']}, {len(self.samples)} samples")


class LineProcess:
    """A child that takes commands on stdin and answers a line each."""

    def __init__(self, name, argv, env=None):
        self.name = name
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, env=env, text=True, bufsize=1)
        self.pending = ""

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def read_line(self, timeout_s=ANSWER_TIMEOUT_S):
        deadline = time.monotonic() + timeout_s
        fd = self.proc.stdout.fileno()
        while "\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"{self.name} did not answer within {timeout_s:.0f} s")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 4096).decode(errors="replace")
                if not chunk:
                    raise EOFError(f"{self.name} ended")
                self.pending += chunk
        line, _, self.pending = self.pending.partition("\n")
        return line

    def ask(self, command, timeout_s=ANSWER_TIMEOUT_S):
        self.send(command)
        while True:
            line = self.read_line(timeout_s)
            if line.startswith("= "):
                return line[2:]

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.send("quit")
                self.proc.wait(timeout=5)
            except (BrokenPipeError, subprocess.TimeoutExpired, OSError):
                self.proc.kill()
                self.proc.wait()


def watch(samplers, minutes, interval_s, probe=None, cpu_window_s=None):
    """Samples until the time is up; returns the list of faults found."""
    duration = minutes * 60.0
    warmup = min(60.0, duration / 5)
    start = time.monotonic()
    faults = []
    next_report = 30.0
    while not faults:
        at = time.monotonic() - start
        for s in samplers:
            try:
                s.sample(at)
            except (FileNotFoundError, ProcessLookupError):
                faults.append(f"{s.name} exited")
                continue
            if cpu_window_s and s.cpu_stalled(cpu_window_s):
                faults.append(f"{s.name} stopped answering (no CPU time in {cpu_window_s:.0f} s)")
        if probe and not faults:
            try:
                probe(at)
            except (TimeoutError, EOFError, BrokenPipeError, AssertionError) as e:
                faults.append(str(e))
        if at >= next_report:
            log(f"{at:.0f} s of {duration:.0f} s")
            next_report += 30.0
        if at >= duration:
            break
        time.sleep(interval_s)
    for s in samplers:
        log(s.summary())
        faults += [f"{s.name} keeps growing: {g}" for g in s.growth(warmup)]
    return faults


def start_simulator(bin_dir, rate):
    sim = LineProcess("lanx-modsim", [os.path.join(bin_dir, "lanx-modsim"), "--port", "0",
                                      "--rate", str(rate), "--signal", "sine"])
    line = sim.read_line()
    if "listening" not in line:
        raise RuntimeError(f"lanx-modsim did not start: {line}")
    port = int(line.split("command=")[1].split()[0])
    return sim, port


def soak_driver(args):
    peer = os.path.join(args.bin, "lanx_test_peer")
    if not os.access(peer, os.X_OK):
        log(f"{peer} is missing: build the release flavour first")
        return 1
    sim, port = start_simulator(args.bin, 20000)
    env = dict(os.environ, LANX5716_NAMESPACE=f"soak{os.getpid()}")
    owner = LineProcess("owner", [peer], env)
    attached = LineProcess("attached", [peer], env)
    processes = [owner, attached, sim]
    try:
        for p in (owner, attached):
            r = p.ask(f"open 0 127.0.0.1 {port} 10000 2000")
            if r != "0":
                raise AssertionError(f"{p.name}: open gave {r}")
            if p.ask("mapadc 0") != "0":
                raise AssertionError(f"{p.name}: the ADC ring cannot be mapped")
        if owner.ask("start 0") != "0":
            raise AssertionError("owner: start refused")
        faults_in = ["gap 5", "jump 300", "gap 1"]
        last_counter = {"owner": -1}
        turn = [0]

        def probe(at):
            turn[0] += 1
            # A fault every few turns, so the driver resynchronises while watched.
            if turn[0] % 3 == 0:
                sim.send(faults_in[(turn[0] // 3) % len(faults_in)])
            positions = {}
            for p in (owner, attached):
                r = p.ask("getinfo 0")
                if r != "0":
                    raise AssertionError(f"{p.name}: getinfo gave {r} at {at:.0f} s")
                positions[p.name] = p.ask("adcpos 0")
                if positions[p.name] == "failed":
                    raise AssertionError(f"{p.name}: the position cannot be read at {at:.0f} s")
            counter = int(positions["owner"].split()[1])
            if counter <= last_counter["owner"]:
                raise AssertionError(f"the stream stopped at packet {counter} ({at:.0f} s)")
            last_counter["owner"] = counter

        samplers = [Sampler("owner", owner.proc.pid), Sampler("attached", attached.proc.pid),
                    Sampler("lanx-modsim", sim.proc.pid)]
        faults = watch(samplers, args.minutes, args.interval, probe)
        owner.ask("stop 0")
        for p in (owner, attached):
            p.ask("close 0")
    except (TimeoutError, EOFError, AssertionError, RuntimeError) as e:
        faults = [str(e)]
    finally:
        for p in processes:
            p.stop()
    return report("driver", faults)


def soak_scope(args):
    program = os.path.join(args.bin, "velmora")
    if not os.access(program, os.X_OK):
        log(f"{program} is missing: build the release flavour first")
        return 1
    if not shutil.which("Xvfb"):
        log("Xvfb is missing: run scripts/setup.sh")
        return 1
    work = tempfile.mkdtemp(prefix="velmora_soak_")
    display = f":{100 + os.getpid() % 800}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               VELMORA_COM_REGISTRY_DIR=os.path.join(work, "registry"),
               VELMORA_DIR_CONFIG=os.path.join(work, "config"),
               VELMORA_DIR_RESULT=os.path.join(work, "result"),
               VELMORA_KXADC_SIM="ch1.freq=1000; ch1.noise=0.05; ch2.freq=333; ch2.noise=0.1")
    scope = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                             stderr=open(os.path.join(work, "velmora.log"), "w"))
    try:
        time.sleep(2.0)
        faults = watch([Sampler("velmora", scope.pid)], args.minutes, args.interval,
                       cpu_window_s=max(10.0, 2 * args.interval))
    finally:
        for p in (scope, xvfb):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(work, ignore_errors=True)
    return report("scope", faults)


def soak_watch(args):
    if not args.command:
        log("watch needs a command after --")
        return 2
    proc = subprocess.Popen(args.command)
    try:
        faults = watch([Sampler(os.path.basename(args.command[0]), proc.pid)], args.minutes,
                       args.interval)
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()
    return report("watch", faults)


def report(name, faults):
    for f in faults:
        log(f"{name}: FAIL: {f}")
    if not faults:
        log(f"{name}: passed")
    return 1 if faults else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("what", choices=["driver", "scope", "all", "watch"])
    parser.add_argument("--minutes", type=float, default=5.0)
    parser.add_argument("--interval", type=float, default=5.0, help="seconds between samples")
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "build",
                                                      "release", "bin"))
    argv = sys.argv[1:]
    command = []
    if "--" in argv:
        at = argv.index("--")
        argv, command = argv[:at], argv[at + 1:]
    args = parser.parse_args(argv)
    args.command = command
    if args.minutes <= 0 or args.interval <= 0:
        parser.error("--minutes and --interval must be positive")
    if args.what == "watch":
        return soak_watch(args)
    status = 0
    if args.what in ("driver", "all"):
        status |= soak_driver(args)
    if args.what in ("scope", "all"):
        status |= soak_scope(args)
    return status


if __name__ == "__main__":
    sys.exit(main())
