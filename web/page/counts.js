// Characters (code points) and words (runs of letters, marks and digits) of a text, for the
// counts under the panes; the worker counts a whole file the panes show only the start of.
export function countsOf(text) {
  let characters = 0;
  for (let i = 0; i < text.length; i++) {
    const u = text.charCodeAt(i);
    if (u < 0xdc00 || u > 0xdfff) characters++;
  }
  const words = (text.match(/[\p{L}\p{M}\p{N}]+/gu) ?? []).length;
  return { characters, words };
}
