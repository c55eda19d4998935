"""Converts a corpus with Dask: every input file to a file of the same name in the output folder.

    # this machine: a local cluster of 2 worker processes, one thread each
    python dask_pipeline.py -f unicode -t iso9985 --workers 2 corpus/ romanised/

    # a running cluster: `python3 -m distributed.cli.dask_scheduler` on one machine and
    # `python3 -m distributed.cli.dask_worker tcp://host:8786` on each of the others, with a
    # Python that has hyconv; the workers must see the same paths (a shared file system)
    python dask_pipeline.py -f unicode -t iso9985 --scheduler tcp://host:8786 \\
        'corpus/**/*.txt' romanised/

The input is a folder (every file below it) or a glob (quoted, so that Python expands it; `**`
goes down through folders). Each output is named after its input, at the same place under the
output folder as the input is under the input folder (or under the glob's fixed start):
corpus/news/a.txt becomes romanised/news/a.txt. Its bytes are those of
`hyconv -f FROM -t TO corpus/news/a.txt`.

Each file is a text of its own, read and converted in pieces of 1 MiB, so memory stays flat
whatever its size. It is written to a hidden temporary file beside its output
(.a.txt.XXXXXXXX.part), flushed to disk (unless --no-sync) and renamed to its name only once it
converted whole: an output is never seen half written. A file that fails (invalid UTF-8,
unreadable) is named with the reason and gets no output; the others go on. An existing output
is replaced only when it is a regular file that may be written; it keeps its permissions. A
symbolic link, a device, a FIFO or a folder in an output's place is refused, and so is a
read-only file.

Small files go to the workers in batches (about --batch-mb of input a task, yet at least four
tasks a worker), so that Dask's cost per task does not outweigh the conversion; --batch-mb 0
sends one file a task. The summary gives the files, their bytes and the conversion's speed
(from the first task sent to the last result, the cluster's start not counted). The status is
1 when any file failed or no cluster could be reached, 2 for a usage error.

With Spark the same function serves: sc.parallelize(batches).flatMap(lambda batch:
convert_batch(source, target, batch)).
"""

import argparse
import glob
import os
import secrets
import stat
import sys
import time
from contextlib import nullcontext
from pathlib import Path

from dask.distributed import Client, LocalCluster, as_completed

import hyconv

PIECE = 1 << 20


class Refused(Exception):
    """An output that is not ours to replace."""


def check_output(path):
    """The existing output's mode when there is one to replace, None when there is none."""
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return None
    if stat.S_ISLNK(info.st_mode):
        raise Refused(f"{path} is a symbolic link: not replaced")
    if not stat.S_ISREG(info.st_mode):
        raise Refused(f"{path} is not a regular file (a device, FIFO or folder): not replaced")
    if not info.st_mode & 0o222:
        raise Refused(f"{path} is read-only: not replaced")
    return stat.S_IMODE(info.st_mode)


def convert_file(source, target, src, dst, sync=True):
    """Converts one file to `dst`, whole or not at all. Returns the bytes read."""
    converter = hyconv.ByteConverter(source, target)
    check_output(dst)
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    folder, name = os.path.split(dst)
    partial = os.path.join(folder, f".{name}.{secrets.token_hex(4)}.part")
    # 0666 less the umask, as any new file; an output replaced keeps its own mode (below).
    out = os.open(partial, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666)
    size = 0
    try:
        with open(src, "rb") as reader, open(out, "wb", closefd=True) as writer:
            while piece := reader.read(PIECE):
                size += len(piece)
                writer.write(converter.feed(piece))
            writer.write(converter.finish())
            writer.flush()
            mode = check_output(dst)  # again: something may have taken its place meanwhile
            if mode is not None:
                os.fchmod(writer.fileno(), mode)
            if sync:
                os.fsync(writer.fileno())
        os.replace(partial, dst)
    except BaseException:
        os.unlink(partial)
        raise
    return size


def convert_batch(source, target, batch, sync=True):
    """Runs on a worker: converts each (input, output) of the batch. Returns one
    (input, bytes read, error or None) a file; a failure stops only its own file."""
    results = []
    for src, dst in batch:
        try:
            results.append((src, convert_file(source, target, src, dst, sync), None))
        except hyconv.InvalidUtf8 as error:
            results.append((src, 0, f"invalid UTF-8 at byte {error.offset}"))
        except Refused as error:
            results.append((src, 0, str(error)))
        except OSError as error:  # the input named when it is not the input's own error
            where = "" if error.filename in (None, src) else f"{error.filename}: "
            results.append((src, 0, f"{where}{error.strerror}"))
        except Exception as error:  # anything else costs this file only, too
            results.append((src, 0, f"{type(error).__name__}: {error}"))
    return results


