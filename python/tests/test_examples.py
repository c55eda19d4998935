"""The README's parallel example converts a corpus as the command does, file by file."""

import subprocess
import sys
from pathlib import Path

from support import command_converts, real_text

EXAMPLE = Path(__file__).resolve().parents[1] / "examples" / "convert_corpus.py"


def test_process_pool_over_files(tmp_path):
    corpus = tmp_path / "corpus"
    (corpus / "sub").mkdir(parents=True)
    text = real_text()
    files = {f"f{i}.txt": text[i * 30000:(i + 1) * 30000 - i].encode() for i in range(6)}
    files["sub/g.txt"] = b""
    for name, data in files.items():
        (corpus / name).write_bytes(data)
    (corpus / "bad.txt").write_bytes(b"Yerevan \xff")

    result = subprocess.run([sys.executable, str(EXAMPLE), "-f", "unicode", "-t", "ala-lc",
                             "-j", "2", str(corpus), str(tmp_path / "out")],
                            capture_output=True, check=False)
    assert result.returncode == 1
    assert b"bad.txt: invalid UTF-8 at byte 8" in result.stderr
    for name, data in files.items():
        assert (tmp_path / "out" / name).read_bytes() == command_converts("unicode", "ala-lc",
                                                                          data)
    assert sorted(p.name for p in (tmp_path / "out").rglob("*") if p.is_file()) == sorted(
        Path(name).name for name in files)
