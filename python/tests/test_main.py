"""python -m hyconv behaves as the command."""

import os
import stat
import subprocess
import sys
import threading

import pytest

from support import command_converts, command_path, real_text, run_command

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
    (tmp_path / "other.txt").write_text("Москва 😀", encoding="utf-8")
    return tmp_path


# Arguments and standard input: the two programs must give the same output, messages and exit
# status.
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
    (["-f", "unicode", "-t", "armscii8", "other.txt", "a.txt", "other.txt"], b""),  # left out
    (["-f", "iso9985", "-t", "unicode", "-c"], b"Er\xffe\xc0van"),
    (["-f", "unicode", "-t", "iso9985", "--replace-invalid", "bad.txt", "a.txt"], b""),
    (["--list"], b""),
    (["--version"], b""),
    # Failures
    (["-f", "unicode", "-t", "iso9985", "a.txt", "bad.txt"], b""),
    (["-f", "unicode", "-t", "iso9985", "-"], b"x" * 100000 + b"\xc3"),
    (["-f", "unicode", "-t", "iso9985", "a.txt", "missing.txt"], b""),
    (["-f", "unicode", "-t", "iso9985", "."], b""),
    (["-f", "klingon", "-t", "unicode", "a.txt"], b""),
    (["-f", "unicode", "-t", "unicode", "a.txt"], b""),
    (["-f", "bgn-pcgn", "-t", "unicode", "a.txt"], b""),
    (["-t", "unicode", "a.txt"], b""),
    (["-f", "unicode", "-t", "iso9985", "-o", "", "a.txt"], b""),
]


@pytest.mark.parametrize("args,stdin", SAME_AS_THE_COMMAND)
def test_same_as_the_command(files, args, stdin):
    mine = run_module(args, stdin, cwd=files)
    theirs = run_command(args, stdin, cwd=files)
    assert (mine.returncode, mine.stdout, mine.stderr) == (
        theirs.returncode, theirs.stdout, theirs.stderr)


def test_option_errors_are_usage_errors(files):
    """The wording of option errors is the parser's own; the status and the one line are not."""
    mine = run_module(["-f", "unicode", "-t", "iso9985", "--bogus"], cwd=files)
    assert mine.returncode == 2 == run_command(["--bogus"]).returncode
    assert one_line(mine.stderr), mine.stderr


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


@pytest.mark.parametrize("script", [
    "-f unicode -t iso9985 - a.txt <&-",     # "-" with standard input closed
    "-f unicode -t iso9985 a.txt >&-",       # standard output closed
    "-f unicode -t iso9985 a.txt >/dev/full",
    "--list >/dev/full",
    "--version >&-",
    "--help >&-",
    "--help >/dev/null",
])
def test_standard_streams_as_the_command(files, script):
    def run(program):
        return subprocess.run(["sh", "-c", f"{program} {script}"], cwd=files,
                              capture_output=True, check=False)

    mine = run(f"{sys.executable} -m hyconv")
    theirs = run(str(command_path()))
    assert mine.returncode == theirs.returncode
    assert mine.stderr == theirs.stderr or "--help" in script and one_line(mine.stderr)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask
