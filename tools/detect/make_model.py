#!/usr/bin/env python3
"""Builds the letter statistics of modern Armenian that the source detector weighs readings by,
and writes them to src/detect/model.inc.

The text is the Armenian translations of the desktop's messages (the msgstr side of the .mo
catalogues under /usr/share/locale/hy/LC_MESSAGES). Some catalogues are kept out of the training
and left for tools/detect/evaluate.py, so that the detector is measured on text it never saw:

  trained on:   gtk30, gtk30-properties, glib20, gtk20, gtk20-properties
  held out:     iso_3166-1, iso_3166-3, gdk-pixbuf, at-spi2-core

The model has 41 classes: the 38 letters of the alphabet, capital and small folded together
(the ligature U+0587 is ech then yiwn), white space, other marks (digits, punctuation, symbols),
and letters of other scripts with broken characters. A text is the sequence of its classes, a run
of one class other than a letter counted once; apostrophes and the marks written over a vowel are
stepped over. The model keeps, in bits:

  pair[a][b]        log2 P(b | a), the counts blended with P(b) over PAIR_SMOOTHING steps;
  chance[b]         log2 P(b), the same classes in no order;
  triples           log2 P(c | a b) - log2 P(c | b) for the triples seen TRIPLE_MIN_COUNT times or
                    more, blended with the pair over TRIPLE_SMOOTHING steps, in an open-addressed
                    hash table;
  unseen[a][b]      that correction for a triple never seen after the pair a b.

The weigher (src/detect/weigh.cpp) sums pair + triple along a reading (its likelihood) and chance;
readings are compared by the likelihood with part of the chance given back and a credit for each
letter, and Armenian is told from letters in another order by likelihood less chance.

The Hunspell word list (/usr/share/hunspell/hy_AM.dic) is in the classical spelling and counts
each word once, so it only fills in what the messages have too little of, at a fifth of the
weight of running text.

Usage: tools/detect/make_model.py [--out src/detect/model.inc] [--wordlist-weight W]
"""

import argparse
import collections
import math
import os
import re
import struct
import sys
import unicodedata

LOCALE_DIR = "/usr/share/locale/hy/LC_MESSAGES"
WORDLIST = "/usr/share/hunspell/hy_AM.dic"
TRAIN = ["gtk30", "gtk30-properties", "glib20", "gtk20", "gtk20-properties"]
HELD_OUT = ["iso_3166-1", "iso_3166-3", "gdk-pixbuf", "at-spi2-core"]

# 1..38 are the letters Ա..Ֆ (ա..ֆ); then white space; digits, punctuation and symbols; letters
# of other scripts and broken characters.
SPACE, OTHER, FOREIGN = 0, 39, 40
CLASSES = 41
# The Armenian apostrophe and the marks of emphasis, exclamation, question and abbreviation sit
# inside a word; joiners and the byte order mark are not text. (The ASCII apostrophe is a mark:
# inside a word it is what a romanisation read with the wrong scheme leaves behind.)
STEPPED_OVER = {0x559, 0x55A, 0x55B, 0x55C, 0x55E, 0x55F, 0xAD, 0x200B, 0x200C,
                0x200D, 0x200E, 0x200F, 0x2060, 0xFEFF}
# The ligatures, as their letters.
LIGATURES = {0x587: "\u0565\u0582", 0xFB13: "\u0574\u0576", 0xFB14: "\u0574\u0565",
             0xFB15: "\u0574\u056B", 0xFB16: "\u057E\u0576", 0xFB17: "\u0574\u056D"}
SCALE = 256          # pairs are stored in 1/SCALE bit
TRIPLE_SCALE = 64    # triples in 1/TRIPLE_SCALE bit
PAIR_SMOOTHING = 24.0    # how many steps of the unigram a pair's counts are blended with
TRIPLE_SMOOTHING = 32.0  # how many steps of the pair a triple's counts are blended with
TRIPLE_MIN_COUNT = 1.0   # triples seen less (a word of the word list counts a fifth) are left out


def read_mo(path):
    """The translated strings of a .mo catalogue (plural forms apart), the header left out."""
    data = open(path, "rb").read()
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, originals, translations = struct.unpack(order + "4I", data[4:20])
    strings = []
    for i in range(count):
        olen, _ = struct.unpack(order + "2I", data[originals + 8 * i:originals + 8 * i + 8])
        if olen == 0:  # the catalogue's header
            continue
        at = translations + 8 * i
        tlen, toff = struct.unpack(order + "2I", data[at:at + 8])
        text = data[toff:toff + tlen].decode("utf-8", "replace")
        strings.extend(s for s in text.split("\0") if s)
    return strings


def catalogue(name):
    return read_mo(os.path.join(LOCALE_DIR, name + ".mo"))


# Format directives, markup and entities are not text; an accelerator's underscore may sit inside
# a word ("Բա_ցել"), so it goes without leaving an edge.
_NOT_TEXT = re.compile(r"%(\d+\$)?[-+ #0']*\d*(\.\d+)?(hh|h|ll|l|L|z|j|t)?[a-zA-Z%]"
                       r"|<[^<>]*>|&[a-zA-Z#0-9]+;|\{[^{}]*\}")


def clean(text):
    text = _NOT_TEXT.sub(" ", text)
    return re.sub(r"(?<=\w)_(?=\w)", "", text).replace("_", " ")


def letter_class(ch):
    """The class of one character: 1..38 for an Armenian letter, SPACE, OTHER or FOREIGN; None for
    what the weigher steps over."""
    cp = ord(ch)
    if 0x531 <= cp <= 0x556:
        return cp - 0x530
    if 0x561 <= cp <= 0x586:
        return cp - 0x560
    if cp in STEPPED_OVER:
        return None
    if ch in "\t\n\r " or (ch.isspace() and cp >= 0xA0):
        return SPACE
    if (ch.isalpha() or unicodedata.category(ch).startswith("M") or cp < 0x20
            or 0x7F <= cp < 0xA0 or cp == 0xFFFD or 0xE000 <= cp < 0xF900):
        return FOREIGN
    return OTHER


def classes_of(text):
    """The class sequence of a text, from a space to a space; a run of one class other than a
    letter counts once."""
    out = [SPACE]
    for ch in text.translate(LIGATURES):
        c = letter_class(ch)
        if c is None or (c == out[-1] and c in (SPACE, OTHER, FOREIGN)):
            continue
        out.append(c)
    if out[-1] != SPACE:
        out.append(SPACE)
    return out


def count(texts, weight, singles, pairs, triples):
    for text in texts:
        seq = classes_of(text)
        for i in range(1, len(seq)):
            singles[seq[i]] += weight
            pairs[seq[i - 1]][seq[i]] += weight
            if i >= 2:
                triples[(seq[i - 2], seq[i - 1], seq[i])] += weight


def wordlist_words():
    words = []
    with open(WORDLIST, encoding="utf-8") as f:
        next(f)  # the count of words
        for line in f:
            word = line.split("/", 1)[0].strip()
            if word:
                words.append(word)
    return words


def log2(x):
    return math.log2(x)


def build(wordlist_weight):
    """The model's tables, in bits: pair[a][b] = log2 P(b | a); chance[b] = log2 P(b);
    triples {(a, b, c): log2 P(c | a b) - log2 P(c | b)} for the triples seen often enough;
    unseen[a][b]: that correction for a triple never seen after a seen pair."""
    singles = [0.0] * CLASSES
    pairs = [[0.0] * CLASSES for _ in range(CLASSES)]
    triples = collections.Counter()
    texts = [clean(s) for name in TRAIN for s in catalogue(name)]
    count(texts, 1.0, singles, pairs, triples)
    if wordlist_weight > 0:
        count(wordlist_words(), wordlist_weight, singles, pairs, triples)

    total = sum(singles)
    unigram = [(singles[b] + 0.5) / (total + 0.5 * CLASSES) for b in range(CLASSES)]
    chance = [log2(u) for u in unigram]
    pair = [[0.0] * CLASSES for _ in range(CLASSES)]
    for a in range(CLASSES):
        row = sum(pairs[a])
        for b in range(CLASSES):
            pair[a][b] = log2((pairs[a][b] + PAIR_SMOOTHING * unigram[b]) / (row + PAIR_SMOOTHING))

    contexts = collections.Counter()
    for (a, b, _), n in triples.items():
        contexts[(a, b)] += n
    unseen = [[0.0] * CLASSES for _ in range(CLASSES)]
    for (a, b), n in contexts.items():
        unseen[a][b] = log2(TRIPLE_SMOOTHING / (n + TRIPLE_SMOOTHING))
    kept = {}
    for (a, b, c), n in triples.items():
        if n < TRIPLE_MIN_COUNT:
            continue  # left to the pair, as if never seen
        p = 2.0 ** pair[b][c]
        blended = (n + TRIPLE_SMOOTHING * p) / (contexts[(a, b)] + TRIPLE_SMOOTHING)
        kept[(a, b, c)] = log2(blended) - pair[b][c]
    letters = sum(1 for t in texts for c in t if 1 <= (letter_class(c) or 0) <= 38)
    return pair, chance, kept, unseen, letters


def triple_key(a, b, c):
    return (a * CLASSES + b) * CLASSES + c


def triple_slot(key, bits):
    """Where a triple's search starts in the table: Fibonacci hashing, as weigh.cpp does it."""
    return ((key * 2654435769) & 0xFFFFFFFF) >> (32 - bits)


