#!/usr/bin/env python3
"""Writes the fuzz targets' seeds: the texts of the test tables and of the README's table of
pairs, in the targets' input form (fuzz/fuzz_input.hpp).

    fuzz/make_seeds.py OUT_DIR

OUT_DIR/texts gets a seed for each text: for one of the pairs its test file is about, in turn,
Armenian text for the pairs from ArmSCII-8 and Unicode, Latin text for the reverses of its
scheme; ArmSCII-8 bytes written as units({...}) go to every pair from ArmSCII-8 of the file. The
tests of no one scheme (the library, the command, the streaming) give their text to any pair.
OUT_DIR/documents gets each file's texts one after another, a few thousand bytes a seed, so that
the kernels that read 64 bytes at a time have blocks to read, and the README's examples: few
enough for the slow target, which takes about half a second a seed.

The way of feeding, the form of the text, the kernels and the piece sizes vary from seed to
seed. Seed names are their content's hash, so running it again rewrites the same files; files of
that form that are no longer made are removed.
"""
import hashlib
import itertools
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
HEADER = ROOT / "fuzz" / "fuzz_input.hpp"
DISPATCH = ROOT / "src" / "app" / "dispatch.cpp"
TESTS = ROOT / "tests"
README = ROOT / "README.md"

LONGEST_BODY = 4000  # seeds stay within -max_len=4096

# Byte 1 of an input: the way (bits 0-2), the form (bits 3-4), the tier of kernels (bits 5-6:
# the run's, the scalar one, the processor's others).
UNIT_AND_BYTE_WAYS = (0, 1, 2, 3)  # the text in the chosen form
ANY_BYTE_WAYS = (4, 5, 6, 7)  # the body's bytes as they are
FORM_TEXT, FORM_RAW, FORM_UNITS, FORM_MARK_FIRST = 0, 1, 2, 3
JOINED = 3000  # bytes of UTF-8 at most in a seed of texts one after another
TIERS = (0x00, 0x20, 0x40)  # the run's, the scalar one, another the processor has

ARMENIAN_SOURCES = ("ArmSCII8", "Unicode")
EVERY_SCHEME = None

# What each test file is about, by the start of its name (the first that fits); the others test
# every scheme.
FILE_SCHEMES = {
    "alalc2022": ("ALALC2022",),
    "bgn_pcgn1981": ("BGNPCGN1981",),
    "alalc": ("ALALC", "ALALCRFC1345"),
    "armscii8": ("ArmSCII8", "Unicode"),
    "bgn_pcgn": ("BGNPCGN",),
    "hubschmann_meillet": ("HubschmannMeillet",),
    "iso9985": ("ISO9985", "ISO9985RFC1345"),
    "vemor": ("Vemor",),
}

README_TOKENS = {
    "armscii8": "ArmSCII8", "unicode": "Unicode", "vemor": "Vemor",
    "hubschmann-meillet": "HubschmannMeillet", "iso9985": "ISO9985",
    "iso9985-rfc1345": "ISO9985RFC1345", "ala-lc": "ALALC", "ala-lc-rfc1345": "ALALCRFC1345",
    "bgn-pcgn": "BGNPCGN", "ala-lc-2022": "ALALC2022", "bgn-pcgn-1981": "BGNPCGN1981",
}

SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'",
                  "a": "\a", "b": "\b", "f": "\f", "v": "\v", "?": "?"}


def unescape(body, narrow=False):
    """The text of a C++ string literal's body (UTF-8 source, escapes resolved). A narrow
    literal is bytes, which \\x escapes may leave ill-formed: those come back as bytes."""
    out = bytearray() if narrow else []

    def put(cp, is_byte=False):
        if not narrow:
            out.append(chr(cp))
        elif is_byte:
            out.append(cp)
        else:
            out.extend(chr(cp).encode("utf-8", "surrogatepass"))

    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            put(ord(c))
            i += 1
            continue
        e = body[i + 1]
        if e == "u":
            put(int(body[i + 2:i + 6], 16))
            i += 6
        elif e == "U":
            put(int(body[i + 2:i + 10], 16))
            i += 10
        elif e == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            put(int(m.group(0), 16), True)
            i += 2 + len(m.group(0))
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            put(int(m.group(0), 8), True)
            i += 1 + len(m.group(0))
        else:
            put(ord(SIMPLE_ESCAPES.get(e, e)))
            i += 2
    return bytes(out) if narrow else "".join(out)


LITERAL = re.compile(
    r'//[^\n]*|/\*.*?\*/|^[ \t]*#[^\n]*'                 # comments, preprocessor lines
    r"|'(?:\\.|[^'\\\n])*'"                               # character literals
    r'|(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\((?P<raw>.*?)\)(?P=delim)"'
    r'|(?P<prefix>u8|u|U|L)?"(?P<body>(?:\\.|[^"\\\n])*)"',
    re.S | re.M)


def literals(source):
    """The string literals of a C++ source, adjacent ones joined as the compiler joins them:
    each as its bytes in UTF-8 (a narrow literal's bytes as they are, ill-formed or not)."""
    found, last_end = [], None
    for m in LITERAL.finditer(source):
        if m.group("raw") is not None:
            data = m.group("raw").encode("utf-8")
        elif m.group("body") is not None:
            narrow = m.group("prefix") in (None, "u8")
            text = unescape(m.group("body"), narrow)
            data = text if narrow else text.encode("utf-8", "surrogatepass")
        else:
            continue
        if last_end is not None and source[last_end:m.start()].strip() == "":
            found[-1] += data
        else:
            found.append(data)
        last_end = m.end()
    return found


def byte_lists(source):
    """The bytes written as units({0xBA, 'a', ...}) in the tests: ArmSCII-8 text."""
    lists = []
    for m in re.finditer(r"units\(\{([^}]*)\}\)", source):
        values = []
        for item in m.group(1).split(","):
            item = item.strip()
            if re.fullmatch(r"'(\\.|[^'])'", item):
                values.append(ord(unescape(item[1:-1])))
            elif re.fullmatch(r"0[xX][0-9A-Fa-f]+|\d+", item):
                values.append(int(item, 0))
            else:
                break
        else:
            if values and all(v < 256 for v in values):
                lists.append(bytes(values))
    return lists


def special_characters():
    """kSpecial of fuzz_input.hpp, in order: byte 0xD7 + i is kSpecial[i]."""
    block = re.search(r"kSpecial\[\]\s*=\s*\{(.*?)\};", HEADER.read_text(encoding="utf-8"), re.S)
    return [unescape(b) for b in re.findall(r'u"((?:\\.|[^"\\])*)"', block.group(1))]


def dispatch_pairs():
    """The pairs in dispatch order, as (from, to) scheme names."""
    code = re.sub(r"//[^\n]*", "", DISPATCH.read_text(encoding="utf-8"))
    rows = re.findall(r"HYCONV_(?:BYTES_|WORD_)?ROW\((\d+),\s*(\w+),\s*(\w+)\)", code)
    rows = sorted((int(n), f, t) for n, f, t in rows)
    if [n for n, _, _ in rows] != list(range(1, len(rows) + 1)) or len(rows) < 28:
        sys.exit(f"make_seeds.py: expected the dispatch rows, numbered from 1, in {DISPATCH}")
    return [(f, t) for _, f, t in rows]


class Seeds:
    def __init__(self, out_dir):
        self.out_dir = out_dir
        self.pairs = dispatch_pairs()
        self.special = {s: 0xD7 + i for i, s in enumerate(special_characters())
                        if len(s) == 1}
        self.turns = {}  # by the ways a seed may take: how many took one of them
        self.pick = itertools.count()  # which of a text's pairs is next
        self.folder = "texts"  # where the next seeds go
        self.files = {}  # path under the output folder: content

    def body_of(self, text):
        """Text as the targets map it back: the inverse of unitsOf."""
        out = bytearray()
        for c in text:
            cp = ord(c)
            if cp < 0x80:
                out.append(cp)
            elif 0x531 <= cp <= 0x587:
                out.append(0x80 + cp - 0x531)
            elif c in self.special:
                out.append(self.special[c])
            else:
                units = c.encode("utf-16-be", "surrogatepass")
                for k in range(0, len(units), 2):
                    out += bytes((0xFF, units[k], units[k + 1]))
        return bytes(out)

    def add(self, pair, ways, form, body):
        body = body[:LONGEST_BODY]
        n = next(self.turns.setdefault(ways, itertools.count()))
        way = ways[n % len(ways)]
        if form == FORM_TEXT:  # now and then the text's other forms
            form = (FORM_TEXT, FORM_TEXT, FORM_TEXT, FORM_TEXT, FORM_UNITS, FORM_MARK_FIRST)[n % 6]
        choices = way | form << 3 | TIERS[n % 3]
        seed = bytes((pair, choices, (n * 37 + 11) & 0xFF)) + body
        name = f"{pair + 1:02d}-{way}-{hashlib.sha1(seed).hexdigest()[:16]}"
        self.files[f"{self.folder}/{name}"] = seed

    def pairs_where(self, sources, targets):
        return [i for i, (f, t) in enumerate(self.pairs)
                if f in sources and (targets is EVERY_SCHEME or t in targets)]

    def text(self, data, schemes):
        """A text of a test file about `schemes`, for one of the pairs it is an input of, in
        turn: Armenian for the pairs from the Armenian encodings, Latin for the reverses. Once
        through its units and bytes, once as UTF-8 for the ways that read the bytes as they
        are."""
        text = as_text(data)
        if is_armenian(text):
            pairs = self.pairs_where(ARMENIAN_SOURCES, schemes)
        else:
            latin = [s for s in (schemes or README_TOKENS.values()) if s not in ARMENIAN_SOURCES]
            pairs = self.pairs_where(latin, ARMENIAN_SOURCES)
        if not pairs:
            return
        self.add(pairs[next(self.pick) % len(pairs)], UNIT_AND_BYTE_WAYS, FORM_TEXT,
                 self.body_of(text))
        from_utf8 = [p for p in pairs if self.pairs[p][0] != "ArmSCII8"]
        if from_utf8:
            self.add(from_utf8[next(self.pick) % len(from_utf8)], ANY_BYTE_WAYS, FORM_RAW, data)

    def armscii8(self, data, schemes):
        for pair in self.pairs_where(("ArmSCII8",), schemes):
            self.add(pair, UNIT_AND_BYTE_WAYS + ANY_BYTE_WAYS, FORM_RAW, data)

    def write(self):
        made = re.compile(r"\d\d-\d-[0-9a-f]{16}")
        for folder in ("texts", "documents"):
            (self.out_dir / folder).mkdir(parents=True, exist_ok=True)
            for old in (self.out_dir / folder).iterdir():
                if made.fullmatch(old.name) and f"{folder}/{old.name}" not in self.files:
                    old.unlink()
        for name, seed in self.files.items():
            path = self.out_dir / name
            if not path.exists() or path.read_bytes() != seed:
                path.write_bytes(seed)


