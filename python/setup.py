"""Builds hyconv's native module: the binding and the core's C++ sources, compiled together, so
that `pip install ./python` needs no prior build of the library."""

import os
import re
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
CORE = ROOT / "src"
# The library is every source of the folders that CMakeLists.txt globs for hyconv_core: one list,
# read from there.
CORE_GLOB = re.compile(r"file\(GLOB HYCONV_CORE_SOURCES(.*?)\)", re.S)


def core_folders():
    match = CORE_GLOB.search((ROOT / "CMakeLists.txt").read_text(encoding="utf-8"))
    if not match:
        fail("CMakeLists.txt names no core sources")
    return re.findall(r"\$\{PROJECT_SOURCE_DIR\}/src/([\w/]+)/\*\.cpp", match.group(1))

# The window's logic has lived in src/app but is no part of the library.
NOT_CORE = {"window.cpp"}


def fail(message):
    sys.exit("hyconv: " + message)


def core_sources():
    if not (CORE / "engine").is_dir():
        fail(f"the core's sources are not at {CORE}: build from a checkout of the whole repository")
    return sorted(
        os.path.relpath(path, HERE)
        for folder in core_folders()
        for path in (CORE / folder).glob("*.cpp")
        if path.name not in NOT_CORE
    )


def headers():
    """Every header the sources may include: a change to one rebuilds the module."""
    return sorted(os.path.relpath(path, HERE)
                  for tree in (CORE, ROOT / "include")
                  for path in tree.rglob("*.h*"))


def version():
    header = (ROOT / "include" / "hyconv" / "hyconv.hpp").read_text(encoding="utf-8")
    found = re.search(r'kVersion\s*=\s*"([^"]+)"', header)
    if not found:
        fail("no kVersion in include/hyconv/hyconv.hpp")
    return found.group(1)


def pybind11_include():
    """pybind11's headers: from the pybind11 package when the environment has one, else from
    Debian's pybind11-dev in /usr/include."""
    try:
        import pybind11

        return [pybind11.get_include()]
    except ImportError:
        pass
    for prefix in ("/usr/include", "/usr/local/include"):
        if Path(prefix, "pybind11", "pybind11.h").is_file():
            return [] if prefix == "/usr/include" else [prefix]
    fail("pybind11's headers were not found: install Debian's pybind11-dev "
         "(apt-get install pybind11-dev) or the pybind11 package")


class BuildExt(build_ext):
    """Compiles the sources of one extension side by side: one job per core, or as many as
    $HYCONV_BUILD_JOBS says (make passes its JOBS)."""

    def build_extension(self, ext):
        compiler = self.compiler
        serial_compile = compiler.compile
        jobs = max(1, int(os.environ.get("HYCONV_BUILD_JOBS") or os.cpu_count() or 1))

        def compile_parallel(sources, output_dir=None, macros=None, include_dirs=None,
                             debug=0, extra_preargs=None, extra_postargs=None, depends=None):
            macros, objects, extra_postargs, pp_opts, build = compiler._setup_compile(
                output_dir, macros, include_dirs, sources, depends, extra_postargs)
            cc_args = compiler._get_cc_args(pp_opts, debug, extra_preargs)

            def one(obj):
                src, ext_ = build[obj]
                compiler._compile(obj, src, ext_, cc_args, extra_postargs, pp_opts)

            with ThreadPoolExecutor(jobs) as pool:
                list(pool.map(one, [obj for obj in objects if obj in build]))
            return objects

        compiler.compile = compile_parallel
        try:
            super().build_extension(ext)
        finally:
            compiler.compile = serial_compile


native = Extension(
    "hyconv._hyconv",
    # setuptools wants the sources as paths relative to this folder.
    sources=["src/_hyconv.cpp"] + core_sources(),
    depends=headers(),
    include_dirs=pybind11_include() + [str(ROOT / "include"), str(CORE)],
    libraries=["utf8proc"],
    language="c++",
    # After Python's own flags: C++20, optimised, no debug information, only the module's entry
    # point visible.
    extra_compile_args=["-std=c++20", "-O2", "-g0", "-fvisibility=hidden"],
)

setup(
    version=version(),
    package_dir={"": "src"},
    packages=["hyconv"],
    package_data={"hyconv": ["py.typed", "*.pyi"]},
    ext_modules=[native],
    cmdclass={"build_ext": BuildExt},
)
