"""The Dask example converts a corpus on a local cluster as the command does, file by file, and
a file that fails, or an output it may not replace, costs only that file."""

import json
import os
import re
import stat
import subprocess
import sys
import time
from pathlib import Path

from support import real_text, run_command, write_corpus

EXAMPLE = Path(__file__).resolve().parents[1] / "examples" / "dask_pipeline.py"


def run_pipeline(*args):
    return subprocess.run([sys.executable, str(EXAMPLE), "--workers", "2", *args],
                          capture_output=True, text=True, check=False, timeout=120)


def same_as_the_command(corpus: Path, out: Path, names, source, target):
    assert files_under(out) == sorted(names)
    for name in names:
        expected = run_command(["-f", source, "-t", target, str(corpus / name)])
        assert expected.returncode == 0
        assert (out / name).read_bytes() == expected.stdout, name


def files_under(folder: Path):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if not p.is_dir())


def test_corpus_on_two_workers_as_the_command(tmp_path):
    corpus, out = tmp_path / "corpus", tmp_path / "out"
    written = write_corpus(corpus, 2027, 300, 2_000, 100_000)
    assert len({Path(name).parent for name in written}) == 3
    # One file of some MB, which the pipeline reads in pieces of 1 MiB: the first cut falls
    # between the two letters of ու, which romanise as one.
    text = real_text()[:1_500_000].encode()
    at = text.rfind("ու".encode(), 0, (1 << 20) - 4) + 2
    written["news/large.txt"] = b"a" * ((1 << 20) - at) + text
    (corpus / "news" / "large.txt").write_bytes(written["news/large.txt"])

    # A glob, quoted as a user would, so that the pipeline expands it; outputs take the paths
    # under the glob's fixed start.
    result = run_pipeline("-f", "unicode", "-t", "ala-lc", f"{corpus}/**/*.txt", str(out))
    assert result.returncode == 0, result.stderr
    assert re.match(rf"301 of 301 files converted, {sum(map(len, written.values())) / 1e6:.1f} "
                    r"MB in [\d.]+ s: [\d.]+ MB/s on 2 worker", result.stdout), result.stdout

    same_as_the_command(corpus, out, written, "unicode", "ala-lc")


def test_a_running_cluster(tmp_path):
    """A scheduler and a worker started apart, as on a cluster: the pipeline connects to the
    scheduler's address, and leaves the cluster running when it is done."""
    corpus, out, info = tmp_path / "corpus", tmp_path / "out", tmp_path / "scheduler.json"
    written = write_corpus(corpus, 8786, 12, 1_000, 20_000)
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    scheduler = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_scheduler",
                                  "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                                  "--scheduler-file", str(info)], **quiet)
    worker = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_worker",
                               "--scheduler-file", str(info), "--nthreads", "1",
                               "--no-dashboard"], **quiet)
    try:
        deadline = time.monotonic() + 60
        while not info.exists() and time.monotonic() < deadline:
            time.sleep(0.1)
        address = json.loads(info.read_text())["address"]
        result = subprocess.run([sys.executable, str(EXAMPLE), "-f", "unicode", "-t", "vemor",
                                 "--scheduler", address, str(corpus), str(out)],
                                capture_output=True, text=True, check=False, timeout=120)
        assert result.returncode == 0, result.stderr
        assert result.stdout.startswith("12 of 12 files converted"), result.stdout
        assert "on 1 worker thread(s)" in result.stdout
        same_as_the_command(corpus, out, written, "unicode", "vemor")
        assert scheduler.poll() is None and worker.poll() is None
    finally:
        for process in (worker, scheduler):
            process.terminate()
            process.wait(timeout=30)


def test_failures_are_named_and_leave_no_output(tmp_path):
    corpus, out = tmp_path / "corpus", tmp_path / "out"
    (corpus / "sub").mkdir(parents=True)
    (out / "sub").mkdir(parents=True)
    good = {"a.txt": "Երևան, Սևան։\n".encode(), "sub/b.txt": "Ժողովուրդ «Մոսկվա»\n".encode(),
            "kept.txt": "Ուր ես՞\n".encode(), "empty.txt": b""}
    bad = {"bad.txt": "Երևան ".encode() + b"\xff", "link.txt": b"Yerevan",
           "sub/fifo.txt": b"Yerevan", "locked.txt": b"Yerevan"}
    for name, data in {**good, **bad}.items():
        (corpus / name).write_bytes(data)
    # What stands in the outputs' places: a regular file to replace (its mode kept), and a
    # symbolic link, a FIFO and a read-only file not to be replaced.
    (out / "kept.txt").write_bytes(b"old")
    (out / "kept.txt").chmod(0o640)
    elsewhere = tmp_path / "elsewhere.txt"
    elsewhere.write_bytes(b"not ours")
    (out / "link.txt").symlink_to(elsewhere)
    os.mkfifo(out / "sub" / "fifo.txt")
    (out / "locked.txt").write_bytes(b"old")
    (out / "locked.txt").chmod(0o444)

    result = run_pipeline("-f", "unicode", "-t", "armscii8", str(corpus), str(out))
    assert result.returncode == 1
    assert result.stdout.startswith("4 of 8 files converted")
    expected_errors = [
        f"{corpus / 'bad.txt'}: invalid UTF-8 at byte 11",
        f"{corpus / 'link.txt'}: {out / 'link.txt'} is a symbolic link: not replaced",
        f"{corpus / 'locked.txt'}: {out / 'locked.txt'} is read-only: not replaced",
        f"{corpus / 'sub/fifo.txt'}: {out / 'sub/fifo.txt'} is not a regular file",
    ]
    lines = result.stderr.splitlines()
    for error in expected_errors:
        assert any(line.startswith(error) for line in lines), (error, result.stderr)
    assert "4 of 8 files failed" in result.stderr

    for name, data in good.items():
        command = run_command(["-f", "unicode", "-t", "armscii8"], data)
        assert (out / name).read_bytes() == command.stdout, name
    assert stat.S_IMODE((out / "kept.txt").stat().st_mode) == 0o640
    assert (out / "link.txt").is_symlink() and elsewhere.read_bytes() == b"not ours"
    assert stat.S_ISFIFO((out / "sub" / "fifo.txt").lstat().st_mode)
    assert (out / "locked.txt").read_bytes() == b"old"
    # No output for the bad file, and no temporary file left anywhere.
    assert files_under(out) == sorted(["a.txt", "empty.txt", "kept.txt", "link.txt",
                                       "locked.txt", "sub/b.txt", "sub/fifo.txt"])
