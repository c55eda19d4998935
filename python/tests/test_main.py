"""python -m hyconv behaves as the command."""

import os
import stat
import subprocess
import sys
import threading

import pytest

import hyconv
from support import command_converts, real_text, run_command

ARMENIAN = "Ժողովուրդ, Երևան։\nՈւր ես, Սևան՞\n".encode()


def run_module(args, data=b"", **kwargs):
    return subprocess.run([sys.executable, "-m", "hyconv", *args], input=data,
                          capture_output=True, check=False, **kwargs)


def one_line(stderr: bytes) -> bool:
    return stderr.startswith(b"hyconv: ") and stderr.count(b"\n") == 1


@pytest.fixture
def files(tmp_path):
    """Input files in a folder of their own; the tests run there."""
    (tmp_path / "a.txt").write_bytes(ARMENIAN)
    (tmp_path / "c.txt").write_bytes(real_text()[:150000].encode())
    (tmp_path / "latin.txt").write_bytes(b"Zhoghovurd, Yerevan: Ur yes, Sevan?\n")
    (tmp_path / "empty.txt").write_bytes(b"")
    (tmp_path / "bad.txt").write_bytes(b"abc\xff")
    return tmp_path


# Arguments and standard input; the two programs must give the same output and exit status.
SAME_AS_THE_COMMAND = [
    (["-f", "unicode", "-t", "iso9985", "a.txt"], b""),
    (["-f", "unicode", "-t", "vemor"], ARMENIAN),
    (["-f", "utf8", "-t", "ISO", "-"], ARMENIAN),
    (["--from", "unicode", "--to", "armscii8", "c.txt"], b""),
    (["-f", "unicode", "-t", "hm", "a.txt", "-", "c.txt"], ARMENIAN),  # each a text of its own
    (["-f", "vemor", "-t", "unicode", "latin.txt", "latin.txt"], b""),
    (["-f", "unicode", "-t", "bgn-pcgn", "empty.txt"], b""),
    (["-f", "unicode", "-t", "iso9985"], b""),
    (["-f", "armscii8", "-t", "unicode"], bytes(range(256))),
    (["-f", "unicode", "-t", "ala-lc"], b"\xef\xbb\xbf" + ARMENIAN),
    (["--list"], b""),
    (["--version"], b""),
]


@pytest.mark.parametrize("args,stdin", SAME_AS_THE_COMMAND)
def test_same_output_as_the_command(files, args, stdin):
    mine = run_module(args, stdin, cwd=files)
    theirs = run_command(args, stdin, cwd=files)
    assert (mine.returncode, mine.stdout) == (theirs.returncode, theirs.stdout)
    assert mine.returncode == 0


# Failures: the same exit status as the command, one line on standard error.
FAILING_LIKE_THE_COMMAND = [
    (["-f", "unicode", "-t", "iso9985", "bad.txt"], 1),
    (["-f", "unicode", "-t", "iso9985", "a.txt", "missing.txt"], 1),
    (["-f", "unicode", "-t", "iso9985", "."], 1),
    (["-f", "klingon", "-t", "unicode", "a.txt"], 2),
    (["-f", "unicode", "-t", "unicode", "a.txt"], 2),
    (["-f", "bgn-pcgn", "-t", "unicode", "a.txt"], 2),
    (["-t", "unicode", "a.txt"], 2),
    (["-f", "unicode", "-t", "iso9985", "--bogus"], 2),
]


@pytest.mark.parametrize("args,status", FAILING_LIKE_THE_COMMAND)
def test_failures_as_the_command(files, args, status):
    mine = run_module(args, cwd=files)
    assert mine.returncode == status == run_command(args, cwd=files).returncode
    assert one_line(mine.stderr), mine.stderr


def test_invalid_utf8_is_reported_with_file_and_offset(files):
    mine = run_module(["-f", "unicode", "-t", "iso9985", "a.txt", "bad.txt"], cwd=files)
    assert mine.returncode == 1
    assert mine.stderr == b"hyconv: bad.txt: invalid UTF-8 at byte 3\n"


def test_replace_invalid(files):
    data = b"Er\xffe\xc0van"
    mine = run_module(["-f", "iso9985", "-t", "unicode", "-c"], data)
    assert mine.returncode == 0
    assert mine.stdout == hyconv.convert_bytes("iso9985", "unicode", data, errors="replace")
    assert mine.stderr == b"hyconv: replaced 2 ill-formed UTF-8 sequences with U+FFFD\n"


def test_left_out_characters_are_counted_over_all_files(files):
    (files / "other.txt").write_text("Москва 😀")
    mine = run_module(["-f", "unicode", "-t", "armscii8", "other.txt", "a.txt", "other.txt"],
                      cwd=files)
    assert mine.returncode == 0
    assert mine.stdout == command_converts("unicode", "armscii8", ARMENIAN).join(
        [hyconv.convert_bytes("unicode", "armscii8", "Москва 😀".encode())] * 2)
    assert mine.stderr == b"hyconv: 14 characters with no ArmSCII-8 code were left out\n"


