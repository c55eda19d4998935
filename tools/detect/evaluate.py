#!/usr/bin/env python3
"""Measures the source detector on text it was not trained on.

The samples are the held-out catalogues of tools/detect/make_model.py (HELD_OUT): single lines
(every line of a translation, those of 20 Armenian letters or more counted for the score, the
shorter ones for the table of lengths) and documents of 20 lines in a row. Each sample is written
in every form the detector knows:

  unicode, armscii8 (hyconv -f unicode -t armscii8), utf16le and utf16be (with a byte order
  mark), the misread forms armscii8-as-cp1252, armscii8-as-cp1251, utf8-as-cp1252,
  utf8-as-cp1251 (the bytes decoded with the code page, a byte it leaves undefined taken as the
  C1 control of its value, and saved as UTF-8), and each Latin scheme
  (hyconv -f unicode -t SCHEME).

English prose (paragraphs below and the licence texts in /usr/share/common-licenses) and random
bytes are there too: the detector should call them unknown.

Two ways to detect:

  evaluate.py HYCONV --weigher   the readings are made here (Python's codecs, and
                                 HYCONV -c -f SCHEME -t unicode for the Latin schemes) and
                                 weighed by tools/detect/weigh_main.cpp, built with g++ against
                                 src/detect/weigh.cpp; the Latin schemes' readings are told the
                                 Armenian letters the input holds (Evidence::kept)
  evaluate.py HYCONV             HYCONV --detect FILE... on the samples written to files; it
                                 prints "NAME: TOKEN" for each

A detection is right when it names the true form, or a form whose reading of the sample is the
very same text (two Latin schemes read plain text alike; either answer is fine); with
--ligature, also one whose reading differs only in writing the ligature և as եւ.
"""

import argparse
import collections
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import make_model  # noqa: E402

LATIN = ["vemor", "hubschmann-meillet", "iso9985", "iso9985-rfc1345", "ala-lc", "ala-lc-rfc1345",
         "ala-lc-2022"]
MISREAD = ["armscii8-as-cp1252", "armscii8-as-cp1251", "utf8-as-cp1252", "utf8-as-cp1251"]
# The candidates, in the order the detector tries them.
CANDIDATES = ["unicode", "armscii8", "utf16"] + MISREAD + LATIN
# The forms samples are written in: UTF-16 in both byte orders.
FORMS = ["unicode", "armscii8", "utf16le", "utf16be"] + MISREAD + LATIN
UNKNOWN = "unknown"
MIN_LINE_LETTERS = 20
DOC_LINES = 20
# Lines go two numbered ones apart in a batch: digits and newlines read alike in every form.
SEPARATOR = b"\n9876543210\n"

ENGLISH = """\
The committee met on a wet Tuesday morning to decide what should be done about the old bridge.
Nobody disagreed that it needed work, but the question of who would pay for it had gone round
the table for three years without an answer. The engineer's report was short and plain: the
stone was sound, the iron was not, and another winter of heavy lorries might be one too many.
She read it twice before she spoke. Then she asked whether anyone had walked across it lately,
and when nobody said yes, she suggested they all go and look before lunch.

It is easy to forget how much of a town's life runs over a few arches of stone. Children cross
to school, farmers bring their sheep to market, and on Sundays the brass band marches over it
on the way to the park. If the bridge closed, the detour would add twenty minutes to every trip.
The shopkeepers on the far side knew this better than anyone; several of them had already
written to the newspaper, and one had put a sign in his window that said simply: Fix it.

Weather reports for the coming week promise little relief. A band of rain is expected to move
in from the west on Wednesday night, with strong winds along the coast and snow on higher
ground by the weekend. Drivers are advised to check the roads before setting out, to carry warm
clothing and a torch, and to allow extra time for journeys, especially in the early morning.

To install the program, download the archive, unpack it into a folder of your choice and run
the setup script from a terminal. You will be asked a few questions about where to put the
files; the defaults are fine for most people. If something goes wrong, the log in your home
folder usually says why. Please include it when you report a problem, together with the version
of your system and the exact steps that led to the error.
"""


def run(cmd, data):
    r = subprocess.run(cmd, input=data, capture_output=True)
    return r.returncode, r.stdout


