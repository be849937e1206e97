#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package and checks it as a packager would: lintian finds
# nothing (errors, warnings and hints alike) beyond the tags the package
# overrides with its reason; the desktop entry and the software-centre
# metadata validate; the maintainer scripts leave ldconfig alone; and the
# package, unpacked into a scratch root, holds exactly the expected files.
# Usage: scripts/package-check.sh [build-folder]   (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${1:-build-package}
deb=$(./scripts/build-package.sh "$build" | tail -n 1)
echo "package-check: $deb"

fail() {
    echo "package-check: $*" >&2
    exit 1
}

lintian --display-info --fail-on error,warning,info --no-tag-display-limit "$deb" \
    || fail "lintian has findings (above)"

root=$(mktemp -d)
control=$(mktemp -d)
trap 'rm -rf "$root" "$control"' EXIT
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$control"

desktop-file-validate "$root/usr/share/applications/stavemere.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/stavemere.metainfo.xml" || fail "the metainfo is not valid"

# The engine lives in a private folder, so nothing may run ldconfig for it.
if grep -rl ldconfig "$control" >/dev/null; then
    fail "the maintainer scripts or triggers call ldconfig: $(grep -rl ldconfig "$control" | xargs -n1 basename | tr '\n' ' ')"
fi
case ", $(dpkg-deb -f "$deb" Recommends), " in
    *", xdg-utils,"*) ;;
    *) fail "xdg-utils is not recommended" ;;
esac
# Overridden are only the placeholder mail address, the engine's lack of
# fortified calls, which holds only while every file of it is built fortified,
# and machine code that reads as a misspelled word.
overridden=$(grep -v '^#' "$root/usr/share/lintian/overrides/stavemere" | awk 'NF { print $2 }' | sort -u | tr '\n' ' ')
[ "$overridden" = "bogus-mail-host bogus-mail-host-in-debian-changelog hardening-no-fortify-functions spelling-error-in-binary " ] \
    || fail "unexpected lintian overrides: $overridden"
unfortified=$(ninja -C "$build" -t commands unrar | grep -E ' -c [^ ]+\.(cpp|c)' | grep -vc -- '-D_FORTIFY_SOURCE=2' || true)
[ "$unfortified" = 0 ] || fail "$unfortified of the engine's files are built without -D_FORTIFY_SOURCE=2"

expected=$(cat <<'LIST'
usr/
usr/bin/
usr/bin/stavemere
usr/lib/
usr/lib/stavemere/
usr/lib/stavemere/libunrar.so
usr/share/
usr/share/applications/
usr/share/applications/stavemere.desktop
usr/share/doc/
usr/share/doc/stavemere/
usr/share/doc/stavemere/changelog.gz
usr/share/doc/stavemere/copyright
usr/share/icons/
usr/share/icons/hicolor/
usr/share/icons/hicolor/128x128/
usr/share/icons/hicolor/128x128/apps/
usr/share/icons/hicolor/128x128/apps/stavemere.png
usr/share/icons/hicolor/16x16/
usr/share/icons/hicolor/16x16/apps/
usr/share/icons/hicolor/16x16/apps/stavemere.png
usr/share/icons/hicolor/22x22/
usr/share/icons/hicolor/22x22/apps/
usr/share/icons/hicolor/22x22/apps/stavemere.png
usr/share/icons/hicolor/24x24/
usr/share/icons/hicolor/24x24/apps/
usr/share/icons/hicolor/24x24/apps/stavemere.png
usr/share/icons/hicolor/256x256/
usr/share/icons/hicolor/256x256/apps/
usr/share/icons/hicolor/256x256/apps/stavemere.png
usr/share/icons/hicolor/32x32/
usr/share/icons/hicolor/32x32/apps/
usr/share/icons/hicolor/32x32/apps/stavemere.png
usr/share/icons/hicolor/48x48/
usr/share/icons/hicolor/48x48/apps/
usr/share/icons/hicolor/48x48/apps/stavemere.png
usr/share/icons/hicolor/64x64/
usr/share/icons/hicolor/64x64/apps/
usr/share/icons/hicolor/64x64/apps/stavemere.png
usr/share/icons/hicolor/scalable/
usr/share/icons/hicolor/scalable/apps/
usr/share/icons/hicolor/scalable/apps/stavemere.svg
usr/share/kio/
usr/share/kio/servicemenus/
usr/share/kio/servicemenus/stavemere-compress.desktop
usr/share/kio/servicemenus/stavemere-unpack.desktop
usr/share/lintian/
usr/share/lintian/overrides/
usr/share/lintian/overrides/stavemere
usr/share/man/
usr/share/man/man1/
usr/share/man/man1/stavemere.1.gz
usr/share/metainfo/
usr/share/metainfo/stavemere.metainfo.xml
usr/share/nemo/
usr/share/nemo/actions/
usr/share/nemo/actions/stavemere-compress.nemo_action
usr/share/nemo/actions/stavemere-unpack.nemo_action
usr/share/stavemere/
usr/share/stavemere/translations/
usr/share/stavemere/translations/stavemere_de.qm
usr/share/stavemere/translations/stavemere_en.qm
usr/share/stavemere/translations/stavemere_es.qm
usr/share/stavemere/translations/stavemere_fr.qm
usr/share/stavemere/translations/stavemere_it.qm
usr/share/stavemere/translations/stavemere_ja.qm
usr/share/stavemere/translations/stavemere_pl.qm
usr/share/stavemere/translations/stavemere_pt_BR.qm
usr/share/stavemere/translations/stavemere_ru.qm
usr/share/stavemere/translations/stavemere_uk.qm
usr/share/stavemere/translations/stavemere_zh_CN.qm
LIST
)
actual=$(cd "$root" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | LC_ALL=C sort)
if [ "$actual" != "$(echo "$expected" | LC_ALL=C sort)" ]; then
    diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual") >&2 || true
    fail "the package's files differ from the expected list (< expected, > packaged)"
fi

# The packaged program answers without a display.
[ "$("$root/usr/bin/stavemere" --version)" = "Stavemere $(dpkg-deb -f "$deb" Version)" ] \
    || fail "the packaged program does not give the package's version"
echo "package-check: lintian clean, entry and metainfo valid, $(echo "$actual" | grep -vc '/$') files as expected"
