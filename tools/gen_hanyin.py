#!/usr/bin/env python3
"""Generates the built-in pinyin table (src/engine/hanyindata.cpp) from Unicode's Unihan
readings (Debian package unicode-data: /usr/share/unicode/Unihan_Readings.txt.bz2).

Selection:
  * the characters U+4E00..U+9FA5 that have a kTGHZ2013 or a kXHC1983 reading;
  * a character's syllables are the toneless union of its kTGHZ2013 readings, its kXHC1983
    readings and its first kMandarin value;
  * a syllable is written as its initial in upper case followed by its final in lower case,
    u-umlaut written v (also after J, Q, X and Y: ju -> Jv, yuan -> Yvan);
  * readings that the 23 initials and 37 finals cannot split are dropped and listed.

The same run writes the usual readings of polyphonic characters (one surname and one
given-name reading each): the given-name reading is the character's first kMandarin value
(toneless) unless GIVEN_READINGS names another one, the surname reading the given-name
reading unless SURNAME_READINGS names another one.
The program compiles them in (HanYin::usualReadingsJson) so the local service serves the
"多音字常用音" list from this very table.

Standard library only. Usage:
  tools/gen_hanyin.py [--unihan PATH] [--out PATH]
"""

import argparse
import bz2
import os
import sys
import unicodedata

INITIALS = ["B", "P", "M", "F", "D", "T", "N", "L", "G", "K", "H", "J", "Q", "X",
            "ZH", "CH", "SH", "R", "Z", "C", "S", "Y", "W"]
FINALS = ["a", "o", "e", "i", "u", "v", "ai", "ei", "ui", "ao", "ou", "iu", "ie", "ve", "er",
          "an", "en", "in", "un", "vn", "ang", "eng", "ing", "ong", "uan", "van", "n", "ng",
          "iang", "ian", "iao", "ua", "ia", "uang", "uai", "uo", "iong"]

# Usual surname readings that differ from the character's first Mandarin reading.
SURNAME_READINGS = {
    "单": "SHan", "解": "Xie", "仇": "Qiu", "朴": "Piao", "区": "ou", "查": "ZHa", "盖": "Ge",
    "缪": "Miao", "覃": "Qin", "翟": "ZHai", "秘": "Bi", "召": "SHao", "员": "Yvn",
    "种": "CHong", "繁": "Po", "折": "SHe", "曾": "Zeng", "句": "Gou", "过": "Guo",
    "贾": "Jia", "柏": "Bai", "藏": "Zang", "莘": "SHen", "隗": "Wei", "都": "Du",
    "车": "CHe", "纪": "Ji", "燕": "Yan", "华": "Hua", "任": "Ren", "宿": "Su",
    "长": "CHang", "重": "CHong", "乐": "Yve", "薄": "Bo", "朝": "CHao",
}

# Usual given-name readings that differ from the character's first Mandarin reading.
GIVEN_READINGS = {"长": "CHang", "朝": "ZHao"}

FIRST = 0x4E00
LAST = 0x9FA5
TONE_MARKS = {"\u0300", "\u0301", "\u0304", "\u030C"}  # grave, acute, macron, caron


def toneless(reading):
    """Lower-case toneless spelling with v for u-umlaut; e-circumflex stays as it is."""
    out = []
    for ch in unicodedata.normalize("NFD", reading.strip().lower()):
        if ch in TONE_MARKS:
            continue
        if ch == "\u0308":  # diaeresis: u-umlaut
            if out and out[-1] == "u":
                out[-1] = "v"
                continue
        out.append(ch)
    return unicodedata.normalize("NFC", "".join(out))


def written(syllable):
    """The written form (initial upper case, final lower case) or None when it does not split."""
    for ini in sorted(INITIALS, key=len, reverse=True):
        low = ini.lower()
        if syllable.startswith(low) and len(syllable) > len(low):
            fin = syllable[len(low):]
            if ini in ("J", "Q", "X", "Y") and fin.startswith("u"):
                fin = "v" + fin[1:]
            if fin in FINALS:
                return ini + fin
    if syllable in FINALS:
        return syllable
    if syllable.upper() in INITIALS:
        return syllable.upper()
    return None


def split_written(text):
    """(initial, final) of a written syllable: the run of upper-case letters, then the rest."""
    i = 0
    while i < len(text) and "A" <= text[i] <= "Z":
        i += 1
    return text[:i], text[i:]


def read_fields(path):
    fields = {}
    opener = bz2.open if path.endswith(".bz2") else open
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, field, value = line.rstrip("\n").split("\t", 2)
            code = int(cp[2:], 16)
            if FIRST <= code <= LAST and field in ("kTGHZ2013", "kXHC1983", "kMandarin"):
                fields.setdefault(chr(code), {})[field] = value
    return fields


def dictionary_readings(value):
    """Readings of a kTGHZ2013 / kXHC1983 value: 'loc[,loc]:reading' entries split at blanks."""
    return [entry.split(":", 1)[1] for entry in value.split() if ":" in entry]


