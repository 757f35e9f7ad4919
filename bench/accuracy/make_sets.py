#!/usr/bin/env python3
"""Builds the development sets of the accuracy benchmark.

    python3 bench/accuracy/make_sets.py --tree CACHE/tree --pinyin-pro DIR --out bench/accuracy

CACHE/tree holds the unpacked packages named in SOURCES below (one
directory per package, as data/fetch-sources.sh unpacks them); DIR is a
node_modules directory with the npm package pinyin-pro. Text is cut into
clauses at punctuation, Latin letters, digits and white space; a clause is
kept when it has 4 to 16 characters, all of them common simplified Han
characters. A clause that occurs anywhere in the documentation text whose
word sequences data/generate.py counts (its DOMAIN_TEXT packages, which must
be unpacked in CACHE/tree too) is left out, so no measured clause is part of
the statistics. Clauses are deduplicated and a fixed, hash-chosen sample of
each source is written as `hanzi<TAB>pinyin`, the pinyin from pinyin-pro
without tones (ü written v), one file per source. The output depends only on
the inputs.
"""

import argparse
import gettext
import glob
import gzip
import hashlib
import html
import json
import os
import re
import subprocess
import sys
import zipfile

# set name -> (package, file patterns, reader)
SOURCES = {
    "tech-gimp-help": ("gimp-help-zh-cn", ["usr/share/gimp/2.0/help/zh_CN/*.html"], "html"),
    "tech-debian-faq": ("debian-faq-zh-cn", ["usr/share/doc/debian/FAQ/debian-faq.zh-cn.txt.gz"], "text"),
    "tech-maint-guide": ("maint-guide-zh-cn", ["usr/share/doc/maint-guide-zh-cn/maint-guide.zh-cn.txt.gz"], "text"),
    "tech-debian-edu": ("debian-edu-doc-zh-cn", ["usr/share/doc/debian-edu-doc-zh-cn/*.html"], "html"),
    "narr-warzone2100": ("warzone2100-data", ["usr/share/locale/zh_CN/LC_MESSAGES/warzone2100.mo"], "mo"),
    "narr-freeciv": ("freeciv-data", ["usr/share/locale/zh_CN/LC_MESSAGES/freeciv-*.mo"], "mo"),
    "narr-supertux": ("supertux-data", ["usr/share/games/supertux2/levels/*/zh_CN.po",
                                         "usr/share/games/supertux2/locale/zh_CN.po"], "po"),
    # Only messages of at least PROSE_MIN_HAN Han characters, which leaves
    # out the names of items, places and actions: those that speak in the
    # first person (我) are dialogue, the others descriptions and stories.
    "narr-cdda-talk": ("cataclysm-dda-data", ["usr/share/locale/zh_CN/LC_MESSAGES/cataclysm-dda.mo"],
                       "mo-talk"),
    "narr-cdda-prose": ("cataclysm-dda-data", ["usr/share/locale/zh_CN/LC_MESSAGES/cataclysm-dda.mo"],
                        "mo-prose"),
}
PROSE_MIN_HAN = 20
PER_SET = 320

HAN = re.compile(r"[\u4e00-\u9fff]+")
SPLIT = re.compile(r"[^\u4e00-\u9fff]+")


def read_text(path, reader):
    opener = gzip.open if path.endswith(".gz") else open
    if reader in ("mo", "mo-talk", "mo-prose"):
        with open(path, "rb") as f:
            cat = gettext.GNUTranslations(f)._catalog
        texts = [v for k, v in sorted(cat.items(), key=lambda kv: str(kv[0])) if k]
        if reader != "mo":
            texts = [v for v in texts if sum(map(len, HAN.findall(v))) >= PROSE_MIN_HAN
                     and ("我" in v) == (reader == "mo-talk")]
        return "\n".join(texts)
    with opener(path, "rt", encoding="utf-8", errors="replace") as f:
        t = f.read()
    if reader == "html":
        t = re.sub(r"(?is)<(script|style)\b.*?</\1>", " ", t)
        t = html.unescape(re.sub(r"<[^>]+>", " ", t))
    elif reader == "po":
        # Only the translations: msgstr and the string lines that continue it.
        out, inside = [], False
        for line in t.splitlines():
            if line.startswith("msgstr"):
                inside = True
            elif not line.startswith('"'):
                inside = False
            if inside:
                out.append(line)
        t = "\n".join(out).replace("\\n", "\n")
    return t


