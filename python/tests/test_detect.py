"""hyconv.detect names the source as the command's --detect does."""

import random

import pytest

import hyconv
from support import in_form, run_command

SOURCES = sorted({source for source, _ in hyconv.pairs()} - {"bgn-pcgn", "bgn-pcgn-1981"})


def command_detects(data: bytes) -> str:
    result = run_command(["--detect"], data)
    assert result.returncode == 0, result.stderr.decode(errors="replace")
    name, token = result.stdout.decode().rstrip("\n").split(": ")
    assert name == "-"
    return token


@pytest.mark.parametrize("source", SOURCES)
def test_every_form_as_the_command(source, real_source):
    # A few lines of the real text in each form, made by the command and Python's own codecs.
    data = real_source(source)[:4000]
    token, confidence = hyconv.detect(data)
    assert token == command_detects(data)
    assert 0.0 <= confidence <= 1.0
    assert token != "unknown"
    if token != source:  # two Latin schemes that read the text alike
        assert (hyconv.convert_bytes(token, "unicode", data, errors="replace")
                == hyconv.convert_bytes(source, "unicode", data, errors="replace"))


def test_what_reads_as_nothing():
    rng = random.Random(5)
    english = b"The library opens at nine on weekdays; books may be kept for three weeks.\n" * 4
    for data in (b"", english, bytes(rng.randrange(256) for _ in range(5000)), bytearray(english),
                 memoryview(english)):
        assert hyconv.detect(data)[0] == "unknown"
    with pytest.raises(TypeError):
        hyconv.detect("text, not bytes")


def test_forms_of_a_line():
    line = "Հայաստանի Հանրապետությունը պետություն է Հարավային Կովկասում։\n".encode()
    def make(scheme):
        return hyconv.convert_bytes("unicode", scheme, line)
    for source in ("utf8-as-cp1252", "utf8-as-cp1251", "armscii8-as-cp1252", "armscii8-as-cp1251",
                   "utf16", "armscii8", "unicode"):
        assert hyconv.detect(in_form(source, line, make))[0] == source


def run_module(args, data=b""):
    import subprocess
    import sys
    return subprocess.run([sys.executable, "-m", "hyconv", *args], input=data, capture_output=True,
                          check=False)


@pytest.mark.parametrize("args", [["--detect"], ["-f", "auto", "-t", "iso9985"],
                                  ["-f", "auto", "-t", "unicode"], ["-f", "Auto", "-t", "vemor"]])
def test_python_m_hyconv_detects_as_the_command(args, real_source):
    english = b"The library opens at nine on weekdays; books may be kept for three weeks.\n"
    for data in (real_source("utf8-as-cp1251")[:3000], real_source("armscii8")[:3000],
                 real_source("iso9985")[:3000], english, b""):
        ours, theirs = run_module(args, data), run_command(args, data)
        assert (ours.returncode, ours.stdout, ours.stderr) == (
            theirs.returncode, theirs.stdout, theirs.stderr), (args, data[:40])
