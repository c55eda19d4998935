import functools

import pytest

import hyconv
from support import as_bytes, command_converts, command_path, in_form, real_text


@pytest.fixture(scope="session", autouse=True)
def command():
    """The native command must be there: every comparison is made with it."""
    path = command_path()
    if not path.is_file():
        pytest.exit(f"the command {path} is missing: build it first (cmake --build --preset "
                    "default) or name it in HYCONV_COMMAND", returncode=3)
    return path


@pytest.fixture(scope="session")
def real_source():
    """The real text in a source scheme, as bytes: Unicode is the word list itself; every other
    scheme is what the command makes of it."""
    text = as_bytes("unicode", real_text())

    @functools.lru_cache(maxsize=None)
    def source(scheme: str) -> bytes:
        return in_form(scheme, text, lambda other: command_converts("unicode", other, text))

    return source


def pytest_report_header():
    return f"hyconv {hyconv.__version__} from {hyconv.__file__}; command {command_path()}"