def convert_many(hyconv, source, target, pieces, lenient=False):
    """hyconv -f source -t target over many pieces at once; piece by piece where the batch does not
    come apart into as many pieces (or fails)."""
    cmd = [hyconv, "-f", source, "-t", target] + (["-c"] if lenient else [])
    rc, out = run(cmd, SEPARATOR.join(pieces))
    parts = out.split(SEPARATOR)
    if rc == 0 and len(parts) == len(pieces):
        return parts
    result = []
    for piece in pieces:
        rc, out = run(cmd, piece)
        result.append(out if rc == 0 else b"")
    return result


def decode_page(data, page):
    """Bytes in a Windows code page as a decoder that keeps every byte reads them: a byte the page leaves undefined is the
    C1 control of the same value."""
    out = []
    for b in data:
        try:
            out.append(bytes([b]).decode(page))
        except UnicodeDecodeError:
            out.append(chr(b))
    return "".join(out)


def encode_page(text, page):
    """The reverse of decode_page. A character the page has no byte for (the text was never in
    that page) becomes bytes that read as broken characters whatever reads them next."""
    out = bytearray()
    for ch in text:
        try:
            out += ch.encode(page)
        except UnicodeEncodeError:
            if ord(ch) < 0x100 and 0x80 <= ord(ch) < 0xA0:
                out.append(ord(ch))
            else:
                out += b"\x00\xff"  # a broken character in any reading of these bytes
    return bytes(out)


class Readings:
    """The readings of a batch of files by every candidate."""

    def __init__(self, hyconv):
        self.hyconv = hyconv

    def armscii8(self, files):
        return convert_many(self.hyconv, "armscii8", "unicode", files)

    def all(self, files):
        n = len(files)
        table = {c: [b""] * n for c in CANDIDATES}
        table["unicode"] = list(files)
        table["armscii8"] = self.armscii8(files)
        for i, f in enumerate(files):
            if f[:2] == b"\xff\xfe":
                table["utf16"][i] = f[2:].decode("utf-16-le", "replace").encode()
            elif f[:2] == b"\xfe\xff":
                table["utf16"][i] = f[2:].decode("utf-16-be", "replace").encode()
        # The misread forms: the text as UTF-8, back to the code page's bytes, and those bytes read
        # as what they first were.
        for page in ("cp1252", "cp1251"):
            back = [encode_page(f.decode("utf-8", "replace"), page) for f in files]
            table["armscii8-as-" + page] = self.armscii8(back)
            table["utf8-as-" + page] = [b.decode("utf-8", "replace").encode() for b in back]
        for scheme in LATIN:
            table[scheme] = convert_many(self.hyconv, scheme, "unicode", files, lenient=True)
        return table


def make_forms(hyconv, texts):
    """Every sample in every form: {form: [bytes]}."""
    utf8 = [t.encode() for t in texts]
    arm = convert_many(hyconv, "unicode", "armscii8", utf8)
    forms = {
        "unicode": utf8,
        "armscii8": arm,
        "utf16le": [b"\xff\xfe" + t.encode("utf-16-le") for t in texts],
        "utf16be": [b"\xfe\xff" + t.encode("utf-16-be") for t in texts],
        "armscii8-as-cp1252": [decode_page(a, "cp1252").encode() for a in arm],
        "armscii8-as-cp1251": [decode_page(a, "cp1251").encode() for a in arm],
        "utf8-as-cp1252": [decode_page(u, "cp1252").encode() for u in utf8],
        "utf8-as-cp1251": [decode_page(u, "cp1251").encode() for u in utf8],
    }
    for scheme in LATIN:
        forms[scheme] = convert_many(hyconv, "unicode", scheme, utf8)
    return forms


def candidate_of(form):
    return "utf16" if form.startswith("utf16") else form


def armenian_letters(text):
    return sum(1 for c in text if "\u0531" <= c <= "\u0556" or "\u0561" <= c <= "\u0587")


