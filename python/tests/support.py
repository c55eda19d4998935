"""What the tests share: the native command, the real text, random text, comparisons."""

from __future__ import annotations

import os
import random
import subprocess
from pathlib import Path
from typing import Sequence

ROOT = Path(__file__).resolve().parents[2]
DICTIONARY = Path("/usr/share/hunspell/hy_AM.dic")


def command_path() -> Path:
    """The command the module is compared with: $HYCONV_COMMAND, else build/hyconv."""
    return Path(os.environ.get("HYCONV_COMMAND") or ROOT / "build" / "hyconv")


def run_command(args: Sequence[str], data: bytes = b"", **kwargs) -> subprocess.CompletedProcess:
    return subprocess.run([str(command_path()), *args], input=data, capture_output=True,
                          check=False, **kwargs)


def command_converts(source: str, target: str, data: bytes) -> bytes:
    result = run_command(["-f", source, "-t", target], data)
    assert result.returncode == 0, result.stderr.decode(errors="replace")
    return result.stdout


def is_byte_scheme(scheme: str) -> bool:
    return scheme == "armscii8"


def as_str(scheme: str, data: bytes) -> str:
    """A side's bytes as the str the module takes: ArmSCII-8 one character per byte, UTF-16 as
    its text."""
    return data.decode("latin-1" if is_byte_scheme(scheme) else "utf-16" if scheme == "utf16"
                       else "utf-8")


def as_bytes(scheme: str, text: str) -> bytes:
    return text.encode("latin-1" if is_byte_scheme(scheme) else "utf-16" if scheme == "utf16"
                       else "utf-8")


def misread(data: bytes, code_page: str) -> bytes:
    """Bytes read as a Windows code page and saved as UTF-8; a byte the code page leaves
    undefined reads as the C1 control of its value."""
    def char(byte: int) -> str:
        try:
            return bytes([byte]).decode(code_page)
        except UnicodeDecodeError:
            return chr(byte)
    return "".join(char(b) for b in data).encode("utf-8")


def in_form(scheme: str, armenian: bytes, make) -> bytes:
    """Armenian UTF-8 in a source's form; `make(scheme)` gives the command's conversion to the
    other sources."""
    if scheme == "unicode":
        return armenian
    if scheme == "utf16":
        return armenian.decode("utf-8").encode("utf-16")
    if scheme.startswith("armscii8-as-"):
        return misread(make("armscii8"), scheme.rsplit("-", 1)[1])
    if scheme.startswith("utf8-as-"):
        return misread(armenian, scheme.rsplit("-", 1)[1])
    return make(scheme)


def assert_same(actual, expected, what: str = "output") -> None:
    """Equality of long texts, reporting where they part rather than both texts whole."""
    if actual == expected:
        return
    at = next((i for i, (a, e) in enumerate(zip(actual, expected)) if a != e),
              min(len(actual), len(expected)))
    lo = max(0, at - 40)
    raise AssertionError(
        f"{what} differs at {at} (lengths {len(actual)} and {len(expected)}):\n"
        f"  got      {actual[lo:at + 40]!r}\n  expected {expected[lo:at + 40]!r}")


def real_text() -> str:
    """The words of Debian's Armenian word list as running text: lines of a few words with the
    Armenian comma, full stop and question mark, some words in capitals."""
    words = []
    with DICTIONARY.open(encoding="utf-8") as listing:
        next(listing)  # the count
        for line in listing:
            word = line.split("/", 1)[0].strip()
            if word:
                words.append(word)
    parts = []
    for i, word in enumerate(words):
        if i % 17 == 5:
            word = word.upper()
        parts.append(word)
        if i % 13 == 12:
            parts.append("։\n")
        elif i % 7 == 6:
            parts.append("՝ ")
        elif i % 29 == 28:
            parts.append("՞ ")
        else:
            parts.append(" ")
    return "".join(parts)


# Pieces of random text: every kind of character a real document may carry.
_SCHEME_SPELLINGS = (
    "ts'", "dz", "ch'", "ch", "sh", "zh", "gh", "kh", "k'", "t'", "p'", "e'", "o'", "e-", "o-",
    "E-", "O-", "r-.", "z<", "g.", "c<", "j<", "ye", "Ye", "yev", "ev", "Ev", "EV", "ow", "Ow",
    "vo", "Vo", "u", "U", "y'", "r'", "`", "~", "'", ".", ":", "?", "zH", "tS", "cH'",
    "J\u030c", "E\u0304", "e\u0304", "z\u030c", "l\u0323",  # decomposed letters
)
_LATIN_MARKED = "āēĒəžŽłŁġĠčČǰṙṗṭʻʼěšŠŕóÓŏüé\ue14b"
_RANGES = (
    (0x20, 0x7E),        # printable ASCII
    (0x00, 0x1F),        # controls
    (0x7F, 0x7F),
    (0x531, 0x556),      # Armenian capitals
    (0x561, 0x587),      # Armenian small letters and the ligature
    (0x559, 0x55F),      # Armenian marks
    (0x589, 0x58A),
    (0x58F, 0x58F),
    (0xA0, 0xBF),        # Latin-1 punctuation: no-break space, guillemets
    (0x2010, 0x2027),    # typographic punctuation
    (0x410, 0x44F),      # Cyrillic
    (0x391, 0x3C9),      # Greek
    (0x4E00, 0x4E40),    # CJK
    (0x300, 0x36F),      # combining marks
    (0x1F600, 0x1F64F),  # emoji: surrogate pairs in UTF-16
    (0x1D400, 0x1D433),  # mathematical letters, also beyond the BMP
    (0xFEFF, 0xFEFF),
    (0xFFFD, 0xFFFD),
)


def random_text(rng: random.Random, size: int) -> str:
    """Random text of about `size` characters that no side refuses (no lone surrogates)."""
    out = []
    while sum(map(len, out)) < size:
        kind = rng.random()
        if kind < 0.25:
            out.append(rng.choice(_SCHEME_SPELLINGS))
        elif kind < 0.35:
            out.append(rng.choice(_LATIN_MARKED))
        elif kind < 0.45:
            out.append(rng.choice(" \n"))
        else:
            lo, hi = rng.choice(_RANGES)
            out.append("".join(chr(rng.randint(lo, hi)) for _ in range(rng.randint(1, 4))))
    text = "".join(out)
    # A byte order mark at the very start is a signature at the byte level; tests that want one
    # put it there themselves.
    return text.lstrip("\ufeff")


def random_source(rng: random.Random, scheme: str, size: int) -> str:
    """Random text for a source: ArmSCII-8 any byte value, as one character per byte."""
    if is_byte_scheme(scheme):
        return "".join(chr(rng.randrange(256)) for _ in range(size))
    return random_text(rng, size)


def random_cuts(rng: random.Random, data, most: int = 40) -> list:
    """`data` in pieces of random sizes, empty pieces among them."""
    pieces, at = [], 0
    while at < len(data):
        n = rng.randint(0, most)
        pieces.append(data[at:at + n])
        at += n
    return pieces


_CORPUS_MARKS = (", ", ". ", "։ ", "՝ ", "՞ ", "՛ ", "! ", "? ", "; ", ": ", " — ", " - ", "… ",
                 " «", "» ", " (", ") ", " \"", "\" ", "'", " 1915 ", " 2,5 ", " 12.04.", "\n",
                 "\n\n", "\t")


def corpus_file(rng: random.Random, words: Sequence[str], size: int) -> bytes:
    """About `size` bytes of Armenian prose in UTF-8: words of the word list, some in capitals,
    between Armenian, ASCII and typographic punctuation, numbers and line ends."""
    out, length = [], 0
    while length < size:
        word = rng.choice(words)
        if rng.random() < 0.06:
            word = word.upper()
        elif rng.random() < 0.1:
            word = word.capitalize()
        mark = rng.choice(_CORPUS_MARKS) if rng.random() < 0.2 else " "
        out.append(word + mark)
        length += len(word) * 2 + len(mark)
    return "".join(out).encode("utf-8")


def write_corpus(folder: Path, seed: int, files: int, smallest: int, largest: int,
                 folders: Sequence[str] = ("", "news", "letters/1990")) -> dict:
    """`files` files of corpus_file() of sizes between `smallest` and `largest` bytes, spread
    over `folders`, the same for the same seed. Returns {path relative to folder: bytes}."""
    rng = random.Random(seed)
    words = real_text().split()
    written = {}
    for i in range(files):
        name = str(Path(rng.choice(folders)) / f"doc{i:04}.txt")
        data = corpus_file(rng, words, rng.randint(smallest, largest))
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(data)
        written[name] = data
    return written
