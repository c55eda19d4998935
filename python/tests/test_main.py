"""python -m hyconv behaves as the command."""

import os
import pathlib
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

import pytest

import hyconv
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
    (["-f", "unicode", "-t", "ala-lc-2022", "a.txt"], b""),
    (["-f", "ALALC-2022", "-t", "armscii8"], "Khachʻatryan, Erevan: Ejmiatsin\n".encode()),
    (["-f", "armscii8", "-t", "bgn-1981"], bytes(range(256))),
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
    (["-f", "bgn-pcgn-1981", "-t", "unicode", "a.txt"], b""),
    (["-f", "ala-lc-2022", "-t", "ala-lc", "a.txt"], b""),
    (["-t", "unicode", "a.txt"], b""),
    (["-f", "unicode", "-t", "iso9985", "-o", "", "a.txt"], b""),
    (["-f", "unicode", "-o", ""], b""),  # the empty name is told first
]


@pytest.mark.parametrize("args,stdin", SAME_AS_THE_COMMAND)
def test_same_as_the_command(files, args, stdin):
    mine = run_module(args, stdin, cwd=files)
    theirs = run_command(args, stdin, cwd=files)
    assert (mine.returncode, mine.stdout, mine.stderr) == (
        theirs.returncode, theirs.stdout, theirs.stderr)


def test_help_shows_the_schemes_as_the_command_lists_them():
    listing = run_command(["--list"]).stdout
    schemes = listing[listing.index(b"\nSchemes:\n") + 1:]
    for result in run_module(["--help"]), run_command(["--help"]):
        assert result.returncode == 0 and schemes in result.stdout, result.stdout.decode()
    # Every alias the help offers is one.
    aliases = re.search(rb"\nAliases: (.*)\n", run_module(["--help"]).stdout).group(1)
    for alias in aliases.decode().split(", "):
        hyconv.describe(alias)


@pytest.mark.parametrize("args", [["--bogus"], ["-f"], ["--fro", "unicode", "-t", "iso9985"]])
def test_option_errors_are_usage_errors(files, args):
    """The wording of option errors is the parser's own; the status, the one line and the
    pointer to the help are not."""
    for result in run_module(args, cwd=files), run_command(args, cwd=files):
        assert result.returncode == 2
        assert one_line(result.stderr) and result.stderr.endswith(b" (try --help)\n"), \
            result.stderr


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


# ---- OUT as the shell sees it: descriptors, folders that take no new files, signals ----
#
# Each face is a program named hyconv in a folder of its own, so that one shell script runs
# either, and `exec` keeps the process number (for /proc/<pid>/fd/N and for signals).

FACES = ("module", "command")


@pytest.fixture(scope="session")
def faces():
    base = tempfile.mkdtemp(prefix="hyconv-faces-")
    os.chmod(base, 0o755)  # nobody runs them too
    folders = {}
    for face in FACES:
        folder = os.path.join(base, face)
        os.mkdir(folder)
        program = os.path.join(folder, "hyconv")
        if face == "module":
            with open(program, "w") as script:
                script.write(f'#!/bin/sh\nexec "{sys.executable}" -m hyconv "$@"\n')
            os.chmod(program, 0o755)
        else:
            os.symlink(command_path().resolve(), program)
        folders[face] = folder
    yield folders
    shutil.rmtree(base)


def shell(face_folder, script, cwd, **kwargs):
    env = dict(os.environ, PATH=f"{face_folder}:{os.environ['PATH']}",
               iso="-f unicode -t iso9985")
    return subprocess.run(["sh", "-c", script], cwd=cwd, env=env, capture_output=True,
                          check=False, **kwargs)


def contents(folder):
    found = {}
    for path in sorted(pathlib.Path(folder).rglob("*")):
        if path.is_file() and not path.is_symlink():
            found[str(path.relative_to(folder))] = path.read_bytes()
    return found


@pytest.fixture
def scratch():
    """A folder the user nobody may enter too, emptied even when a test locked part of it."""
    folder = tempfile.mkdtemp(prefix="hyconv-out-")
    os.chmod(folder, 0o755)
    yield pathlib.Path(folder)
    for path in pathlib.Path(folder).rglob("*"):
        if path.is_dir() and not path.is_symlink():
            path.chmod(0o755)
    shutil.rmtree(folder)


# OUT naming one of our descriptors, or the file behind standard output or error, is written
# through that descriptor: the shell's "line one" stays and so does the file.
THROUGH_OUR_DESCRIPTORS = [
    ("hyconv $iso -o /dev/stdout a.txt >> log.txt", 0),
    ("hyconv $iso -o /dev/fd/1 a.txt >> log.txt", 0),
    ("hyconv $iso -o /proc/self/fd/1 a.txt >> log.txt", 0),
    ("hyconv $iso -o /proc/thread-self/fd/1 a.txt >> log.txt", 0),
    ('exec hyconv $iso -o "/proc/$$/fd/1" a.txt >> log.txt', 0),
    ("hyconv $iso -o log.txt a.txt >> log.txt", 0),
    ("ln -s log.txt link.txt; hyconv $iso -o link.txt a.txt >> log.txt", 0),
    ("hyconv $iso -o /dev/stderr a.txt 2>> log.txt", 0),
    ("hyconv $iso -o log.txt a.txt 2>> log.txt", 0),
    ("hyconv $iso -o /dev/fd/3 a.txt 3>> log.txt", 0),
    # Standard error stays open after the text: the count of left-out characters follows it.
    ("hyconv -f unicode -t armscii8 -o /dev/stderr other.txt 2>> log.txt", 0),
    # Like a device, it keeps what came before the bad input.
    ("hyconv $iso -o /dev/stdout a.txt bad.txt >> log.txt", 1),
    # Closed, read-only, or held read-only for a closed standard error.
    ("hyconv $iso -o /dev/fd/9 a.txt", 1),
    ("hyconv $iso -o /dev/stdin a.txt < a.txt", 1),
    ("hyconv $iso -o /dev/stderr a.txt 2>&-", 1),
    ("hyconv $iso -o /dev/fd/1x a.txt", 1),  # no descriptor's name: a missing file's
]


