# SPDX-License-Identifier: GPL-3.0-or-later
"""The RAR decoder section: our engine against libarchive on large archives
made with the decoder tests' stream writers from the corpus, one process per
run, interleaved. Each contender first unpacks each archive once with the
output hashed against the expected bytes (and its own CRC check passing);
only a contender that passed that check is timed."""
import os
import subprocess

from bench_measure import measure
from bench_report import MB, MiB, Verdicts, median, ok_runs, per_round_ratio
from bench_tools import Run

# name, what it is, dictionary the decoder may hold (window or PPMd model)
INPUTS = [
    ("rar5-literals", "RAR 5 LZ, literals only", 32 * MiB),
    ("rar5-matches", "RAR 5 LZ, match-heavy", 32 * MiB),
    ("rar5-e8e9", "RAR 5 LZ + E8E9 filter, x86 code", 32 * MiB),
    ("rar5-delta", "RAR 5 LZ + delta filter (4 channels)", 32 * MiB),
    ("rar29-literals", "RAR 2.9 LZ, literals only", 4 * MiB),
    ("rar29-matches", "RAR 2.9 LZ, match-heavy", 4 * MiB),
    ("rar29-e8", "RAR 2.9 LZ + E8 filter, x86 code", 4 * MiB),
    ("rar29-delta", "RAR 2.9 LZ + delta filter (4 channels)", 4 * MiB),
    ("rar29-ppmd", "RAR 2.9 PPMd order 6, 32 MiB model", (32 + 4) * MiB),
]
CONTENDERS = ["engine", "libarchive"]
RECIPE = "v2\n"  # v2: rar5-literals.unpacked, for the whole-job workload


def make_inputs(bench_dir, corpus, tools_dir, size_mib):
    out = os.path.join(bench_dir, f"rar-decode-{size_mib}")
    done = os.path.join(out, ".complete")
    if os.path.exists(done) and open(done).read() == RECIPE:
        return out
    print(f"making the RAR decoder inputs in {out} (once; a few minutes)", flush=True)
    os.makedirs(out, exist_ok=True)
    subprocess.run([os.path.join(tools_dir, "rar-bench-inputs"), "make", out, os.path.join(corpus, "tree"),
                    os.path.join(corpus, "big.bin"), str(size_mib)], check=True)
    with open(done, "w") as f:
        f.write(RECIPE)
    return out


def _run(tools_dir, who, folder, name, hash_it):
    argv = [os.path.join(tools_dir, "rar-bench-decode"), who, os.path.join(folder, name + ".rar"),
            os.path.join(folder, name + ".expect")] + (["--hash"] if hash_it else [])
    return Run(argv, folder, lambda: None, lambda: 0)


def filter_speeds(tools_dir, corpus, size_mib):
    """MB/s of each output filter alone: {name: MB/s}. The x86 filters run on the
    machine code the E8 inputs are made of; "dense" names their worst case."""
    p = subprocess.run([os.path.join(tools_dir, "rar-bench-inputs"), "filters", str(size_mib),
                        os.path.join(corpus, "big.bin")], capture_output=True, text=True, check=True)
    speeds = {}
    for line in p.stdout.splitlines():
        *name, value = line.split()
        speeds[" ".join(name)] = float(value)
    return speeds


def run_section(bench_dir, corpus, tools_dir, env, rounds, nice, words, size_mib):
    folder = make_inputs(bench_dir, corpus, tools_dir, size_mib)
    results, report = [], []
    for name, desc, dictionary in INPUTS:
        if words and not any(w in name for w in words):
            continue
        with open(os.path.join(folder, name + ".expect")) as f:
            size = int(f.read().split()[1])
        packed = os.path.getsize(os.path.join(folder, name + ".rar"))
        subprocess.run(["cat", os.path.join(folder, name + ".rar")], stdout=subprocess.DEVNULL)
        checks = {}
        for who in CONTENDERS:
            m = measure(_run(tools_dir, who, folder, name, True), env, nice=nice)
            checks[who] = m.error
        timed = [who for who in CONTENDERS if checks[who] is None]
        runs = {who: [] for who in timed}
        for r in range(rounds):
            order = timed[r % len(timed):] + timed[:r % len(timed)] if timed else []
            for who in order:
                runs[who].append(measure(_run(tools_dir, who, folder, name, False), env, nice=nice))
        header = (f"decode {name}: {desc}; {size / MiB:.0f} MiB unpacked from {packed / MiB:.1f} MiB, "
                  f"{rounds} rounds")
        text = _table(runs, checks, size, dictionary)
        print(f"\n== {header}\n{text}", flush=True)
        results.append((name, size, dictionary, runs, checks))
        report.append((header, text))
    return results, report