def hash_table(triples):
    """The triples in an open-addressed table of 2^bits slots, at most three quarters full; each
    slot holds key + 1 in its upper 20 bits (0 is empty) and the weight in 1/64 bit in the lower
    12, two's complement."""
    bits = 1
    while (1 << bits) * 3 < len(triples) * 4:
        bits += 1
    slots = [0] * (1 << bits)
    for (a, b, c), w in sorted(triples.items()):
        key = triple_key(a, b, c)
        i = triple_slot(key, bits)
        while slots[i]:
            i = (i + 1) & ((1 << bits) - 1)
        value = max(-2048, min(2047, int(round(w * TRIPLE_SCALE))))
        slots[i] = ((key + 1) << 12) | (value & 0xFFF)
    return bits, slots


def letter_name(c):
    return {SPACE: "space", OTHER: "other", FOREIGN: "foreign"}.get(c) or chr(0x560 + c)


def numbers(values, indent, fmt="%d"):
    """Values as lines of C++ that fit in 100 columns."""
    lines, out = [], indent
    for v in values:
        piece = (fmt % v) + ","
        if len(out) + len(piece) + 1 > 100:
            lines.append(out.rstrip())
            out = indent
        out += piece + " "
    if out.strip():
        lines.append(out.rstrip())
    return lines


def write(path, pair, chance, triples, unseen, letters, wordlist_weight):
    scale = lambda v: int(round(v * SCALE))
    bits, slots = hash_table(triples)
    lines = [
        "// Generated by tools/detect/make_model.py: do not edit, run the script again.",
        "// Letter statistics of modern Armenian from the translations of",
        "// " + ", ".join(TRAIN) + " (%d letters)," % letters,
        "// with the Hunspell word list at weight %g. Classes: 0 space, 1..38 the letters "
        % wordlist_weight + "\u0561..\u0586,",
        "// 39 digits, punctuation and symbols, 40 letters of other scripts and broken characters.",
        "",
        "inline constexpr int kModelClasses = %d;" % CLASSES,
        "inline constexpr int kModelScale = %d;  // pairs, chances and unseen triples in 1/256 bit"
        % SCALE,
        "inline constexpr int kTripleScale = %d;  // triples in 1/64 bit" % TRIPLE_SCALE,
        "",
        "// log2 P(next | previous), kPair[previous][next].",
        "inline constexpr std::int16_t kPair[kModelClasses][kModelClasses] = {",
    ]
    for a in range(CLASSES):
        lines.append("    // after " + letter_name(a))
        lines.append("    {")
        lines.extend(numbers([scale(v) for v in pair[a]], " " * 8))
        lines.append("    },")
    lines.append("};")
    lines.append("")
    lines.append("// log2 P(next): the same letters in no order.")
    lines.append("inline constexpr std::int16_t kChance[kModelClasses] = {")
    lines.extend(numbers([scale(v) for v in chance], " " * 4))
    lines.append("};")
    lines.append("")
    lines.append("// log2 P(next | two before) - log2 P(next | previous) for a triple never seen")
    lines.append("// after a pair that was, kUnseen[two before][previous]; 0 after a pair never")
    lines.append("// seen.")
    lines.append("inline constexpr std::int16_t kUnseen[kModelClasses][kModelClasses] = {")
    for a in range(CLASSES):
        lines.append("    {")
        lines.extend(numbers([scale(v) for v in unseen[a]], " " * 8))
        lines.append("    },")
    lines.append("};")
    lines.append("")
    lines.append("// The same for the %d triples seen: an open-addressed table searched from slot"
                 % len(triples))
    lines.append("// (key * 2654435769 mod 2^32) >> (32 - kTripleBits) on, key = (a * 41 + b) * 41 + c;")
    lines.append("// a slot holds key + 1 above its low 12 bits (0: empty), the weight in them.")
    lines.append("inline constexpr int kTripleBits = %d;" % bits)
    lines.append("inline constexpr std::uint32_t kTriples[1u << kTripleBits] = {")
    lines.extend(numbers(slots, " " * 4, "0x%x"))
    lines.append("};")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "src", "detect",
                                                      "model.inc"))
    parser.add_argument("--wordlist-weight", type=float, default=0.2)
    args = parser.parse_args()
    pair, chance, triples, unseen, letters = build(args.wordlist_weight)
    write(args.out, pair, chance, triples, unseen, letters, args.wordlist_weight)
    print("wrote %s: %d classes, %d triples, from %d letters (held out: %s)"
          % (os.path.normpath(args.out), CLASSES, len(triples), letters, ", ".join(HELD_OUT)))


if __name__ == "__main__":
    sys.exit(main())
