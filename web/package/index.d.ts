/** A scheme's token ("armscii8", "unicode", "vemor", "hubschmann-meillet", "iso9985",
 * "iso9985-rfc1345", "ala-lc", "ala-lc-rfc1345", "bgn-pcgn") or an alias ("hm", "bgn", "iso",
 * "alalc", "utf8", "armscii-8"), in any case. */
export type SchemeName = string;

export interface SchemeInfo {
  readonly token: string;
  /** The caption of its "To" menu item, e.g. "translit ISO 9985". */
  readonly caption: string;
  /** It is the source of some pair. */
  readonly source: boolean;
  /** It is the target of some pair. */
  readonly target: boolean;
}

export interface Pair {
  readonly from: string;
  readonly to: string;
}

/** The library's version, e.g. "2.0.0". */
export const version: string;
/** The conversion pairs, in dispatch order. */
export function pairs(): readonly Pair[];
/** The nine schemes. */
export function schemes(): readonly SchemeInfo[];
/** The token for a token or alias; throws UnknownScheme. */
export function schemeToken(name: SchemeName): string;

/** Converts a whole text. ArmSCII-8 text is a string of U+0000-U+00FF, one per byte. */
export function convert(from: SchemeName, to: SchemeName, text: string): string;
/** Converts a whole text at the byte level: ArmSCII-8 raw, every other scheme UTF-8 (a leading
 * byte order mark is dropped). */
export function convertBytes(from: SchemeName, to: SchemeName, bytes: Uint8Array | ArrayBufferView | ArrayBuffer): Uint8Array;

declare class StreamBase {
  /** The source's and target's tokens. */
  readonly from: string;
  readonly to: string;
  /** Characters left out of an ArmSCII-8 target (no code for them) since it was made. */
  readonly leftOut: number;
  /** Drops the text being converted; the next feed starts a new text. */
  reset(): void;
  /** Frees the converter now rather than at garbage collection. */
  close(): void;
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
  readonly from: string;
  readonly to: string;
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
