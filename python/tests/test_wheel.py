"""The module builds as a wheel offline, and the wheel installs into an environment of its own
(one that does not see the system's packages) and converts as the command does."""

import os
import subprocess
import sys
from pathlib import Path

from support import command_converts

PROJECT = Path(__file__).resolve().parents[1]


def run(args, **kwargs):
    result = subprocess.run([str(a) for a in args], capture_output=True, text=True, check=False,
                            timeout=600, **kwargs)
    assert result.returncode == 0, f"{args[:4]}:\n{result.stdout[-2000:]}{result.stderr[-3000:]}"
    return result.stdout


def test_wheel_builds_offline_and_installs_alone(tmp_path):
    # No index: pip may not look for anything on the network, nor build in an isolated
    # environment that would need one.
    run([sys.executable, "-m", "pip", "wheel", "--no-index", "--no-build-isolation", "--no-deps",
         "--quiet", "-w", tmp_path / "wheels", PROJECT], env={**os.environ, "PIP_NO_INPUT": "1"})
    wheels = list((tmp_path / "wheels").glob("hyconv-*.whl"))
    assert len(wheels) == 1, wheels

    venv = tmp_path / "venv"
    run([sys.executable, "-m", "venv", venv])
    run([venv / "bin" / "pip", "install", "--no-index", "--quiet", wheels[0]])
    word = "Երևան, Սևան։"
    # From a folder outside the sources, so that the installed module is the one imported.
    script = ("import hyconv, sys; print(hyconv.__file__); sys.stdout.buffer.write("
              f"hyconv.convert_bytes('unicode', 'iso9985', {word.encode()!r}))")
    out = run([venv / "bin" / "python", "-c", script], cwd=tmp_path)
    where, converted = out.split("\n", 1)
    assert where.startswith(str(venv)), where
    assert converted.encode() == command_converts("unicode", "iso9985", word.encode())
