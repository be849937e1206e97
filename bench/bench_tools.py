# SPDX-License-Identifier: GPL-3.0-or-later
"""The contenders: how each one is run on a workload, where its result lands,
and how that result is checked before its figures count."""
import os
import shutil
import subprocess
import zipfile

PY_EXTRACT = "import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])\n"
PY_CREATE = """import os, sys, zipfile
out, src = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=8) as z:
    if os.path.isdir(src):
        for root, dirs, files in os.walk(src):
            dirs.sort()
            z.write(root)
            for name in sorted(files):
                z.write(os.path.join(root, name))
    else:
        z.write(src)
"""


def seven_zip():
    return shutil.which("7zz") or shutil.which("7z") or "7z"


class Run:
    """One prepared run: the command, its folder, and the check of its result."""

    def __init__(self, argv, cwd, check, output_size, expect_ours=False):
        self.argv = argv
        self.cwd = cwd
        self.check = check            # () -> None, or an error text
        self.output_size = output_size  # () -> bytes of the result
        self.expect_ours = expect_ours  # stdout must begin with "Completed successfully"


def _same_as_source(source, result):
    def check():
        if not os.path.exists(result):
            return f"no result at {result}"
        if os.path.isdir(source):
            p = subprocess.run(["diff", "-r", "-q", source, result], capture_output=True, text=True)
        else:
            p = subprocess.run(["cmp", "-s", source, result], capture_output=True, text=True)
        if p.returncode != 0:
            return "differs from the source: " + (p.stdout.strip().splitlines() or ["(cmp)"])[0]
        return None
    return check


def _tree_bytes(path):
    if os.path.isfile(path):
        return os.path.getsize(path)
    return sum(os.path.getsize(os.path.join(r, n)) for r, _, ns in os.walk(path) for n in ns)


def _archive_sound(archive, source):
    """unzip -t accepts it, and it holds every file of the source with its size."""
    def check():
        if not os.path.isfile(archive):
            return f"no archive at {archive}"
        p = subprocess.run(["unzip", "-tqq", archive], capture_output=True, text=True)
        if p.returncode != 0:
            return "unzip -t: " + (p.stdout + p.stderr).strip()[:200]
        want = []
        if os.path.isdir(source):
            for root, _, names in os.walk(source):
                want += [os.path.getsize(os.path.join(root, n)) for n in names]
        else:
            want = [os.path.getsize(source)]
        with zipfile.ZipFile(archive) as z:
            got = [i.file_size for i in z.infolist() if not i.is_dir()]
        if sorted(got) != sorted(want):
            return f"archive holds {len(got)} files / {sum(got)} bytes, source {len(want)} / {sum(want)}"
        return None
    return check


def _link_into(folder, paths):
    os.makedirs(folder, exist_ok=True)
    for p in paths:
        os.link(p, os.path.join(folder, os.path.basename(p)))


def rar_volumes(corpus, base):
    return sorted(os.path.join(corpus, n) for n in os.listdir(corpus)
                  if n.startswith(base + ".part") and n.endswith(".rar"))


# --- unpacking -------------------------------------------------------------

def extract_tools(bench, ours):
    """name -> prepare(workload, run_dir) for unpacking a ZIP archive."""
    def stavemere(extra):
        def prepare(w, d):
            _link_into(d, w.archives)
            first = os.path.join(d, os.path.basename(w.archives[0]))
            out = os.path.join(d, w.ours_output)
            # A member named as the new folder is not nested in it a second time.
            result = out if w.member == w.ours_output else os.path.join(out, w.member)
            return Run([ours] + extra + ["extract", first], d, _same_as_source(w.source, result),
                       lambda: _tree_bytes(result), expect_ours=True)
        return prepare

    def peer(make_argv):
        def prepare(w, d):
            out = os.path.join(d, "out")
            os.makedirs(out)
            result = os.path.join(out, w.member)
            return Run(make_argv(w.archives[0], out), d, _same_as_source(w.source, result),
                       lambda: _tree_bytes(result))
        return prepare

    tools = {
        "stavemere": stavemere([]),
        "stavemere --no-window": stavemere(["--no-window"]),
    }
    if bench == "zip":
        tools.update({
            "unzip": peer(lambda a, o: ["unzip", "-qq", "-o", a, "-d", o]),
            "bsdtar": peer(lambda a, o: ["bsdtar", "-xf", a, "-C", o]),
            "7z": peer(lambda a, o: [seven_zip(), "x", "-y", "-bd", "-bso0", "-bsp0", "-o" + o, a]),
            "python zipfile": peer(lambda a, o: ["python3", "-c", PY_EXTRACT, a, o]),
        })
    else:
        # bsdtar reads one file only: for a volume set it is timed on the single archive.
        def bsdtar_single(w, d):
            out = os.path.join(d, "out")
            os.makedirs(out)
            result = os.path.join(out, w.member)
            return Run(["bsdtar", "-xf", w.single_archive, "-C", out], d, _same_as_source(w.source, result),
                       lambda: _tree_bytes(result))
        tools["bsdtar"] = bsdtar_single
    return tools


# --- packing ---------------------------------------------------------------

def create_tools(ours):
    """name -> prepare(workload, run_dir). Every tool reads the same hard-linked
    source in <source_dir>; ours writes its archive beside it, as the program does."""
    def stavemere(extra):
        def prepare(w, d):
            result = w.ours_archive
            return Run([ours] + extra + ["create", os.path.join(w.source_dir, w.member)], w.source_dir,
                       _archive_sound(result, w.source), lambda: os.path.getsize(result), expect_ours=True)
        return prepare

    def peer(make_argv):
        def prepare(w, d):
            os.makedirs(d, exist_ok=True)
            out = os.path.join(d, "out.zip")
            return Run(make_argv(out, w.member, w.is_folder), w.source_dir, _archive_sound(out, w.source),
                       lambda: os.path.getsize(out))
        return prepare

    def copy(w, d):
        # The copy ceiling: the same bytes read and written once.
        os.makedirs(d, exist_ok=True)
        out = os.path.join(d, "copy")
        return Run(["cp", "-r", w.member, out], w.source_dir, _same_as_source(w.source, out),
                   lambda: _tree_bytes(out))

    return {
        "stavemere": stavemere([]),
        "stavemere --no-window": stavemere(["--no-window"]),
        "zip -8": peer(lambda o, m, folder: ["zip", "-8", "-q"] + (["-r"] if folder else []) + [o, m]),
        "7z -tzip -mx5": peer(lambda o, m, folder: [seven_zip(), "a", "-tzip", "-mx5", "-bd", "-bso0", "-bsp0", o, m]),
        "bsdtar --format zip": peer(lambda o, m, folder: ["bsdtar", "--format", "zip", "-cf", o, m]),
        "python zipfile -8": peer(lambda o, m, folder: ["python3", "-c", PY_CREATE, o, m]),
        "cp (copy ceiling)": copy,
    }
