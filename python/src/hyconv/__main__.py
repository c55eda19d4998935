"""python -m hyconv -f FROM -t TO [-o OUT] [FILE...]: the hyconv command, over this module.

Exit status: 0 on success, 1 for bad input (invalid UTF-8, an unreadable file, a failed write),
2 for a usage error (unknown scheme, a pair with no conversion, bad options). Errors are one
line on standard error; a usage error ends with "(try --help)".
"""

from __future__ import annotations

import argparse
import errno
import fcntl
import os
import signal
import stat
import sys
import tempfile
from typing import List, Optional, Sequence

import hyconv
from hyconv._hyconv import _menu_captions, _token

BAD_INPUT = 1
USAGE = 2
CHUNK = 1 << 16
ALIASES = ("hm, bgn, iso, alalc, alalc-2022, bgn-1981, utf8, armscii-8, armscii8-as-latin1, "
           "utf-16")


class Failure(Exception):
    def __init__(self, status: int, message: str, point_to_help: bool = True):
        super().__init__(message)
        self.status = status
        self.message = message
        self.point_to_help = point_to_help


def check_kernels_asked() -> None:
    """HYCONV_KERNELS asks for a tier of kernels: run on it or not at all."""
    asked = os.environ.get("HYCONV_KERNELS")
    if not asked or asked == "auto" or hyconv.has_kernels(asked):
        return
    tiers = ", ".join(["auto"] + [t for t in ("scalar", "neon", "avx2", "avx512", "simd128")
                                  if hyconv.has_kernels(t)])
    raise Failure(USAGE, f"HYCONV_KERNELS={asked}: no such kernels on this processor "
                         f"(it has: {tiers})", point_to_help=False)


def describe(error: OSError) -> str:
    return error.strerror or str(error)


def cannot_write(name: str, error: OSError) -> Failure:
    return Failure(BAD_INPUT, f"cannot write {name}: {describe(error)}")


def os_error(code: int) -> OSError:
    return OSError(code, os.strerror(code))


def label_of(name: str) -> str:
    return "standard input" if name == "-" else name


def write_all(fd: int, data: bytes, name: str) -> None:
    view = memoryview(data)
    while view:
        try:
            written = os.write(fd, view)
        except OSError as error:
            raise cannot_write(name, error) from None
        view = view[written:]


def say(message: str) -> None:
    """One line on standard error; a closed standard error is not our business."""
    try:
        os.write(2, f"hyconv: {message}\n".encode("utf-8", "surrogateescape"))
    except OSError:
        pass


def occupy_closed_standard_fds() -> bool:
    """Puts /dev/null on any of descriptors 0, 1 and 2 that is closed, so that no file opened
    later takes its place (the output would end up in an input file, or an error message in the
    output). The /dev/null is read-only: writing to it fails as writing to the closed descriptor
    would have, also when OUT names it (-o /dev/stderr). Returns whether standard input was
    closed."""
    stdin_closed = False
    for fd in (0, 1, 2):
        try:
            os.fstat(fd)
        except OSError as error:
            if error.errno != errno.EBADF:
                continue
            stdin_closed = stdin_closed or fd == 0
            opened = os.open(os.devnull, os.O_RDONLY)
            if opened != fd:
                os.dup2(opened, fd, inheritable=True)
                os.close(opened)
    return stdin_closed


def current_umask() -> int:
    mask = os.umask(0)
    os.umask(mask)
    return mask


def access_error(path: str, mode: int) -> Optional[OSError]:
    """Why `path` may not be read or written (mode os.R_OK or os.W_OK), or None. os.access says
    only yes or no; a file system mounted read-only is the one other answer worth telling."""
    if os.access(path, mode):
        return None
    if mode == os.W_OK:
        try:
            if os.statvfs(path).f_flag & os.ST_RDONLY:
                return os_error(errno.EROFS)
        except OSError:
            pass
    return os_error(errno.EACCES)


