// Characters (code points) and words of a text, for the counts under the panes; the worker counts
// a whole file the panes show only the start of. A word is what stands between spaces with a
// letter or a digit in it, as word processors count: the romanisations write letters with
// apostrophes and mnemonics inside words ("ap'in", "Z<og.ovowrd"), so a word of the input is one
// word of the output too.
const WORD = /[^\s\p{L}\p{N}]*[\p{L}\p{N}]\S*/gu;

export function countsOf(text) {
  let characters = 0;
  for (let i = 0; i < text.length; i++) {
    const u = text.charCodeAt(i);
    if (u < 0xdc00 || u > 0xdfff) characters++;
  }
  let words = 0;
  WORD.lastIndex = 0;
  while (WORD.exec(text) !== null) words++;
  return { characters, words };
}
