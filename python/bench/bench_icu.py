"""Throughput of hyconv.convert against ICU's transliterators (PyICU, Debian's python3-icu), on the
same text: the words of Debian's Armenian word list as running text.

    Armenian -> Latin: hyconv unicode -> iso9985      against ICU "Armenian-Latin"
    Latin -> Armenian: hyconv iso9985 -> unicode      against ICU "Latin-Armenian"

The Latin text is hyconv's ISO 9985 romanisation of the Armenian text; both sides read that same
str, once as one whole text and once line by line (twelve words a line, one call each: the way
record scripts call them, and fairer to ICU, whose time grows faster than the text). Times are
CPU time of this process (time.process_time), best of several runs, so that other work on the
machine does not tilt the ratio. Throughput counts the input's UTF-8 bytes.

Run: python python/bench/bench_icu.py [--repeat N] [--words N]
"""

import argparse
import sys
import time
from pathlib import Path

import hyconv

DICTIONARY = Path("/usr/share/hunspell/hy_AM.dic")


def word_list_text(limit):
    words = []
    with DICTIONARY.open(encoding="utf-8") as listing:
        next(listing)
        for line in listing:
            word = line.split("/", 1)[0].strip()
            if word:
                words.append(word)
    words = words[:limit] if limit else words
    return "".join(w + ("։\n" if i % 12 == 11 else " ") for i, w in enumerate(words))


def best_time(function, text, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.process_time()
        function(text)
        best = min(best, time.process_time() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeat", type=int, default=5, help="runs per measurement (best of)")
    parser.add_argument("--words", type=int, default=0, help="use only the first N words")
    args = parser.parse_args()

    try:
        from icu import Transliterator
    except ImportError:
        sys.exit("PyICU is missing: apt-get install python3-icu")

    armenian = word_list_text(args.words)
    latin = hyconv.convert("unicode", "iso9985", armenian)
    rows = [
        ("Armenian -> Latin", armenian, ("unicode", "iso9985"), "Armenian-Latin"),
        ("Latin -> Armenian", latin, ("iso9985", "unicode"), "Latin-Armenian"),
    ]
    print(f"hyconv {hyconv.__version__}, PyICU on ICU; {len(armenian.split())} words, "
          f"CPU time, best of {args.repeat}")
    print(f"{'direction':<18} {'calls':<8} {'input MB':>9} {'hyconv MB/s':>12} {'ICU MB/s':>9} "
          f"{'ratio':>7}")
    for label, text, (source, target), icu_id in rows:
        icu = Transliterator.createInstance(icu_id)
        megabytes = len(text.encode("utf-8")) / 1e6
        lines = text.splitlines(keepends=True)
        for calls, ours_run, theirs_run in (
            ("whole", lambda t: hyconv.convert(source, target, t), icu.transliterate),
            ("by line", lambda t: [hyconv.convert(source, target, line) for line in lines],
             lambda t: [icu.transliterate(line) for line in lines]),
        ):
            ours = best_time(ours_run, text, args.repeat)
            theirs = best_time(theirs_run, text, args.repeat)
            print(f"{label:<18} {calls:<8} {megabytes:>9.2f} {megabytes / ours:>12.1f} "
                  f"{megabytes / theirs:>9.2f} {theirs / ours:>6.0f}x")


if __name__ == "__main__":
    main()