def same_file(a: os.stat_result, b: os.stat_result) -> bool:
    return a.st_dev == b.st_dev and a.st_ino == b.st_ino


# ---- Signals ----

# A run ended by one of these must not leave its temporary file next to OUT. SIGXFSZ comes when
# the text outgrows a file size limit (ulimit -f).
CLEANUP_SIGNALS = tuple(getattr(signal, name) for name in ("SIGHUP", "SIGINT", "SIGTERM",
                                                           "SIGXFSZ") if hasattr(signal, name))


class Pending:
    """The temporary file of a run that has not yet committed, for the signal handler.

    Python runs a handler between two steps of our own code, so while the file and its name
    change together (created, renamed, removed) a signal is only noted, and acted on once the
    change is whole: the handler never sees a file under no name it knows."""

    temp: Optional[str] = None
    holding = 0
    noted: Optional[int] = None


def end_as_the_signal_would(sig: int) -> None:
    signal.signal(sig, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [sig])
    os.kill(os.getpid(), sig)
    os._exit(128 + sig)  # not reached: the default action of each of these ends the process


def remove_pending_temp(sig: int, frame) -> None:
    if Pending.holding:
        if Pending.noted is None:
            Pending.noted = sig
        return
    if Pending.temp is not None:
        try:
            os.unlink(Pending.temp)
        except OSError:
            pass
        Pending.temp = None
    end_as_the_signal_would(sig)


class SignalsHeld:
    def __enter__(self):
        Pending.holding += 1

    def __exit__(self, *exc):
        Pending.holding -= 1
        if not Pending.holding and Pending.noted is not None:
            remove_pending_temp(Pending.noted, None)
        return False


def remove_temp_on_signals() -> dict:
    """Installs the handler; returns the handlers it replaced. A signal ignored when we started
    (nohup) stays ignored."""
    replaced = {}
    for sig in CLEANUP_SIGNALS:
        try:
            if signal.getsignal(sig) == signal.SIG_IGN:
                continue
            replaced[sig] = signal.signal(sig, remove_pending_temp)
        except ValueError:  # main() called from a thread other than the main one
            break
    return replaced


def restore_signals(replaced: dict) -> None:
    for sig, handler in replaced.items():
        signal.signal(sig, handler if handler is not None else signal.SIG_DFL)


# ---- The output ----

def descriptor_named(name: str) -> Optional[int]:
    """The descriptor that a name stands for when it names one of ours: /dev/stdout,
    /dev/stderr, /dev/stdin, /dev/fd/N, /proc/self/fd/N (or our own process number for "self").
    Such a name must not be followed to the file behind it: that file would be replaced, and
    whatever the shell had already written to it lost."""
    standard = {"/dev/stdin": 0, "/dev/stdout": 1, "/dev/stderr": 2}
    if name in standard:
        return standard[name]
    for prefix in ("/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                   f"/proc/{os.getpid()}/fd/"):
        if not name.startswith(prefix):
            continue
        number = name[len(prefix):]
        if not 0 < len(number) <= 9 or number.strip("0123456789"):
            return None
        return int(number)
    return None


class StandardOutput:
    name = "standard output"

    def write(self, data: bytes) -> None:
        if data:
            write_all(1, data, self.name)

    def commit(self) -> None:
        try:
            os.close(1)
        except OSError as error:
            raise cannot_write(self.name, error) from None

    def abandon(self) -> None:
        pass


class DirectOutput:
    """Written where it is, never replaced: an existing OUT that is not a regular file (a device,
    a FIFO, a socket), or a descriptor we were given. Standard error stays open at the end for
    our messages; any other descriptor is closed, and a failure to close is a failed write."""

    def __init__(self, name: str, fd: int, owned: bool = True):
        self.name = name
        self.fd = fd
        self.owned = owned

    @classmethod
    def opened(cls, name: str) -> "DirectOutput":
        try:
            return cls(name, os.open(name, os.O_WRONLY | os.O_NOCTTY | os.O_CLOEXEC))
        except OSError as error:
            raise cannot_write(name, error) from None

    @classmethod
    def through(cls, name: str, fd: int) -> "DirectOutput":
        """A descriptor we were given, written as a device: it must be open for writing."""
        try:
            flags = fcntl.fcntl(fd, fcntl.F_GETFL)
        except OSError as error:
            raise cannot_write(name, error) from None
        if flags & os.O_ACCMODE == os.O_RDONLY:
            raise cannot_write(name, os_error(errno.EBADF))
        return cls(name, fd, owned=fd != 2)

    def write(self, data: bytes) -> None:
        if data:
            write_all(self.fd, data, self.name)

    def commit(self) -> None:
        if not self.owned:
            return
        fd, self.fd = self.fd, -1
        try:
            os.close(fd)
        except OSError as error:
            raise cannot_write(self.name, error) from None

    def abandon(self) -> None:
        if self.fd >= 0 and self.owned:
            os.close(self.fd)
            self.fd = -1


def temporary_prefix(folder: str, base: str) -> str:
    """The temporary file's name: OUT's name and a dot, shortened so that it fits the folder's
    name limit with the random part mkstemp adds."""
    try:
        limit = os.pathconf(folder or ".", "PC_NAME_MAX")
    except (OSError, ValueError):
        limit = 255
    room = max(1, limit - 8 - 1)  # mkstemp adds 8 characters; one dot
    stem = base
    while stem and len(os.fsencode(stem)) > room:
        stem = stem[:-1]
    return (stem or "hyconv") + "."


class ReplacedOutput:
    """A regular OUT, new or existing, written whole or not at all: the text goes to a temporary
    file in the same folder, which takes OUT's place only when everything succeeded. A symbolic
    link is followed, so its target is replaced and the link stays. An existing OUT keeps its
    mode and, where allowed, its owner."""

    def __init__(self, name: str, target: str, existing: Optional[os.stat_result],
                 fd: int, temp: str):
        self.name = name
        self.target = target
        self.existing = existing
        self.fd = fd
        self.temp: Optional[str] = temp

    @classmethod
    def create(cls, name: str, target: str,
               existing: Optional[os.stat_result]) -> "ReplacedOutput":
        """Raises the OSError of a folder that takes no new file."""
        folder, base = os.path.split(target)
        with SignalsHeld():
            fd, temp = tempfile.mkstemp(prefix=temporary_prefix(folder, base), dir=folder)
            Pending.temp = temp
        return cls(name, target, existing, fd, temp)

    def write(self, data: bytes) -> None:
        if data:
            write_all(self.fd, data, self.name)

    def commit(self) -> None:
        try:
            self.keep_mode_and_owner()
            os.fsync(self.fd)
            fd, self.fd = self.fd, -1
            os.close(fd)
            with SignalsHeld():
                os.replace(self.temp, self.target)
                self.temp = Pending.temp = None
        except OSError as error:
            raise cannot_write(self.name, error) from None
        self.sync_folder()

    def keep_mode_and_owner(self) -> None:
        """The new text takes the old file's mode and, where allowed, its owner; a new file gets
        the usual 0666 less the umask rather than mkstemp's 0600."""
        if self.existing is None:
            os.fchmod(self.fd, 0o666 & ~current_umask())
            return
        mode = stat.S_IMODE(self.existing.st_mode)
        try:
            os.fchown(self.fd, self.existing.st_uid, self.existing.st_gid)
        except PermissionError:
            # Another owner's file becomes ours; its group stays if we belong to it. A set-id
            # bit would now grant our rights, so it goes, as when copying.
            try:
                os.fchown(self.fd, -1, self.existing.st_gid)
                ours = os.fstat(self.fd).st_uid == self.existing.st_uid
            except OSError:
                ours = False
            if not ours:
                mode &= ~(stat.S_ISUID | stat.S_ISGID)
        os.fchmod(self.fd, mode)

    def sync_folder(self) -> None:
        """The rename reaches the disk with the folder's entry; a failure here loses no text."""
        try:
            fd = os.open(os.path.dirname(self.target) or ".",
                         os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        except OSError:
            return
        try:
            os.fsync(fd)
        except OSError:
            pass
        finally:
            os.close(fd)

    def abandon(self) -> None:
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
        if self.temp is not None:
            with SignalsHeld():
                try:
                    os.unlink(self.temp)
                except OSError:
                    pass
                self.temp = Pending.temp = None


def unnamed_temporary_file() -> int:
    """A file with no name in the temporary folder, for text that is kept until it is known
    whole; -1 when there is no room for one."""
    folder = os.environ.get("TMPDIR") or "/tmp"
    tmpfile = getattr(os, "O_TMPFILE", 0)
    if tmpfile:
        try:
            return os.open(folder, tmpfile | os.O_RDWR | os.O_EXCL | os.O_CLOEXEC, 0o600)
        except OSError as error:
            if error.errno not in (errno.EOPNOTSUPP, errno.EISDIR, errno.EINVAL):
                return -1
    # A file system without O_TMPFILE: a named file, its name gone at once.
    with SignalsHeld():
        try:
            fd, name = tempfile.mkstemp(prefix="hyconv.", dir=folder)
        except OSError:
            return -1
        os.unlink(name)
    return fd


class InPlaceOutput:
    """A writable regular OUT whose folder takes no new files, so it cannot be replaced. The text
    is kept in an unnamed temporary file and copied into OUT once whole, so that bad input
    leaves OUT as it was; only a failure while copying (a full disk) leaves it cut. With no
    temporary file anywhere, OUT is cut and written straight away, as the shell's ">" would."""

    def __init__(self, name: str, target: str, existing: os.stat_result,
                 inputs: Sequence[str]):
        self.name = name
        self.target = target
        self.fd = -1
        # Reading a file while it is cut short and rewritten would lose its text.
        for input_name in inputs:
            try:
                st = os.fstat(0) if input_name == "-" else os.stat(input_name)
            except OSError:
                continue
            if same_file(st, existing):
                raise Failure(BAD_INPUT, f"cannot write {name}: it is also an input "
                              f"({label_of(input_name)}) and its folder takes no new files")
        self.spool = unnamed_temporary_file()
        if self.spool < 0:
            self.fd = self.open_cut()

    def open_cut(self) -> int:
        try:
            return os.open(self.target, os.O_WRONLY | os.O_TRUNC | os.O_NOCTTY | os.O_CLOEXEC)
        except OSError as error:
            raise cannot_write(self.name, error) from None

    def write(self, data: bytes) -> None:
        if data:
            write_all(self.spool if self.spool >= 0 else self.fd, data, self.name)

    def commit(self) -> None:
        try:
            if self.spool >= 0:
                # The whole text is in the spool: now OUT is cut and the text copied in.
                os.lseek(self.spool, 0, os.SEEK_SET)
                self.fd = self.open_cut()
                while True:
                    piece = os.read(self.spool, CHUNK)
                    if not piece:
                        break
                    write_all(self.fd, piece, self.name)
                os.fsync(self.fd)
            fd, self.fd = self.fd, -1
            os.close(fd)
        except OSError as error:
            raise cannot_write(self.name, error) from None

    def abandon(self) -> None:
        for fd in (self.fd, self.spool):
            if fd >= 0:
                os.close(fd)
        self.fd = self.spool = -1


def open_output(path: Optional[str], inputs: Sequence[str]):
    if path is None:
        return StandardOutput()
    fd = descriptor_named(path)
    if fd is not None:
        return DirectOutput.through(path, fd)
    target = os.path.realpath(path)
    try:
        existing: Optional[os.stat_result] = os.stat(target)
    except FileNotFoundError:
        existing = None
    except OSError as error:
        raise cannot_write(path, error) from None
    if existing is not None:
        if stat.S_ISDIR(existing.st_mode):
            raise cannot_write(path, os_error(errno.EISDIR))
        # The file behind standard output or standard error (-o log.txt >> log.txt) already
        # holds what the shell wrote there: the text goes on after it, through that descriptor.
        for fd in (1, 2):
            try:
                if same_file(os.fstat(fd), existing):
                    return DirectOutput.through(path, fd)
            except OSError:
                pass
        if not stat.S_ISREG(existing.st_mode):
            return DirectOutput.opened(path)
        # A file its owner made read-only stays as it is, as with a shell's redirection.
        refused = access_error(target, os.W_OK)
        if refused is not None:
            raise cannot_write(path, refused)
    try:
        return ReplacedOutput.create(path, target, existing)
    except OSError as error:
        if existing is None or error.errno not in (errno.EACCES, errno.EPERM):
            raise cannot_write(path, error) from None
    return InPlaceOutput(path, target, existing, inputs)


# ---- The inputs ----

def check_inputs(names: Sequence[str], stdin_closed: bool) -> None:
    """Every input must be readable before anything is written; each is opened only when its
    turn comes, so that any number of files can be given."""
    for name in names:
        if name == "-":
            if stdin_closed:
                raise Failure(BAD_INPUT, "cannot read standard input: it is closed")
            continue
        # stat, not open: opening a FIFO to check it would block, and closing it again could
        # cost its writer the text.
        try:
            st = os.stat(name)
        except OSError as error:
            raise Failure(BAD_INPUT, f"cannot read {name}: {describe(error)}") from None
        refused = (os_error(errno.EISDIR) if stat.S_ISDIR(st.st_mode)
                   else access_error(name, os.R_OK))
        if refused is not None:
            raise Failure(BAD_INPUT, f"cannot read {name}: {describe(refused)}")


def chunks_of(name: str):
    """The input's bytes, a chunk at a time."""
    label = label_of(name)
    try:
        fd = 0 if name == "-" else os.open(name, os.O_RDONLY | os.O_CLOEXEC)
    except OSError as error:
        raise Failure(BAD_INPUT, f"cannot read {label}: {describe(error)}") from None
    try:
        while True:
            try:
                chunk = os.read(fd, CHUNK)
            except OSError as error:
                raise Failure(BAD_INPUT, f"cannot read {label}: {describe(error)}") from None
            if not chunk:
                break
            yield chunk
    finally:
        if fd != 0:
            os.close(fd)


def convert_file(name: str, converter: hyconv.ByteConverter, out) -> None:
    """Converts one input as a text of its own."""
    try:
        for chunk in chunks_of(name):
            out.write(converter.feed(chunk))
        out.write(converter.finish())
    except hyconv.InvalidUtf8 as error:
        raise Failure(BAD_INPUT, f"{label_of(name)}: invalid UTF-8 at byte {error.offset}") from None


def detect_files(names: Sequence[str]) -> None:
    """Prints what each input reads as: NAME: TOKEN, NAME - for standard input."""
    detector = hyconv.Detector()
    for name in names:
        for chunk in chunks_of(name):
            detector.feed(chunk)
        token, _ = detector.finish()
        sys.stdout.write(f"{name}: {token}\n")
        sys.stdout.flush()


class Counts:
    def __init__(self):
        self.replaced = self.lost = self.left_out = 0

    def add(self, converter: hyconv.ByteConverter) -> None:
        self.replaced += converter.replaced
        self.lost += converter.lost
        self.left_out += converter.left_out


def convert_auto(name: str, target: str, errors: str, out, counts: Counts) -> None:
    """Decides the input's source on its first MiB (or less, once clear), says so on standard
    error, then converts it as that source; a text read as the target itself is copied."""
    label = label_of(name)
    head: List[bytes] = []
    converter = None
    source = None
    copy = False

    def decide(found: str, closest: str) -> None:
        nonlocal converter, source, copy
        if found == "unknown":
            raise Failure(BAD_INPUT, f"{label}: cannot tell what form this text is (closest: "
                          f"{closest}); name it with --from", False)
        source = found
        say(f"{label}: read as {found}")
        if found == target:
            copy = True
        elif (found, target) not in set(hyconv.pairs()):
            raise Failure(BAD_INPUT, f"{label}: read as {found}, which has no conversion to "
                          f"{target}", False)
        else:
            converter = hyconv.ByteConverter(found, target, errors)

    def passed(data: bytes) -> None:
        out.write(data if copy else converter.feed(data))

    def decide_on(verdict) -> None:
        found, _, closest = verdict
        decide(found, ", ".join(closest[:3]))
        passed(b"".join(head))
        head.clear()

    detector = hyconv.Detector()
    try:
        for chunk in chunks_of(name):
            if source is not None:
                passed(chunk)
                continue
            head.append(chunk)
            detector.feed(chunk)
            if detector._settled():
                decide_on(detector._verdict(False))
        if source is None:
            if not head:
                return  # empty input: empty output
            decide_on(detector._verdict(True))
        if converter is not None:
            out.write(converter.finish())
            counts.add(converter)
    except hyconv.InvalidUtf8 as error:
        raise Failure(BAD_INPUT, f"{label}: invalid UTF-8 at byte {error.offset}") from None


def scheme_list() -> str:
    """Each scheme's token and what it is, one line each: for --list and --help."""
    lines = []
    for token in hyconv.schemes():
        # At least one space after a token longer than the column, as the command writes it.
        pad = 20 - len(token) if len(token) < 20 else 1
        lines.append(f"  {token}{' ' * pad}{hyconv.describe(token)}\n")
    return "".join(lines)


def pair_list() -> str:
    """The pairs in dispatch order with their menu captions, then the schemes."""
    captions = _menu_captions()
    lines = []
    for order, (source, target) in enumerate(hyconv.pairs(), start=1):
        lines.append(f'{order:2d}  {source:<18} -> {target:<18}  '
                     f'From "{captions[source][0]}", To "{captions[target][1]}"\n')
    return "".join(lines) + "\nSchemes:\n" + scheme_list()


def print_and_close_standard_output(text: str) -> None:
    """The text of --list, --help or --version: a full disk or a closed descriptor is an error,
    not a success with the text lost."""
    out = StandardOutput()
    out.write(text.encode())
    out.commit()


class Parser(argparse.ArgumentParser):
    def error(self, message: str):
        raise Failure(USAGE, message)

    def format_help(self) -> str:
        # The schemes are a table, one per line: argparse would wrap an epilog into one
        # paragraph, so they come after the help it lays out.
        return f"{super().format_help()}\nSchemes:\n{scheme_list()}Aliases: {ALIASES}\n"


def make_parser() -> Parser:
    parser = Parser(
        prog="python -m hyconv",
        add_help=False,
        allow_abbrev=False,  # the command takes no shortened options either
        description="Converts Armenian text between ArmSCII-8, Unicode and Latin "
        "transliterations. ArmSCII-8 is read and written as raw bytes, utf16 read as UTF-16, "
        "everything else as UTF-8.",
    )
    parser.add_argument("-f", "--from", dest="source", metavar="FROM",
                        help="source scheme (see --list), or auto: the source each input reads "
                        "as")
    parser.add_argument("-t", "--to", dest="target", metavar="TO",
                        help="target scheme (see --list)")
    parser.add_argument("-o", "--output", metavar="OUT",
                        help="write to this file; a regular file is replaced only when the "
                        "conversion succeeded, a device or FIFO is written directly")
    parser.add_argument("-c", "--replace-invalid", action="store_true",
                        help="replace each ill-formed UTF-8 sequence by U+FFFD and go on")
    parser.add_argument("--list", action="store_true",
                        help="list the available conversions in dispatch order")
    parser.add_argument("--detect", action="store_true",
                        help="print what each input reads as (NAME: TOKEN, or unknown) and "
                        "convert nothing; -f auto converts as the source it reads as")
    parser.add_argument("--version", action="store_true", help="print the version and exit")
    parser.add_argument("-h", "--help", action="store_true", help="print this help and exit")
    parser.add_argument("files", nargs="*", metavar="FILE",
                        help='input files; none or "-" reads standard input')
    return parser


def plural(count: int, one: str, many: str) -> str:
    return one if count == 1 else many


def run(argv: Optional[List[str]]) -> int:
    stdin_closed = occupy_closed_standard_fds()
    parser = make_parser()
    args = parser.parse_args(argv)
    check_kernels_asked()
    if args.help:
        print_and_close_standard_output(parser.format_help())
        return 0
    if args.version:
        print_and_close_standard_output(f"hyconv {hyconv.__version__}\nkernels: {hyconv.kernels()}\n")
        return 0
    if args.list:
        print_and_close_standard_output(pair_list())
        return 0
    if args.output == "":
        raise Failure(USAGE, "the output file name is empty")
    if args.detect:
        if args.source or args.target or args.output is not None:
            raise Failure(USAGE, "--detect takes only input files")
        files = args.files or ["-"]
        check_inputs(files, stdin_closed)
        detect_files(files)
        return 0
    if not args.source or not args.target:
        raise Failure(USAGE, "both --from and --to are needed")
    errors = "replace" if args.replace_invalid else "strict"
    automatic = args.source.lower() == "auto"
    converter = None
    target = None
    try:
        if automatic:
            target = _token(args.target)
        else:
            converter = hyconv.ByteConverter(args.source, args.target, errors)
    except ValueError as error:  # an unknown scheme, or NoConversion
        raise Failure(USAGE, str(error)) from None

    files = args.files or ["-"]
    check_inputs(files, stdin_closed)
    counts = Counts()
    replaced = remove_temp_on_signals()
    try:
        out = open_output(args.output, files)
        try:
            for name in files:
                if automatic:
                    convert_auto(name, target, errors, out, counts)
                else:
                    convert_file(name, converter, out)
            out.commit()
        finally:
            out.abandon()
    finally:
        restore_signals(replaced)

    if converter is not None:
        counts.add(converter)
    if counts.replaced:
        n = counts.replaced
        say(f"replaced {n} ill-formed UTF-8 {plural(n, 'sequence', 'sequences')} with U+FFFD")
    if counts.lost:
        n = counts.lost
        say(f"{n} {plural(n, 'character', 'characters')} lost before (a byte written as \"?\", "
            f"or bytes that make no character) {plural(n, 'was', 'were')} written as U+FFFD")
    if counts.left_out:
        n = counts.left_out
        say(f"{n} {plural(n, 'character', 'characters')} with no ArmSCII-8 code "
            f"{plural(n, 'was', 'were')} left out")
    return 0


def main(argv: Optional[List[str]] = None) -> int:
    try:
        return run(argv)
    except Failure as failure:
        # One line, whatever the message held; a usage error says where to look.
        line = failure.message.replace("\n", " ")
        say(line + (" (try --help)" if failure.status == USAGE and failure.point_to_help else ""))
        return failure.status
    except KeyboardInterrupt:
        # Before our handler is in place (or after it is gone): end as the signal would.
        end_as_the_signal_would(signal.SIGINT)
        return 130  # not reached


if __name__ == "__main__":
    # Like any command, end quietly when the reader of the output goes away, and end at a file
    # size limit (ulimit -f) as the signal says. Python ignores both signals for itself at
    # start; what the caller had set is not known, so the command's usual defaults hold.
    for _name in ("SIGPIPE", "SIGXFSZ"):
        if hasattr(signal, _name):
            signal.signal(getattr(signal, _name), signal.SIG_DFL)
    sys.exit(main())
