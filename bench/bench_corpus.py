# SPDX-License-Identifier: GPL-3.0-or-later
"""Benchmark inputs: the corpus from the shared scripts, and the smaller sets
derived from it (the quick inputs and the 1 MiB memory reference)."""
import os
import shutil
import subprocess

STAMP = "2024-01-01 00:00:00"
MiB = 1024 * 1024


def _env():
    env = dict(os.environ)
    env.update(LC_ALL="C", TZ="UTC")
    return env


def _sh(argv, cwd=None, stdin=None):
    subprocess.run(argv, cwd=cwd, env=_env(), check=True, input=stdin,
                   stdout=subprocess.DEVNULL)


def make_full(bench_dir, scripts):
    """The corpus of make-corpus.sh, made once and kept."""
    corpus = os.path.join(bench_dir, "corpus")
    done = os.path.join(corpus, ".complete")
    if not os.path.exists(done):
        print(f"making the corpus in {corpus} (once)", flush=True)
        subprocess.run(["bash", os.path.join(scripts, "make-corpus.sh"), corpus], check=True)
        open(done, "w").close()
    return corpus


def _zip_sorted(folder, archive, members):
    """Info-ZIP at -8 in sorted order with fixed times, as make-corpus.sh does."""
    _sh(["touch", "-h", "-d", STAMP] + members, cwd=folder)
    listing = subprocess.run(["find"] + members + ["-print"], cwd=folder, env=_env(), check=True,
                             capture_output=True, text=True).stdout
    ordered = "".join(sorted(listing.splitlines(keepends=True)))
    _sh(["zip", "-8", "-q", archive, "-@"], cwd=folder, stdin=ordered.encode())


def _copy_range(src, dst, pieces):
    with open(src, "rb") as f, open(dst, "wb") as out:
        for offset, size in pieces:
            f.seek(offset)
            out.write(f.read(size))


def _make_rar_sets(folder, scripts, source, volume_size):
    script = os.path.join(scripts, "make-rar-stored.py")
    name = os.path.splitext(source)[0]
    _sh(["python3", script, f"{name}.rar", source], cwd=folder)
    _sh(["python3", script, "-v", volume_size, f"{name}-vol.rar", source], cwd=folder)


def make_rar(corpus, scripts, volume_size):
    done = os.path.join(corpus, ".rar-complete")
    if not os.path.exists(done):
        print("making the stored RAR sets", flush=True)
        _make_rar_sets(corpus, scripts, "big.bin", volume_size)
        open(done, "w").close()


def make_quick(bench_dir, corpus, scripts):
    """A smaller copy of every workload: every fifth file of the tree, 16 MiB of
    the mixed file (libraries and text), 8 MiB of the random bytes."""
    quick = os.path.join(bench_dir, "quick")
    done = os.path.join(quick, ".complete")
    recipe = "tree/5 big 12+4 MiB incompressible 8 MiB volumes 10M\n"
    if os.path.exists(done) and open(done).read() == recipe:
        return quick
    print(f"making the quick inputs in {quick}", flush=True)
    shutil.rmtree(quick, ignore_errors=True)
    os.makedirs(quick)
    files = []
    for root, dirs, names in os.walk(os.path.join(corpus, "tree")):
        dirs.sort()
        files += [os.path.join(root, n) for n in sorted(names)]
    for path in files[::5]:
        rel = os.path.relpath(path, corpus)
        os.makedirs(os.path.join(quick, os.path.dirname(rel)), exist_ok=True)
        shutil.copyfile(path, os.path.join(quick, rel))
    _copy_range(os.path.join(corpus, "big.bin"), os.path.join(quick, "big.bin"),
                [(0, 12 * MiB), (192 * MiB, 4 * MiB)])
    _copy_range(os.path.join(corpus, "incompressible.bin"), os.path.join(quick, "incompressible.bin"),
                [(0, 8 * MiB)])
    for what in ("tree", "big.bin", "incompressible.bin"):
        base = what.split(".")[0]
        _zip_sorted(quick, f"{base}.zip", [what])
    _sh(["touch", "-h", "-d", STAMP, "tree", "big.bin", "incompressible.bin"], cwd=quick)
    _make_rar_sets(quick, scripts, "big.bin", "10M")
    with open(done, "w") as f:
        f.write(recipe)
    return quick


def make_small(bench_dir, corpus, scripts):
    """The 1 MiB job that the big jobs' memory is measured against."""
    small = os.path.join(bench_dir, "small")
    done = os.path.join(small, ".complete")
    if os.path.exists(done):
        return small
    shutil.rmtree(small, ignore_errors=True)
    os.makedirs(small)
    _copy_range(os.path.join(corpus, "big.bin"), os.path.join(small, "small.bin"), [(0, MiB)])
    _zip_sorted(small, "small.zip", ["small.bin"])
    _sh(["python3", os.path.join(scripts, "make-rar-stored.py"), "small.rar", "small.bin"], cwd=small)
    open(done, "w").close()
    return small


def tree_stats(path):
    """(files, bytes) of a file or a folder tree."""
    if os.path.isfile(path):
        return 1, os.path.getsize(path)
    files = total = 0
    for root, _, names in os.walk(path):
        for n in names:
            files += 1
            total += os.path.getsize(os.path.join(root, n))
    return files, total
