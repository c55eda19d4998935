// hyconv: Armenian text between ArmSCII-8, Unicode and nine Latin transliteration schemes.
//
// A thin layer over the C interface of the C++ core, compiled to WebAssembly. Every conversion
// happens in the core; this file only moves text in and out of its memory, in pieces of
// PIECE bytes, so that memory stays small whatever the size of the text.
//
// Strings: a string is text. ArmSCII-8 text is held as a string of the characters U+0000-U+00FF
// whose codes are the byte values; every other scheme's text is any well-formed string.
// Bytes: ArmSCII-8 is raw bytes, every other scheme UTF-8 (a byte order mark at the start of the
// input is an encoding signature and is dropped, as the command does).
import createHyconvCore from "./hyconv-core.mjs";

const PIECE = 64 * 1024;

// ---- Loading: the module resolves only once the WebAssembly is ready ----
async function loadWasm() {
  const url = new URL("./hyconv-core.wasm", import.meta.url);
  if (url.protocol === "file:") {
    const { readFile } = await import("node:fs/promises");
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`hyconv: cannot load ${url}: HTTP ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

const core = await createHyconvCore({
  wasmBinary: await loadWasm(),
  print: (line) => console.log(line),
  printErr: (line) => console.error(line),
});

const Status = Object.freeze({
  OK: 0,
  NO_CONVERSION: 1,
  UNKNOWN_SCHEME: 2,
  INVALID_UTF8: 3,
  OUTPUT_TOO_SMALL: 4,
  INVALID_ARGUMENT: 5,
  OUT_OF_MEMORY: 6,
  INTERNAL_ERROR: 7,
});

const utf8 = new TextDecoder("utf-8");
const encoder = new TextEncoder();

function cString(pointer) {
  const heap = core.HEAPU8;
  let end = pointer;
  while (heap[end] !== 0) end++;
  return utf8.decode(heap.subarray(pointer, end));
}

// Memory shared by all calls; every call is synchronous, so one set serves them all.
function allocate(size) {
  const pointer = core._malloc(size);
  if (!pointer) throw new HyconvError("out of memory in the WebAssembly core");
  return pointer;
}
const scratch = allocate(16); // size_t written; int from, to
const input = allocate(PIECE);
let output = 0;
let outputCapacity = 0;
function outputOfAtLeast(size) {
  if (size > outputCapacity) {
    if (output) core._free(output);
    output = 0;
    outputCapacity = 0;
    output = allocate(size);
    outputCapacity = size;
  }
  return output;
}
const u32 = (pointer) => core.HEAPU32[pointer >>> 2];

// ---- Errors ----

export class HyconvError extends Error {
  constructor(message, options) {
    super(message, options);
    this.name = new.target.name;
  }
}

/** A scheme name that is neither a token nor an alias. */
export class UnknownScheme extends HyconvError {
  constructor(scheme) {
    super(`unknown scheme "${scheme}"; the schemes are: ${schemeList.map((s) => s.token).join(", ")}`);
    this.scheme = scheme;
  }
}

/** A pair with no conversion. The message is the command's. */
export class NoConversion extends HyconvError {
  constructor(from, to) {
    const offered = targetsOf(from);
    super(
      offered.length
        ? `no conversion from ${from} to ${to}; from ${from} there are: ${offered.join(", ")}`
        : `no conversion from ${from} to ${to}; ${from} is never a source`,
    );
    this.from = from;
    this.to = to;
  }
}

/** Bytes that are not UTF-8. `offset` is the position of the first byte of the bad sequence,
 * counted from the start of the text. Nothing of the text is converted. */
export class InvalidUtf8 extends HyconvError {
  constructor(offset) {
    super(`invalid UTF-8 at byte ${offset}`);
    this.offset = offset;
  }
}

/** A string that cannot stand for the source's text: a character above U+00FF in ArmSCII-8
 * text (which holds byte values only), or a lone surrogate. `index` counts UTF-16 units from the
 * start of the text. */
export class InvalidText extends HyconvError {
  constructor(index, message) {
    super(message);
    this.index = index;
  }
}

function statusError(status) {
  return new HyconvError(cString(core._hyconv_status_message(status)));
}

// ---- Schemes and pairs ----

const schemeList = [];
for (let i = 0; i < core._hyconv_scheme_count(); i++) {
  schemeList.push({
    token: cString(core._hyconv_scheme_token(i)),
    caption: cString(core._hyconv_scheme_caption(i)),
    description: cString(core._hyconv_scheme_description(i)),
  });
}
const pairList = [];
for (let i = 0; i < core._hyconv_pair_count(); i++) {
  if (core._hyconv_pair(i, scratch + 4, scratch + 8) !== Status.OK) throw statusError(Status.INTERNAL_ERROR);
  pairList.push(Object.freeze({ from: schemeList[u32(scratch + 4)].token, to: schemeList[u32(scratch + 8)].token }));
}
Object.freeze(pairList);
for (const s of schemeList) {
  s.source = pairList.some((p) => p.from === s.token);
  s.target = pairList.some((p) => p.to === s.token);
  Object.freeze(s);
}
Object.freeze(schemeList);

function targetsOf(token) {
  return pairList.filter((p) => p.from === token).map((p) => p.to);
}

/** The library's version, e.g. "2.0.0". */
export const version = cString(core._hyconv_version());

/** The conversion pairs, in dispatch order: [{ from, to }] with scheme tokens. */
export function pairs() {
  return pairList;
}

/** The schemes, in the core's order: [{ token, caption, description, source, target }]. */
export function schemes() {
  return schemeList;
}

/** The scheme's token for a token or alias in any case ("HM" gives "hubschmann-meillet"). */
export function schemeToken(name) {
  return schemeList[schemeNumber(name)].token;
}

function schemeNumber(name) {
  if (typeof name !== "string") throw new TypeError(`a scheme is a string, not ${typeof name}`);
  const bytes = encoder.encode(name);
  if (bytes.length > PIECE) throw new UnknownScheme(name);
  core.HEAPU8.set(bytes, input);
  const n = core._hyconv_scheme_from_token(input, bytes.length);
  if (n < 0) throw new UnknownScheme(name);
  return n;
}

// ---- Converters ----

const registry = new FinalizationRegistry((handle) => core._hyconv_close(handle));

class Stream {
  #handle;
  #token;

  constructor(from, to) {
    const f = schemeNumber(from);
    const t = schemeNumber(to);
    const status = core._hyconv_open(f, t, 0, scratch);
    if (status === Status.NO_CONVERSION) throw new NoConversion(schemeList[f].token, schemeList[t].token);
    if (status !== Status.OK) throw statusError(status);
    this.#handle = u32(scratch);
    this.#token = {};
    registry.register(this, this.#handle, this.#token);
    this.from = schemeList[f].token;
    this.to = schemeList[t].token;
  }

  #live() {
    if (!this.#handle) throw new HyconvError("the converter is closed");
    return this.#handle;
  }

  // Feeds `length` bytes that the caller has written at `input`; calls sink(view) with the
  // output, a view valid until the next call into the core.
  _feedInput(length, sink) {
    const handle = this.#live();
    const bound = core._hyconv_max_output(handle, length) >>> 0;
    const out = outputOfAtLeast(Math.max(bound, 1));
    const status = core._hyconv_feed(handle, input, length, out, outputCapacity, scratch);
    this._check(status);
    sink(core.HEAPU8.subarray(out, out + u32(scratch)));
  }

  _finishInto(sink) {
    const handle = this.#live();
    const bound = core._hyconv_max_output(handle, 0) >>> 0;
    const out = outputOfAtLeast(Math.max(bound, 1));
    const status = core._hyconv_finish(handle, out, outputCapacity, scratch);
    this._check(status);
    sink(core.HEAPU8.subarray(out, out + u32(scratch)));
  }

  _check(status) {
    if (status === Status.OK) return;
    if (status === Status.INVALID_UTF8) {
      const offset = core._hyconv_error_offset(this.#handle) >>> 0;
      this._restart();
      throw new InvalidUtf8(offset);
    }
    this.reset();
    throw statusError(status);
  }

  _restart() {}

  /** Input pieces must go to `input` first; this is where they are copied. */
  _inputView() {
    return core.HEAPU8.subarray(input, input + PIECE);
  }

  /** Drops the text being converted: the next feed starts a new text. Counts stay. */
  reset() {
    core._hyconv_reset(this.#live());
    this._restart();
  }

  /** Characters left out of an ArmSCII-8 target since the converter was made. */
  get leftOut() {
    return core._hyconv_left_out(this.#live()) >>> 0;
  }

  /** Characters of a misread source that could not come back (written as U+FFFD). */
  get lost() {
    return core._hyconv_lost(this.#live()) >>> 0;
  }

  /** Frees the converter now (otherwise the garbage collector does, some time). */
  close() {
    if (!this.#handle) return;
    registry.unregister(this.#token);
    core._hyconv_close(this.#handle);
    this.#handle = 0;
  }
}
if (Symbol.dispose) Stream.prototype[Symbol.dispose] = Stream.prototype.close;

function concat(chunks, total) {
  if (chunks.length === 1) return chunks[0];
  const all = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.length;
  }
  return all;
}

function asBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  throw new TypeError("bytes must be a Uint8Array, another ArrayBuffer view or an ArrayBuffer");
}

/** Streams bytes: ArmSCII-8 raw, every other scheme UTF-8. */
export class ByteConverter extends Stream {
  /** Converts the next piece of the text; returns what can be converted so far. */
  feed(bytes) {
    bytes = asBytes(bytes);
    const chunks = [];
    let total = 0;
    const sink = (view) => {
      if (view.length) {
        chunks.push(view.slice());
        total += view.length;
      }
    };
    for (let at = 0; at < bytes.length; at += PIECE) {
      const piece = bytes.subarray(at, at + PIECE);
      this._inputView().set(piece);
      this._feedInput(piece.length, sink);
    }
    return concat(chunks, total);
  }

  /** Ends the text and returns the rest; the converter is then ready for a new text. */
  finish() {
    let rest = new Uint8Array(0);
    this._finishInto((view) => (rest = view.slice()));
    return rest;
  }
}

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

/** Streams strings (see the top of this file for how a string holds each scheme's text). */
export class Converter extends Stream {
  #bytesIn; // ArmSCII-8 source
  #bytesOut; // ArmSCII-8 target
  #decoder;
  #pendingHigh = ""; // a high surrogate that ended the last piece
  #index = 0; // UTF-16 units of the text fed so far
  #started = false;

  constructor(from, to) {
    super(from, to);
    this.#bytesIn = this.from === "armscii8";
    this.#bytesOut = this.to === "armscii8";
    this._restart();
  }

  _restart() {
    this.#decoder = new TextDecoder("utf-8", { ignoreBOM: true, fatal: true });
    this.#pendingHigh = "";
    this.#index = 0;
    this.#started = false;
  }

  #decode(view, parts, last) {
    if (this.#bytesOut) {
      for (let at = 0; at < view.length; at += 8192) {
        parts.push(String.fromCharCode.apply(null, view.subarray(at, at + 8192)));
      }
    } else {
      parts.push(this.#decoder.decode(view, { stream: !last }));
    }
  }

  /** Converts the next piece of the text; returns what can be converted so far. */
  feed(text) {
    if (typeof text !== "string") throw new TypeError("feed takes a string; ByteConverter takes bytes");
    const parts = [];
    const sink = (view) => this.#decode(view, parts, false);
    try {
      if (this.#bytesIn) this.#feedLatin1(text, sink);
      else this.#feedUtf16(text, sink);
    } catch (e) {
      if (e instanceof InvalidText) this.reset();
      throw e;
    }
    return parts.join("");
  }

  /** Ends the text and returns the rest; the converter is then ready for a new text. */
  finish() {
    if (this.#pendingHigh) {
      const at = this.#index - 1;
      this.reset();
      throw new InvalidText(at, `lone surrogate at index ${at}`);
    }
    const parts = [];
    this._finishInto((view) => this.#decode(view, parts, true));
    this._restart();
    return parts.join("");
  }

  #feedLatin1(text, sink) {
    for (let at = 0; at < text.length; at += PIECE) {
      const n = Math.min(PIECE, text.length - at);
      const view = this._inputView();
      for (let i = 0; i < n; i++) {
        const c = text.charCodeAt(at + i);
        if (c > 0xff) {
          const code = c.toString(16).toUpperCase().padStart(4, "0");
          throw new InvalidText(this.#index + i, `ArmSCII-8 text holds U+0000-U+00FF only; U+${code} at index ${this.#index + i} is not one`);
        }
        view[i] = c;
      }
      this._feedInput(n, sink);
      this.#index += n;
    }
  }

  #feedUtf16(text, sink) {
    if (this.#pendingHigh) {
      text = this.#pendingHigh + text;
      this.#index -= 1;
      this.#pendingHigh = "";
    }
    const utf16 = this.from === "utf16";
    if (!this.#started && text.length) {
      this.#started = true;
      // A string is text, not a file: a U+FEFF at its start is kept. The byte level drops a
      // signature at the start, so one is put before it (UTF-16's own, for the utf16 source).
      if (utf16) {
        this._inputView().set([0xff, 0xfe]);
        this._feedInput(2, sink);
      } else if (text.charCodeAt(0) === 0xfeff) {
        this._inputView().set([0xef, 0xbb, 0xbf]);
        this._feedInput(3, sink);
      }
    }
    // A high surrogate at the end waits for its low half in the next piece.
    let limit = text.length;
    if (limit && isHigh(text.charCodeAt(limit - 1))) {
      this.#pendingHigh = text[limit - 1];
      limit -= 1;
    }
    // At most three bytes per unit, so a slice of PIECE / 3 units always fits; a slice never
    // ends between the two halves of a pair.
    const units = Math.floor(PIECE / 3);
    let at = 0;
    while (at < limit) {
      let end = Math.min(limit, at + units);
      if (end < limit && isHigh(text.charCodeAt(end - 1))) end -= 1;
      const slice = text.substring(at, end);
      const wellFormed = typeof slice.isWellFormed === "function" ? slice.isWellFormed() : !LONE_SURROGATE.test(slice);
      if (!wellFormed) {
        const at = this.#index + slice.search(LONE_SURROGATE);
        throw new InvalidText(at, `lone surrogate at index ${at}`);
      }
      if (utf16) {
        // The utf16 source reads UTF-16 bytes: the string's units, little-endian.
        const view = this._inputView();
        for (let i = 0; i < slice.length; i++) {
          const u = slice.charCodeAt(i);
          view[2 * i] = u & 0xff;
          view[2 * i + 1] = u >> 8;
        }
        this._feedInput(2 * slice.length, sink);
      } else {
        const { written } = encoder.encodeInto(slice, this._inputView());
        this._feedInput(written, sink);
      }
      this.#index += end - at;
      at = end;
    }
    if (this.#pendingHigh) this.#index += 1;
  }
}

