#!/usr/bin/env bash
# Speed on text that a pair does not expect, as ratios against a peer measured in the same run:
#   (a) every romanisation and every reverse: CJK and Cyrillic against the pair's usual text
#       (goal: at least 1, no slower than the usual text);
#   (b) every reverse: random letters with diacritics, precomposed and decomposed, the byte road
#       against the walk over UTF-16 units on the same text (goal: at least 1);
#   (c) UTF-8 -> ArmSCII-8 on random characters of two and three bytes: the command against
#       `iconv -c -f UTF-8 -t ARMSCII-8` (goal: at least 2). Both leave out what ArmSCII-8 lacks.
# Rows that miss their goal end in "MISSED".
#
#   bench/hostile.sh [auto|avx512|avx2|neon|scalar]
# The argument picks the kernels (default auto): HYCONV_KERNELS for the benchmark and the command. Environment: HYCONV_HOSTILE_MB (size of each
# text, default 12), HYCONV_MIN_TIME (seconds per benchmark repetition, default 0.3),
# HYCONV_RUNS (runs of (c), default 3), HYCONV_FILTER (a benchmark filter, default all).
# (a) and (b) come from build/bench/hyconv_bench_hostile: median of 3 repetitions, CPU time,
# MB/s = 10^6 bytes of input (UTF-8, or ArmSCII-8 bytes) per second. (c) is the best CPU time
# (user + system) of HYCONV_RUNS runs, the two commands taking turns.
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH=${HYCONV_BENCH_HOSTILE:-./build/bench/hyconv_bench_hostile}
HYCONV=${HYCONV:-./build/hyconv}
MIN_TIME=${HYCONV_MIN_TIME:-0.3}
RUNS=${HYCONV_RUNS:-3}
FILTER=${HYCONV_FILTER:-.}
KERNELS=${1:-auto}
export HYCONV_KERNELS=$KERNELS
case $KERNELS in
  auto | avx512 | avx2 | neon | scalar) ;;
  *) echo "usage: bench/hostile.sh [auto|avx512|avx2|neon|scalar]" >&2; exit 2 ;;
esac
[ -x "$BENCH" ] || { echo "build first: $BENCH not found" >&2; exit 1; }
[ -x "$HYCONV" ] || { echo "build first: $HYCONV not found" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "kernels: HYCONV_KERNELS=$HYCONV_KERNELS;" \
  "texts of ${HYCONV_HOSTILE_MB:-12} MB; min time ${MIN_TIME}s, median of 3"
"$BENCH" --benchmark_filter="$FILTER" --benchmark_min_time="$MIN_TIME" \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv > "$work/results.csv" 2> "$work/log" ||
  { cat "$work/log" >&2; exit 1; }

# name -> MB/s of the medians, as "pair text road speed".
awk -F, '
  NR == 1 { for (i = 1; i <= NF; i++) column[$i] = i; next }
  {
    name = $1; gsub(/"/, "", name)
    if (name !~ /_median$/) next
    sub(/_median$/, "", name); sub(/^hostile\//, "", name)
    n = split(name, part, "/")
    printf "%s %s %s %.1f\n", part[1], part[2], part[3], $column["bytes_per_second"] / 1e6
  }' "$work/results.csv" > "$work/speeds"

awk '
  { key = $1 " " $2 " " $3; speed[key] = $4; if (!($1 in seen)) { seen[$1]; order[n++] = $1 } }
  function ratioCell(a, b) { return (a == "" || b == "") ? sprintf("%8s", "-") : sprintf("%7.2fx", a / b) }
  function missed(a, b) { return a != "" && b != "" && a / b < 1 }
  END {
    print ""
    print "(a) CJK and Cyrillic against the usual text, byte road, MB/s of input (goal: ratio >= 1)"
    printf "%-34s %8s %8s %8s %9s %8s  %s\n", "pair", "usual", "CJK", "ratio", "Cyrillic", "ratio", ""
    for (i = 0; i < n; i++) {
      p = order[i]; u = speed[p " usual bytes"]
      if (u == "") continue
      c = speed[p " cjk bytes"]; y = speed[p " cyrillic bytes"]
      note = (p ~ /^armscii8->/) ? " (their UTF-8 bytes read as ArmSCII-8)" : ""
      printf "%-34s %8s %8s %8s %9s %8s  %s%s\n", p, u, c, ratioCell(c, u), y, ratioCell(y, u),
             (missed(c, u) || missed(y, u)) ? "MISSED" : "", note
    }
    print ""
    print "(b) letters with diacritics, byte road against the walk over units, MB/s (goal: ratio >= 1)"
    printf "%-34s %8s %8s %8s %10s %8s %8s  %s\n", "pair", "precomp", "units", "ratio", "decomposed", "units", "ratio", ""
    for (i = 0; i < n; i++) {
      p = order[i]; db = speed[p " diacritics bytes"]
      if (db == "") continue
      du = speed[p " diacritics units"]; nb = speed[p " decomposed bytes"]; nu = speed[p " decomposed units"]
      printf "%-34s %8s %8s %8s %10s %8s %8s  %s\n", p, db, du, ratioCell(db, du), nb, nu, ratioCell(nb, nu),
             (missed(db, du) || missed(nb, nu)) ? "MISSED" : ""
    }
  }' "$work/speeds"

# (c) The command against iconv on the same file.
cpu_time() {  # input, command...: CPU seconds of: command < input > /dev/null
  local input=$1; shift
  local TIMEFORMAT='%3U %3S'
  { time "$@" < "$input" > /dev/null 2>&1; } 2>&1 | tail -n 1 | awk '{ printf "%.3f", $1 + $2 }'
}
lower() { awk -v t="$1" -v b="$2" 'BEGIN { print (b == "" || t < b) ? t : b }'; }
echo
echo "(c) UTF-8 -> ArmSCII-8, random characters U+0080-U+FFFF (no surrogates), best CPU time of $RUNS (goal: ratio >= 2)"
if ! "$BENCH" --write two-three "$work/two-three.txt"; then
  echo "cannot write the text" >&2; exit 1
fi
size=$(stat -c %s "$work/two-three.txt")
ti="" th=""
for _ in $(seq "$RUNS"); do
  ti=$(lower "$(cpu_time "$work/two-three.txt" iconv -c -f UTF-8 -t ARMSCII-8)" "$ti")
  th=$(lower "$(cpu_time "$work/two-three.txt" "$HYCONV" -f unicode -t armscii8)" "$th")
done
bench=$(awk '$1 == "unicode->armscii8" && $2 == "two-three" { print $4 }' "$work/speeds")
awk -v s="$size" -v i="$ti" -v h="$th" -v b="${bench:--}" 'BEGIN {
  i = (i < 0.001 ? 0.001 : i); h = (h < 0.001 ? 0.001 : h)
  printf "%-34s %10s %10s %8s %14s\n", "file", "iconv MB/s", "hyconv", "ratio", "(library MB/s)"
  printf "%-34s %10.1f %10.1f %7.2fx %14s  %s\n", s " bytes", s / i / 1e6, s / h / 1e6, i / h, b,
         (i / h < 2) ? "MISSED" : ""
}'
