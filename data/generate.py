#!/usr/bin/env python3
"""Builds the eight base dictionaries from the unpacked source packages.

    python3 data/generate.py --sources CACHE/tree --out data/dict
    python3 data/generate.py --check data/dict

The sources are the trees that data/fetch-sources.sh unpacks (one folder per
package of data/sources.lock). The output is deterministic: every collection
is sorted before it is written, no time stamps or paths enter the files, so
the same sources give byte-identical files.

Scales. Word frequencies and Wubi weights are occurrences per 10^9 tokens,
character frequencies occurrences per 10^7 tokens, with the token counts of
pinyin_simp (words and stand-alone characters) as the reference corpus. The
sentence search adds log10(f + 1) - 9 + n for a word of n characters and
log10(c + 1) - 6 for a single character, so with these scales it ranks paths
as a unigram language model would. Other word lists are mapped onto the scale
by the median log ratio over the items they share with pinyin_simp; every
frequency is then a mixture of those counts, two word trigram models of
general text (the open-gram model of sunpinyin-data and the model of
libime-data-language-model) and counts of segmented documentation text (see
data/README.md).

Only the Python 3 standard library is used; the two libime dump tools
(libime_tabledict, libime_pinyindict from libime-bin) read the binary tables,
tslminfo (sunpinyin-utils) prints the open-gram model, and read_kenlm_trie
below reads the libime model's KenLM binary file.
"""

import argparse
import bisect
import bz2
import collections
import gettext
import glob
import html
import itertools
import json
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ET

# Words admitted to pinyin_word.dict in all (Wubi words first, then the most
# frequent other words); the phrases come on top.
MAX_WORDS = 130_000
# Word sequences of the two language models and of the documentation text
# added as phrases, the most frequent first, when they occur at least
# PHRASE_MIN_ASSOCIATION times as often as their words would by chance
# (2 rather than 3 lets in sequences around the commonest particles,
# 喜欢的, 没有了, 了什么: half a point more on everyday prose and dialogue,
# nothing lost on technical text).
#
# Past the PHRASES_KEPT_WHOLE most frequent, a sequence is added only when
# the words alone would not give it as the first candidate of its pinyin
# (see FirstCandidate): a sequence the words already compose adds little
# beyond steering the search at its edges, which the frequent ones do most,
# while the same room spent on sequences the words get wrong buys context.
# The count is what the engine's text loader (a start without a fitting
# compiled image) holds within 64 MiB once the pinyin data are installed:
# 275,000 phrases give about 405,000 lines and 60 MiB; 470,000 phrases
# (600,000 lines, three times the word list before phrases) bought one point
# more and needed 82 MiB.
MAX_PHRASES = 275_000
PHRASES_KEPT_WHOLE = 50_000
PHRASE_MIN_ASSOCIATION = 2
# Weights of the four frequency estimates mixed into every word, character
# and phrase frequency: the counted word lists (Wubi 86 table, pinyin_simp,
# jieba; web text with forum noise), the open-gram model (balanced general
# text), the libime model (general text of many kinds, larger) and
# the segmented documentation text.
WEIGHT_COUNTED = 0.25
WEIGHT_OPENGRAM = 1.0
WEIGHT_LIBIME = 2.0
WEIGHT_DOMAIN = 0.3
# Junction pairs (last character of a word, first of the next) kept in
# bigram.dict: at least this many times chance, and at least this often per
# 10^9 tokens.
JUNCTION_MIN_ASSOCIATION = 10
JUNCTION_MIN_FREQ = 100
# Greetings are typed far more often than written, so text counts rank them
# below words that share their initials (nh: 女孩 before 你好): the mixed
# frequency of every word and phrase holding one (你好, 你好吗) is multiplied
# by this.
TYPED_MORE_THAN_WRITTEN = {"你好": 4}

# An emoji key yields to every word it is on the way to, and to a phrase
# when the phrase is at least this frequent (per 10^9).
EMOJI_YIELDS_TO_PHRASES = 1000

# Longest word taken from the word lists outside the Wubi tables.
MAX_WORD_CHARS = 8
# A secondary reading is kept when it carries at least this share of the
# character's use (see choose_readings for the other conditions).
SECONDARY_SHARE = 0.05
# The character steps show this many characters of a reading.
READING_PAGE = 12
# Secondary readings of very common characters where the rule of
# choose_readings decides against everyday use: 还 is typed as huan (还钱),
# while 都 heading the du list would push 度 and 读 down.
KEEP_READINGS = {("还", "huan")}
DROP_READINGS = {("都", "du")}

# Readings that are consonants alone. As syllables they would let the greedy
# cut take keys such as hm, nm or ng as syllables, and the initials steps for
# those keys would never run.
CONSONANT_ONLY = frozenset(["m", "n", "ng", "hm", "hng", "r"])

# Unicode White_Space: these separate fields in the dictionary loaders, so
# no word, code or emoji may contain one.
WHITE_SPACE = frozenset(
    [0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680]
    + list(range(0x2000, 0x200B))
    + [0x2028, 0x2029, 0x202F, 0x205F, 0x3000]
)

# Keys for which the ranking below picks a rarer emoji than people mean.
EMOJI_OVERRIDES = {
    "happy": "😊",
    "smile": "😊",
    "smiley": "😃",
    "heart": "❤️",
    "love": "❤️",
    "laugh": "😂",
    "moon": "🌙",
    "star": "⭐",
    "like": "👍",
    "kiss": "😘",
    "angry": "😠",
    "thanks": "🙏",
    "ball": "⚽",
    "flower": "🌸",
    "plane": "✈️",
    "snow": "❄️",
    "lock": "🔒",
    "music": "🎵",
    "cross": "❌",
    "crying": "😢",
    "photo": "📷",
}

SYLLABLE_RE = re.compile(r"^[a-z]+$")


def log(*args):
    print("generate:", *args, file=sys.stderr)


# ---------------------------------------------------------------- helpers


def is_han(ch):
    cp = ord(ch)
    return (
        0x3400 <= cp <= 0x4DBF
        or 0x4E00 <= cp <= 0x9FFF
        or 0xF900 <= cp <= 0xFAFF
        or 0x20000 <= cp <= 0x2FA1F
        or 0x30000 <= cp <= 0x323AF
    )


def has_white_space(text):
    return any(ord(c) in WHITE_SPACE for c in text)


def typed_factor(text):
    """How much more often `text` is typed than written: the factor of each
    greeting it holds, so that a phrase or word around a greeting (你好吗)
    rises with it, whichever words the sources cut it into."""
    f = 1
    for greeting, factor in TYPED_MORE_THAN_WRITTEN.items():
        if greeting in text:
            f *= factor
    return f


def norm_syllable(raw):
    """Lower-case ASCII spelling of one pinyin syllable, or None.

    Tone marks and tone digits go; u with diaeresis (and u:) becomes v,
    except after j, q, x and y, where it is written u; lve and nve become
    lue and nue (the alternative spellings are added where they are used).
    """
    s = raw.strip().lower().replace("u:", "v")
    s = unicodedata.normalize("NFD", s)
    out = []
    for c in s:
        if c == "\u0308":
            if out and out[-1] == "u":
                out[-1] = "v"
            continue
        if unicodedata.combining(c):
            continue
        if c in "012345":
            continue
        out.append(c)
    s = "".join(out)
    if not SYLLABLE_RE.match(s):
        return None
    if s[0] in "jqxy" and "v" in s:
        s = s.replace("v", "u")
    if s in ("lve", "nve"):
        s = s[0] + "ue"
    return s


def alt_spelling(syl):
    """The second spelling users type for lue and nue."""
    if syl in ("lue", "nue"):
        return syl[0] + "ve"
    return None


def median(values):
    v = sorted(values)
    n = len(v)
    if n == 0:
        raise ValueError("median of nothing")
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def median_log_ratio(pairs):
    """Median of log10(a / b) over pairs with both positive."""
    return median([math.log10(a / b) for a, b in pairs if a > 0 and b > 0])


def scaled(value, factor):
    """round(value * factor); a positive value never becomes 0."""
    if value <= 0:
        return 0
    return max(1, min(4294967295, int(math.floor(value * factor + 0.5))))


def fuzzy_canonical(s):
    if len(s) >= 2:
        for a, b in (("zh", "z"), ("ch", "c"), ("sh", "s")):
            if s.startswith(a):
                s = b + s[2:]
                break
    if len(s) >= 3:
        for a, b in (("ang", "an"), ("eng", "en"), ("ing", "in")):
            if s.endswith(a):
                s = s[:-3] + b
                break
    return s


def read_yaml_table(path):
    """Rows of a rime .dict.yaml body: the tab-separated lines after the
    '...' that ends the header, without '#' lines."""
    rows = []
    with open(path, encoding="utf-8") as f:
        in_body = False
        for line in f:
            line = line.rstrip("\n")
            if not in_body:
                if line == "...":
                    in_body = True
                continue
            if not line or line.startswith("#"):
                continue
            rows.append(line.split("\t"))
    return rows


def run_dump(tool, src, workdir):
    out = os.path.join(workdir, os.path.basename(src) + ".txt")
    subprocess.run([tool, "-d", src, out], check=True, stdout=subprocess.DEVNULL)
    with open(out, encoding="utf-8") as f:
        return f.read().splitlines()


# ---------------------------------------------------------------- sources


