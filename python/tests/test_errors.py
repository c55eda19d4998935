"""Bad input and bad requests: a clear exception, the right offset, nothing half done."""

import pickle
import re
from itertools import product

import pytest

import hyconv
from support import run_command

PAIRS = set(hyconv.pairs())
NO_CONVERSION = [(s, t) for s, t in product(hyconv.schemes(), repeat=2) if (s, t) not in PAIRS]


def command_offset(data: bytes) -> int:
    result = run_command(["-f", "unicode", "-t", "iso9985"], data)
    assert result.returncode == 1
    return int(re.findall(rb"\d+", result.stderr)[-1])


# Ill-formed UTF-8 and the offset of its first bad byte.
INVALID_UTF8 = [
    (b"ab\xffcd", 2),                      # a byte that never starts a sequence
    (b"\x80", 0),                          # a continuation byte alone
    (b"Ere\xd5", 3),                       # the text ends inside a sequence
    ("Երևան".encode() + b"\xd5 ", 10),     # a sequence cut short by a space
    (b"\xc0\xaf", 0),                      # overlong
    (b"x\xed\xa0\x80", 1),                 # an encoded surrogate
    (b"\xf4\x90\x80\x80", 0),              # beyond U+10FFFF
    (b"\xef\xbb\xbfab\xfe", 5),            # counted from the first byte, the signature included
]


@pytest.mark.parametrize("data,offset", INVALID_UTF8)
def test_invalid_utf8_offset_as_the_command(data, offset):
    with pytest.raises(hyconv.InvalidUtf8) as raised:
        hyconv.convert_bytes("unicode", "iso9985", data)
    assert isinstance(raised.value, ValueError)
    assert raised.value.offset == offset == command_offset(data)


@pytest.mark.parametrize("data,offset", INVALID_UTF8)
def test_streamed_invalid_utf8_counts_from_the_start_of_the_text(data, offset):
    converter = hyconv.ByteConverter("ala-lc", "unicode")
    with pytest.raises(hyconv.InvalidUtf8) as raised:
        for i in range(len(data)):
            converter.feed(data[i:i + 1])
        converter.finish()
    assert raised.value.offset == offset
    # The converter dropped that text and converts the next one from its start.
    assert converter.feed(b"Erewan") + converter.finish() == hyconv.convert_bytes(
        "ala-lc", "unicode", b"Erewan")


def test_invalid_utf8_is_replaced_on_request():
    converter = hyconv.ByteConverter("unicode", "iso9985", errors="replace")
    data = b"\xd4\xb5\xff\xd6\x80\xc0\xaf"
    expected = hyconv.convert_bytes("unicode", "iso9985", "Ե\ufffdր\ufffd\ufffd".encode())
    assert converter.convert(data) == expected
    assert hyconv.convert_bytes("unicode", "iso9985", data, errors="replace") == expected
    assert converter.replaced == 3
    with pytest.raises(ValueError, match="errors"):
        hyconv.convert_bytes("unicode", "iso9985", data, errors="ignore")


def test_invalid_utf8_survives_pickling():
    """Errors travel from worker processes to the parent as pickles."""
    with pytest.raises(hyconv.InvalidUtf8) as raised:
        hyconv.convert_bytes("unicode", "vemor", b"abc\xff")
    copy = pickle.loads(pickle.dumps(raised.value))
    assert (type(copy), copy.offset, str(copy)) == (hyconv.InvalidUtf8, 3, str(raised.value))


@pytest.mark.parametrize("source,target", NO_CONVERSION)
def test_no_conversion_for_pairs_outside_the_table(source, target):
    for attempt in (lambda: hyconv.convert(source, target, ""),
                    lambda: hyconv.convert_bytes(source, target, b""),
                    lambda: hyconv.Converter(source, target),
                    lambda: hyconv.ByteConverter(source, target)):
        with pytest.raises(hyconv.NoConversion) as raised:
            attempt()
        assert isinstance(raised.value, ValueError)
        assert (raised.value.from_, raised.value.to) == (source, target)
    assert run_command(["-f", source, "-t", target]).returncode == 2


def test_no_conversion_names_what_the_source_offers():
    with pytest.raises(hyconv.NoConversion, match="from unicode there are: armscii8, vemor"):
        hyconv.convert("unicode", "unicode", "x")
    with pytest.raises(hyconv.NoConversion, match="bgn-pcgn is never a source"):
        hyconv.convert("bgn", "unicode", "x")


@pytest.mark.parametrize("call", [
    lambda: hyconv.convert("klingon", "unicode", "x"),
    lambda: hyconv.convert("unicode", "", "x"),
    lambda: hyconv.convert_bytes("unicode", "iso9985 ", b"x"),
    lambda: hyconv.Converter("armscii", "unicode"),
    lambda: hyconv.ByteConverter("unicode", "iso9985-rfc"),
])
def test_unknown_scheme_is_a_value_error_listing_the_schemes(call):
    with pytest.raises(ValueError, match="unknown scheme .*known: armscii8, unicode") as raised:
        call()
    assert not isinstance(raised.value, hyconv.NoConversion)


@pytest.mark.parametrize("call", [
    lambda: hyconv.convert("unicode", "iso9985", b"bytes"),
    lambda: hyconv.convert_bytes("unicode", "iso9985", "str"),
    lambda: hyconv.convert(b"unicode", "iso9985", "x"),
    lambda: hyconv.Converter("unicode", "iso9985").feed(b"x"),
    lambda: hyconv.ByteConverter("unicode", "iso9985").feed("x"),
])
def test_wrong_types_are_type_errors(call):
    with pytest.raises(TypeError):
        call()


def test_armscii8_text_in_a_str_holds_byte_values_only():
    """A str given as ArmSCII-8 is one character per byte; Armenian letters in it are a mistake
    (the text is Unicode) that must not vanish silently."""
    with pytest.raises(ValueError, match="U\\+0535 at index 2"):
        hyconv.convert("armscii8", "unicode", "ab\u0535")
    converter = hyconv.Converter("armscii8", "iso9985")
    converter.feed("\xba\xf1")
    with pytest.raises(ValueError):
        converter.feed("😀")
    # As after any error, the converter starts a new text.
    assert converter.feed("\xba") + converter.finish() == hyconv.convert("armscii8", "iso9985",
                                                                          "\xba")


@pytest.mark.parametrize("text,left_out", [
    ("Երևան", 0),
    ("Москва Երևան", 6),
    ("😀 Ա 𝔸", 2),           # a surrogate pair is one character
    ("ā", 1),
])
def test_left_out_count_for_an_armscii8_target(text, left_out):
    converter = hyconv.Converter("unicode", "armscii8")
    converter.convert(text)
    assert converter.left_out == left_out
    converter.convert(text)  # the count runs since the converter was made
    assert converter.left_out == 2 * left_out
    byte_converter = hyconv.ByteConverter("unicode", "armscii8")
    byte_converter.convert(text.encode())
    assert byte_converter.left_out == left_out