def common_chars(tree):
    """Characters of GB 2312 that Unihan's kTGHZ2013 lists too: common
    simplified characters, so clauses avoid rare or traditional forms."""
    gb = set()
    for hi in range(0xB0, 0xF8):
        for lo in range(0xA1, 0xFF):
            try:
                gb.add(bytes([hi, lo]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    import bz2
    path = os.path.join(tree, "unicode-data/usr/share/unicode/Unihan_Readings.txt.bz2")
    tg = set()
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if "\tkTGHZ2013\t" in line:
                tg.add(chr(int(line.split("\t", 1)[0][2:], 16)))
    return gb & tg


def counted_text(tree):
    """All Han runs of the text the dictionary generator counts, joined."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../data"))
    import generate

    runs = set()
    for package, pattern in generate.DOMAIN_TEXT:
        for path in sorted(glob.glob(os.path.join(tree, package, pattern))):
            for text in generate.read_domain_file(path):
                runs.update(generate.HAN_RUN.findall(text))
    return "\n".join(sorted(runs))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tree", required=True)
    ap.add_argument("--pinyin-pro", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    ok_chars = common_chars(a.tree)
    counted = counted_text(a.tree)
    chosen = {}
    for name, (package, patterns, reader) in SOURCES.items():
        clauses = set()
        for pat in patterns:
            for path in sorted(glob.glob(os.path.join(a.tree, package, pat))):
                for piece in SPLIT.split(read_text(path, reader)):
                    if 4 <= len(piece) <= 16 and all(c in ok_chars for c in piece):
                        clauses.add(piece)
        clauses = {c for c in clauses if c not in counted}
        ranked = sorted(clauses, key=lambda c: hashlib.sha256(c.encode()).hexdigest())
        chosen[name] = ranked
        print(f"{name}: {len(clauses)} clauses", file=sys.stderr)
    # pinyin-pro: one call for every candidate clause.
    every = sorted({c for r in chosen.values() for c in r[: PER_SET * 2]})
    script = (
        "const {pinyin}=require('pinyin-pro');const fs=require('fs');"
        "const lines=fs.readFileSync(0,'utf8').split('\\n').filter(Boolean);"
        "const out=lines.map(l=>pinyin(l,{toneType:'none',type:'array',v:true}).join(' '));"
        "process.stdout.write(JSON.stringify(out));"
    )
    env = dict(os.environ, NODE_PATH=a.pinyin_pro)
    res = subprocess.run(["node", "-e", script], input="\n".join(every), capture_output=True,
                         text=True, env=env, check=True)
    readings = dict(zip(every, json.loads(res.stdout)))
    for name, ranked in chosen.items():
        rows = []
        for c in ranked:
            syl = readings[c].split(" ")
            # Every character one plain syllable (no n, ng, m or erhua r).
            if len(syl) != len(c) or not all(re.fullmatch(r"[a-z]*[aeiouv][a-z]*", s) for s in syl):
                continue
            rows.append(f"{c}\t{''.join(syl)}")
            if len(rows) == PER_SET:
                break
        with open(os.path.join(a.out, name + ".tsv"), "w", encoding="utf-8") as f:
            f.write("\n".join(sorted(rows)) + "\n")
        print(f"{name}: wrote {len(rows)}", file=sys.stderr)


if __name__ == "__main__":
    main()
