#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes the libarchive job's fuzz seeds in tests/fuzz/seeds/archive: a small
# tree (a folder, a script, a link, a hard link, a sparse file) packed as each
# tar compression and 7z method the job reads, and one small file in each
# single-file compression. Needs tar, bsdtar, 7zz, gzip, bzip2, xz, zstd and lzip.
set -euo pipefail
mkdir -p "$(dirname "$0")/archive"
cd "$(dirname "$0")/archive"
out="$(pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/t/sub"
printf 'stave mere tar seed\n%.0s' 1 2 3 4 5 6 7 8 > "$work/t/a.txt"
printf '#!/bin/sh\necho seed\n' > "$work/t/sub/run.sh"
chmod 755 "$work/t/sub/run.sh"
ln -s ../a.txt "$work/t/sub/link"
ln "$work/t/a.txt" "$work/t/hard.txt"
truncate -s 16K "$work/t/sparse.bin"
printf 'data in the middle' | dd of="$work/t/sparse.bin" bs=1 seek=9000 conv=notrunc status=none
touch -d 2020-01-02T03:04:05 "$work/t" "$work/t"/* "$work/t/sub"/*
rm -f ./*.tar ./*.tar.* ./*.7z ./*.gz ./*.bz2 ./*.xz ./*.zst
(
    cd "$work/t"
    tar --format=gnu -cSf "$out/gnu-sparse.tar" .
    bsdtar --format pax -cf "$out/pax.tar" .
    tar -czf "$out/tree.tar.gz" .
    tar -cjf "$out/tree.tar.bz2" .
    tar -cJf "$out/tree.tar.xz" .
    tar --zstd -cf "$out/tree.tar.zst" .
    tar --lzip -cf "$out/tree.tar.lz" .
    7zz a -snl -bd "$out/lzma2.7z" . >/dev/null
    7zz a -snl -bd -m0=BZip2 -ms=off "$out/bzip2.7z" . >/dev/null
    7zz a -snl -bd -m0=Copy "$out/copy.7z" . >/dev/null
    7zz a -snl -bd -mf=BCJ2 -m0=LZMA "$out/bcj2.7z" . >/dev/null
    bsdtar --format 7zip -cf "$out/bsdtar.7z" .
    7zz a -bd -pstave-pw -mhe=on "$out/encrypted-headers.7z" a.txt >/dev/null
    gzip -9 -c a.txt > "$out/a.txt.gz"
    bzip2 -c a.txt > "$out/a.txt.bz2"
    xz -c a.txt > "$out/a.txt.xz"
    zstd -q -c a.txt > "$out/a.txt.zst"
)