def build(fields):
    """Gives (syllables: {written: [chars]}, usual: [(char, surname, given)], dropped)."""
    by_syllable = {}
    first_reading = {}
    dropped = []
    for ch in sorted(fields):
        f = fields[ch]
        if "kTGHZ2013" not in f and "kXHC1983" not in f:
            continue
        raw = []
        for key in ("kTGHZ2013", "kXHC1983"):
            if key in f:
                raw += dictionary_readings(f[key])
        mandarin = f["kMandarin"].split()[0] if "kMandarin" in f else None
        if mandarin:
            raw.append(mandarin)
        for r in raw:
            w = written(toneless(r))
            if w is None:
                if (ch, r) not in dropped:
                    dropped.append((ch, r))
                continue
            chars = by_syllable.setdefault(w, [])
            if ch not in chars:
                chars.append(ch)
        preferred = [mandarin] if mandarin else []
        preferred += raw
        for r in preferred:
            w = written(toneless(r))
            if w is not None:
                first_reading[ch] = w
                break
    readings_of = {}
    for syl in sorted(by_syllable, key=lambda s: (s.lower(), s)):
        for ch in by_syllable[syl]:
            readings_of.setdefault(ch, []).append(syl)
    usual = []
    for ch in sorted(readings_of):
        if len(readings_of[ch]) < 2:
            continue
        given = first_reading[ch]
        if GIVEN_READINGS.get(ch, given) in readings_of[ch]:
            given = GIVEN_READINGS.get(ch, given)
        else:
            print(f"gen_hanyin: given-name reading of {ch} is not in the table", file=sys.stderr)
        surname = SURNAME_READINGS.get(ch, given)
        if surname not in readings_of[ch]:
            print(f"gen_hanyin: surname reading {surname} of {ch} is not in the table",
                  file=sys.stderr)
            surname = given
        usual.append((ch, surname, given))
    return by_syllable, usual, dropped


def cpp_string(text, per_line=36, indent="     "):
    parts = [text[i:i + per_line] for i in range(0, len(text), per_line)] or [""]
    return ("\n" + indent).join('u"' + p + '"' for p in parts)


def emit(by_syllable, usual, dropped, source_note):
    syllables = sorted(by_syllable, key=lambda s: (s.lower(), s))
    out = []
    out.append("// clang-format off")
    out.append("// GENERATED by tools/gen_hanyin.py -- do not edit; run the script again.")
    out.append("//")
    out.append("// Derived from " + source_note + ",")
    out.append("// Copyright (c) 1991-2022 Unicode, Inc., used under the Unicode licence")
    out.append("// (resources/licenses/unicode.txt). This is a MODIFIED form of that data file:")
    out.append("// only U+4E00..U+9FA5 with kTGHZ2013 or kXHC1983 readings, tones removed,")
    out.append("// readings regrouped by toneless syllable, u-umlaut written v, and readings the")
    out.append("// initials and finals cannot split left out: "
               + (", ".join(f"{c} {r}" for c, r in dropped) if dropped else "none") + ".")
    out.append("")
    out.append('#include "engine/hanyin.h"')
    out.append("")
    out.append("namespace HanYin::data {")
    out.append("")
    out.append(f"const int kSyllableCount = {len(syllables)};")
    out.append("")
    out.append("const SyllableRow kSyllables[] = {")
    for s in syllables:
        out.append(f'    {{u"{s}",')
        out.append("     " + cpp_string("".join(by_syllable[s])) + "},")
    out.append("};")
    out.append("")
    out.append(f"const int kUsualCount = {len(usual)};")
    out.append("")
    out.append("const UsualRow kUsual[] = {")
    for ch, surname, given in usual:
        out.append(f'    {{u\'{ch}\', u"{surname}", u"{given}"}},')
    out.append("};")
    out.append("")
    out.append("} // namespace HanYin::data")
    out.append("")
    return "\n".join(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--unihan", default="/usr/share/unicode/Unihan_Readings.txt.bz2")
    ap.add_argument("--out", default=os.path.join(here, "..", "src", "engine", "hanyindata.cpp"))
    args = ap.parse_args()
    if not os.path.exists(args.unihan):
        sys.exit(f"gen_hanyin: {args.unihan} is missing (apt-get install unicode-data)")
    fields = read_fields(args.unihan)
    version = "Unihan_Readings.txt"
    opener = bz2.open if args.unihan.endswith(".bz2") else open
    with opener(args.unihan, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("# Unicode version:"):
                version += " (Unicode " + line.split(":", 1)[1].strip() + ")"
                break
    by_syllable, usual, dropped = build(fields)
    for ch, r in dropped:
        print(f"gen_hanyin: dropped U+{ord(ch):04X} {ch} {r}")
    chars = {c for cs in by_syllable.values() for c in cs}
    entries = sum(len(cs) for cs in by_syllable.values())
    print(f"gen_hanyin: {len(by_syllable)} syllables, {entries} entries, {len(chars)} characters, "
          f"{len(usual)} polyphonic, {len(dropped)} readings dropped")
    text = emit(by_syllable, usual, dropped, version)
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