def as_text(data):
    """UTF-8 bytes as characters; lone surrogates stay, anything ill-formed becomes U+FFFD."""
    try:
        return data.decode("utf-8", "surrogatepass")
    except UnicodeDecodeError:
        return data.decode("utf-8", "replace")


def is_armenian(text):
    return any(0x531 <= ord(c) <= 0x58F for c in text)


def worth_a_seed(data, schemes):
    """Letters of some script; in the tests of every scheme (messages, paths, options among
    them) only text beyond ASCII."""
    if not any(c.isalpha() for c in as_text(data)):
        return False
    return schemes is not EVERY_SCHEME or any(b > 0x7F for b in data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    seeds = Seeds(Path(sys.argv[1]))

    for path in sorted(TESTS.glob("*_test.cpp")):
        source = path.read_text(encoding="utf-8")
        schemes = next((s for prefix, s in FILE_SCHEMES.items() if path.name.startswith(prefix)),
                       EVERY_SCHEME)
        texts = list(dict.fromkeys(t for t in literals(source) if worth_a_seed(t, schemes)))
        seeds.folder = "texts"
        for text in texts:
            seeds.text(text, schemes)
        for data in dict.fromkeys(byte_lists(source)):
            seeds.armscii8(data, schemes)
        # The file's texts one after another, Armenian and Latin apart.
        seeds.folder = "documents"
        for armenian in (True, False):
            joined = b""
            for text in (t for t in texts if is_armenian(as_text(t)) == armenian):
                if joined and len(joined) + len(text) >= JOINED:
                    seeds.text(joined, schemes)
                    joined = b""
                joined += text + b"\n"
            if joined:
                seeds.text(joined, schemes)

    # The README's table: one example a pair, ArmSCII-8 given as its bytes in hex.
    for m in re.finditer(r"^\| (\d+) \| ([\w-]+) → ([\w-]+) \| `([^`]*)`",
                         README.read_text(encoding="utf-8"), re.M):
        n, source, target, example = int(m.group(1)), m.group(2), m.group(3), m.group(4)
        pair = n - 1
        if seeds.pairs[pair] != (README_TOKENS.get(source), README_TOKENS.get(target)):
            continue  # a table that no longer follows the dispatch order gives no seeds
        if re.fullmatch(r"[0-9A-F]{2}( [0-9A-F]{2})*", example):
            seeds.add(pair, UNIT_AND_BYTE_WAYS + ANY_BYTE_WAYS, FORM_RAW, bytes.fromhex(example))
        else:
            seeds.add(pair, UNIT_AND_BYTE_WAYS, FORM_TEXT, seeds.body_of(example))

    seeds.write()
    documents = sum(name.startswith("documents/") for name in seeds.files)
    print(f"make_seeds.py: {len(seeds.files) - documents} texts and {documents} documents "
          f"in {seeds.out_dir}")


if __name__ == "__main__":
    main()