@pytest.mark.parametrize("script,status", THROUGH_OUR_DESCRIPTORS)
def test_output_through_our_own_descriptors(files, faces, script, status):
    seen = {}
    for face in FACES:
        log = files / "log.txt"
        log.write_bytes(b"line one\n")
        inode = log.stat().st_ino
        result = shell(faces[face], script, files)
        assert log.read_bytes().startswith(b"line one\n"), face
        assert log.stat().st_ino == inode, face
        seen[face] = (result.returncode, result.stdout, result.stderr, contents(files))
        for name in ("log.txt", "link.txt"):
            (files / name).unlink(missing_ok=True)
    assert seen["module"] == seen["command"]
    assert seen["command"][0] == status


# A writable OUT whose folder takes no new files is written in place, from a copy kept until
# the text is whole: bad input leaves it as it was, and one that is also an input is refused.
IN_A_FOLDER_THAT_TAKES_NO_NEW_FILES = [
    ("hyconv $iso -o locked/out.txt a.txt", 0, True),
    ("TMPDIR=/nowhere hyconv $iso -o locked/out.txt a.txt", 0, True),  # no copy: straight in
    ("hyconv $iso -o locked/out.txt a.txt bad.txt", 1, False),
    ("hyconv $iso -o locked/out.txt locked/out.txt", 1, False),
    ("hyconv $iso -o locked/out.txt a.txt hard.txt", 1, False),  # another name of it
    ("hyconv $iso -o locked/out.txt < locked/out.txt", 1, False),
    # Read-only in a folder that takes new files: refused, not replaced.
    ("hyconv $iso -o open/read-only.txt a.txt", 1, False),
]


@pytest.mark.parametrize("script,status,written", IN_A_FOLDER_THAT_TAKES_NO_NEW_FILES)
def test_output_in_a_folder_that_takes_no_new_files(scratch, faces, script, status, written):
    # Root may create files anywhere, so as root the programs run as nobody.
    as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups "
    if os.geteuid() == 0:
        probes = [shell(faces[face], f"{as_nobody} hyconv --version", scratch) for face in FACES]
        if any(probe.returncode != 0 for probe in probes):
            pytest.skip("nobody cannot run both programs here")
        script = f"{as_nobody} sh -c '{script}'"
    seen = {}
    for face in FACES:
        folder = scratch / face
        (folder / "locked").mkdir(parents=True)
        (folder / "a.txt").write_bytes(ARMENIAN)
        (folder / "bad.txt").write_bytes(b"abc\xff")
        out = folder / "locked" / "out.txt"
        out.write_bytes(b"old text")
        out.chmod(0o666)
        os.link(out, folder / "hard.txt")
        (folder / "open").mkdir()
        (folder / "open" / "read-only.txt").write_bytes(b"old text")
        (folder / "open" / "read-only.txt").chmod(0o444)
        (folder / "open").chmod(0o777)
        (folder / "locked").chmod(0o555)
        inode = out.stat().st_ino
        result = shell(faces[face], script, folder)
        assert out.stat().st_ino == inode, face
        assert (out.read_bytes() != b"old text") == written, (face, result.stderr)
        seen[face] = (result.returncode, result.stdout, result.stderr, contents(folder))
    assert seen["module"] == seen["command"]
    assert seen["command"][0] == status


@pytest.mark.parametrize("face", FACES)
@pytest.mark.parametrize("signame,ignored", [
    ("SIGINT", False), ("SIGTERM", False), ("SIGHUP", False),
    ("SIGHUP", True),  # as under nohup: it stays ignored and the run goes on
])
def test_signal_leaves_no_temporary_file(files, faces, face, signame, ignored):
    sig = getattr(signal, signame)
    before = sorted(os.listdir(files))
    trap = f"trap '' {signame[3:]}; " if ignored else ""
    process = subprocess.Popen(
        ["sh", "-c", f"{trap}exec hyconv -f unicode -t iso9985 -o out.txt"], cwd=files,
        env=dict(os.environ, PATH=f"{faces[face]}:{os.environ['PATH']}"),
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + 60
        while not any(name.startswith("out.txt.") for name in os.listdir(files)):
            assert time.monotonic() < deadline and process.poll() is None, "no temporary file"
            time.sleep(0.02)
        process.send_signal(sig)
        if ignored:
            time.sleep(0.5)
            assert process.poll() is None
            process.stdin.write(ARMENIAN)
        process.communicate(timeout=60)
    finally:
        process.kill()
    if ignored:
        assert process.returncode == 0
        assert (files / "out.txt").read_bytes() == command_converts("unicode", "iso9985",
                                                                    ARMENIAN)
    else:
        assert process.returncode == -sig
        assert sorted(os.listdir(files)) == before


def test_file_size_limit_leaves_no_temporary_file(files, faces):
    script = "ulimit -f 8; ulimit -c 0; exec hyconv $iso -o out.txt c.txt"
    before = sorted(os.listdir(files))
    for face in FACES:
        result = shell(faces[face], script, files)
        assert (result.returncode, result.stderr) == (-signal.SIGXFSZ, b""), face
        assert sorted(os.listdir(files)) == before, face
