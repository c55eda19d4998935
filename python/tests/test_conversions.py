"""The module converts as the command does, on real text and on random text, whole or streamed."""

import random
import re

import pytest

import hyconv
from support import (as_bytes, as_str, assert_same, command_converts, random_cuts, random_source,
                     random_text, run_command)

PAIRS = hyconv.pairs()
PAIR_IDS = [f"{s}-to-{t}" for s, t in PAIRS]


def test_pairs_and_schemes_are_the_commands():
    """The window's 28 pairs, the six of the schemes that follow today's published tables and the
    misread sources' 55; the schemes and their descriptions as the command's --list gives them."""
    assert len(PAIRS) == 89
    assert len(set(PAIRS)) == 89
    tokens = hyconv.schemes()
    assert tokens[:2] == ["armscii8", "unicode"] and len(tokens) == 16
    assert {s for s, _ in PAIRS} | {t for _, t in PAIRS} == set(tokens)

    pair_lines, scheme_lines = run_command(["--list"]).stdout.decode().split("\nSchemes:\n")
    listed = [re.match(r" *\d+  (\S+) +-> (\S+) ", line).groups() for line in pair_lines.splitlines()]
    assert PAIRS == listed
    assert [(token, hyconv.describe(token)) for token in tokens] == [
        tuple(line.split(None, 1)) for line in scheme_lines.splitlines()]


@pytest.mark.parametrize("source,target", PAIRS, ids=PAIR_IDS)
def test_real_text_as_the_command(source, target, real_source):
    data = real_source(source)
    expected = command_converts(source, target, data)
    assert_same(hyconv.convert_bytes(source, target, data), expected, "convert_bytes")
    assert_same(hyconv.convert(source, target, as_str(source, data)), as_str(target, expected),
                "convert")


@pytest.mark.parametrize("source,target", PAIRS, ids=PAIR_IDS)
def test_random_text_as_the_command(source, target):
    """ASCII, controls, Armenian, typographic punctuation, other scripts, combining marks,
    characters beyond the Basic Multilingual Plane; any byte for ArmSCII-8."""
    rng = random.Random(f"random {source} {target}")
    text = random_source(rng, source, 20000)
    data = as_bytes(source, text)
    expected = command_converts(source, target, data)
    assert_same(hyconv.convert_bytes(source, target, data), expected, "convert_bytes")
    assert_same(hyconv.convert(source, target, text), as_str(target, expected), "convert")


@pytest.mark.parametrize("source,target", PAIRS, ids=PAIR_IDS)
def test_streaming_equals_whole_text(source, target):
    rng = random.Random(f"stream {source} {target}")
    text = random_source(rng, source, 6000)

    whole = hyconv.convert(source, target, text)
    converter = hyconv.Converter(source, target)
    for _ in range(2):  # after finish() the converter starts a new text
        pieces = random_cuts(rng, text)
        assert_same("".join(map(converter.feed, pieces)) + converter.finish(), whole)

    # At the byte level the cuts fall anywhere, inside UTF-8 sequences too.
    data = as_bytes(source, text)
    whole_bytes = hyconv.convert_bytes(source, target, data)
    byte_converter = hyconv.ByteConverter(source, target)
    for pieces in (random_cuts(rng, data), [data[i:i + 1] for i in range(len(data))]):
        streamed = b"".join(map(byte_converter.feed, pieces)) + byte_converter.finish()
        assert_same(streamed, whole_bytes)
    assert byte_converter.convert(data) == whole_bytes
    # Every bytes-like object is read the same.
    assert byte_converter.convert(bytearray(data)) == whole_bytes
    assert byte_converter.convert(memoryview(data)) == whole_bytes


@pytest.mark.parametrize("target", [t for s, t in PAIRS if s == "unicode"])
@pytest.mark.parametrize("text", [
    "😀Երևան",              # first
    "Երևան😀",              # last
    "Ե😀ւ Ո😀ւ ո😀ւր",       # between the letters of a digraph: the pair is two units
    "Ե𝔸րևան 𝔸",
    "\U0001F1E6\U0001F1F2 Հայաստան",  # a flag: two characters, four units
])
def test_characters_beyond_the_bmp_as_the_command(target, text):
    expected = as_str(target, command_converts("unicode", target, as_bytes("unicode", text)))
    got = hyconv.convert("unicode", target, text)
    assert got == expected
    got.encode("latin-1" if target == "armscii8" else "utf-8")  # no surrogate split in two


def test_lone_surrogates_in_a_str_are_carried():
    """A str may hold a surrogate without its partner (from surrogateescape, say). The core
    carries it like any other unit; it comes back as it went in."""
    for text in ("\ud800", "a\udc00b", "\udfff\ud800"):
        got = hyconv.convert("unicode", "iso9985", text)
        assert [c for c in got if "\ud800" <= c <= "\udfff"] == list(text.strip("ab"))


def test_byte_order_mark():
    """At the byte level a leading byte order mark is a signature and is dropped; in a str it
    is a character, as anywhere else in the text."""
    rng = random.Random("bom")
    text = random_text(rng, 200)
    for target in ("iso9985", "armscii8"):
        signed = b"\xef\xbb\xbf" + as_bytes("unicode", text)
        assert hyconv.convert_bytes("unicode", target, signed) == command_converts(
            "unicode", target, signed)
        assert hyconv.convert("unicode", target, "\ufeff" + text) == as_str(
            target, command_converts("unicode", target, b"\xef\xbb\xbf" + signed))


@pytest.mark.parametrize("alias,token", [
    ("hm", "hubschmann-meillet"), ("ISO", "iso9985"), ("AlaLc", "ala-lc"), ("utf8", "unicode"),
    ("UTF-8", "unicode"), ("ArmSCII-8", "armscii8"), ("bgn", "bgn-pcgn"), ("Vemor", "vemor"),
    ("ALA-LC-2022", "ala-lc-2022"), ("alalc-2022", "ala-lc-2022"), ("BGN-1981", "bgn-pcgn-1981"),
    ("Bgn-Pcgn-1981", "bgn-pcgn-1981"),
])
def test_aliases_and_any_case_name_the_scheme(alias, token):
    source, target = next((s, t) for s, t in PAIRS if token in (s, t))
    aliased = (alias if source == token else source, alias if target == token else target)
    text = "Ժողովուրդ Երևան"
    if source != "unicode":
        text = hyconv.convert("unicode", source, text)
    assert hyconv.convert(*aliased, text) == hyconv.convert(source, target, text)
    converter = hyconv.Converter(*aliased)
    assert (converter.from_, converter.to) == (source, target)
    assert hyconv.describe(alias) == hyconv.describe(token)


@pytest.mark.parametrize("name", ["ala-lc-2021", "alalc2022", "bgn 1981", "", "ala-lc-2022 "])
def test_describe_refuses_what_names_no_scheme(name):
    with pytest.raises(ValueError, match="unknown scheme"):
        hyconv.describe(name)
