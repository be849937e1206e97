# SPDX-License-Identifier: GPL-3.0-or-later
"""Tables of results and the verdict on each target."""
import statistics

MB = 1e6
MiB = 1024 * 1024


def median(values):
    return statistics.median(values) if values else None


def ok_runs(runs):
    return [m for m in runs if m.error is None]


def per_round_ratio(results, tool, reference):
    """Median over rounds of reference wall / tool wall (above 1: faster than the reference)."""
    ratios = []
    for a, b in zip(results.get(tool, []), results.get(reference, [])):
        if a.error is None and b.error is None and a.wall > 0:
            ratios.append(b.wall / a.wall)
    return median(ratios)


def table(workload, results):
    lines = []
    head = f"{'tool':<24} {'wall s median (min-max)':<26} {'MB/s':>7} {'CPU s':>7} {'peak RSS':>10} {'output':>12} {'vs ' + workload.reference:>12}"
    lines.append(head)
    lines.append("-" * len(head))
    for tool, runs in results.items():
        good = ok_runs(runs)
        if len(good) < len(runs):
            bad = next(m for m in runs if m.error is not None)
            lines.append(f"{tool:<24} FAILED {len(runs) - len(good)}/{len(runs)}: {bad.error}")
            if not good:
                continue
        walls = [m.wall for m in good]
        wall = median(walls)
        ratio = per_round_ratio(results, tool, workload.reference)
        lines.append(
            f"{tool:<24} {wall:7.3f} ({min(walls):.3f}-{max(walls):.3f})    "
            f"{workload.data_bytes / MB / wall:7.1f} {median([m.cpu for m in good]):7.2f} "
            f"{median([m.rss_kib for m in good]) / 1024:7.1f} MiB {median([m.size for m in good]) / MB:9.2f} MB "
            f"{(f'{ratio:.2f}x' if ratio else '-'):>12}")
    cost = window_cost(results)
    if cost is not None:
        lines.append(f"progress window: {cost * 100:+.1f} % wall against --no-window (median of rounds)")
    return "\n".join(lines)


def window_cost(results):
    costs = [a.wall / b.wall - 1 for a, b in zip(results.get("stavemere", []), results.get("stavemere --no-window", []))
             if a.error is None and b.error is None and b.wall > 0]
    return median(costs)


class Verdicts:
    def __init__(self):
        self.rows = []

    def add(self, target, measured, met, verdict=None):
        # verdict: a word in place of met / NOT met, for a figure with no target
        self.rows.append((target, measured, verdict or ("met" if met else "NOT met")))

    def text(self):
        width = max((len(r[0]) for r in self.rows), default=10)
        return "\n".join(f"{t:<{width}}  {m:<48} {v}" for t, m, v in self.rows)

    def markdown(self):
        out = ["| target | measured | verdict |", "|---|---|---|"]
        out += [f"| {t} | {m} | {v} |" for t, m, v in self.rows]
        return "\n".join(out)


def fastest_peer(results, peers):
    best = None
    for p in peers:
        good = ok_runs(results.get(p, []))
        if good and len(good) == len(results[p]):
            w = median([m.wall for m in good])
            if best is None or w < best[1]:
                best = (p, w)
    return best[0] if best else None