def _table(runs, checks, size, dictionary):
    head = (f"{'decoder':<12} {'wall s median (min-max)':<26} {'MB/s':>8} {'CPU s':>7} {'peak RSS':>10} "
            f"{'vs libarchive':>14}")
    lines = [head, "-" * len(head)]
    for who in CONTENDERS:
        if checks.get(who) is not None:
            lines.append(f"{who:<12} CHECK FAILED: {checks[who]}")
            continue
        good = ok_runs(runs.get(who, []))
        if len(good) < len(runs.get(who, [])):
            bad = next(m for m in runs[who] if m.error is not None)
            lines.append(f"{who:<12} FAILED {len(runs[who]) - len(good)}/{len(runs[who])}: {bad.error}")
        if not good:
            continue
        walls = [m.wall for m in good]
        wall = median(walls)
        ratio = per_round_ratio(runs, who, "libarchive") if "libarchive" in runs else None
        lines.append(f"{who:<12} {wall:7.3f} ({min(walls):.3f}-{max(walls):.3f})    {size / MB / wall:8.1f} "
                     f"{median([m.cpu for m in good]):7.2f} {median([m.rss_kib for m in good]) / 1024:6.1f} MiB "
                     f"{(f'{ratio:.2f}x' if ratio else '-'):>14}")
    lines.append(f"check: SHA-256 of the output against the source, by each decoder before timing; "
                 f"dictionary {dictionary / MiB:.0f} MiB")
    return "\n".join(lines)


def judge(results, filters, v=None):
    v = v or Verdicts()
    by_name = {r[0]: r for r in results}

    def ratio(name):
        _, _, _, runs, checks = by_name[name]
        if checks["engine"] is not None:
            return None, "engine failed its check"
        if checks["libarchive"] is not None:
            good = ok_runs(runs["engine"])
            wall = median([m.wall for m in good]) if good else None
            return None, f"libarchive failed; ours {by_name[name][1] / MB / wall:.0f} MB/s" if wall else "no runs"
        r = per_round_ratio(runs, "engine", "libarchive")
        return r, f"{r or 0:.2f}x libarchive"

    for name, need in (("rar5-literals", 1.5), ("rar5-matches", 1.5), ("rar29-literals", 1.5),
                       ("rar29-matches", 1.5), ("rar29-ppmd", 1.0)):
        if name in by_name:
            r, text = ratio(name)
            v.add(f"decode {name}: >= {need}x libarchive", text, r is not None and r >= need)
    for name in ("rar5-e8e9", "rar5-delta", "rar29-e8", "rar29-delta"):
        if name in by_name:
            r, text = ratio(name)
            v.add(f"decode {name} (reported)", text, r is not None and r >= 1.0)
    for name, speed in filters.items():
        if name.endswith(" dense"):
            v.add(f"filter {name[:-6]} alone, an opcode every 5 bytes", f"{speed:.0f} MB/s", True, "reported")
        else:
            v.add(f"filter {name} alone: >= 1 GB/s", f"{speed:.0f} MB/s", speed >= 1000)
    worst = None
    for name, size, dictionary, runs, checks in results:
        good = ok_runs(runs.get("engine", []))
        if good:
            over = max(m.rss_kib for m in good) * 1024 - dictionary
            if worst is None or over > worst[0]:
                worst = (over, name)
    if worst:
        v.add("decoder peak RSS <= dictionary + 16 MiB", f"+{worst[0] / MiB:.1f} MiB ({worst[1]})",
              worst[0] <= 16 * MiB)
    return v
