"""Large conversions run without the GIL; a converter shared by threads stays whole."""

import random
import sys
import threading

import pytest

import hyconv
from support import random_text

# Far past the size from which the GIL is given up, and long enough to convert that a waiting
# thread wakes up well before the conversion ends.
LARGE = "Ժողովուրդ Երևան " * 300000


@pytest.mark.parametrize("convert", [
    lambda: hyconv.convert("unicode", "iso9985", LARGE),
    lambda: hyconv.convert_bytes("unicode", "ala-lc", LARGE.encode()),
    lambda: hyconv.Converter("unicode", "vemor").feed(LARGE),
    # The quickest road of all (tens of milliseconds for this text): a text eight times as long,
    # so that a busy machine still schedules the waiting thread before it ends.
    lambda: hyconv.ByteConverter("unicode", "armscii8").feed(LARGE.encode() * 8),
], ids=["convert", "convert_bytes", "Converter.feed", "ByteConverter.feed"])
def test_a_large_conversion_gives_up_the_gil(convert):
    """With a switch interval far longer than the test, a thread that holds the GIL keeps it
    until it gives it up itself. The worker wakes the main thread, then keeps the GIL for a while
    (so that the main thread is waiting for it), then converts: the main thread can run before
    the worker finishes only if the conversion gave the GIL up."""
    started = threading.Event()
    finished = []

    def worker():
        started.set()
        sum(range(3_000_000))  # holds the GIL while the main thread wakes up
        convert()
        finished.append(True)

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        thread = threading.Thread(target=worker)
        thread.start()
        started.wait()
        woke_while_converting = not finished
    finally:
        sys.setswitchinterval(interval)
    thread.join()
    assert woke_while_converting


@pytest.mark.parametrize("size", [100, 40000])
def test_one_converter_shared_by_threads(size):
    """Calls on one converter take turns, with or without the GIL: every whole-text conversion
    comes out exactly as alone."""
    text = random_text(random.Random(size), size)
    expected = hyconv.convert("unicode", "iso9985", text)
    shared = hyconv.Converter("unicode", "iso9985")
    shared_bytes = hyconv.ByteConverter("unicode", "iso9985")
    results = []

    def worker():
        for _ in range(20):
            results.append(shared.convert(text))
            results.append(shared_bytes.convert(text.encode()).decode())

    threads = [threading.Thread(target=worker) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert len(results) == 160 and all(r == expected for r in results)
