"""Times examples/dask_pipeline.py on a generated corpus, with 1 and with 2 local workers, and
the command alone in a shell loop over the same files (`hyconv ... "$f" > "$out/$f"`), one run
after another in one session. The pipeline runs as it is (each output flushed to disk before
its rename) and with --no-sync (as the shell's `>`, which does not flush).

    python bench_dask.py [--files 2000] [--smallest 20000] [--largest 300000] [--batch-mb 16]
                         [--pair unicode:iso9985] [--folder build/dask-bench]

Speeds are of the input bytes over wall-clock time, best of --runs. For the pipeline the time is
that of the whole run as a user starts it (Python, the cluster's start, the conversion), and
also the conversion alone, as the pipeline reports it. Every output of each run is compared
with the command's. The folder (about three times the corpus) is removed at the end.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests"))
from support import command_path, write_corpus  # noqa: E402

PIPELINE = HERE.parent / "examples" / "dask_pipeline.py"


def timed(args, **kwargs):
    start = time.perf_counter()
    result = subprocess.run(args, capture_output=True, text=True, check=False, **kwargs)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{args[:3]} failed:\n{result.stderr[-2000:]}")
    return seconds, result.stdout


def same_tree(one: Path, other: Path, names):
    for name in names:
        if (one / name).read_bytes() != (other / name).read_bytes():
            sys.exit(f"{one / name} differs from {other / name}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--smallest", type=int, default=20_000)
    parser.add_argument("--largest", type=int, default=300_000)
    parser.add_argument("--batch-mb", default="16")
    parser.add_argument("--pair", default="unicode:iso9985")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--folder", type=Path, default=Path("build/dask-bench"))
    args = parser.parse_args()
    source, target = args.pair.split(":")

    corpus = args.folder / "corpus"
    shutil.rmtree(args.folder, ignore_errors=True)
    corpus.mkdir(parents=True)
    names = sorted(write_corpus(corpus, 7, args.files, args.smallest, args.largest))
    megabytes = sum((corpus / name).stat().st_size for name in names) / 1e6
    print(f"{len(names)} files, {megabytes:.1f} MB, {source} to {target}; "
          f"{os.cpu_count()} processors here")

    # The peer: the command once a file, as a shell script would run it, into folders made
    # beforehand (out of the time) so that only the command's runs are counted.
    loop = ('cd "$1" && while IFS= read -r f; do "$3" -f "$4" -t "$5" "$f" > "$2/$f" || exit 1; '
            'done')
    peer_out = args.folder / "command"
    runs = {"command": None,
            "1 worker": ["--workers", "1"], "2 workers": ["--workers", "2"],
            "1 worker, --no-sync": ["--workers", "1", "--no-sync"],
            "2 workers, --no-sync": ["--workers", "2", "--no-sync"]}
    figures = {}
    for _ in range(args.runs):
        for what, options in runs.items():
            out = args.folder / "out"
            shutil.rmtree(out, ignore_errors=True)
            if options is None:
                shutil.rmtree(peer_out, ignore_errors=True)
                for folder in {Path(name).parent for name in names}:
                    (peer_out / folder).mkdir(parents=True, exist_ok=True)
                seconds, _ = timed(["bash", "-c", loop, "loop", str(corpus),
                                    str(peer_out.absolute()), str(command_path()), source,
                                    target], input="\n".join(names) + "\n")
                alone = seconds
            else:
                seconds, report = timed([sys.executable, str(PIPELINE), "-f", source, "-t",
                                         target, "--batch-mb", args.batch_mb, *options,
                                         str(corpus), str(out)])
                alone = float(re.search(r"in ([\d.]+) s", report).group(1))
                same_tree(out, peer_out, names)
            best = figures.get(what, (float("inf"), float("inf")))
            figures[what] = (min(best[0], seconds), min(best[1], alone))

    base = megabytes / figures["command"][0]
    for what, (whole, alone) in figures.items():
        line = f"{what:>20}: {megabytes / whole:6.1f} MB/s ({whole:5.2f} s)"
        if runs[what]:
            line += (f", {megabytes / whole / base:4.2f}x the command; conversion alone "
                     f"{megabytes / alone:6.1f} MB/s ({alone:.2f} s)")
        print(line)
    shutil.rmtree(args.folder)


if __name__ == "__main__":
    main()