class Sources:
    """Everything read from the source packages, as plain Python data."""

    def __init__(self, root):
        self.root = root

    def path(self, *parts):
        p = os.path.join(self.root, *parts)
        if not os.path.exists(p):
            raise SystemExit(f"generate: missing source file {p}")
        return p

    def load(self):
        self.load_wubi86()
        self.load_wubi98()
        self.load_pinyin_simp()
        self.load_unihan()
        self.load_sc()
        self.load_jieba()
        self.load_pinyin_pro()
        self.load_simplified()
        self.load_opengram()
        self.load_libime_lm()
        self.load_domain_text()

    def load_wubi86(self):
        p = self.path("rime-data-wubi", "usr/share/rime-data/wubi86.dict.yaml")
        self.wubi86_raw = []  # (word, code, raw weight) in file order
        for row in read_yaml_table(p):
            if len(row) < 2:
                continue
            word, code = row[0], row[1]
            weight = float(row[2]) if len(row) > 2 and row[2] else 0.0
            self.wubi86_raw.append((word, code, weight))
        log(f"wubi86 source: {len(self.wubi86_raw)} entries")

    def load_wubi98(self):
        p = self.path("fcitx5-table-wubi98", "usr/share/fcitx5/table/wubi98.main.dict")
        with tempfile.TemporaryDirectory() as tmp:
            lines = run_dump("libime_tabledict", p, tmp)
        self.wubi98_raw = []  # (word, code) in table order
        in_data = False
        for line in lines:
            if not in_data:
                in_data = line.strip() == "[Data]"
                continue
            parts = line.split(" ")
            if len(parts) != 2:
                continue
            code, word = parts
            self.wubi98_raw.append((word, code))
        log(f"wubi98 source: {len(self.wubi98_raw)} entries")

    def load_pinyin_simp(self):
        p = self.path("rime-data-pinyin-simp", "usr/share/rime-data/pinyin_simp.dict.yaml")
        # (text, [syllables] or None, count) in file order
        self.ps_rows = []
        for row in read_yaml_table(p):
            if len(row) < 2:
                continue
            text = row[0]
            count = int(row[2]) if len(row) > 2 and row[2] else 0
            syls = [norm_syllable(s) for s in row[1].split(" ")]
            if any(s is None for s in syls):
                syls = None
            self.ps_rows.append((text, syls, count))
        self.total_tokens = sum(c for _, _, c in self.ps_rows)
        log(f"pinyin_simp: {len(self.ps_rows)} lines, {self.total_tokens} tokens")

    def load_unihan(self):
        p = self.path("unicode-data", "usr/share/unicode/Unihan_Readings.txt.bz2")
        # char -> readings in source order, per field
        self.mandarin = {}
        self.tghz = {}
        self.xhc = {}
        self.hanyu = {}
        self.pinlu = {}  # char -> {reading: count}
        with bz2.open(p, "rt", encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                cp, field, value = line.rstrip("\n").split("\t", 2)
                ch = chr(int(cp[2:], 16))
                if field == "kMandarin":
                    self.mandarin[ch] = [norm_syllable(v) for v in value.split()]
                elif field == "kHanyuPinlu":
                    d = {}
                    for item in value.split():
                        m = re.match(r"^(.+)\((\d+)\)$", item)
                        if m:
                            s = norm_syllable(m.group(1))
                            if s:
                                d[s] = d.get(s, 0) + int(m.group(2))
                    self.pinlu[ch] = d
                elif field in ("kTGHZ2013", "kXHC1983", "kHanyuPinyin"):
                    target = {"kTGHZ2013": self.tghz, "kXHC1983": self.xhc,
                              "kHanyuPinyin": self.hanyu}[field]
                    out = []
                    for item in value.split():
                        for r in item.split(":", 1)[-1].split(","):
                            out.append(norm_syllable(r))
                    target[ch] = out
        for table in (self.mandarin, self.tghz, self.xhc, self.hanyu):
            for ch in list(table):
                table[ch] = [r for r in table[ch] if r]
        log(f"Unihan: kMandarin {len(self.mandarin)}, kTGHZ2013 {len(self.tghz)}")

    def load_sc(self):
        p = self.path("libime-data", "usr/share/libime/sc.dict")
        with tempfile.TemporaryDirectory() as tmp:
            lines = run_dump("libime_pinyindict", p, tmp)
        self.sc_rows = []  # (text, [syllables] or None) in file order
        for line in lines:
            parts = line.split(" ")
            if len(parts) < 2:
                continue
            syls = [norm_syllable(s) for s in parts[1].split("'")]
            if any(s is None for s in syls):
                syls = None
            self.sc_rows.append((parts[0], syls))
        log(f"sc.dict: {len(self.sc_rows)} entries")

    def load_jieba(self):
        p = self.path("python3-jieba", "usr/lib/python3/dist-packages/jieba/dict.txt")
        self.jieba = {}
        with open(p, encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[1].isdigit():
                    self.jieba[parts[0]] = self.jieba.get(parts[0], 0) + int(parts[1])
        log(f"jieba: {len(self.jieba)} words")

    def load_pinyin_pro(self):
        p = self.path("@pinyin-pro/data", "package/json/complete.json")
        with open(p, encoding="utf-8") as f:
            data = json.load(f)
        self.pp = {}  # word -> [syllables] or None
        for word in sorted(data):
            value = data[word]
            syls = [norm_syllable(s) for s in value[0].split(" ")]
            if any(s is None for s in syls):
                syls = None
            self.pp[word] = syls
        log(f"pinyin-pro: {len(self.pp)} entries")

    def load_opengram(self):
        """The open-gram word trigram model of sunpinyin-data: unigram
        probabilities of its words and the joint probabilities of its word
        bigrams and trigrams made of Han words only. tslminfo (sunpinyin-
        utils) prints the model with word ids and plain probabilities; the
        ids number the words of the lexicon pydict_sc.bin, whose word texts
        are UTF-32 strings, NUL-terminated, from the offset in its third
        header word to the end of the file."""
        base = "usr/lib/x86_64-linux-gnu/sunpinyin/data"
        with open(self.path("sunpinyin-data", base, "pydict_sc.bin"), "rb") as f:
            blob = f.read()
        n_words, _, offset = struct.unpack_from("<III", blob, 0)
        texts = blob[offset:].decode("utf-32-le").split("\0")[:n_words]
        han = [bool(t) and all(is_han(c) for c in t) for t in texts]
        uni = {}  # id -> probability
        pair = {}  # id1 << 20 | id2 -> joint probability, Han words only
        self.og_uni = {}  # word -> probability
        self.og_seq = {}  # (word, word[, word]) -> joint probability
        proc = subprocess.Popen(
            ["tslminfo", "-v", "-p", self.path("sunpinyin-data", base, "lm_sc.t3g")],
            stdout=subprocess.PIPE, text=True, env=dict(os.environ, LC_ALL="C"))
        level = 0
        for line in proc.stdout:
            if line.startswith("\\"):
                level = int(line[1])
                continue
            f = line.split()
            if level == 1:
                uni[int(f[0])] = float(f[1])
            elif level == 2:
                a, b = int(f[0]), int(f[1])
                if han[a] and han[b]:
                    p = uni[a] * float(f[2])
                    pair[a << 20 | b] = p
                    self.og_seq[(texts[a], texts[b])] = p
            elif level == 3:
                a, b, c = int(f[0]), int(f[1]), int(f[2])
                if han[a] and han[b] and han[c] and (a << 20 | b) in pair:
                    self.og_seq[(texts[a], texts[b], texts[c])] = pair[a << 20 | b] * float(f[3])
        if proc.wait() != 0:
            raise SystemExit("generate: tslminfo failed")
        for i, p in uni.items():
            if han[i]:
                self.og_uni[texts[i]] = self.og_uni.get(texts[i], 0.0) + p
        log(f"open-gram: {len(self.og_uni)} Han words, {len(self.og_seq)} Han word sequences")

    def load_libime_lm(self):
        """The word trigram model of libime-data-language-model: unigram
        probabilities of its Han words and the joint probabilities of its
        Han word bigrams and trigrams. The model is a KenLM binary file
        (format version 5, a quantized trie with compressed pointers, its
        vocabulary at the end); read_kenlm_trie reads it."""
        path = self.path("libime-data-language-model", "usr/lib/x86_64-linux-gnu/libime/zh_CN.lm")
        with open(path, "rb") as f:
            blob = f.read()
        self.lm_uni = {}
        self.lm_seq = {}
        for ids, logp in read_kenlm_trie(blob, lambda w: bool(w) and all(is_han(c) for c in w)):
            if len(ids) == 1:
                self.lm_uni[ids[0]] = self.lm_uni.get(ids[0], 0.0) + 10**logp
            else:
                self.lm_seq[ids] = 10**logp
        log(f"libime model: {len(self.lm_uni)} Han words, {len(self.lm_seq)} Han word sequences")

    def load_domain_text(self):
        """Runs of Han characters of the documentation and interface
        texts, with how often each run occurs."""
        self.domain_runs = collections.Counter()
        for package, pattern in DOMAIN_TEXT:
            paths = sorted(glob.glob(os.path.join(self.path(package), pattern)))
            if not paths:
                raise SystemExit(f"generate: no {pattern} in {package}")
            for path in paths:
                for text in read_domain_file(path):
                    self.domain_runs.update(HAN_RUN.findall(text))
        log(f"domain text: {len(self.domain_runs)} distinct runs, "
            f"{sum(len(r) * n for r, n in self.domain_runs.items())} characters")

    def load_simplified(self):
        """The General Standard characters (kTGHZ2013) plus GB 2312."""
        simp = set(self.tghz)
        for cp in range(0x4E00, 0xA000):
            ch = chr(cp)
            try:
                ch.encode("gb2312")
                simp.add(ch)
            except UnicodeEncodeError:
                pass
        self.simplified = simp
        log(f"simplified set: {len(simp)} characters")


# Documentation and interface translations (zh_CN) whose word sequences are
# counted: help pages (Mallard .page) and message catalogues (.mo) of
# ordinary Debian packages. None of them is a source of the accuracy
# benchmark's development sets, and the packages reserved for independent
# evaluation are never used.
DOMAIN_TEXT = (
    ("gnome-user-docs", "usr/share/help/zh_CN/*/*.page"),
    ("evolution-common", "usr/share/help/zh_CN/*/*.page"),
    ("gedit-common", "usr/share/help/zh_CN/*/*.page"),
    ("evince-common", "usr/share/help/zh_CN/*/*.page"),
    ("aptitude-common", "usr/share/aptitude/help-zh_CN.txt"),
    ("evolution-common", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("gedit-common", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("evince-common", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("aptitude-common", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("inkscape", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("gnome-control-center-data", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("digikam-data", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("kdenlive-data", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("gcc-12-locales", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("util-linux-locales", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("e2fsprogs-l10n", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("gnupg-l10n", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("coreutils", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("apt", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("dpkg", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("grub-common", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("libgtk-3-common", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("libglib2.0-data", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("gettext", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("network-manager", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("gnome-software-common", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("nautilus-data", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("vlc-l10n", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("plasma-workspace-data", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("plasma-desktop-data", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("kate5-data", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("ktexteditor-data", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("dolphin", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("k3b-i18n", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("audacity-data", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("gnucash-common", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("darktable", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("shotwell-common", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("pidgin-data", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("hexchat-common", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
    ("geany-common", "usr/share/locale/zh_CN/LC_MESSAGES/*.mo"),
)

HAN_RUN = re.compile(r"[\u3400-\u4dbf\u4e00-\u9fff]+")


def read_domain_file(path):
    """The translated text of a message catalogue, or the text of a help
    page or plain file without its markup."""
    if path.endswith(".mo"):
        with open(path, "rb") as f:
            catalog = gettext.GNUTranslations(f)._catalog
        return [catalog[k] for k in sorted(catalog, key=str) if k]
    with open(path, encoding="utf-8", errors="replace") as f:
        t = f.read()
    if path.endswith(".page"):
        t = html.unescape(re.sub(r"<[^>]+>", " ", t))
    return [t]


# ---------------------------------------------------------------- building


class Builder:
    def __init__(self, src):
        self.src = src
        self.out = {}  # file name -> list of lines

    # ------------------------------------------------------------ scales

    def build_scales(self):
        s = self.src
        T = s.total_tokens
        self.word_unit = 1e9 / T  # pinyin_simp count -> per 10^9
        self.char_unit = 1e7 / T  # pinyin_simp count -> per 10^7

        # pinyin_simp counts per word (summed over its readings) and the
        # stand-alone counts per character.
        self.ps_word_count = collections.Counter()
        self.ps_char_count = collections.Counter()
        self.ps_char_reading_count = collections.Counter()
        self.ps_in_table = set()
        for text, syls, count in s.ps_rows:
            if len(text) == 1:
                self.ps_in_table.add(text)
                self.ps_char_count[text] += count
                if syls and len(syls) == 1:
                    self.ps_char_reading_count[(text, syls[0])] += count
            else:
                self.ps_word_count[text] += count

        w86_word = {}
        w86_char = {}
        for word, code, weight in s.wubi86_raw:
            target = w86_char if len(word) == 1 else w86_word
            target[word] = max(target.get(word, 0.0), weight)
        self.w86_char_raw = w86_char
        self.w86_raw_word = w86_word

        r_word = median_log_ratio(
            (w86_word[w], self.ps_word_count[w]) for w in sorted(w86_word) if w in self.ps_word_count
        )
        r_char = median_log_ratio(
            (w86_char[c], self.ps_char_count[c]) for c in sorted(w86_char) if c in self.ps_char_count
        )
        r_jieba = median_log_ratio(
            (s.jieba[w], self.ps_word_count[w])
            for w in sorted(s.jieba)
            if len(w) > 1 and w in self.ps_word_count
        )
        # Rounded so that the factors, and with them the output, do not
        # depend on the last bits of a floating-point median.
        r_word, r_char, r_jieba = (round(x, 3) for x in (r_word, r_char, r_jieba))
        self.wubi_factor = self.word_unit / 10**r_word
        self.wubi_char_to_cf = self.char_unit / 10**r_char
        self.jieba_factor = self.word_unit / 10**r_jieba
        log(
            f"scales: {T} tokens; wubi86/pinyin_simp words 10^{r_word}, "
            f"characters 10^{r_char}; jieba 10^{r_jieba}; wubi factor {self.wubi_factor:.9f}"
        )

    # ------------------------------------------------------------ wubi

    def drawable(self, text):
        """False for text holding a character of CJK Extension B or later
        (U+20000 up) that the General Standard table does not list: common
        Chinese fonts draw such characters as boxes, and no common word
        needs them. The standard table's own few characters up there (used
        in names) keep their readings for Pinyin."""
        return all(ord(c) < 0x20000 or c in self.src.tghz for c in text)

    @staticmethod
    def in_wubi_lists(text):
        """Wubi tables hold no character of Extension B or later at all: a
        code's list is short, so even a weight of 0 would put such a
        character on the first page (wqvb: 你好, 您好, then U+206C8)."""
        return all(ord(c) < 0x20000 for c in text)

    def build_wubi86(self):
        rows = []
        for i, (word, code, weight) in enumerate(self.src.wubi86_raw):
            # '#' would start a comment; white space would split the word.
            if word.startswith("#") or has_white_space(word) or not SYLLABLE_RE.match(code):
                continue
            if not self.in_wubi_lists(word):
                continue
            rows.append((code, -weight, i, word, scaled(weight, self.wubi_factor)))
        # Words take the mixed frequency, so that a word's Wubi weight and
        # its pinyin frequency stay one number. Characters are mixed the
        # same way from their occurrences (inside words too, as the table
        # counts them) in the open-gram model and the documentation text, so
        # that characters and words under one code are weighed alike and
        # characters the simplified-Chinese sources never use (traditional
        # and Japanese forms) fall behind.
        og_occ = collections.Counter()
        for wd, p in self.src.og_uni.items():
            for c in wd:
                og_occ[c] += p * 1e9
        dom_occ = collections.Counter()
        for wd, n in self.dom_uni.items():
            for c in wd:
                dom_occ[c] += n * self.dom_unit
        # The libime model stays out of the characters' weights: its
        # vocabulary holds many rare compounds (names of species, places),
        # through which rare characters would gather weight and pass common
        # words of their code (aduw: 蕨 before 基准).
        total = WEIGHT_COUNTED + WEIGHT_OPENGRAM + WEIGHT_DOMAIN

        def char_weight(c, w):
            m = WEIGHT_COUNTED * w + WEIGHT_OPENGRAM * og_occ[c] + WEIGHT_DOMAIN * dom_occ[c]
            return max(1, round(m / total)) if m > 0 else 0

        mixed = {}
        for _, _, _, wd, w in rows:
            mixed[(wd, w)] = self.blend(wd, w) if len(wd) > 1 else char_weight(wd, w)
        rows = [(c, -mixed[(wd, w)], i, wd, mixed[(wd, w)]) for c, _, i, wd, w in rows]
        rows.sort()
        self.wubi86 = [(word, code, w) for code, _, _, word, w in rows]
        self.w86_words = {}  # word -> [(code, weight)] in byte order of code
        self.w86_full = {}  # char -> (code, weight) by the loader's full-code rule
        for word, code, w in self.wubi86:
            self.w86_words.setdefault(word, []).append((code, w))
            if len(word) == 1:
                cur = self.w86_full.get(word)
                if cur is None or len(cur[0]) < len(code) or (len(cur[0]) == len(code) and cur[1] < w):
                    self.w86_full[word] = (code, w)
        self.w86_char_weight = {}
        for word, code, w in self.wubi86:
            if len(word) == 1:
                self.w86_char_weight[word] = max(self.w86_char_weight.get(word, 0), w)

    def code86_of(self, word):
        """The code the Wubi 86 word rules give a word, from its characters'
        full codes, or None."""
        codes = []
        for ch in word:
            e = self.w86_full.get(ch)
            if e is None:
                return None
            codes.append(e[0])
        n = len(codes)
        if n == 2:
            parts = [codes[0][:2], codes[1][:2]]
        elif n == 3:
            parts = [codes[0][:1], codes[1][:1], codes[2][:2]]
        else:
            parts = [codes[0][:1], codes[1][:1], codes[2][:1], codes[-1][:1]]
        code = "".join(parts)
        return code if len(code) == 4 else None

    # ------------------------------------------------------------ words

    def word_candidates(self):
        """Votes for the pinyin of every multi-character word."""
        s = self.src
        votes = {}  # word -> {source: syllables}
        # pinyin_simp: the reading with the larger count
        best = {}
        for text, syls, count in s.ps_rows:
            if len(text) < 2 or syls is None or len(syls) != len(text):
                continue
            if any(c in CONSONANT_ONLY for c in syls):
                continue
            cur = best.get(text)
            if cur is None or count > cur[1]:
                best[text] = (syls, count)
        for w, (syls, _) in best.items():
            votes.setdefault(w, {})["ps"] = tuple(syls)
        for text, syls in s.sc_rows:
            if len(text) < 2 or syls is None or len(syls) != len(text):
                continue
            if any(c in CONSONANT_ONLY for c in syls):
                continue
            votes.setdefault(text, {}).setdefault("sc", tuple(syls))
        for text, syls in s.pp.items():
            if len(text) < 2 or syls is None or len(syls) != len(text):
                continue
            if any(c in CONSONANT_ONLY for c in syls):
                continue
            votes.setdefault(text, {})["pp"] = tuple(syls)
        self.word_pinyin = {}
        disagree = 0
        for w in sorted(votes):
            v = votes[w]
            if not all(is_han(c) for c in w):
                continue
            tally = collections.Counter(v.values())
            top = max(tally.values())
            if len(tally) > 1:
                disagree += 1
            for src in ("ps", "pp", "sc"):
                if src in v and tally[v[src]] == top:
                    self.word_pinyin[w] = v[src]
                    break
        self.in_sources = {w: set(v) for w, v in votes.items()}
        log(f"word pinyin: {len(self.word_pinyin)} words, {disagree} with disagreeing sources")

    def blend(self, word, f):
        """A word's frequency per 10^9 as a mixture of four estimates: the
        counted sources (f, the Wubi 86 table, pinyin_simp or jieba), the
        unigram probabilities of the two language models and the word's
        share of the segmented documentation text. A source whose
        vocabulary lacks the word gives the joint probability of the word
        sequences it cuts the word into (喝了 as 喝 了), else 0. None when no
        source knows the word."""
        cut = self.cut_freq.get(word, (0.0, 0.0, 0.0))
        og = self.src.og_uni.get(word, 0.0) * 1e9 or cut[0]
        lm = self.src.lm_uni.get(word, 0.0) * 1e9 or cut[1]
        dom = self.dom_uni.get(word, 0) * self.dom_unit or cut[2]
        if (f is None or f <= 0) and og == 0 and lm == 0 and dom == 0:
            return f
        mixed = (WEIGHT_COUNTED * (f or 0) + WEIGHT_OPENGRAM * og + WEIGHT_LIBIME * lm
                 + WEIGHT_DOMAIN * dom) / (WEIGHT_COUNTED + WEIGHT_OPENGRAM + WEIGHT_LIBIME + WEIGHT_DOMAIN)
        return max(1, round(mixed * typed_factor(word)))

    def count_cut_words(self):
        """For every candidate word of the lexicon and the Wubi tables, its
        frequency per 10^9 as a sequence of two or three words in each of
        the two language models and the documentation text. A source that
        cuts a word finer than its word list (喝了, 什么事, 一件事) would
        otherwise not know it at all, and the word would keep the floor
        frequency of 1 and lose to any single character."""
        s = self.src
        words = set(self.word_pinyin)
        words.update(w for w, _, _ in s.wubi86_raw)
        words.update(w for w, _ in s.wubi98_raw)
        words = {w for w in words if len(w) > 1}
        cut = {}
        sources = (
            ((seq, p * 1e9) for seq, p in s.og_seq.items()),
            ((seq, p * 1e9) for seq, p in s.lm_seq.items()),
            ((seq, n * self.dom_unit) for seq, n in self.dom_seq.items()),
        )
        for k, items in enumerate(sources):
            for seq, f in items:
                text = "".join(seq)
                if text in words:
                    cut.setdefault(text, [0.0, 0.0, 0.0])[k] += f
        self.cut_freq = {w: tuple(v) for w, v in cut.items()}
        log(f"cut words: {len(self.cut_freq)} words also occur as word sequences")

    def counted_freq(self, word):
        """Frequency per 10^9 from the first counted source that has the
        word, before any mixing."""
        if word in self.w86_raw_word:
            return scaled(self.w86_raw_word[word], self.wubi_factor)
        if word in self.ps_word_count:
            return scaled(self.ps_word_count[word], self.word_unit)
        if word in self.src.jieba:
            return scaled(self.src.jieba[word], self.jieba_factor)
        return None

    def count_domain(self):
        """Segments the documentation text into words (largest product of
        unigram probabilities over the known words and characters) and
        counts words and word sequences of two and three words."""
        s = self.src
        logp = {}
        for w in self.word_pinyin:
            f = self.counted_freq(w)
            if f:
                logp[w] = math.log10(f) - 9
        for w, p in list(s.og_uni.items()) + list(s.lm_uni.items()):
            if len(w) > 1:
                logp[w] = max(logp.get(w, -99.0), math.log10(p))
        longest = min(MAX_WORD_CHARS, max(len(w) for w in logp))

        def char_logp(c):
            n = self.ps_char_count.get(c, 0)
            return math.log10(n * self.word_unit + 1) - 9

        uni = collections.Counter()
        seqs = collections.Counter()
        tokens = 0
        for run in sorted(self.src.domain_runs):
            n = self.src.domain_runs[run]
            best = [0.0] + [-1e18] * len(run)
            back = [0] * (len(run) + 1)
            for j in range(1, len(run) + 1):
                for i in range(max(0, j - longest), j):
                    piece = run[i:j]
                    lp = logp.get(piece) if j - i > 1 else char_logp(piece)
                    if lp is not None and best[i] + lp > best[j]:
                        best[j] = best[i] + lp
                        back[j] = i
            words = []
            j = len(run)
            while j > 0:
                words.append(run[back[j]:j])
                j = back[j]
            words.reverse()
            tokens += n * len(words)
            for k, w in enumerate(words):
                uni[w] += n
                if k + 1 < len(words):
                    seqs[(w, words[k + 1])] += n
                if k + 2 < len(words):
                    seqs[(w, words[k + 1], words[k + 2])] += n
        self.dom_uni = uni
        self.dom_seq = seqs
        self.dom_unit = 1e9 / tokens
        log(f"domain text: {tokens} tokens, {len(uni)} words, {len(seqs)} word sequences")

    def word_freq_of(self, word):
        """Frequency per 10^9: the Wubi 86 weight when the table lists the
        word (already mixed), else the mixed estimate."""
        if word in self.w86_words:
            return self.w86_words[word][0][1]
        return self.blend(word, self.counted_freq(word))

    # ------------------------------------------------------------ readings

    def build_readings(self):
        s = self.src
        # Readings each character may have, in a fixed order of preference
        # for ties: Unihan's kMandarin first, then the dictionaries of the
        # standard character table and Xiandai Hanyu Cidian, then the
        # pinyin_simp and sc.dict single characters.
        cand = collections.defaultdict(list)

        def add(ch, r):
            if r and r not in CONSONANT_ONLY and r not in cand[ch]:
                cand[ch].append(r)

        for table in (s.mandarin, s.tghz, s.xhc):
            for ch in sorted(table):
                for r in table[ch]:
                    add(ch, r)
        for text, syls, _ in s.ps_rows:
            if len(text) == 1 and syls and len(syls) == 1:
                add(text, syls[0])
        for text, syls in s.sc_rows:
            if len(text) == 1 and syls and len(syls) == 1:
                add(text, syls[0])
        for ch in sorted(s.hanyu):
            if ch not in cand:
                for r in s.hanyu[ch]:
                    add(ch, r)

        # Use of each reading: stand-alone count plus the frequencies of the
        # curated words (pinyin_simp and both Wubi tables) that read the
        # character so. Lists of web words (jieba) are left out: they hold
        # traditional variants that would pull readings the wrong way.
        use = collections.Counter()
        for (ch, r), count in self.ps_char_reading_count.items():
            use[(ch, r)] += count * self.word_unit
        curated = set(w for w in self.ps_word_count) | set(w for w in self.w86_words if len(w) > 1)
        curated |= set(w for w, _ in s.wubi98_raw if len(w) > 1)
        for w in sorted(curated):
            syls = self.word_pinyin.get(w)
            if syls is None:
                continue
            # Counted frequencies only: the mixed estimates lean on interface
            # text, where 长度 would make 长 read chang first.
            f = self.counted_freq(w) or 0
            for ch, r in zip(w, syls):
                use[(ch, r)] += f
                add(ch, r)

        self.char_readings = {}  # char -> [first, secondary...]
        for ch in sorted(cand):
            if not self.drawable(ch):
                continue
            rs = cand[ch]
            order = {r: i for i, r in enumerate(rs)}
            pinlu = s.pinlu.get(ch, {})
            rs = sorted(rs, key=lambda r: (-use[(ch, r)], -pinlu.get(r, 0), order[r]))
            self.char_readings[ch] = rs
        self.reading_use = use

    def build_char_freq(self):
        cf = {}
        for ch in self.char_readings:
            if self.ps_char_count.get(ch, 0) > 0:
                cf[ch] = scaled(self.ps_char_count[ch], self.char_unit)
            elif ch in self.w86_char_raw and self.w86_char_raw[ch] > 0:
                cf[ch] = scaled(self.w86_char_raw[ch], self.wubi_char_to_cf)
            else:
                cf[ch] = 0
        # Stand-alone uses in the open-gram model and the documentation text
        # mixed in as for words (per 10^7 here).
        total = WEIGHT_COUNTED + WEIGHT_OPENGRAM + WEIGHT_LIBIME + WEIGHT_DOMAIN
        for ch in cf:
            og = self.src.og_uni.get(ch, 0.0) * 1e7
            lm = self.src.lm_uni.get(ch, 0.0) * 1e7
            dom = self.dom_uni.get(ch, 0) * self.dom_unit / 100
            if cf[ch] or og or lm or dom:
                mixed = (WEIGHT_COUNTED * cf[ch] + WEIGHT_OPENGRAM * og + WEIGHT_LIBIME * lm
                         + WEIGHT_DOMAIN * dom)
                cf[ch] = max(1, round(mixed / total))
        self.char_freq = cf

    def choose_readings(self):
        """Drops secondary readings that would put a frequent character at
        the head of a reading it rarely has (的 under di, 和 under hu)."""
        cf = self.char_freq
        use = self.reading_use
        by_reading = collections.defaultdict(list)
        for ch, rs in self.char_readings.items():
            for r in rs:
                by_reading[r].append(ch)
        rank_cf = {}
        rank_use = {}
        for r, chars in by_reading.items():
            for i, ch in enumerate(sorted(chars, key=lambda c: (-cf[c], c))):
                rank_cf[(ch, r)] = i
            for i, ch in enumerate(sorted(chars, key=lambda c: (-use[(c, r)], -cf[c], c))):
                rank_use[(ch, r)] = i
        dropped = 0
        self.readings = {}
        for ch, rs in self.char_readings.items():
            total = sum(use[(ch, r)] for r in rs)
            kept = [rs[0]]
            for r in rs[1:]:
                share_ok = total == 0 or use[(ch, r)] >= SECONDARY_SHARE * total
                moves = rank_use[(ch, r)] - rank_cf[(ch, r)]
                if (ch, r) in DROP_READINGS:
                    dropped += 1
                elif share_ok or moves <= 1 or rank_cf[(ch, r)] >= READING_PAGE or (ch, r) in KEEP_READINGS:
                    kept.append(r)
                else:
                    dropped += 1
            self.readings[ch] = kept
        log(f"readings: {len(self.readings)} characters, {dropped} secondary readings dropped")
        self.first_reading = {ch: rs[0] for ch, rs in self.readings.items()}

    def write_hanzi_pinyin(self):
        cf = self.char_freq
        chars = sorted(self.readings, key=lambda c: (-cf[c], ord(c)))
        first = []
        second = []
        for ch in chars:
            rs = self.readings[ch]
            first.append(f"{ch} {rs[0]}")
            a = alt_spelling(rs[0])
            if a:
                second.append((ch, a))
            for r in rs[1:]:
                second.append((ch, r))
                a = alt_spelling(r)
                if a:
                    second.append((ch, a))
        rank = {c: i for i, c in enumerate(chars)}
        second.sort(key=lambda p: rank[p[0]])
        self.out["hanzi_pinyin.dict"] = first + [f"{c} {r}" for c, r in second]
        self.syllables = set()
        for rs in self.readings.values():
            for r in rs:
                self.syllables.add(r)
                a = alt_spelling(r)
                if a:
                    self.syllables.add(a)
        self.syllable_keys = set(self.syllables) | {fuzzy_canonical(x) for x in self.syllables}
        log(f"hanzi_pinyin: {len(chars)} characters, {len(second)} secondary lines, "
            f"{len(self.syllables)} syllables")

    def write_char_freq(self):
        cf = self.char_freq
        chars = sorted(cf, key=lambda c: (-cf[c], ord(c)))
        self.out["char_freq.dict"] = [f"{c}\t{cf[c]}" for c in chars]

    # ------------------------------------------------------------ lexicon

    def guess_pinyin(self, word):
        """Pinyin for a word no source reads: longest known words from the
        left, single characters by their first reading."""
        out = []
        i = 0
        while i < len(word):
            for j in range(min(len(word), i + MAX_WORD_CHARS), i + 1, -1):
                p = self.word_pinyin.get(word[i:j])
                if p:
                    out.extend(p)
                    i = j
                    break
            else:
                r = self.first_reading.get(word[i])
                if r is None:
                    return None
                out.append(r)
                i += 1
        return tuple(out)

    def build_lexicon(self):
        s = self.src
        wubi_words = set(w for w in self.w86_words if len(w) > 1)
        wubi_words |= set(w for w, _ in s.wubi98_raw if len(w) > 1)
        entries = {}  # word -> (syllables, code, freq)
        guessed = 0
        no_reading = 0
        for w in sorted(wubi_words):
            if has_white_space(w) or not all(is_han(c) for c in w) or not self.drawable(w):
                continue
            syls = self.word_pinyin.get(w)
            if syls is None:
                syls = self.guess_pinyin(w)
                if syls is None:
                    no_reading += 1
                    continue
                guessed += 1
            if w in self.w86_words:
                code, freq = self.w86_words[w][0]
            else:
                code = self.code86_of(w)
                f = self.word_freq_of(w)
                freq = f if f is not None else 1
                if code is None:
                    no_reading += 1
                    continue
            entries[w] = (syls, code, freq)
        n_wubi = len(entries)
        jieba_floor = min(
            (scaled(c, self.jieba_factor) for w, c in s.jieba.items() if c > 0), default=1
        )
        others = []
        for w in sorted(self.word_pinyin):
            if w in entries or len(w) > MAX_WORD_CHARS:
                continue
            if not all(c in s.simplified for c in w):
                continue
            code = self.code86_of(w)
            if code is None:
                continue
            f = self.word_freq_of(w)
            others.append((-(f if f is not None else jieba_floor), w, code))
        others.sort()
        for negf, w, code in others[: max(0, MAX_WORDS - n_wubi)]:
            entries[w] = (self.word_pinyin[w], code, -negf)
        n_phrases = self.add_phrases(entries)
        # Every syllable must be one the character readings provide, or
        # typing could never reach the word.
        bad = [w for w, e in entries.items() if any(x not in self.syllables for x in e[0])]
        for w in bad:
            del entries[w]
        log(f"lexicon: {len(entries)} words ({n_wubi} from the Wubi tables, {guessed} of them "
            f"read by longest match, {no_reading} without any reading left out; "
            f"{len(others)} other candidates; {len(bad)} dropped for unknown syllables)")
        self.lexicon = entries

    def add_phrases(self, entries):
        """Frequent word sequences of the two language models and the
        documentation text as entries of their own, with the sequence's
        mixed joint probability as frequency: a
        phrase then scores as the n-gram it is, not as the product of its
        words' unigram probabilities."""
        s = self.src
        wg, wl, wd = WEIGHT_OPENGRAM, WEIGHT_LIBIME, WEIGHT_DOMAIN
        total = WEIGHT_COUNTED + wg + wl + wd
        joint = collections.Counter()
        parts = {}
        share = collections.Counter()
        sources = itertools.chain(
            ((seq, wg * p * 1e9 / total) for seq, p in s.og_seq.items()),
            ((seq, wl * p * 1e9 / total) for seq, p in s.lm_seq.items()),
            ((seq, wd * n * self.dom_unit / total) for seq, n in self.dom_seq.items()))
        for seq, f in sources:
            if f <= 0:
                continue
            text = "".join(seq)
            if text in entries or len(text) > MAX_WORD_CHARS:
                continue
            joint[text] += f
            share[seq] += f
        for seq, f in share.items():
            text = "".join(seq)
            if text not in parts or f > parts[text][1] or (f == parts[text][1] and seq < parts[text][0]):
                parts[text] = (seq, f)
        unigram = {}

        def uni(w):
            if w not in unigram:
                base = self.counted_freq(w) if len(w) > 1 else self.ps_char_count.get(w, 0) * self.word_unit
                unigram[w] = (self.blend(w, base) or 1) / 1e9
            return unigram[w]

        # A sequence that follows from its words' own frequencies adds
        # nothing but a way to win against better paths: keep associated
        # sequences only.
        for text in list(joint):
            chance = 1.0
            for w in parts[text][0]:
                chance *= uni(w)
            if joint[text] / 1e9 < PHRASE_MIN_ASSOCIATION * chance:
                del joint[text]
        for text in joint:
            joint[text] *= typed_factor(text)
        ranked = sorted(joint.items(), key=lambda kv: (-kv[1], kv[0]))
        self.phrases = set()
        words_alone = FirstCandidate(
            ((k, w, e[2]) for w, e in entries.items() for k in spellings(e[0])),
            self.readings, self.char_freq, (p for p, _ in self.junction_pairs))
        added = 0
        composed = 0
        for text, p in ranked:
            if added >= MAX_PHRASES:
                break
            f = round(p)
            if f < 1:
                break
            if not all(c in s.simplified for c in text):
                continue
            syls = []
            for w in parts[text][0]:
                py = self.word_pinyin.get(w) if len(w) > 1 else None
                if py is None and len(w) > 1:
                    py = self.guess_pinyin(w)
                if py is None:
                    py = (self.first_reading.get(w),) if len(w) == 1 else None
                if py is None or None in py:
                    break
                syls.extend(py)
            else:
                code = self.code86_of(text)
                if code is None:
                    continue
                if added >= PHRASES_KEPT_WHOLE and words_alone.first("".join(syls)) == text:
                    composed += 1
                    continue
                entries[text] = (tuple(syls), code, f)
                self.phrases.add(text)
                added += 1
        log(f"phrases: {added} of {len(ranked)} associated word sequences added, "
            f"{composed} that the words compose alone left out")
        return added

    def write_pinyin_word(self):
        order = sorted(self.lexicon.items(), key=lambda kv: (-kv[1][2], "".join(kv[1][0]), kv[0]))
        lines = []
        for w, (syls, code, freq) in order:
            lines.append(f"{''.join(syls)}\t{w}\t{code}\t{freq}")
            alt = [alt_spelling(x) or x for x in syls]
            if alt != list(syls):
                lines.append(f"{''.join(alt)}\t{w}\t{code}\t{freq}")
        self.out["pinyin_word.dict"] = lines
        self.lexicon_order = [w for w, _ in order]

    def write_polyphonic(self):
        lines = []
        for w in self.lexicon_order:
            syls = self.lexicon[w][0]
            if list(syls) != [self.first_reading.get(c) for c in w]:
                lines.append(w + " " + " ".join(syls))
        self.out["polyphonic.dict"] = lines

    def build_junction_pairs(self):
        """Pairs of (last character of a word, first character of the next
        word) from the word bigrams of the two language models and the
        documentation text, kept when they follow each
        other much more often than chance: the sentence bonus applies at
        the junction between two pieces, never inside a word."""
        s = self.src
        wg, wl, wd = WEIGHT_OPENGRAM, WEIGHT_LIBIME, WEIGHT_DOMAIN
        junction = collections.Counter()
        last = collections.Counter()
        first = collections.Counter()
        for seq, p in s.og_seq.items():
            if len(seq) == 2:
                junction[seq[0][-1] + seq[1][0]] += wg * p
        for seq, p in s.lm_seq.items():
            if len(seq) == 2:
                junction[seq[0][-1] + seq[1][0]] += wl * p
        for seq, n in self.dom_seq.items():
            if len(seq) == 2:
                junction[seq[0][-1] + seq[1][0]] += wd * n * self.dom_unit / 1e9
        for w, p in s.og_uni.items():
            last[w[-1]] += wg * p
            first[w[0]] += wg * p
        for w, p in s.lm_uni.items():
            last[w[-1]] += wl * p
            first[w[0]] += wl * p
        for w, n in self.dom_uni.items():
            last[w[-1]] += wd * n * self.dom_unit / 1e9
            first[w[0]] += wd * n * self.dom_unit / 1e9
        norm = wg + wl + wd
        for c in (junction, last, first):
            for k in c:
                c[k] /= norm
        t = JUNCTION_MIN_ASSOCIATION
        m = JUNCTION_MIN_FREQ / 1e9
        kept = []
        for pair, p in junction.items():
            if p >= m and p >= t * last[pair[0]] * first[pair[1]]:
                if all(c in self.char_freq for c in pair):
                    kept.append((pair, max(1, round(p * 1e9))))
        kept.sort(key=lambda pf: (-pf[1], pf[0]))
        self.junction_pairs = kept

    def write_bigram(self):
        self.out["bigram.dict"] = [f"{p}\t{f}" for p, f in self.junction_pairs]

    # ------------------------------------------------------------ wubi 98

    def build_wubi98(self):
        """The 98 table has no weights: each entry takes the weight of the
        same word on the shared scale, capped so that weights never rise
        along one code's entries, which keeps the table's own order inside a
        code while completions across codes still order by frequency."""
        cf = self.char_freq
        # characters outside the 86 table: their frequency, mapped to the
        # weight scale of 86 characters by the median ratio
        ratio = median_log_ratio(
            (self.w86_char_weight[c], cf[c]) for c in sorted(self.w86_char_weight) if cf.get(c, 0) > 0
        )
        ratio = round(ratio, 3)
        by_code = collections.OrderedDict()
        for word, code in self.src.wubi98_raw:
            if word.startswith("#") or has_white_space(word) or not SYLLABLE_RE.match(code):
                continue
            if not self.in_wubi_lists(word):
                continue
            if len(word) == 1:
                if word in self.w86_char_weight:
                    w = self.w86_char_weight[word]
                else:
                    w = scaled(cf.get(word, 0), 10**ratio)
            elif word in self.lexicon:
                w = self.lexicon[word][2]
            else:
                f = self.word_freq_of(word)
                w = f if f is not None else 0
            by_code.setdefault(code, []).append((word, w))
        capped = 0
        rows = []
        for code in sorted(by_code):
            prev = None
            for word, w in by_code[code]:
                if prev is not None and w > prev:
                    w = prev
                    capped += 1
                prev = w
                rows.append((word, code, w))
        self.wubi98 = rows
        log(f"wubi98: {len(rows)} entries, {capped} weights capped")

    def write_wubi(self):
        self.out["wubi86.dict"] = [f"{w}\t{c}\t{n}" for w, c, n in self.wubi86]
        self.out["wubi98.dict"] = [f"{w}\t{c}\t{n}" for w, c, n in self.wubi98]

    # ------------------------------------------------------------ emoji

    def build_emoji(self):
        s = self.src
        test = s.path("unicode-data", "usr/share/unicode/emoji/emoji-test.txt")
        order = {}  # fully-qualified emoji -> position
        names = {}
        plain = {}  # emoji without U+FE0F -> fully-qualified form
        with open(test, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or ";" not in line:
                    continue
                cps, rest = line.split(";", 1)
                status = rest.split("#", 1)[0].strip()
                if status != "fully-qualified":
                    continue
                seq = "".join(chr(int(x, 16)) for x in cps.split())
                if any(0x1F3FB <= ord(c) <= 0x1F3FF for c in seq):
                    continue  # skin-tone variants
                m = re.match(r"^\s*\S+\s+E\d+\.\d+\s+(.*)$", rest.split("#", 1)[1])
                order[seq] = len(order)
                names[seq] = m.group(1).strip() if m else ""
                plain.setdefault(seq.replace("\ufe0f", ""), seq)

        def fq(text):
            if text in order:
                return text
            return plain.get(text.replace("\ufe0f", ""))

        cldr_kw = collections.defaultdict(list)
        for rel in ("annotations/en.xml", "annotationsDerived/en.xml"):
            p = s.path("unicode-cldr-core", "usr/share/unicode/cldr/common", rel)
            root = ET.parse(p).getroot()
            for a in root.iter("annotation"):
                e = fq(a.get("cp", ""))
                if e is None:
                    continue
                if a.get("type") == "tts":
                    names[e] = names[e] or a.text
                    cldr_kw[e].append(a.text or "")
                else:
                    cldr_kw[e].extend(x.strip() for x in (a.text or "").split("|"))
        p = s.path("emojilib", "package/dist/emoji-en-US.json")
        with open(p, encoding="utf-8") as f:
            lib = json.load(f)
        lib_kw = {}
        for text in sorted(lib):
            e = fq(text)
            if e is not None:
                lib_kw.setdefault(e, []).extend(lib[text])

        def key_of(text):
            t = unicodedata.normalize("NFD", text.replace("_", " "))
            return "".join(c for c in t if "a" <= c.lower() <= "z" and c.isascii()).lower()

        # rank of (key, emoji); smaller is better
        best = {}
        for e in sorted(order, key=order.get):
            name_keys = {key_of(names[e])}
            if e in lib_kw and lib_kw[e]:
                name_keys.add(key_of(lib_kw[e][0]))
            short_words = set()
            for n in [names[e]] + ([lib_kw[e][0].replace("_", " ")] if e in lib_kw and lib_kw[e] else []):
                ws = re.split(r"[\s:,]+", n.strip())
                if len(ws) <= 2:
                    short_words |= {key_of(x) for x in ws}
            cl = {key_of(x) for x in cldr_kw.get(e, [])}
            el = {key_of(x) for x in lib_kw.get(e, [])}
            for k in sorted(cl | el | name_keys | short_words):
                if not (2 <= len(k) <= 32):
                    continue
                rank = (k not in name_keys, k not in short_words, k not in cl, k not in el, order[e])
                if k not in best or rank < best[k][0]:
                    best[k] = (rank, e)
        table = {k: v[1] for k, v in best.items()}
        for k, e in EMOJI_OVERRIDES.items():
            e = fq(e)
            if e is not None:
                table[k] = e
        total = len(table)

        # Keys that would take the first place from ordinary typing: a Wubi
        # code or the beginning of one (the emoji stands first in both
        # modes), a key that cuts wholly into syllables, and a key that is
        # itself the initials of a word (cl for 出来), or the beginning of a
        # word's full pinyin or initials (ship on the way to shipin). Words,
        # and phrases only when common (我们是 keeps womens from the emoji):
        # the hundreds of thousands of rarer word sequences would take ball,
        # soup or what from the emoji for sequences such as 和阿德 or 擦粉.
        prefixes = set()
        for _, code, _ in self.wubi86:
            for i in range(1, len(code) + 1):
                prefixes.add(code[:i])
        for _, code, _ in self.wubi98:
            for i in range(1, len(code) + 1):
                prefixes.add(code[:i])
        initials = set()
        words = {w: e for w, e in self.lexicon.items()
                 if w not in self.phrases or e[2] >= EMOJI_YIELDS_TO_PHRASES}
        for w, (syls, _, _) in words.items():
            initials.add("".join(x[0] for x in syls))
            first = [self.first_reading.get(c) for c in w]
            if all(first):
                initials.add("".join(x[0] for x in first))
        starts = sorted(set("".join(syls) for syls, _, _ in words.values()) | initials)

        def begins_a_word(k):
            i = bisect.bisect_left(starts, k)
            return i < len(starts) and starts[i].startswith(k)

        drop_wubi = drop_pinyin = drop_initials = 0
        kept = {}
        for k in sorted(table):
            if k in prefixes:
                drop_wubi += 1
                continue
            if split_longest(k, self.syllable_keys) == k:
                drop_pinyin += 1
                continue
            if k in initials or begins_a_word(k):
                drop_initials += 1
                continue
            kept[k] = table[k]
        self.emoji = kept
        self.out["emoji.dict"] = [f"{k}\t{kept[k]}" for k in sorted(kept)]
        log(f"emoji: {total} keys, dropped {drop_wubi} Wubi codes, {drop_pinyin} pinyin, "
            f"{drop_initials} initials or word beginnings; {len(kept)} keys for {len(set(kept.values()))} emoji")

    # ------------------------------------------------------------ all

    def build(self):
        self.build_scales()
        self.word_candidates()
        self.count_domain()
        self.count_cut_words()
        self.build_wubi86()
        self.build_readings()
        self.build_char_freq()
        self.choose_readings()
        self.write_hanzi_pinyin()
        self.write_char_freq()
        self.build_junction_pairs()
        self.build_lexicon()
        self.write_pinyin_word()
        self.write_polyphonic()
        self.write_bigram()
        self.build_wubi98()
        self.write_wubi()
        self.build_emoji()
        return self.out


# ---------------------------------------------------------------- first candidate


def spellings(syls):
    """The keys a word is filed under: its pinyin, and with lue/nue typed
    as lve/nve when it has them."""
    key = "".join(syls)
    alt = "".join(alt_spelling(x) or x for x in syls)
    return (key,) if alt == key else (key, alt)


class FirstCandidate:
    """The first candidate the engine shows for a pinyin typed whole, from a
    word list alone: the heaviest word filed under the whole input, else the
    best sentence. The sentence search is the engine's: the letters are cut
    into pieces of at most 24 letters, a piece is the heaviest word under it
    (score log10(min(f, 5,000,000) + 1) - 9 + its length in characters) or
    one of the three most frequent characters of a reading (log10(f + 1) -
    6), a listed junction pair adds 1, and the three best texts are kept at
    every position."""

    BEAM = 3
    CHARS_PER_READING = 3
    MAX_PIECE = 24
    WEIGHT_CAP = 5_000_000
    UNLISTED_CHAR_FREQ = 100
    PAIR_BONUS = 1.0

    def __init__(self, words, readings, char_freq, pairs):
        best = {}
        for key, w, f in words:
            b = best.get(key)
            if b is None or (-f, w) < (-b[0], b[1]):
                best[key] = (f, w)
        self.exact = {k: w for k, (f, w) in best.items()}
        pieces = {k: [(w, math.log10(min(f, self.WEIGHT_CAP) + 1) - 9 + len(w))]
                  for k, (f, w) in best.items()}
        by_reading = collections.defaultdict(list)
        for ch, rs in readings.items():
            for r in rs:
                by_reading[r].append(ch)
                a = alt_spelling(r)
                if a:
                    by_reading[a].append(ch)

        def freq(c):
            return char_freq.get(c, self.UNLISTED_CHAR_FREQ)

        for r, chars in by_reading.items():
            top = sorted(set(chars), key=lambda c: (-freq(c), ord(c)))[: self.CHARS_PER_READING]
            pieces.setdefault(r, []).extend((c, math.log10(freq(c) + 1) - 6) for c in top)
        self.pieces = pieces
        self.prefixes = {k[:i] for k in pieces for i in range(1, len(k) + 1)}
        self.pairs = set(pairs)

    def first(self, py):
        if py in self.exact:
            return self.exact[py]
        n = len(py)
        ends = [[] for _ in range(n + 1)]
        for s in range(n):
            for d in range(s + 1, min(n, s + self.MAX_PIECE) + 1):
                k = py[s:d]
                if k not in self.prefixes:
                    break
                if k in self.pieces:
                    ends[d].append((s, self.pieces[k]))
        beams = [None] * (n + 1)
        beams[0] = [(0.0, "")]
        for d in range(1, n + 1):
            grown = []
            for s, cands in ends[d]:
                for score, t in beams[s] or ():
                    for w, x in cands:
                        bonus = self.PAIR_BONUS if t and t[-1] + w[0] in self.pairs else 0.0
                        grown.append((score + x + bonus, t + w))
            grown.sort(key=lambda st: -st[0])
            kept = []
            for st in grown:
                if kept and kept[-1][1] == st[1]:
                    continue
                kept.append(st)
                if len(kept) == self.BEAM:
                    break
            beams[d] = kept or None
        return beams[n][0][1] if beams[n] else ""


# ---------------------------------------------------------------- segmentation


def split_longest(key, syllables):
    n = len(key)
    ok = [False] * (n + 1)
    ok[0] = True
    for e in range(1, n + 1):
        for s in range(e):
            if ok[s] and key[s:e] in syllables:
                ok[e] = True
                break
    for e in range(n, 0, -1):
        if ok[e]:
            return key[:e]
    return ""



# ---------------------------------------------------------------- KenLM


def _bits(blob, base, bit, width):
    """`width` bits at bit offset `bit` of the little-endian bit array that
    starts at byte `base`."""
    start = base + (bit >> 3)
    return (int.from_bytes(blob[start:start + 8], "little") >> (bit & 7)) & ((1 << width) - 1)


def read_kenlm_trie(blob, keep):
    """Reads a KenLM binary trigram model of the kind QUANT_ARRAY_TRIE
    (file format version 5) with its vocabulary. Yields (words, log10 joint
    probability) for every unigram, bigram and trigram whose words all pass
    `keep`, the words as a tuple of strings.

    Layout: a header (magic text, sanity values, order, model kind, n-gram
    counts), the sorted vocabulary hashes, the quantizer tables, one record
    (log10 p, backoff, first bigram) per unigram, then per higher order an
    offset table for the high bits of the next-order pointers followed by
    bit-packed entries (word id, quantized backoff and p, low pointer
    bits), the highest order last (word id, quantized p); the word strings
    close the file, NUL-terminated, in id order. The trie stores an n-gram
    under its last word and walks back through its history, so an entry of
    order 2 under unigram b with word a is the sequence (a, b), and p is
    p(b | a)."""
    magic = b"mmap lm http://kheafield.com/code format version 5\n\0"
    if not blob.startswith(magic):
        raise SystemExit("generate: the language model is not a KenLM binary of format 5")
    order, = struct.unpack_from("<B", blob, 0x58)
    model_type, = struct.unpack_from("<I", blob, 0x60)
    if order != 3 or model_type != 5:
        raise SystemExit(f"generate: KenLM model of order {order}, kind {model_type}: "
                         "only quantized array tries of order 3 are read")
    n1, n2, n3 = struct.unpack_from("<3Q", blob, 0x6C)
    pos = (0x6C + 24 + 7) // 8 * 8
    pos += 8 + 8 * n1  # vocabulary: entry count, then one hash per word
    _, prob_bits, backoff_bits = struct.unpack_from("<3B", blob, pos)
    nprob, nback = 1 << prob_bits, 1 << backoff_bits
    tables = struct.unpack_from(f"<{2 * nprob + nback}f", blob, pos + 8)
    middle_prob = tables[:nprob]
    longest_prob = tables[nprob + nback:]
    pos += 8 + 4 * (2 * nprob + nback)
    unigrams = [struct.unpack_from("<ffQ", blob, pos + 16 * i) for i in range(n1 + 1)]
    pos += 16 * (n1 + 2)
    # Order 2: pointer offset table (8-byte header holding the number of
    # pointer bits cut off, then the table), then the bit-packed entries.
    _, max_chop = struct.unpack_from("<BB", blob, pos)
    required = n3.bit_length()
    chop = min(range(0, min(required, max_chop) + 1),
               key=lambda c: ((n3 >> (required - c)) * 64 - (n2 + 1) * c, c))
    inline = required - chop
    table_len = (n3 >> inline) + 1
    offsets = struct.unpack_from(f"<{table_len}Q", blob, pos + 8)
    pos += 8 * (1 + table_len) + 7
    word_bits = n1.bit_length()
    total2 = word_bits + backoff_bits + prob_bits + inline
    base2 = pos
    pos += ((1 + n2) * total2 + 7) // 8 + 8
    base3 = pos
    total3 = word_bits + prob_bits
    pos += ((1 + n3) * total3 + 7) // 8 + 8
    words = blob[pos:].decode("utf-8").split("\0")[:n1]
    if len(words) != n1 or words[0] != "<unk>":
        raise SystemExit("generate: KenLM vocabulary not where expected")

    def next_of(index):
        high = bisect.bisect_right(offsets, index) - 1
        return (high << inline) | _bits(blob, base2, index * total2 + total2 - inline, inline)

    kept = [keep(w) for w in words]
    uni = [u[0] for u in unigrams[:n1]]
    for i in range(n1):
        if kept[i]:
            yield (words[i],), uni[i]
    # Trigrams need p(a | x) of their first two words, which the trie keeps
    # under a, often after the trigram: the kept ones wait until the end.
    bigram = {}  # (x, a) -> log10 p(a | x), words kept only
    trigrams = []  # (x, a, b, log10 p(b | x a))
    n2_seen = n3_seen = 0
    start3 = next_of(0)
    for b in range(n1):
        for i in range(unigrams[b][2], unigrams[b + 1][2]):
            n2_seen += 1
            bit = i * total2
            a = _bits(blob, base2, bit, word_bits)
            end3 = next_of(i + 1)
            n3_seen += end3 - start3
            if kept[a] and kept[b]:
                p = middle_prob[_bits(blob, base2, bit + word_bits + backoff_bits, prob_bits)]
                bigram[(a, b)] = p
                yield (words[a], words[b]), uni[a] + p
                for j in range(start3, end3):
                    bit3 = j * total3
                    x = _bits(blob, base3, bit3, word_bits)
                    if kept[x]:
                        trigrams.append((x, a, b, longest_prob[_bits(blob, base3, bit3 + word_bits, prob_bits)]))
            start3 = end3
    if n2_seen != n2 or n3_seen != n3:
        raise SystemExit("generate: KenLM n-gram counts do not match the header")
    for x, a, b, p in trigrams:
        if (x, a) in bigram:
            yield (words[x], words[a], words[b]), uni[x] + bigram[(x, a)] + p


# ---------------------------------------------------------------- checks


def u32(text):
    t = text[1:] if text.startswith("+") else text
    return t.isascii() and t.isdigit() and int(t) <= 4294967295


def ws_fields(line):
    return re.split("[" + "".join(chr(c) for c in sorted(WHITE_SPACE)) + "]+", line)


def check_line(name, line):
    """Why the loader of `name` would skip or misread the line, or None."""
    if "\r" in line or "\n" in line:
        return "line break inside a line"
    if line.startswith("\ufeff"):
        return "byte-order mark"
    if name in ("wubi86.dict", "wubi98.dict", "pinyin_word.dict", "polyphonic.dict", "emoji.dict",
                "hanzi_pinyin.dict"):
        if line != line.strip("".join(chr(c) for c in WHITE_SPACE)) or not line:
            return "untrimmed or empty"
        if line.startswith("#"):
            return "reads as a comment"
    if name in ("wubi86.dict", "wubi98.dict"):
        f = ws_fields(line)
        if len(f) != 3 or line.count("\t") != 2:
            return "needs word, code and weight"
        if not SYLLABLE_RE.match(f[1]) or not u32(f[2]):
            return "bad code or weight"
    elif name == "hanzi_pinyin.dict":
        f = re.split("[ \t]", line)
        if len(f) != 2 or len(f[0]) != 1 or not SYLLABLE_RE.match(f[1]) or has_white_space(f[0]):
            return "needs one character and one reading"
        if f[1] in CONSONANT_ONLY:
            return "consonant-only reading"
    elif name == "pinyin_word.dict":
        f = ws_fields(line)
        if len(f) != 4 or line.count("\t") != 3:
            return "needs pinyin, word, code and frequency"
        if not SYLLABLE_RE.match(f[0]) or not SYLLABLE_RE.match(f[2]) or not u32(f[3]):
            return "bad pinyin, code or frequency"
    elif name == "polyphonic.dict":
        f = ws_fields(line)
        if len(f) < 2 or len(f) - 1 != len(f[0]) or not all(SYLLABLE_RE.match(x) for x in f[1:]):
            return "needs a word and one syllable per character"
    elif name in ("char_freq.dict", "bigram.dict"):
        f = line.split("\t")
        want = 1 if name == "char_freq.dict" else 2
        if len(f) != 2 or len(f[0]) != want or has_white_space(f[0]):
            return "needs a key and a count separated by one TAB"
        if not u32(f[1]):
            return "bad count"
    elif name == "emoji.dict":
        f = ws_fields(line)
        if len(f) != 2 or line.count("\t") != 1:
            return "needs a key and an emoji"
        if not re.match(r"^[a-z]{2,32}$", f[0]) or len(f[0].encode()) > 63:
            return "key is not 2 to 32 lower-case letters"
    return None


NAMES = (
    "wubi86.dict",
    "wubi98.dict",
    "hanzi_pinyin.dict",
    "pinyin_word.dict",
    "emoji.dict",
    "char_freq.dict",
    "bigram.dict",
    "polyphonic.dict",
)


def check_dir(d):
    """Checks every file against its loader's line rules and the
    cross-file promises; returns a list of problems."""
    problems = []
    data = {}
    for name in NAMES:
        p = os.path.join(d, name)
        try:
            raw = open(p, "rb").read()
        except OSError as e:
            problems.append(f"{name}: {e}")
            continue
        if not raw.endswith(b"\n"):
            problems.append(f"{name}: no LF at the end")
        lines = raw.split(b"\n")[:-1]
        text = []
        for i, b in enumerate(lines, 1):
            try:
                line = b.decode("utf-8")
            except UnicodeDecodeError:
                problems.append(f"{name}:{i}: not valid UTF-8")
                continue
            why = check_line(name, line)
            if why:
                problems.append(f"{name}:{i}: {why}: {line!r}")
            text.append(line)
        data[name] = text
    if problems:
        return problems

    def first(name):
        return [re.split("[ \t]+", l) for l in data[name]]

    readings = {}
    for ch, r in first("hanzi_pinyin.dict"):
        readings.setdefault(ch, r)
    freq = {l.split("\t")[0]: int(l.split("\t")[1]) for l in data["char_freq.dict"]}
    missing = [c for c in readings if c not in freq]
    if missing:
        problems.append(f"char_freq.dict lacks {len(missing)} characters with a reading, e.g. {missing[:5]}")
    syllables = set(r for _, r in first("hanzi_pinyin.dict"))
    poly = {f[0]: f[1:] for f in first("polyphonic.dict")}
    for l in data["pinyin_word.dict"]:
        py, w, code, n = l.split("\t")
        syls = poly.get(w) or [readings.get(c) for c in w]
        if None in syls:
            problems.append(f"pinyin_word.dict: {w} has a character without a reading")
        elif "".join(syls) != py and "".join(syls).replace("lue", "lve").replace("nue", "nve") != py:
            problems.append(f"pinyin_word.dict: {w} {py} differs from its readings {syls} and has no override")
    for w, syls in poly.items():
        if any(x not in syllables for x in syls):
            problems.append(f"polyphonic.dict: {w} uses an unknown syllable")
    return problems[:50]


def spot_checks(d):
    """A few orderings users see at once; returns a list of failures."""
    fails = []

    def rows(name, sep=None):
        with open(os.path.join(d, name), encoding="utf-8") as f:
            return [l.rstrip("\n").split(sep) for l in f]

    w86 = rows("wubi86.dict")
    under = [(int(n), w) for w, c, n in w86 if c == "wqvb"]
    if not under or max(under)[1] != "你好":
        fails.append(f"wqvb does not give 你好 first in wubi86: {sorted(under, reverse=True)[:3]}")
    hp = rows("hanzi_pinyin.dict")
    first = {}
    for ch, r in hp:
        first.setdefault(ch, r)
    for ch, r in (("的", "de"), ("了", "le"), ("长", "zhang"), ("行", "xing"), ("嗯", "en"), ("咖", "ka")):
        if first.get(ch) != r:
            fails.append(f"{ch} reads {first.get(ch)}, expected {r}")
    poly = {f[0]: f[1:] for f in rows("polyphonic.dict")}
    if poly.get("银行") != ["yin", "hang"]:
        fails.append(f"银行 override is {poly.get('银行')}")
    pw = rows("pinyin_word.dict")
    nihao = sorted(((int(n), w) for py, w, c, n in pw if py == "nihao"), reverse=True)
    if not nihao or nihao[0][1] != "你好":
        fails.append(f"nihao does not give 你好 first: {nihao[:3]}")
    if not any(py == "yinhang" and w == "银行" for py, w, c, n in pw):
        fails.append("yinhang 银行 missing from pinyin_word.dict")
    if not any(py == "lvedu" or py == "lveduo" for py, w, c, n in pw):
        fails.append("no lve spelling in pinyin_word.dict")
    em = dict(rows("emoji.dict"))
    for k in ("coffee", "thumbsup", "smile"):
        if k not in em:
            fails.append(f"emoji key {k} missing")
    return fails


# ---------------------------------------------------------------- main


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--sources", help="folder of unpacked source packages")
    ap.add_argument("--out", help="folder to write the dictionaries to")
    ap.add_argument("--check", metavar="DIR", help="only check the files in DIR")
    args = ap.parse_args()
    if args.check:
        d = args.check
    else:
        if not (args.sources and args.out):
            ap.error("--sources and --out are needed (or --check DIR)")
        src = Sources(args.sources)
        src.load()
        out = Builder(src).build()
        os.makedirs(args.out, exist_ok=True)
        for name in NAMES:
            tmp = os.path.join(args.out, name + ".tmp")
            with open(tmp, "w", encoding="utf-8", newline="\n") as f:
                for line in out[name]:
                    f.write(line + "\n")
            os.replace(tmp, os.path.join(args.out, name))
            log(f"wrote {name}: {len(out[name])} lines")
        d = args.out
    problems = check_dir(d) + spot_checks(d)
    for p in problems:
        log("check:", p)
    if problems:
        return 1
    log(f"check: all eight files in {d} pass")
    return 0


if __name__ == "__main__":
    sys.exit(main())
