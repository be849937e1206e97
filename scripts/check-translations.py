#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a shipped translation is not complete.

For each catalogue (.ts): every message translated and finished, every plural
form of its language filled, and the same placeholders (%1, %n, %V, %E, %M,
printf forms) as its source. With --lupdate and --sources, the sources are
read again into a copy of each catalogue, so a text the program shows that a
catalogue lacks fails too. With --desktop, each desktop entry, file-manager
menu and metainfo file must carry its names in every shipped language.
"""
import argparse
import collections
import configparser
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# How many plural forms each shipped language has, as Qt counts them.
PLURAL_FORMS = {"en": 2, "de": 2, "fr": 2, "es": 2, "it": 2, "pt": 2, "ru": 3, "pl": 3, "uk": 3, "zh": 1, "ja": 1}

PLACEHOLDER = re.compile(
    r"%L?[1-9n]|%[VEM]|%%|%[-+#0]*(?:\d+|\*)?(?:\.\d+)?(?:hh|h|ll|l|z|j|t|L)?[diouxXeEfgGcsp]")

DESKTOP_KEYS = ("Name", "GenericName", "Comment")
METAINFO_ELEMENTS = ("name", "summary")
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def placeholders(text):
    return collections.Counter(PLACEHOLDER.findall(text or ""))


def message_id(context, message):
    return (context, message.findtext("source") or "", message.findtext("comment") or "")


def language_of(root, path):
    language = root.get("language") or ""
    if not language:
        match = re.search(r"_([a-z]{2}(?:_[A-Z]{2})?)\.ts$", path.name)
        language = match.group(1) if match else ""
    return language


def check_catalogue(path, known_ids=None, shown_name=None):
    """Problems of one catalogue; known_ids: the ids the shipped file has, when
    this is a copy that the sources were read into."""
    shown = shown_name or str(path)
    problems = []
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError) as error:
        return [f"{shown}: cannot be read: {error}"]
    language = language_of(root, path)
    forms = PLURAL_FORMS.get(language.split("_")[0])
    if forms is None:
        return [f"{shown}: no plural rule known for language '{language}'"]
    for context in root.iter("context"):
        context_name = context.findtext("name") or ""
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            where = f"{shown}: {context_name}: \"{source}\""
            translation = message.find("translation")
            kind = translation.get("type") if translation is not None else None
            if kind in ("vanished", "obsolete"):
                continue
            if known_ids is not None and message_id(context_name, message) not in known_ids:
                problems.append(f"{where}: missing")
                continue
            if translation is None or kind == "unfinished":
                problems.append(f"{where}: unfinished")
                continue
            if message.get("numerus") == "yes":
                texts = [form.text or "" for form in translation.findall("numerusform")]
                if len(texts) != forms or not all(texts):
                    problems.append(f"{where}: {sum(1 for t in texts if t)} of {forms} plural forms filled")
                    continue
            else:
                texts = [translation.text or ""]
                if not texts[0]:
                    problems.append(f"{where}: empty")
                    continue
            wanted = placeholders(source)
            for text in texts:
                if placeholders(text) != wanted:
                    problems.append(f"{where}: placeholders {sorted(placeholders(text).elements())} "
                                    f"differ from the source's {sorted(wanted.elements())} in \"{text}\"")
    return problems


def ids_of(path):
    root = ET.parse(path).getroot()
    return {message_id(context.findtext("name") or "", message)
            for context in root.iter("context") for message in context.iter("message")}


def check_against_sources(path, lupdate, sources):
    """Reads the sources into a copy of the catalogue and checks the copy."""
    try:
        known = ids_of(path)
    except (ET.ParseError, OSError) as error:
        return [f"{path}: cannot be read: {error}"]
    with tempfile.TemporaryDirectory() as folder:
        copy = pathlib.Path(folder) / path.name
        shutil.copyfile(path, copy)
        # The English catalogue holds the plural forms only; the sources are English.
        plural_only = ["-pluralonly"] if language_of(ET.parse(path).getroot(), path).startswith("en") else []
        run = subprocess.run([lupdate, "-silent", "-no-obsolete", "-locations", "none", *plural_only, *sources,
                              "-ts", str(copy)],
                             capture_output=True, text=True, check=False)
        if run.returncode != 0:
            return [f"{path}: lupdate failed: {run.stderr.strip()}"]
        return check_catalogue(copy, known, str(path))


def check_desktop_file(path, languages):
    problems = []
    parser = configparser.RawConfigParser(delimiters=("=",), comment_prefixes=("#",), strict=False)
    parser.optionxform = str
    try:
        parser.read(path, encoding="utf-8")
    except configparser.Error as error:
        return [f"{path}: cannot be read: {error}"]
    for section in parser.sections():
        for key in DESKTOP_KEYS:
            if not parser.has_option(section, key):
                continue
            for language in languages:
                if not (parser.get(section, f"{key}[{language}]", fallback="") or "").strip():
                    problems.append(f"{path}: [{section}] {key}[{language}] missing")
    return problems


def check_metainfo(path, languages):
    problems = []
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError) as error:
        return [f"{path}: cannot be read: {error}"]
    for element in METAINFO_ELEMENTS:
        present = {node.get(XML_LANG) for node in root.findall(element) if (node.text or "").strip()}
        for language in languages:
            if language not in present:
                problems.append(f"{path}: <{element} xml:lang=\"{language}\"> missing")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("catalogues", nargs="*", type=pathlib.Path, help=".ts files")
    parser.add_argument("--lupdate", help="lupdate, to read the sources into a copy of each catalogue")
    parser.add_argument("--sources", nargs="*", default=[], help="folders or files the texts come from")
    parser.add_argument("--desktop", nargs="*", default=[], type=pathlib.Path,
                        help="desktop entries, file-manager menus and metainfo files")
    parser.add_argument("--languages", default="de fr es it pt_BR ru pl uk zh_CN ja",
                        help="the shipped languages, as desktop files name them")
    args = parser.parse_args()
    languages = args.languages.split()
    problems = []
    for catalogue in args.catalogues:
        if args.lupdate:
            problems += check_against_sources(catalogue, args.lupdate, args.sources)
        else:
            problems += check_catalogue(catalogue)
    for path in args.desktop:
        if path.suffix == ".xml":
            problems += check_metainfo(path, languages)
        else:
            problems += check_desktop_file(path, languages)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{len(problems)} translation problem(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
