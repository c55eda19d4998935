#!/usr/bin/env bash
# Times hyconv against peers on the same input, side by side in one run, and prints the ratios
# (peer time / hyconv time: above 1 means hyconv is faster) and hyconv's speed as a share of
# `cat` reading the same file.
#   - ArmSCII-8 <-> UTF-8 against iconv;
#   - every romanisation against ICU's uconv -x Armenian-Latin (BGN/PCGN against its BGN form);
#   - every reverse against uconv -x Latin-Armenian, both reading hyconv's romanisation.
# Two texts: the word list's words, twelve to a line (HYCONV_MB megabytes, default 30), and a
# mixed text of the same size built here: Armenian sentences inside ASCII markup, with
# placeholders, numbers and typographic punctuation, as interface strings and web pages hold.
# hyconv, cat and iconv run HYCONV_RUNS times (default 3), uconv HYCONV_UCONV_RUNS times
# (default 3, each of its runs takes seconds), taking turns; the best CPU time counts.
set -euo pipefail
cd "$(dirname "$0")/.."
HYCONV=${HYCONV:-./build/hyconv}
WORDS=/usr/share/hunspell/hy_AM.dic
MB=${HYCONV_MB:-30}
RUNS=${HYCONV_RUNS:-3}
UCONV_RUNS=${HYCONV_UCONV_RUNS:-3}
TEXTS=${HYCONV_TEXTS:-"words mixed"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -x "$HYCONV" ] || { echo "build first: $HYCONV not found" >&2; exit 1; }
[ -r "$WORDS" ] || { echo "no word list: install myspell-hy" >&2; exit 1; }

# Repeats the lines of $1 into $2 up to $MB megabytes, cut to whole lines.
fill() {
  local bytes=$((MB * 1000 * 1000)) copies
  copies=$((bytes / $(stat -c %s "$1") + 1))
  for _ in $(seq "$copies"); do cat "$1"; done > "$work/copies"
  head -c "$bytes" "$work/copies" | sed '$d' > "$2" || true
  rm "$work/copies"
}

# The word list's words, twelve to a line.
words_text() {
  tail -n +2 "$WORDS" | cut -d/ -f1 | paste -d' ' - - - - - - - - - - - - > "$work/lines"
  fill "$work/lines" "$1"
}

# Armenian sentences of four to nine words inside markup, with placeholders and punctuation.
mixed_text() {
  tail -n +2 "$WORDS" | cut -d/ -f1 | awk -v seed=14 '
    BEGIN { srand(seed) }
    { w[n++] = $0 }
    END {
      split("<p>|<li>|<td class=\"name\">|<span title=\"%s\">|<a href=\"/hy/page?id=%d\">", opening, "|")
      split("</p>|</li>|</td>|</span>|</a>", closing, "|")
      for (i = 0; i < 40000; i++) {
        k = int(rand() * 5) + 1; s = ""
        m = 4 + int(rand() * 6)
        for (j = 0; j < m; j++) {
          s = s (j ? " " : "") w[int(rand() * n)]
          r = rand()
          if (r < 0.08) s = s ","
          else if (r < 0.11) s = s " «" w[int(rand() * n)] "»"
          else if (r < 0.13) s = s " %s"
          else if (r < 0.15) s = s " " int(rand() * 10000)
          else if (r < 0.16) s = s "…"
        }
        print opening[k] s ":" closing[k]
      }
    }' > "$work/lines"
  fill "$work/lines" "$1"
}

# CPU time (user + system, in seconds) of: "$@" < input > /dev/null. CPU time rather than wall
# time, so that other work on the machine does not tilt the ratio.
cpu_time() {
  local input=$1; shift
  local TIMEFORMAT='%3U %3S'
  { time "$@" < "$input" > /dev/null 2>&1; } 2>&1 | tail -n 1 | awk '{ printf "%.3f", $1 + $2 }'
}
lower() { awk -v t="$1" -v b="$2" 'BEGIN { print (b == "" || t < b) ? t : b }'; }

