#!/usr/bin/env bash
# Times hyconv against peers on the same input, side by side in one run, and prints the ratios
# (peer time / hyconv time: above 1 means hyconv is faster).
#   - ArmSCII-8 <-> UTF-8 against iconv, on a 30 MB file of real Armenian text;
#   - the romanisations and their reverses against ICU's uconv transliterators, on the same
#     Armenian file (or its romanisation by hyconv, for the reverse rows), which both sides read.
# hyconv and iconv run HYCONV_RUNS times (default 3), uconv HYCONV_UCONV_RUNS times (default 3,
# each of its runs takes seconds); the best CPU time counts.
set -euo pipefail
cd "$(dirname "$0")/.."
HYCONV=${HYCONV:-./build/hyconv}
WORDS=/usr/share/hunspell/hy_AM.dic
MB=${HYCONV_MB:-30}
RUNS=${HYCONV_RUNS:-3}
UCONV_RUNS=${HYCONV_UCONV_RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -x "$HYCONV" ] || { echo "build first: $HYCONV not found" >&2; exit 1; }
[ -r "$WORDS" ] || { echo "no word list: install myspell-hy" >&2; exit 1; }

# Armenian text of the given size in MB: the word list's words, twelve to a line, repeated.
make_text() {
  tail -n +2 "$WORDS" | cut -d/ -f1 | paste -d' ' - - - - - - - - - - - - > "$work/lines"
  local bytes=$(($2 * 1000 * 1000)) copies
  copies=$((bytes / $(stat -c %s "$work/lines") + 1))
  # Cut to whole lines, so that no character is cut in two.
  for _ in $(seq "$copies"); do cat "$work/lines"; done > "$work/copies"
  head -c "$bytes" "$work/copies" | sed '$d' > "$1"
  rm "$work/copies"
}

# Best CPU time (user + system, in seconds) of: "$@" < input > /dev/null. CPU time rather than
# wall time, so that other work on the machine does not tilt the ratio.
best_time() {
  local runs=$1 input=$2; shift 2
  local best="" t TIMEFORMAT='%3U %3S'
  for _ in $(seq "$runs"); do
    t=$( { time "$@" < "$input" > /dev/null; } 2>&1 | tail -n 1 | awk '{ printf "%.3f", $1 + $2 }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  awk -v t="$best" 'BEGIN { printf "%.3f", (t < 0.001 ? 0.001 : t) }'
}

row() {  # label, peer runs, input, peer command..., --, hyconv arguments...
  local label=$1 peerRuns=$2 input=$3; shift 3
  local peer=() ours=()
  while [ "$1" != "--" ]; do peer+=("$1"); shift; done
  shift
  ours=("$@")
  local size tp th
  size=$(stat -c %s "$input")
  tp=$(best_time "$peerRuns" "$input" "${peer[@]}")
  th=$(best_time "$RUNS" "$input" "$HYCONV" "${ours[@]}")
  awk -v l="$label" -v s="$size" -v p="$tp" -v h="$th" \
    'BEGIN { printf "%-34s %8.1f MB/s %8.1f MB/s %8.1fx\n", l, s / p / 1e6, s / h / 1e6, p / h }'
}

has_pair() { "$HYCONV" --list | grep -q -- " $1 *-> $2 "; }

echo "Input: words of $WORDS; best CPU time of $RUNS runs; MB = 10^6 bytes of input per CPU second."
printf '%-34s %13s %13s %9s\n' "conversion" "peer" "hyconv" "ratio"

make_text "$work/utf8.txt" "$MB"
iconv -f UTF-8 -t ARMSCII-8 -c < "$work/utf8.txt" > "$work/armscii8.txt" || true
row "unicode -> armscii8 (iconv)" "$RUNS" "$work/utf8.txt" iconv -f UTF-8 -t ARMSCII-8 -c -- -f unicode -t armscii8
row "armscii8 -> unicode (iconv)" "$RUNS" "$work/armscii8.txt" iconv -f ARMSCII-8 -t UTF-8 -- -f armscii8 -t unicode

if command -v uconv > /dev/null; then
  for scheme in iso9985 ala-lc vemor hubschmann-meillet; do
    has_pair unicode "$scheme" || continue
    row "unicode -> $scheme (uconv)" "$UCONV_RUNS" "$work/utf8.txt" uconv -x Armenian-Latin -- -f unicode -t "$scheme"
  done
  if has_pair unicode bgn-pcgn; then
    row "unicode -> bgn-pcgn (uconv BGN)" "$UCONV_RUNS" "$work/utf8.txt" uconv -x Armenian-Latin/BGN -- -f unicode -t bgn-pcgn
  fi
  for scheme in iso9985 ala-lc vemor hubschmann-meillet; do
    has_pair "$scheme" unicode || continue
    # Both sides read the same Latin text: hyconv's romanisation of the Armenian file.
    "$HYCONV" -f unicode -t "$scheme" < "$work/utf8.txt" > "$work/latin-$scheme.txt"
    row "$scheme -> unicode (uconv)" "$UCONV_RUNS" "$work/latin-$scheme.txt" uconv -x Latin-Armenian -- -f "$scheme" -t unicode
  done
else
  echo "uconv not found (Debian package icu-devtools): transliteration rows skipped"
fi
