#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes the ZIP fuzz seeds in tests/fuzz/seeds/zip: one small archive per
# method and encryption the reader decodes beyond what the shared fixtures
# hold, and one of each kind of name, time and 64-bit record it reads. Needs
# 7zz, zip, python3 and zstd. The AES seeds use the fuzz target's
# password, so the fuzzer gets past the verifier into the data.
set -euo pipefail
cd "$(dirname "$0")/zip"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys
words = b"stave mere deflate window match literal distance length block "
data = b"".join(words[i % 7 * 9:] + bytes([i % 251]) for i in range(60))
open(sys.argv[1] + "/a.txt", "wb").write(data * 3)
PY
seven() { rm -f "$1"; (cd "$work" && 7zz a -tzip $2 "$OLDPWD/$1" a.txt >/dev/null); }
seven deflate64.zip "-mm=Deflate64"
seven bzip2.zip "-mm=BZip2"
seven lzma.zip "-mm=LZMA"
seven xz.zip "-mm=XZ"
seven ppmd.zip "-mm=PPMd -mo=8 -mmem=1m"
seven aes128-deflate.zip "-mem=AES128 -pstave-pw"
seven aes256-lzma.zip "-mem=AES256 -mm=LZMA -pstave-pw"
seven aes256-ppmd.zip "-mem=AES256 -mm=PPMd -pstave-pw"
zstd -q -19 -c "$work/a.txt" > "$work/a.zst"
python3 - "$work/a.txt" "$work/a.zst" zstd.zip <<'PY'
import struct, sys, zlib
plain, packed, out = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), sys.argv[3]
name, crc = b"a.txt", zlib.crc32(open(sys.argv[1], "rb").read())
local = struct.pack("<IHHHIIIIHH", 0x04034B50, 63, 0, 93, 0, crc, len(packed), len(plain), len(name), 0)
central = struct.pack("<IHHHHIIIIHHHHHII", 0x02014B50, 63, 63, 0, 93, 0, crc, len(packed), len(plain),
                      len(name), 0, 0, 0, 0, 0, 0)
body, directory = local + name + packed, central + name
end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(directory), len(body), 0)
open(out, "wb").write(body + directory + end)
PY
# 64-bit records on every entry and at the end, and the longest comment.
rm -f zip64.zip long-comment.zip
(cd "$work" && zip -q -fz "$OLDPWD/zip64.zip" a.txt && zip -q "$OLDPWD/long-comment.zip" a.txt)
python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "a") as z: z.comment = b"c" * 65535' long-comment.zip
# Names: a Unicode Path block over a CP437 name field; CP866 and CP932 names
# (0x5C as a second byte) with neither flag nor block.
python3 - unicode-path.zip cp-names.zip <<'PY'
import struct, sys, zlib
def stored(out, members):
    body = directory = b""
    for name, extra in members:
        data = b"names\n"
        crc = zlib.crc32(data)
        local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0x5A21, crc, len(data), len(data),
                            len(name), len(extra))
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0x5A21, crc, len(data),
                                 len(data), len(name), len(extra), 0, 0, 0, 0, len(body)) + name + extra
        body += local + name + extra + data
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members), len(directory), len(body), 0)
    open(out, "wb").write(body + directory + end)
cp437 = "Grüße.txt".encode("cp437")
block = struct.pack("<BI", 1, zlib.crc32(cp437)) + "Grüße.txt".encode()
stored(sys.argv[1], [(cp437, struct.pack("<HH", 0x7075, len(block)) + block)])
stored(sys.argv[2], [("Привет.txt".encode("cp866"), b""), ("表\\表.txt".encode("cp932"), b"")])
PY
# Times: 7-Zip's NTFS block, Info-ZIP's UT block.
printf 'times\n' > "$work/t.txt"
rm -f ntfs-times.zip ut-times.zip
(cd "$work" && 7zz a -tzip -mtc=on "$OLDPWD/ntfs-times.zip" t.txt >/dev/null && zip -q "$OLDPWD/ut-times.zip" t.txt)
ls -l
