"""Armenian text between ArmSCII-8, Unicode and nine Latin transliteration schemes.

The same conversions as the ``hyconv`` command, from the same C++ core::

    >>> import hyconv
    >>> hyconv.convert("unicode", "iso9985", "Երևան")
    'Erewan'
    >>> hyconv.convert_bytes("ala-lc", "armscii8", b"Erewan")
    b'\\xba\\xf1\\xbb\\xf5\\xb3\\xdd'

Schemes are named by the command's tokens (``hyconv.schemes()``) or its aliases, in any case;
``hyconv.describe(name)`` says in one line what a scheme is.
``convert`` and ``Converter`` work on ``str`` (ArmSCII-8 text as one character per byte,
U+0000 to U+00FF); ``convert_bytes`` and ``ByteConverter`` work on bytes as the command does
(ArmSCII-8 raw, everything else UTF-8). ``python -m hyconv`` is the command.
"""

from ._errors import InvalidUtf8, NoConversion
from ._hyconv import (
    ByteConverter,
    Converter,
    Detector,
    __version__,
    convert,
    convert_bytes,
    describe,
    detect,
    has_kernels,
    kernels,
    pairs,
    schemes,
)

__all__ = [
    "ByteConverter",
    "Converter",
    "Detector",
    "InvalidUtf8",
    "NoConversion",
    "__version__",
    "convert",
    "convert_bytes",
    "describe",
    "detect",
    "has_kernels",
    "kernels",
    "pairs",
    "schemes",
]

for _name in ("ByteConverter", "Converter", "Detector", "convert", "convert_bytes", "describe",
              "detect", "has_kernels", "kernels", "pairs", "schemes"):
    globals()[_name].__module__ = __name__
del _name