const isHigh = (unit) => unit >= 0xd800 && unit <= 0xdbff;

// ---- Whole-text conversions ----

/** Converts a whole text, string to string. */
export function convert(from, to, text) {
  const c = new Converter(from, to);
  try {
    return c.feed(text) + c.finish();
  } finally {
    c.close();
  }
}

/** What a whole input (bytes, as a file holds them) reads as: `source` is the token of the
 * source (unicode, armscii8, a misread form, utf16 or a Latin scheme), or "unknown" where no
 * reading looks Armenian (English prose, binary data, too little text); `confidence` 0 to 1. */
export function detect(bytes) {
  bytes = asBytes(bytes);
  if (core._hyconv_detector_open(scratch) !== Status.OK) throw statusError(Status.OUT_OF_MEMORY);
  const handle = u32(scratch);
  try {
    for (let at = 0; at < bytes.length; at += PIECE) {
      const piece = bytes.subarray(at, at + PIECE);
      core.HEAPU8.set(piece, input);
      const status = core._hyconv_detector_feed(handle, input, piece.length);
      if (status !== Status.OK) throw statusError(status);
    }
    const status = core._hyconv_detector_finish(handle, scratch, scratch + 8);
    if (status !== Status.OK) throw statusError(status);
    const scheme = u32(scratch) | 0;
    const confidence = new DataView(core.HEAPU8.buffer).getFloat64(scratch + 8, true);
    return Object.freeze({ source: scheme < 0 ? "unknown" : schemeList[scheme].token, confidence });
  } finally {
    core._hyconv_detector_close(handle);
  }
}

/** Converts a whole text, bytes to bytes (ArmSCII-8 raw, every other scheme UTF-8). */
export function convertBytes(from, to, bytes) {
  const c = new ByteConverter(from, to);
  try {
    const head = c.feed(bytes);
    const tail = c.finish();
    return tail.length ? concat([head, tail], head.length + tail.length) : head;
  } finally {
    c.close();
  }
}
