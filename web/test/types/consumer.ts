// Compiled by the tests with `tsc --noEmit`: the declarations describe the package's calls.
import {
  convert, convertBytes, Converter, ByteConverter, pairs, schemes, schemeToken, version,
  HyconvError, NoConversion, InvalidUtf8, InvalidText, UnknownScheme,
} from "hyconv";

const latin: string = convert("unicode", "iso9985", "Երևան");
const bytes: Uint8Array = convertBytes("unicode", "armscii8", new TextEncoder().encode(latin));
const stream = new Converter("vemor", "unicode");
const text: string = stream.feed("Yere") + stream.feed("van") + stream.finish();
const byteStream = new ByteConverter("armscii8", "unicode");
const more: Uint8Array = byteStream.feed(bytes);
const left: number = byteStream.leftOut;
byteStream.close();
const tokens: string[] = pairs().map((p) => `${p.from} ${p.to}`);
const sources: boolean[] = schemes().map((s) => s.source && s.target);
const token: string = schemeToken("hm");
const v: string = version;

try {
  convert("unicode", "unicode", text);
} catch (e) {
  if (e instanceof InvalidUtf8) console.log(e.offset.toFixed());
  if (e instanceof InvalidText) console.log(e.index.toFixed());
  if (e instanceof NoConversion) console.log(e.from, e.to);
  if (e instanceof UnknownScheme) console.log(e.scheme);
  if (e instanceof HyconvError) console.log(e.message);
}
console.log(more, left, tokens, sources, token, v);

// @ts-expect-error: convert takes a string
convert("unicode", "iso9985", new Uint8Array());
