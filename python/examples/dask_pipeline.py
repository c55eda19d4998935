"""Romanises a corpus larger than one machine with Dask: hyconv is the per-partition function.

    python dask_pipeline.py 'corpus/*.txt' 'romanised/part-*.txt'

Dask cuts the files into partitions at line ends and runs the partitions on its workers (local
processes here; a distributed.Client spreads them over a cluster). Each partition is converted
as one text, streamed line by line through one Converter, so the result is exactly that of the
command on the same piece of text. The same function serves Spark as
rdd.mapPartitions(romanise_partition).
"""

import sys

import dask.bag as db

import hyconv


def romanise_partition(lines, source="unicode", target="iso9985"):
    converter = hyconv.Converter(source, target)
    pieces = [converter.feed(line) for line in lines]
    pieces.append(converter.finish())
    return ["".join(pieces)]


def main(inputs, outputs):
    lines = db.read_text(inputs, encoding="utf-8", blocksize="64MiB")
    lines.map_partitions(romanise_partition).to_textfiles(outputs, encoding="utf-8")


if __name__ == "__main__":
    main(*sys.argv[1:3])
