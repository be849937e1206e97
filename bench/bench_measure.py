# SPDX-License-Identifier: GPL-3.0-or-later
"""Timing one prepared run: wall time, CPU and peak resident set of the child,
then the check of its result.

CPU and peak resident set come from /usr/bin/time: a child forked by this
Python process would carry the interpreter's own peak in its ru_maxrss, while
time's is about 1 MiB, the same for every contender."""
import subprocess
import tempfile
import threading
import time


class Measurement:
    def __init__(self, wall=0.0, cpu=0.0, rss_kib=0, size=0, error=None):
        self.wall = wall
        self.cpu = cpu          # user + system seconds
        self.rss_kib = rss_kib  # peak resident set
        self.size = size        # bytes of the result
        self.error = error      # why the figures do not count


TIME = "/usr/bin/time"


def measure(run, env, timeout=1800, nice=0):
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile(mode="r") as usage:
        argv = [TIME, "-o", usage.name, "-f", "%U %S %M"] + (["nice", "-n", str(nice)] if nice else []) + run.argv
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=run.cwd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        # A blocking wait: Popen.wait(timeout) polls with sleeps of up to 50 ms,
        # which would round every wall time up to that step.
        killer = threading.Timer(timeout, proc.kill)
        killer.start()
        try:
            proc.wait()
        finally:
            killer.cancel()
        wall = time.perf_counter() - start
        out.seek(0)
        err.seek(0)
        stdout = out.read().decode(errors="replace")
        stderr = err.read().decode(errors="replace")
        # A child that failed makes time add a line before the figures.
        fields = (usage.read().strip().splitlines() or ["0 0 0"])[-1].split()
    try:
        cpu, rss = float(fields[0]) + float(fields[1]), int(fields[2])
    except (ValueError, IndexError):
        cpu, rss = 0.0, 0
    m = Measurement(wall, cpu, rss)
    if proc.returncode != 0:
        m.error = f"exit {proc.returncode}: {(stdout + stderr).strip()[:200]}"
        return m
    if run.expect_ours and not stdout.startswith("Completed successfully\n"):
        m.error = "no success box: " + stdout.strip()[:200]
        return m
    m.error = run.check()
    if m.error is None:
        m.size = run.output_size()
    return m
