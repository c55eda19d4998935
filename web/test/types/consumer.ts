// Compiled by the tests with `tsc --noEmit`: the declarations describe the package's calls.
import {
  convert, convertBytes, Converter, ByteConverter, pairs, schemes, schemeToken, version,
  HyconvError, NoConversion, InvalidUtf8, InvalidText, UnknownScheme,
  type SchemeName, type SchemeToken,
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
const token: SchemeToken = schemeToken("hm");
const lines: string[] = schemes().map((s) => `${s.token}: ${s.description}`);
// The schemes that follow today's published tables, by token and by alias.
const published: string = convert("unicode", "ala-lc-2022", "Երևան") + convert("alalc-2022", "unicode", "Erevan") +
  convert("armscii8", "bgn-pcgn-1981", "") + convert("unicode", "bgn-1981", "Գյումրի");
// A name from elsewhere becomes a scheme through schemeToken.
const fromAddress: string = new URLSearchParams("from=HM").get("from") ?? "";
const chosen: SchemeName = schemeToken(fromAddress);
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
console.log(more, left, tokens, sources, token, v, lines, published, chosen);

// @ts-expect-error: convert takes a string
convert("unicode", "iso9985", new Uint8Array());
// @ts-expect-error: a misspelt scheme is no scheme
convert("unicode", "iso-9985", "Երևան");
// @ts-expect-error: nor is a year the table never had
new Converter("unicode", "ala-lc-2021");
// @ts-expect-error: a string from elsewhere goes through schemeToken first
new ByteConverter(fromAddress, "unicode");