# The peer, hyconv and cat take turns, round after round, so that a slow moment of the machine
# falls on all three alike; each keeps its best time.
row() {  # label, peer runs, input, peer command..., --, hyconv arguments...
  local label=$1 peerRuns=$2 input=$3; shift 3
  local peer=() ours=()
  while [ "$1" != "--" ]; do peer+=("$1"); shift; done
  shift
  ours=("$@")
  local size tp="" th="" tc="" round rounds=$RUNS
  size=$(stat -c %s "$input")
  [ "$peerRuns" -gt "$rounds" ] && rounds=$peerRuns
  for round in $(seq "$rounds"); do
    [ "$round" -le "$peerRuns" ] && tp=$(lower "$(cpu_time "$input" "${peer[@]}")" "$tp")
    if [ "$round" -le "$RUNS" ]; then
      th=$(lower "$(cpu_time "$input" "$HYCONV" "${ours[@]}")" "$th")
      tc=$(lower "$(cpu_time "$input" cat)" "$tc")
    fi
  done
  tp=$(awk -v t="$tp" 'BEGIN { printf "%.3f", (t < 0.001 ? 0.001 : t) }')
  th=$(awk -v t="$th" 'BEGIN { printf "%.3f", (t < 0.001 ? 0.001 : t) }')
  tc=$(awk -v t="$tc" 'BEGIN { printf "%.3f", (t < 0.001 ? 0.001 : t) }')
  awk -v l="$label" -v s="$size" -v p="$tp" -v h="$th" -v c="$tc" \
    'BEGIN { printf "%-46s %9.1f %9.1f %8.1fx %8.1f%%\n", l, s / p / 1e6, s / h / 1e6, p / h, 100 * c / h }'
}

has_pair() { "$HYCONV" --list | grep -q -- " $1 *-> $2 "; }

echo "Best CPU time of $RUNS runs (uconv: $UCONV_RUNS); MB/s = 10^6 bytes of input per CPU second;"
echo "share of cat = hyconv's speed as a share of cat reading the same file."
for text in $TEXTS; do
  "${text}_text" "$work/utf8.txt"
  iconv -f UTF-8 -t ARMSCII-8 -c < "$work/utf8.txt" > "$work/armscii8.txt" || true
  echo
  echo "Text: $text ($(stat -c %s "$work/utf8.txt") bytes of UTF-8)"
  printf '%-46s %9s %9s %9s %9s\n' "conversion" "peer MB/s" "hyconv" "ratio" "of cat"
  row "unicode -> armscii8 (iconv)" "$RUNS" "$work/utf8.txt" iconv -f UTF-8 -t ARMSCII-8 -c -- -f unicode -t armscii8
  row "armscii8 -> unicode (iconv)" "$RUNS" "$work/armscii8.txt" iconv -f ARMSCII-8 -t UTF-8 -- -f armscii8 -t unicode
  if ! command -v uconv > /dev/null; then
    echo "uconv not found (Debian package icu-devtools): transliteration rows skipped"
    continue
  fi
  for scheme in vemor hubschmann-meillet iso9985 iso9985-rfc1345 ala-lc ala-lc-rfc1345 bgn-pcgn; do
    has_pair unicode "$scheme" || continue
    peer=Armenian-Latin
    [ "$scheme" = bgn-pcgn ] && peer=Armenian-Latin/BGN
    row "unicode -> $scheme ($peer)" "$UCONV_RUNS" "$work/utf8.txt" uconv -x "$peer" -- -f unicode -t "$scheme"
  done
  for scheme in vemor hubschmann-meillet iso9985 iso9985-rfc1345 ala-lc ala-lc-rfc1345; do
    has_pair "$scheme" unicode || continue
    # Both sides read the same Latin text: hyconv's romanisation of the Armenian file.
    "$HYCONV" -f unicode -t "$scheme" < "$work/utf8.txt" > "$work/latin.txt"
    row "$scheme -> unicode (Latin-Armenian)" "$UCONV_RUNS" "$work/latin.txt" uconv -x Latin-Armenian -- -f "$scheme" -t unicode
  done
done
