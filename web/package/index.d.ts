// `using c = new Converter(...)` frees the converter at the end of its block: the symbol is
// declared here for projects whose lib does not have it yet.
declare global {
  interface SymbolConstructor {
    readonly dispose: unique symbol;
  }
}

/** A scheme's token, as the command's -f and -t take it and as every answer names a scheme. */
export type SchemeToken =
  | "armscii8"
  | "unicode"
  | "vemor"
  | "hubschmann-meillet"
  | "iso9985"
  | "iso9985-rfc1345"
  | "ala-lc"
  | "ala-lc-rfc1345"
  | "bgn-pcgn"
  | "ala-lc-2022"
  | "bgn-pcgn-1981"
  | "armscii8-as-cp1252"
  | "armscii8-as-cp1251"
  | "utf8-as-cp1252"
  | "utf8-as-cp1251"
  | "utf16";

/** A shorter name that the command takes for a scheme. */
export type SchemeAlias =
  | "armscii-8"
  | "utf8"
  | "utf-8"
  | "hm"
  | "iso"
  | "iso-rfc1345"
  | "alalc"
  | "alalc-rfc1345"
  | "bgn"
  | "alalc-2022"
  | "bgn-1981"
  | "armscii8-as-latin1"
  | "utf-16";

/** A token or an alias, so that a misspelt scheme fails to compile. At run time any case is
 * taken ("HM", "Unicode"); to pass a name from elsewhere (a form, an address), check it first
 * with schemeToken(), which gives its token or throws UnknownScheme. */
export type SchemeName = SchemeToken | SchemeAlias;

export interface SchemeInfo {
  readonly token: SchemeToken;
  /** The caption of its "To" menu item, e.g. "translit ISO 9985". */
  readonly caption: string;
  /** What it is, in one line with an example: the line of the command's --list. */
  readonly description: string;
  /** It is the source of some pair. */
  readonly source: boolean;
  /** It is the target of some pair. */
  readonly target: boolean;
}

export interface Pair {
  readonly from: SchemeToken;
  readonly to: SchemeToken;
}

/** The library's version, e.g. "2.0.0". */
export const version: string;
/** The conversion pairs, in dispatch order. */
export function pairs(): readonly Pair[];
/** The schemes, in the core's order. */
export function schemes(): readonly SchemeInfo[];
/** The token for a token or alias in any case; throws UnknownScheme for any other string. */
export function schemeToken(name: string): SchemeToken;

/** Converts a whole text. ArmSCII-8 text is a string of U+0000-U+00FF, one per byte. */
export function convert(from: SchemeName, to: SchemeName, text: string): string;
/** Converts a whole text at the byte level: ArmSCII-8 raw, every other scheme UTF-8 (a leading
 * byte order mark is dropped). */
export function convertBytes(from: SchemeName, to: SchemeName, bytes: Uint8Array | ArrayBufferView | ArrayBuffer): Uint8Array;

/** What an input reads as (see detect). */
export interface Detection {
  /** The source's token, or "unknown" where no reading looks Armenian. */
  readonly source: SchemeToken | "unknown";
  /** How sure, from 0 to 1. */
  readonly confidence: number;
}

/** What a whole input (bytes, as a file holds them) reads as: unicode, armscii8, a misread form
 * (armscii8-as-cp1252, utf8-as-cp1252, ...), utf16 or a Latin scheme; "unknown" for English
 * prose, binary data or too little text. */
export function detect(bytes: Uint8Array | ArrayBufferView | ArrayBuffer): Detection;

declare class StreamBase {
  /** The source's and target's tokens. */
  readonly from: SchemeToken;
  readonly to: SchemeToken;
  /** Characters left out of an ArmSCII-8 target (no code for them) since it was made. */
  readonly leftOut: number;
  /** Characters of a misread source that could not come back (written as U+FFFD). */
  readonly lost: number;
  /** Drops the text being converted; the next feed starts a new text. */
  reset(): void;
  /** Frees the converter now rather than at garbage collection. */
  close(): void;
  /** The same as close(), for `using` (where the runtime has Symbol.dispose). */
  [Symbol.dispose](): void;
}

/** Streams strings: the output equals the whole-text conversion however the text is cut. */
export class Converter extends StreamBase {
  constructor(from: SchemeName, to: SchemeName);
  feed(text: string): string;
  /** Ends the text and returns the rest; the converter is then ready for a new text. */
  finish(): string;
}

/** Streams bytes: ArmSCII-8 raw, every other scheme UTF-8. */
export class ByteConverter extends StreamBase {
  constructor(from: SchemeName, to: SchemeName);
  feed(bytes: Uint8Array | ArrayBufferView | ArrayBuffer): Uint8Array;
  finish(): Uint8Array;
}

export class HyconvError extends Error {}
/** A name that is no scheme's token or alias. */
export class UnknownScheme extends HyconvError {
  readonly scheme: string;
}
/** A pair with no conversion. */
export class NoConversion extends HyconvError {
  readonly from: SchemeToken;
  readonly to: SchemeToken;
}
/** Bytes that are not UTF-8; `offset` is the first byte of the bad sequence from the start of
 * the text. Nothing of the text is converted. */
export class InvalidUtf8 extends HyconvError {
  readonly offset: number;
}
/** A string that cannot be the source's text: a character above U+00FF in ArmSCII-8 text, or a
 * lone surrogate. `index` counts UTF-16 units from the start of the text. */
export class InvalidText extends HyconvError {
  readonly index: number;
}