def find_inputs(pattern, out_dir):
    """(input, output) pairs, by path: a folder's files, or those a glob matches. Files under
    the output folder are not inputs, so that a run again does not take its own outputs."""
    if os.path.isdir(pattern):
        base, paths = pattern, (str(p) for p in Path(pattern).rglob("*"))
    else:
        parts = Path(pattern).parts
        fixed = next((i for i, part in enumerate(parts) if glob.has_magic(part)), len(parts) - 1)
        base, paths = os.path.join(".", *parts[:fixed]), glob.iglob(pattern, recursive=True)
    base, out_dir = Path(os.path.abspath(base)), Path(os.path.abspath(out_dir))
    if base.resolve() == out_dir.resolve():
        raise ValueError("the output folder is the input folder: the inputs would be replaced")
    pairs = []
    for path in map(Path, map(os.path.abspath, paths)):
        if path.is_file() and not path.is_relative_to(out_dir):
            pairs.append((str(path), str(out_dir / path.relative_to(base))))
    return sorted(pairs)


def batches(files, sizes, most_bytes, workers):
    """Consecutive files, about `most_bytes` of input each, and at least four a worker."""
    most = min(most_bytes, sum(sizes) // (4 * workers) + 1)
    batch, batch_size = [], 0
    for pair, size in zip(files, sizes):
        if batch and batch_size + size > most:
            yield batch
            batch, batch_size = [], 0
        batch.append(pair)
        batch_size += size
    if batch:
        yield batch


def worker_version():
    return hyconv.__version__


def convert_on(client, args, files, sizes):
    """Sends the batches to the cluster's workers. Returns the files converted, their bytes,
    the failures (one line each), the seconds and the tasks."""
    versions = set(client.run(worker_version).values())
    if versions != {hyconv.__version__}:
        sys.exit(f"dask_pipeline: the workers have hyconv {sorted(versions)}, this is "
                 f"{hyconv.__version__}")
    workers = sum(client.nthreads().values())
    start = time.perf_counter()
    tasks = {client.submit(convert_batch, args.source, args.target, batch, args.sync,
                           pure=False): batch
             for batch in batches(files, sizes, int(args.batch_mb * 1e6), workers)}
    done, total, failures = 0, 0, []
    for task in as_completed(tasks):
        try:
            results = task.result()
        except Exception as error:  # the worker died, or could not run the task
            results = [(src, 0, f"{type(error).__name__}: {error}") for src, _ in tasks[task]]
        for src, size, error in results:
            if error is None:
                done += 1
                total += size
            else:
                failures.append(f"{src}: {error}")
    return done, total, failures, max(time.perf_counter() - start, 1e-6), len(tasks), workers


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-f", "--from", dest="source", required=True)
    parser.add_argument("-t", "--to", dest="target", required=True)
    parser.add_argument("--scheduler", help="a running cluster's scheduler, tcp://host:8786; "
                        "without it, a local cluster")
    parser.add_argument("--wait", type=float, default=60,
                        help="seconds to wait for the cluster's first worker (default 60)")
    parser.add_argument("--workers", type=int, default=2,
                        help="worker processes of the local cluster (default 2)")
    parser.add_argument("--threads", type=int, default=1,
                        help="threads of each local worker (default 1)")
    parser.add_argument("--batch-mb", type=float, default=16,
                        help="input a task, in MB (default 16); 0: one file a task")
    parser.add_argument("--no-sync", dest="sync", action="store_false",
                        help="rename outputs without flushing them to disk first: faster, but "
                        "after a crash of the machine an output may be empty")
    parser.add_argument("input", help="a folder, or a glob such as 'corpus/**/*.txt'")
    parser.add_argument("output", type=Path, help="the output folder")
    args = parser.parse_args()
    try:
        hyconv.ByteConverter(args.source, args.target)  # a bad pair fails here, once
        files = find_inputs(args.input, args.output)
    except ValueError as error:
        parser.exit(2, f"dask_pipeline: {error}\n")
    if not files:
        parser.exit(2, f"dask_pipeline: no files in {args.input}\n")
    sizes = [os.path.getsize(src) for src, _ in files]

    # A running cluster, or one of processes on this machine that lasts as long as the run.
    cluster = (nullcontext(args.scheduler) if args.scheduler else
               LocalCluster(n_workers=args.workers, threads_per_worker=args.threads,
                            processes=True, dashboard_address=None))
    try:
        with cluster as address, Client(address, timeout=args.wait) as client:
            client.wait_for_workers(1, timeout=args.wait)
            done, total, failures, seconds, tasks, workers = convert_on(client, args, files,
                                                                        sizes)
    except (OSError, TimeoutError) as error:
        sys.exit(f"dask_pipeline: no cluster to work on at {args.scheduler or 'this machine'}: "
                 f"{error}")

    for failure in sorted(failures):
        print(failure, file=sys.stderr)
    print(f"{done} of {len(files)} files converted, {total / 1e6:.1f} MB in {seconds:.2f} s: "
          f"{total / 1e6 / seconds:.1f} MB/s on {workers} worker thread(s), {tasks} tasks")
    if failures:
        print(f"{len(failures)} of {len(files)} files failed", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
