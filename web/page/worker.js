// Runs the conversions off the page's main thread, so typing stays smooth on long texts.
import * as hyconv from "./hyconv/index.js";
import { countsOf } from "./counts.js";

// The panes show at most this many characters of a file (or of a long paste): a textarea's
// layout of them takes the page's thread for about 65 ms here, and twice as many passed 100 ms
// (a whole file of megabytes froze it for seconds). The whole is converted and saved.
const SHOWN = 1 << 16;

const latin1 = (bytes, limit) => {
  const parts = [];
  const end = Math.min(bytes.length, limit);
  for (let at = 0; at < end; at += 8192) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(at, Math.min(end, at + 8192))));
  }
  return parts.join("");
};

// ArmSCII-8 text (a character a byte, as the string API holds it) as the letters it stands for:
// what a reader of the file sees.
function letters(text) {
  const c = new hyconv.Converter("armscii8", "unicode");
  try {
    return c.feed(text) + c.finish();
  } finally {
    c.close();
  }
}

// The first `limit` characters of the bytes as text: ArmSCII-8 as its letters, UTF-16 as
// UTF-16, everything else as UTF-8 (a leading byte order mark is a signature, not text).
function shown(scheme, bytes, limit) {
  // An ArmSCII-8 byte is at most one character.
  if (scheme === "armscii8") return { text: letters(latin1(bytes, limit)), whole: bytes.length <= limit };
  // UTF-16 by its byte order mark (little-endian without one).
  const encoding = scheme !== "utf16" ? "utf-8" : bytes[0] === 0xfe && bytes[1] === 0xff ? "utf-16be" : "utf-16le";
  const decoder = new TextDecoder(encoding);
  // UTF-8 takes at most 4 bytes per character: decode a bounded prefix.
  const head = bytes.subarray(0, Math.min(bytes.length, limit * 4));
  let text = decoder.decode(head, { stream: head.length < bytes.length });
  let whole = head.length === bytes.length;
  if (text.length > limit) {
    text = text.slice(0, limit);
    whole = false;
  }
  return { text, whole };
}

// A file is converted in pieces of this size, and the page told how far it has come after each.
const PROGRESS_STEP = 4 << 20;

function errorOf(e) {
  return { name: e.name, message: e.message, offset: e.offset, index: e.index };
}

const handlers = {
  // Converts the text of the input pane. ArmSCII-8 output is shown as its letters and kept as
  // its bytes, which Save writes.
  text({ from, to, text }) {
    const c = new hyconv.Converter(from, to);
    let output;
    let leftOut;
    try {
      output = c.feed(text) + c.finish();
      leftOut = c.leftOut;
    } finally {
      c.close();
    }
    if (to !== "armscii8") return { output, leftOut };
    const converted = new Uint8Array(output.length);
    for (let i = 0; i < output.length; i++) converted[i] = output.charCodeAt(i);
    return { output: letters(output), converted, leftOut };
  },
  // Converts a file's bytes exactly as the command does, and gives the start of both sides for
  // the panes and the whole output for saving.
  file({ from, to, bytes }, progress) {
    const input = shown(from, bytes, SHOWN);
    let converted = null;
    let problem = null;
    let leftOut = 0;
    // With no conversion chosen yet, the bytes are still read through one of the source's
    // conversions: that tells where the first bad UTF-8 sequence is.
    const target = to ?? hyconv.pairs().find((p) => p.from === from).to;
    const c = new hyconv.ByteConverter(from, target);
    try {
      const pieces = [];
      let total = 0;
      for (let at = 0; at < bytes.length; at += PROGRESS_STEP) {
        const piece = c.feed(bytes.subarray(at, at + PROGRESS_STEP));
        pieces.push(piece);
        total += piece.length;
        if (bytes.length > PROGRESS_STEP) progress(Math.min(1, (at + PROGRESS_STEP) / bytes.length));
      }
      pieces.push(c.finish());
      total += pieces[pieces.length - 1].length;
      if (to !== null) {
        converted = new Uint8Array(total);
        let at = 0;
        for (const piece of pieces) {
          converted.set(piece, at);
          at += piece.length;
        }
        leftOut = c.leftOut;
      }
    } catch (e) {
      if (!(e instanceof hyconv.InvalidUtf8)) throw e;
      problem = errorOf(e);
    } finally {
      c.close();
    }
    const output = converted ? shown(to, converted, SHOWN) : null;
    // The counts of the whole input and output, where the panes show only their start.
    const whole = (scheme, data, part) => (part.whole ? countsOf(part.text) : countsOf(shown(scheme, data, Infinity).text));
    const inputCounts = problem ? null : whole(from, bytes, input);
    const outputCounts = output ? whole(to, converted, output) : null;
    return { input: problem ? null : input, output, converted, leftOut, problem, inputCounts, outputCounts };
  },
  // What an opened file reads as (its source, or "unknown").
  detect({ bytes }) {
    return hyconv.detect(bytes);
  },
  // A long paste, as the bytes of a file (UTF-8).
  pasted({ text }) {
    return { bytes: new TextEncoder().encode(text) };
  },
  // The whole of a conversion's output as text, for the clipboard.
  textOf({ scheme, bytes }) {
    return { text: shown(scheme, bytes, Infinity).text };
  },
  resolve({ name }) {
    return hyconv.schemeToken(name);
  },
};

self.onmessage = ({ data }) => {
  try {
    const result = handlers[data.type](data, (done) => self.postMessage({ id: data.id, progress: done }));
    const transfer = result && result.converted ? [result.converted.buffer]
      : result && result.bytes ? [result.bytes.buffer] : [];
    self.postMessage({ id: data.id, result }, transfer);
  } catch (e) {
    self.postMessage({ id: data.id, error: errorOf(e) });
  }
};

self.postMessage({
  ready: { version: hyconv.version, pairs: hyconv.pairs(), schemes: hyconv.schemes() },
});
