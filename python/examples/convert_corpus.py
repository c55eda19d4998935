"""Converts every file of a corpus in parallel: a process pool, one file per task.

    python convert_corpus.py -f armscii8 -t unicode old-pages/ new-pages/

Each file is a text of its own, read and written in pieces, so memory stays flat whatever the
file sizes. An output file appears only when its input converted whole; a file that is not
valid UTF-8 is reported with the byte offset of the first bad sequence, and the others go on.
"""

import argparse
import os
import sys
from concurrent.futures import ProcessPoolExecutor, as_completed
from pathlib import Path

import hyconv

PIECE = 1 << 20  # large pieces convert without the GIL, so threads would scale too


def convert_file(source, target, path, out_path):
    """Runs in a worker process. Returns how many characters an ArmSCII-8 target left out."""
    converter = hyconv.ByteConverter(source, target)
    out_path.parent.mkdir(parents=True, exist_ok=True)
    partial = out_path.with_name(out_path.name + ".part")
    try:
        with open(path, "rb") as src, open(partial, "wb") as dst:
            while piece := src.read(PIECE):
                dst.write(converter.feed(piece))
            dst.write(converter.finish())
        os.replace(partial, out_path)
    except BaseException:
        partial.unlink(missing_ok=True)
        raise
    return converter.left_out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-f", "--from", dest="source", required=True)
    parser.add_argument("-t", "--to", dest="target", required=True)
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    parser.add_argument("input", type=Path)
    parser.add_argument("output", type=Path)
    args = parser.parse_args()
    hyconv.ByteConverter(args.source, args.target)  # a bad pair fails here, not in every task

    files = sorted(p for p in args.input.rglob("*") if p.is_file())
    failed = left_out = 0
    with ProcessPoolExecutor(args.jobs) as pool:
        tasks = {pool.submit(convert_file, args.source, args.target, path,
                             args.output / path.relative_to(args.input)): path
                 for path in files}
        for task in as_completed(tasks):
            try:
                left_out += task.result()
            except hyconv.InvalidUtf8 as error:
                failed += 1
                print(f"{tasks[task]}: invalid UTF-8 at byte {error.offset}", file=sys.stderr)
            except OSError as error:
                failed += 1
                print(f"{tasks[task]}: {error.strerror}", file=sys.stderr)
    print(f"{len(files) - failed} of {len(files)} files converted"
          + (f"; {left_out} characters with no ArmSCII-8 code left out" if left_out else ""),
          file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