class TestOutputFile:
    ARGS = ["-f", "unicode", "-t", "iso9985"]

    def test_written_whole(self, files):
        out = files / "out.txt"
        assert run_module([*self.ARGS, "-o", "out.txt", "c.txt"], cwd=files).returncode == 0
        assert out.read_bytes() == run_command([*self.ARGS, "c.txt"], cwd=files).stdout
        assert stat.S_IMODE(out.stat().st_mode) == 0o666 & ~current_umask()

    @pytest.mark.parametrize("inputs", [["a.txt", "bad.txt"], ["a.txt", "missing.txt"]])
    def test_failure_leaves_an_existing_file_untouched_and_nothing_else(self, files, inputs):
        (files / "out.txt").write_bytes(b"before")
        before = sorted(os.listdir(files))
        result = run_module([*self.ARGS, "-o", "out.txt", *inputs], cwd=files)
        assert result.returncode == 1
        assert (files / "out.txt").read_bytes() == b"before"
        assert sorted(os.listdir(files)) == before

    def test_failure_creates_no_file(self, files):
        assert run_module([*self.ARGS, "-o", "new.txt", "bad.txt"], cwd=files).returncode == 1
        assert not (files / "new.txt").exists()

    def test_empty_name_is_a_usage_error(self, files):
        before = sorted(os.listdir(files))
        result = run_module([*self.ARGS, "-o", "", "a.txt"], cwd=files)
        assert result.returncode == 2 and one_line(result.stderr)
        assert sorted(os.listdir(files)) == before

    def test_existing_mode_is_kept(self, files):
        out = files / "out.txt"
        out.write_bytes(b"secret")
        out.chmod(0o600)
        assert run_module([*self.ARGS, "-o", "out.txt", "a.txt"], cwd=files).returncode == 0
        assert stat.S_IMODE(out.stat().st_mode) == 0o600
        assert out.read_bytes() == command_converts("unicode", "iso9985", ARMENIAN)

    def test_symlink_is_followed_and_stays(self, files):
        (files / "target.txt").write_bytes(b"old")
        (files / "link.txt").symlink_to("target.txt")
        assert run_module([*self.ARGS, "-o", "link.txt", "a.txt"], cwd=files).returncode == 0
        assert (files / "link.txt").is_symlink()
        assert (files / "target.txt").read_bytes() == command_converts("unicode", "iso9985",
                                                                        ARMENIAN)

    def test_long_name(self, files):
        name = "n" * 250
        assert run_module([*self.ARGS, "-o", name, "a.txt"], cwd=files).returncode == 0
        assert (files / name).read_bytes() == command_converts("unicode", "iso9985", ARMENIAN)
        assert sorted(os.listdir(files)).count(name) == 1

    def test_fifo_is_written_not_replaced(self, files):
        fifo = files / "fifo"
        os.mkfifo(fifo)
        received = []
        reader = threading.Thread(target=lambda: received.append(fifo.read_bytes()))
        reader.start()
        result = run_module([*self.ARGS, "-o", "fifo", "a.txt"], cwd=files, timeout=60)
        reader.join(60)
        assert result.returncode == 0
        assert stat.S_ISFIFO(fifo.lstat().st_mode)
        assert received == [command_converts("unicode", "iso9985", ARMENIAN)]


def test_many_input_files_with_few_descriptors(files):
    names = [f"in{i}.txt" for i in range(300)]
    for name in names:
        (files / name).write_bytes(ARMENIAN)
    script = (f"ulimit -n 32; exec {sys.executable} -m hyconv -f unicode -t iso9985 "
              + " ".join(names))
    result = subprocess.run(["sh", "-c", script], cwd=files, capture_output=True, check=False)
    assert result.returncode == 0, result.stderr
    assert result.stdout == command_converts("unicode", "iso9985", ARMENIAN) * 300


@pytest.mark.parametrize("script,status", [
    ("-f unicode -t iso9985 - a.txt <&-", 1),     # "-" with standard input closed
    ("-f unicode -t iso9985 a.txt >&-", 1),       # standard output closed
    ("-f unicode -t iso9985 a.txt >/dev/full", 1),
    ("--list >/dev/full", 1),
    ("--version >&-", 1),
    ("--help >&-", 1),
    ("--help", 0),
])
def test_standard_streams(files, script, status):
    result = subprocess.run(["sh", "-c", f"{sys.executable} -m hyconv {script}"], cwd=files,
                            capture_output=True, check=False)
    assert result.returncode == status, result.stderr
    assert status == 0 or one_line(result.stderr)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask
