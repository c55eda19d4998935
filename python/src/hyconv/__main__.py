"""python -m hyconv -f FROM -t TO [-o OUT] [FILE...]: the hyconv command, over this module.

Exit status: 0 on success, 1 for bad input (invalid UTF-8, an unreadable file, a failed write),
2 for a usage error (unknown scheme, a pair with no conversion, bad options). Errors are one
line on standard error.
"""

from __future__ import annotations

import argparse
import errno
import os
import signal
import stat
import sys
import tempfile
from typing import List, Optional, Sequence

import hyconv
from hyconv._hyconv import _menu_captions

BAD_INPUT = 1
USAGE = 2
CHUNK = 1 << 16
ALIASES = "hm, bgn, iso, alalc, utf8, armscii-8"


class Failure(Exception):
    def __init__(self, status: int, message: str):
        super().__init__(message)
        self.status = status
        self.message = message


def describe(error: OSError) -> str:
    return error.strerror or str(error)


def write_all(fd: int, data: bytes, name: str) -> None:
    view = memoryview(data)
    while view:
        try:
            written = os.write(fd, view)
        except OSError as error:
            raise Failure(BAD_INPUT, f"cannot write {name}: {describe(error)}") from None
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
    output). Descriptor 1 gets a read-only /dev/null: writing to it fails as writing to a closed
    standard output does. Returns whether standard input was closed."""
    stdin_closed = False
    for fd, flags in ((0, os.O_RDONLY), (1, os.O_RDONLY), (2, os.O_WRONLY)):
        try:
            os.fstat(fd)
        except OSError as error:
            if error.errno != errno.EBADF:
                continue
            stdin_closed = stdin_closed or fd == 0
            opened = os.open(os.devnull, flags)
            if opened != fd:
                os.dup2(opened, fd, inheritable=True)
                os.close(opened)
    return stdin_closed


def current_umask() -> int:
    mask = os.umask(0)
    os.umask(mask)
    return mask


class StandardOutput:
    name = "standard output"

    def write(self, data: bytes) -> None:
        if data:
            write_all(1, data, self.name)

    def commit(self) -> None:
        pass

    def abandon(self) -> None:
        pass


class DirectOutput:
    """An existing OUT that is not a regular file (a device, a FIFO, a socket): written where it
    is, never replaced."""

    def __init__(self, path: str):
        self.name = path
        try:
            self.fd = os.open(path, os.O_WRONLY | os.O_CLOEXEC)
        except OSError as error:
            raise Failure(BAD_INPUT, f"cannot write {path}: {describe(error)}") from None

    def write(self, data: bytes) -> None:
        if data:
            write_all(self.fd, data, self.name)

    def commit(self) -> None:
        fd, self.fd = self.fd, -1
        try:
            os.close(fd)
        except OSError as error:
            raise Failure(BAD_INPUT, f"cannot write {self.name}: {describe(error)}") from None

    def abandon(self) -> None:
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1


class ReplacedOutput:
    """A regular OUT, new or existing, written whole or not at all: the text goes to a temporary
    file in the same folder, which takes OUT's place only when everything succeeded. A symbolic
    link is followed, so its target is replaced and the link stays. An existing OUT keeps its
    mode and, where allowed, its owner."""

    def __init__(self, path: str, existing: Optional[os.stat_result]):
        self.name = path
        self.existing = existing
        self.target = os.path.realpath(path)
        folder, base = os.path.split(self.target)
        prefix = self._prefix(folder, base)
        try:
            self.fd, self.temp = tempfile.mkstemp(prefix=prefix, dir=folder)
        except OSError as error:
            raise Failure(BAD_INPUT, f"cannot write {path}: {describe(error)}") from None

    @staticmethod
    def _prefix(folder: str, base: str) -> str:
        """The temporary file's name, OUT's name and a dot, shortened so that it fits the
        folder's name limit with the random part mkstemp adds."""
        try:
            limit = os.pathconf(folder or ".", "PC_NAME_MAX")
        except (OSError, ValueError):
            limit = 255
        room = max(1, limit - 8 - 1)  # mkstemp adds 8 characters; one dot
        stem = base
        while stem and len(os.fsencode(stem)) > room:
            stem = stem[:-1]
        return (stem or "hyconv") + "."

    def write(self, data: bytes) -> None:
        if data:
            write_all(self.fd, data, self.name)

    def commit(self) -> None:
        try:
            os.fsync(self.fd)
            if self.existing is not None:
                try:
                    os.fchown(self.fd, self.existing.st_uid, self.existing.st_gid)
                except PermissionError:
                    pass
                os.fchmod(self.fd, stat.S_IMODE(self.existing.st_mode))
            else:
                os.fchmod(self.fd, 0o666 & ~current_umask())
            fd, self.fd = self.fd, -1
            os.close(fd)
            os.replace(self.temp, self.target)
        except OSError as error:
            self.abandon()
            raise Failure(BAD_INPUT, f"cannot write {self.name}: {describe(error)}") from None
        self.temp = None

    def abandon(self) -> None:
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
        if self.temp is not None:
            try:
                os.unlink(self.temp)
            except OSError:
                pass
            self.temp = None


def open_output(path: Optional[str]):
    if path is None:
        return StandardOutput()
    try:
        existing: Optional[os.stat_result] = os.stat(path)
    except FileNotFoundError:
        existing = None
    except OSError as error:
        raise Failure(BAD_INPUT, f"cannot write {path}: {describe(error)}") from None
    if existing is not None and stat.S_ISDIR(existing.st_mode):
        raise Failure(BAD_INPUT, f"cannot write {path}: {os.strerror(errno.EISDIR)}")
    if existing is not None and not stat.S_ISREG(existing.st_mode):
        return DirectOutput(path)
    return ReplacedOutput(path, existing)


def check_inputs(names: Sequence[str], stdin_closed: bool) -> None:
    """Every input must be readable before anything is written; each is opened again when its
    turn comes, so that any number of files can be given."""
    for name in names:
        if name == "-":
            if stdin_closed:
                raise Failure(BAD_INPUT, "cannot read standard input: it is closed")
            continue
        try:
            os.close(os.open(name, os.O_RDONLY | os.O_CLOEXEC))
        except OSError as error:
            raise Failure(BAD_INPUT, f"cannot read {name}: {describe(error)}") from None


def convert_file(name: str, converter: hyconv.ByteConverter, out) -> None:
    """Converts one input as a text of its own."""
    label = "standard input" if name == "-" else name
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
            out.write(converter.feed(chunk))
        out.write(converter.finish())
    except hyconv.InvalidUtf8 as error:
        raise Failure(BAD_INPUT, f"{label}: invalid UTF-8 at byte {error.offset}") from None
    finally:
        if fd != 0:
            os.close(fd)


def pair_list() -> str:
    captions = _menu_captions()
    lines = []
    for order, (source, target) in enumerate(hyconv.pairs(), start=1):
        lines.append(f'{order:2d}  {source:<18} -> {target:<18}  '
                     f'From "{captions[source][0]}", To "{captions[target][1]}"\n')
    return "".join(lines)


class Parser(argparse.ArgumentParser):
    def error(self, message: str):
        raise Failure(USAGE, f"{message} (try --help)")


def make_parser() -> Parser:
    parser = Parser(
        prog="python -m hyconv",
        add_help=False,
        description="Converts Armenian text between ArmSCII-8, Unicode and Latin "
        "transliterations. ArmSCII-8 is read and written as raw bytes, everything else as "
        "UTF-8.",
        epilog=f"Schemes: {', '.join(hyconv.schemes())}. Aliases: {ALIASES}.",
    )
    parser.add_argument("-f", "--from", dest="source", metavar="FROM",
                        help="source scheme (see --list)")
    parser.add_argument("-t", "--to", dest="target", metavar="TO",
                        help="target scheme (see --list)")
    parser.add_argument("-o", "--output", metavar="OUT",
                        help="write to this file; it appears only when the conversion succeeded")
    parser.add_argument("-c", "--replace-invalid", action="store_true",
                        help="replace each ill-formed UTF-8 sequence by U+FFFD and go on")
    parser.add_argument("--list", action="store_true",
                        help="list the available conversions in dispatch order")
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
    if args.help:
        write_all(1, parser.format_help().encode(), "standard output")
        return 0
    if args.version:
        write_all(1, f"hyconv {hyconv.__version__}\n".encode(), "standard output")
        return 0
    if args.list:
        write_all(1, pair_list().encode(), "standard output")
        return 0
    if not args.source or not args.target:
        raise Failure(USAGE, "both --from and --to are needed (try --help or --list)")
    if args.output == "":
        raise Failure(USAGE, "the output file name is empty")
    try:
        converter = hyconv.ByteConverter(args.source, args.target,
                                         "replace" if args.replace_invalid else "strict")
    except ValueError as error:  # an unknown scheme, or NoConversion
        raise Failure(USAGE, str(error)) from None

    files = args.files or ["-"]
    check_inputs(files, stdin_closed)
    out = open_output(args.output)
    try:
        for name in files:
            convert_file(name, converter, out)
        out.commit()
    finally:
        out.abandon()

    if converter.replaced:
        n = converter.replaced
        say(f"replaced {n} ill-formed UTF-8 {plural(n, 'sequence', 'sequences')} with U+FFFD")
    if converter.left_out:
        n = converter.left_out
        say(f"{n} {plural(n, 'character', 'characters')} with no ArmSCII-8 code "
            f"{plural(n, 'was', 'were')} left out")
    return 0


def main(argv: Optional[List[str]] = None) -> int:
    try:
        return run(argv)
    except Failure as failure:
        say(failure.message)
        return failure.status
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    # Like any command, end quietly when the reader of the output goes away.
    if hasattr(signal, "SIGPIPE"):
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
