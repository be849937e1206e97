#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The translation check fails on each kind of broken catalogue and passes a
sound one. Run with the check script's path and lupdate's."""
import pathlib
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = sys.argv.pop(1)
LUPDATE = sys.argv.pop(1)

SOURCE = textwrap.dedent("""\
    #include <QCoreApplication>
    const char* a = QT_TRANSLATE_NOOP("Box", "Cannot open %1");
    const char* b = QT_TRANSLATE_NOOP("Box", "%V: CRC error");
    const char* c = QT_TRANSLATE_NOOP("Box", "Wrote %s of %d");
    const char* d = QT_TRANSLATE_N_NOOP("Box", "%n more");
    """)

# The sound translations, by source; each case breaks one.
SOUND = {
    "Cannot open %1": "Не удалось открыть %1",
    "%V: CRC error": "%V: ошибка CRC",
    "Wrote %s of %d": "Записано %s из %d",
    "%n more": ["ещё %n", "ещё %n", "ещё %n"],
}


def catalogue(translations, language="ru_RU", extra=""):
    messages = []
    for source, text in translations.items():
        if isinstance(text, list):
            forms = "".join(f"<numerusform>{form}</numerusform>" for form in text)
            messages.append(f'<message numerus="yes"><source>{source}</source><translation>{forms}</translation></message>')
        elif text is None:
            messages.append(f'<message><source>{source}</source><translation type="unfinished"></translation></message>')
        else:
            messages.append(f"<message><source>{source}</source><translation>{text}</translation></message>")
    return (f'<?xml version="1.0" encoding="utf-8"?><!DOCTYPE TS><TS version="2.1" language="{language}">'
            f'<context><name>Box</name>{"".join(messages)}{extra}</context></TS>')


def with_change(source, text):
    changed = dict(SOUND)
    if text is Ellipsis:
        del changed[source]
    else:
        changed[source] = text
    return changed


DESKTOP = "[Desktop Entry]\nName=Stavemere\nName[de]=Stavemere\nComment=Unpack\nComment[de]=Entpacken\n"
METAINFO = ('<?xml version="1.0"?><component><name>Stavemere</name><name xml:lang="de">Stavemere</name>'
            '<summary>Unpack</summary><summary xml:lang="de">Entpacken</summary></component>')


class CheckTranslations(unittest.TestCase):
    def run_check(self, ts_text, desktop=DESKTOP, metainfo=METAINFO):
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            (folder / "src.cpp").write_text(SOURCE, encoding="utf-8")
            ts = folder / "app_ru.ts"
            ts.write_text(ts_text, encoding="utf-8")
            (folder / "app.desktop").write_text(desktop, encoding="utf-8")
            (folder / "app.metainfo.xml").write_text(metainfo, encoding="utf-8")
            run = subprocess.run([sys.executable, CHECK, "--lupdate", LUPDATE, "--sources", str(folder / "src.cpp"),
                                  "--languages", "de", "--desktop", str(folder / "app.desktop"),
                                  str(folder / "app.metainfo.xml"), "--", str(ts)],
                                 capture_output=True, text=True, check=False)
            return run.returncode, run.stderr

    def test_a_sound_catalogue_passes(self):
        status, errors = self.run_check(catalogue(SOUND))
        self.assertEqual(status, 0, errors)

    def test_each_fault_fails_with_its_reason(self):
        cases = [
            ("unfinished", catalogue(with_change("Cannot open %1", None)), '"Cannot open %1": unfinished'),
            ("missing", catalogue(with_change("%V: CRC error", ...)), '"%V: CRC error": missing'),
            ("lost %1", catalogue(with_change("Cannot open %1", "Не удалось открыть")), "placeholders"),
            ("%V became %E", catalogue(with_change("%V: CRC error", "%E: ошибка CRC")), "placeholders"),
            ("lost printf form", catalogue(with_change("Wrote %s of %d", "Записано %s")), "placeholders"),
            ("added printf form", catalogue(with_change("Cannot open %1", "%s: %1")), "placeholders"),
            ("plural form empty", catalogue(with_change("%n more", ["ещё %n", "ещё %n", ""])), "2 of 3 plural forms"),
            ("plural form lost %n", catalogue(with_change("%n more", ["ещё %n", "ещё", "ещё %n"])), "placeholders"),
            ("too few plural forms", catalogue(with_change("%n more", ["ещё %n", "ещё %n"])), "2 of 3 plural forms"),
            ("unknown language", catalogue(SOUND, language="xx"), "no plural rule"),
            ("not XML", "<TS><context>", "cannot be read"),
        ]
        for name, ts_text, reason in cases:
            with self.subTest(name):
                status, errors = self.run_check(ts_text)
                self.assertEqual(status, 1, errors)
                self.assertIn(reason, errors)

    def test_desktop_files_need_every_language(self):
        status, errors = self.run_check(catalogue(SOUND), desktop=DESKTOP.replace("Comment[de]=Entpacken\n", ""))
        self.assertEqual(status, 1)
        self.assertIn("Comment[de] missing", errors)
        status, errors = self.run_check(catalogue(SOUND), metainfo=METAINFO.replace(' xml:lang="de">Entpacken', ">x"))
        self.assertEqual(status, 1)
        self.assertIn('<summary xml:lang="de"> missing', errors)


if __name__ == "__main__":
    unittest.main()