def held_out_samples():
    lines = []
    for name in make_model.HELD_OUT:
        for s in make_model.catalogue(name):
            lines.extend(l.strip() for l in s.split("\n") if l.strip())
    single = [l for l in dict.fromkeys(lines) if armenian_letters(l) >= 5]
    docs = ["\n".join(lines[i:i + DOC_LINES]) + "\n"
            for i in range(0, len(lines) - DOC_LINES + 1, DOC_LINES)]
    return single, docs


def english_samples():
    texts = [ENGLISH]
    lic = "/usr/share/common-licenses"
    for name in ("GPL-3", "Apache-2.0", "MPL-2.0", "Artistic"):
        path = os.path.join(lic, name)
        if os.path.exists(path):
            texts.append(open(path, encoding="utf-8", errors="replace").read())
    lines, docs = [], []
    for t in texts:
        ls = [l.strip() for l in t.split("\n") if len(l.strip()) >= 30]
        lines.extend(ls[:60])
        docs.extend("\n".join(ls[i:i + DOC_LINES]) + "\n"
                    for i in range(0, min(len(ls), 400) - DOC_LINES + 1, DOC_LINES))
    return lines, docs


def random_samples():
    rng = random.Random(9985)
    out = []
    for size in (64, 256, 1024, 4096, 65536):
        for _ in range(8):
            out.append(bytes(rng.randrange(256) for _ in range(size)))
    return out


class WeigherDetector:
    def __init__(self, hyconv, work):
        self.readings = Readings(hyconv)
        self.exe = os.path.join(work, "weigh_main")
        subprocess.run(["g++", "-std=c++20", "-O2", "-I", os.path.join(ROOT, "src"),
                        os.path.join(HERE, "weigh_main.cpp"),
                        os.path.join(ROOT, "src", "detect", "weigh.cpp"), "-o", self.exe],
                       check=True)

    def detect(self, files, table):
        data = bytearray()
        for i in range(len(files)):
            data += b"%d\n" % len(CANDIDATES)
            for c in CANDIDATES:
                r = table[c][i]
                data += b"%d\n" % len(r) + r
        # The Latin schemes' readings pass the input's Armenian letters through: each is told how
        # many the input holds, as the unicode candidate reads it.
        _, out = run([self.exe, "--batch", "--kept", str(CANDIDATES.index(LATIN[0]))], bytes(data))
        result = []
        for line in out.decode().splitlines():
            best = int(line.split()[0])
            result.append(UNKNOWN if best < 0 else CANDIDATES[best])
        return result


class CommandDetector:
    def __init__(self, hyconv, work):
        self.hyconv = hyconv
        self.work = work

    def detect(self, files, table):
        names = []
        for i, f in enumerate(files):
            name = os.path.join(self.work, "s%06d" % i)
            with open(name, "wb") as out:
                out.write(f)
            names.append(name)
        found = {}
        for start in range(0, len(names), 500):
            chunk = names[start:start + 500]
            r = subprocess.run([self.hyconv, "--detect"] + chunk, capture_output=True)
            for line in r.stdout.decode("utf-8", "replace").splitlines():
                name, _, token = line.rpartition(": ")
                found[name] = token.strip()
        for n in names:
            os.remove(n)
        return [found.get(n, "?") for n in names]


# With --ligature, two readings that differ only in the ligature և against ե and ւ (which
# Unicode's compatibility decomposition makes alike, and the weigher folds) are the same text:
# two Latin schemes that both write "ew" read it back one as "և", the other as "եւ".
LIGATURE_ALIKE = False


def same_text(a, b):
    if a == b:
        return True
    return LIGATURE_ALIKE and a.replace("\u0587".encode(), "\u0565\u0582".encode()) == \
        b.replace("\u0587".encode(), "\u0565\u0582".encode())


def evaluate(detector, readings, forms_of, label, lengths=None):
    """Detects every sample in every form; prints the confusion table and accuracy per form.
    Returns {form: (right, total)}."""
    confusion = collections.defaultdict(collections.Counter)
    score = {}
    by_length = collections.defaultdict(lambda: [0, 0])
    for form, files in forms_of.items():
        table = readings.all(files)
        found = detector.detect(files, table)
        right = 0
        for i, d in enumerate(found):
            truth = candidate_of(form) if form in FORMS else UNKNOWN
            ok = d == truth or (truth != UNKNOWN and d in table
                                and same_text(table[d][i], table[truth][i]))
            shown = truth if ok and truth != UNKNOWN else d
            confusion[form][shown] += 1
            if lengths is not None:
                if lengths[i] >= MIN_LINE_LETTERS:
                    right += ok
                by_length[lengths[i]][0] += ok
                by_length[lengths[i]][1] += 1
            else:
                right += ok
        total = len(files) if lengths is None else sum(1 for n in lengths if n >= MIN_LINE_LETTERS)
        score[form] = (right, total)
    columns = CANDIDATES + [UNKNOWN]
    short = {c: c[:7] for c in columns}
    print("\n%s: true form (rows) x detected form (columns)%s" % (
        label, "" if lengths is None else ", all lengths"))
    print("%-19s" % "" + " ".join("%7s" % short[c] for c in columns))
    for form in forms_of:
        print("%-19s" % form + " ".join("%7s" % (confusion[form][c] or ".") for c in columns))
    print("\n%s: accuracy per form%s" % (
        label, "" if lengths is None else " (lines of %d Armenian letters or more)"
        % MIN_LINE_LETTERS))
    for form in forms_of:
        r, t = score[form]
        print("  %-19s %5d / %-5d %6.1f%%" % (form, r, t, 100.0 * r / max(t, 1)))
    return score, by_length


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("hyconv", help="the hyconv command")
    parser.add_argument("--weigher", action="store_true",
                        help="make the readings here and weigh them with weigh_main")
    parser.add_argument("--ligature", action="store_true",
                        help="count readings that differ only in the ligature \u0587 as the same")
    args = parser.parse_args()
    global LIGATURE_ALIKE
    LIGATURE_ALIKE = args.ligature

    single, docs = held_out_samples()
    eng_lines, eng_docs = english_samples()
    noise = random_samples()
    print("held out: %s" % ", ".join(make_model.HELD_OUT))
    print("%d lines (%d of %d letters or more), %d documents of %d lines; %d English lines, "
          "%d English documents, %d random files"
          % (len(single), sum(1 for l in single if armenian_letters(l) >= MIN_LINE_LETTERS),
             MIN_LINE_LETTERS, len(docs), DOC_LINES, len(eng_lines), len(eng_docs), len(noise)))

    with tempfile.TemporaryDirectory() as work:
        detector = (WeigherDetector if args.weigher else CommandDetector)(args.hyconv, work)
        readings = Readings(args.hyconv)
        lengths = [armenian_letters(l) for l in single]
        line_score, by_length = evaluate(detector, readings, make_forms(args.hyconv, single),
                                         "Lines", lengths)
        doc_score, _ = evaluate(detector, readings, make_forms(args.hyconv, docs), "Documents")
        others = {"english-lines": [l.encode() for l in eng_lines],
                  "english-documents": [d.encode() for d in eng_docs],
                  "random-bytes": noise}
        evaluate(detector, readings, others, "English and random bytes (all should be "
                 "unknown)")

    # The shortest length from which on lines are right 97% of the time or more.
    print("\nLines by length in Armenian letters, every form together:")
    for lo, hi in ((5, 9), (10, 14), (15, 19), (20, 29), (30, 49), (50, 10 ** 9)):
        r = sum(by_length[n][0] for n in by_length if lo <= n <= hi)
        t = sum(by_length[n][1] for n in by_length if lo <= n <= hi)
        print("  %3d-%-4s %6d / %-6d %6.1f%%" % (lo, hi if hi < 10 ** 9 else "", r, t,
                                               100.0 * r / max(t, 1)))
    shortest = None
    for n in sorted(by_length, reverse=True):
        r = sum(by_length[m][0] for m in by_length if m >= n)
        t = sum(by_length[m][1] for m in by_length if m >= n)
        if r < 0.97 * t:
            break
        shortest = n
    print("Shortest length from which on lines are 97%% right: %s letters" % shortest)
    worst_lines = min(r / max(t, 1) for r, t in line_score.values())
    worst_docs = min(r / max(t, 1) for r, t in doc_score.values())
    print("Worst form: lines %.1f%%, documents %.1f%%" % (100 * worst_lines, 100 * worst_docs))


if __name__ == "__main__":
    sys.exit(main())
