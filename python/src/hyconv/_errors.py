"""The exceptions of hyconv. Both are ValueErrors: the input or the request was wrong."""

from __future__ import annotations

from typing import Optional


class NoConversion(ValueError):
    """A (from, to) pair that has no conversion, such as unicode to unicode.

    ``from_`` and ``to`` hold the two schemes' tokens.
    """

    def __init__(self, message: str, from_: Optional[str] = None, to: Optional[str] = None):
        super().__init__(message)
        self.from_ = from_
        self.to = to


class InvalidUtf8(ValueError):
    """Bytes that are not UTF-8 where UTF-8 was expected.

    ``offset`` is the position, in bytes from the start of the text, of the first byte of the
    first ill-formed sequence.
    """

    def __init__(self, message: str, offset: int = 0):
        super().__init__(message)
        self.offset = offset
