// The npm package against the native command: every pair, on words of Debian's Armenian word
// list written in each source scheme (by the command itself) and on random text, gives the
// command's bytes. The expected outputs are computed now, by build/hyconv, never stored.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { hyconv, native, nativeError, corpusLines, randomText, rng, inForm } from "./support.mjs";

const { convert, convertBytes, Converter, ByteConverter, pairs, schemes, version, detect } = hyconv;
const {
  HyconvError, NoConversion, InvalidUtf8, InvalidText, UnknownScheme,
} = hyconv;

const encode = (s) => new TextEncoder().encode(s);
const decode = (b) => new TextDecoder("utf-8", { ignoreBOM: true }).decode(b);
const latin1 = (b) => Buffer.from(b).toString("latin1");
const asText = (scheme, bytes) => (scheme === "armscii8" ? latin1(bytes)
  : scheme === "utf16" ? new TextDecoder("utf-16le").decode(bytes) : decode(bytes));
const asBytes = (scheme, text) => (scheme === "armscii8" ? Buffer.from(text, "latin1") : encode(text));
const concat = (...parts) => Buffer.concat(parts.map((p) => Buffer.from(p)));
// The first lines of a text, about `size` bytes.
const head = (bytes, size) => bytes.subarray(0, bytes.lastIndexOf(0x0a, size) + 1);

// The same text in every source scheme: the word list's lines, written by the command.
const unicodeWords = encode(corpusLines(3000).join("\n") + "\n");
const sources = [...new Set(pairs().map((p) => p.from))];
const words = Object.fromEntries(
  sources.map((s) => [s, inForm(s, unicodeWords, (other) => native("unicode", other, unicodeWords))]),
);

test("the package lists the command's schemes, their descriptions and pairs", () => {
  const listed = native.list(); // "N  from -> to  ..." lines of `hyconv --list`
  assert.deepEqual(pairs().map((p) => `${p.from} ${p.to}`), listed);
  assert.equal(pairs().length, 89);
  // The command writes each token in a column of 20, then what the scheme is.
  assert.deepEqual(schemes().map((s) => `  ${s.token.padEnd(19)} ${s.description}`), native.schemeLines());
  assert.ok(schemes().every((s) => s.description.length > 20), "every scheme is described");
  assert.match(version, /^\d+\.\d+\.\d+/);
});

test("detect names each form's source as the command's --detect does", () => {
  for (const source of sources) {
    const input = head(words[source], 3000);
    const found = detect(input);
    assert.equal(found.source, native.detect(input), source);
    assert.ok(found.confidence >= 0 && found.confidence <= 1);
  }
  for (const input of [encode("Plain English prose, as a letter or a report holds it.\n"), new Uint8Array(0)]) {
    assert.equal(detect(input).source, "unknown");
  }
  assert.throws(() => detect("text"), TypeError);
});

test("every pair gives the command's bytes on words and on random text", () => {
  const random = rng(1234);
  for (const { from, to } of pairs()) {
    const input = concat(words[from], randomText(from, random, 600));
    const expected = native(from, to, input);
    const got = convertBytes(from, to, input);
    assert.ok(Buffer.from(got).equals(expected), `${from} -> ${to}: bytes differ from the command's`);
    // Strings: the same text, and the same result, as characters.
    if (input[0] !== 0xef) {
      assert.equal(convert(from, to, asText(from, input)), asText(to, expected), `${from} -> ${to}: strings`);
    }
  }
});

test("streaming in pieces of any size equals the whole-text conversion", () => {
  const random = rng(99);
  const cut = (length) => {
    const points = [0];
    while (points.at(-1) < length) points.push(Math.min(length, points.at(-1) + 1 + Math.floor(random() * 9)));
    return points;
  };
  for (const { from, to } of pairs()) {
    const input = concat(head(words[from], 4000), randomText(from, random, 100));
    const whole = convertBytes(from, to, input);
    // Bytes, cut anywhere (inside UTF-8 sequences too).
    const bytes = new ByteConverter(from, to);
    const points = cut(input.length);
    const out = [];
    for (let i = 1; i < points.length; i++) out.push(bytes.feed(input.subarray(points[i - 1], points[i])));
    out.push(bytes.finish());
    assert.ok(concat(...out).equals(Buffer.from(whole)), `${from} -> ${to}: byte stream`);
    // Strings, cut anywhere (between the halves of a surrogate pair too).
    const text = asText(from, input);
    const chars = new Converter(from, to);
    const at = cut(text.length);
    let result = "";
    for (let i = 1; i < at.length; i++) result += chars.feed(text.slice(at[i - 1], at[i]));
    result += chars.finish();
    assert.equal(result, convert(from, to, text), `${from} -> ${to}: string stream`);
    // A finished converter starts a new text: word starts and contexts begin afresh.
    assert.equal(chars.feed(text) + chars.finish(), convert(from, to, text));
    bytes.close();
    chars.close();
  }
});

test("scheme names are the command's tokens and aliases, in any case", () => {
  const text = "Ժողովուրդ";
  for (const [alias, token] of [["HM", "hubschmann-meillet"], ["iso", "iso9985"], ["AlaLc", "ala-lc"],
    ["bgn", "bgn-pcgn"], ["ISO9985-RFC1345", "iso9985-rfc1345"], ["ALALC-2022", "ala-lc-2022"],
    ["Ala-Lc-2022", "ala-lc-2022"], ["bgn-1981", "bgn-pcgn-1981"], ["BGN-PCGN-1981", "bgn-pcgn-1981"]]) {
    assert.equal(convert("UTF8", alias, text), convert("unicode", token, text));
  }
  assert.equal(decode(convertBytes("ArmSCII-8", "utf8", Uint8Array.of(0xba, 0xf1, 0xa2, 0xb3, 0xdd))), "Երևան");
});

test("errors: the command's messages, Error subclasses with their details", async (t) => {
  await t.test("pairs with no conversion", () => {
    for (const [from, to] of [["unicode", "unicode"], ["armscii8", "armscii8"], ["vemor", "iso9985"], ["bgn-pcgn", "unicode"],
      ["bgn-pcgn-1981", "armscii8"], ["ala-lc-2022", "ala-lc"], ["ala-lc-2022", "ala-lc-2022"]]) {
      assert.throws(() => convert(from, to, "x"), (e) => {
        assert.ok(e instanceof NoConversion && e instanceof HyconvError && e instanceof Error);
        assert.equal(e.message, nativeError(from, to, encode("x")));
        assert.deepEqual([e.from, e.to], [from, to]);
        return true;
      });
      assert.throws(() => new ByteConverter(from, to), NoConversion);
    }
  });
  await t.test("unknown schemes", () => {
    for (const name of ["latin", "", "unicode ", "iso 9985"]) {
      assert.throws(() => convert(name, "unicode", "x"), (e) => e instanceof UnknownScheme && e.scheme === name);
    }
    assert.throws(() => convert(1, "unicode", "x"), TypeError);
  });
  await t.test("invalid UTF-8: the command's byte offset, in one piece or many", () => {
    const cases = [
      [0x41, 0x80], // a lone continuation byte
      [0x41, 0x42, 0xd5], // a sequence cut short by the end
      [0xd5, 0xa1, 0xc0, 0xaf], // an overlong "/"
      [0x61, 0xed, 0xa0, 0x80], // an encoded surrogate
      [0xf4, 0x90, 0x80, 0x80], // beyond U+10FFFF
      [0xef, 0xbb, 0xbf, 0xd5, 0xff], // after a byte order mark, which counts
    ];
    for (const bytes of cases) {
      const input = concat(encode("Երևան "), bytes, encode(" ok"));
      const message = nativeError("unicode", "iso9985", input);
      const offset = Number(message.match(/at byte (\d+)/)[1]);
      assert.throws(() => convertBytes("unicode", "iso9985", input), (e) => e instanceof InvalidUtf8 && e.offset === offset);
      const stream = new ByteConverter("unicode", "iso9985");
      assert.throws(() => {
        for (const b of input) stream.feed(Uint8Array.of(b));
        stream.finish();
      }, (e) => e instanceof InvalidUtf8 && e.offset === offset, `${bytes}`);
      // The converter dropped the bad text and converts the next one from its start.
      assert.deepEqual(concat(stream.feed(encode("Երևան")), stream.finish()), Buffer.from("Erewan"));
    }
  });
  await t.test("strings that are no text of the source", () => {
    const cases = [
      ["armscii8", "ab\u0535c", 2], // an Armenian letter typed as ArmSCII-8
      ["armscii8", "\u0100", 0],
      ["unicode", "ab\ud800c", 2], // a high surrogate alone
      ["unicode", "\udc00", 0], // a low surrogate alone
      ["unicode", "a\ud83d", 1], // a text ending in half a pair
    ];
    for (const [from, text, index] of cases) {
      const to = from === "unicode" ? "iso9985" : "unicode";
      assert.throws(() => convert(from, to, text), (e) => e instanceof InvalidText && e.index === index, JSON.stringify(text));
    }
    // Across pieces, the index counts from the start of the text.
    const c = new Converter("unicode", "vemor");
    c.feed("Երևան");
    assert.throws(() => c.feed("x\udc00"), (e) => e.index === 6);
    assert.equal(c.feed("Ե") + c.finish(), convert("unicode", "vemor", "Ե"));
  });
});

test("characters left out of an ArmSCII-8 target are counted as the command counts them", (t) => {
  if (!native.reportsLeftOut()) return t.skip("this build of the command does not report the count");
  const random = rng(7);
  for (const from of ["unicode", "vemor", "iso9985"]) {
    const input = concat(head(words[from], 2000), randomText(from, random, 300));
    const c = new ByteConverter(from, "armscii8");
    c.feed(input);
    c.finish();
    assert.equal(c.leftOut, native.leftOut(from, "armscii8", input), from);
    c.close();
  }
});

test("a string is text: U+FEFF at its start is kept, as the bytes' signature is dropped", () => {
  const text = "\ufeffԱ";
  const bytes = encode(text);
  assert.ok(Buffer.from(convertBytes("unicode", "iso9985", bytes)).equals(native("unicode", "iso9985", bytes)));
  const asString = convert("unicode", "iso9985", text);
  assert.equal(asString, asText("iso9985", native("unicode", "iso9985", concat([0xef, 0xbb, 0xbf], bytes))));
});

test("a 100 MB text converts with the command's result", () => {
  const line = Buffer.from(words.unicode);
  const copies = Math.ceil((100 * 1024 * 1024) / line.length);
  const input = Buffer.concat(Array(copies).fill(line));
  const sha = (b) => createHash("sha256").update(b).digest("hex");
  for (const [from, to] of [["unicode", "armscii8"], ["unicode", "iso9985"]]) {
    const got = convertBytes(from, to, input);
    assert.equal(sha(got), sha(native(from, to, input)), `${from} -> ${to}`);
  }
});

test("long strings cross the package's internal pieces without splitting a character", () => {
  // Pairs of surrogates, three-byte and two-byte characters fall on every piece boundary.
  const text = ["😀Ա", "Երևան ", "ab", "\u2026"].map((s, i) => s.repeat(30011 + i)).join("\n").repeat(2);
  for (const [from, to] of [["unicode", "iso9985"], ["unicode", "armscii8"], ["vemor", "unicode"]]) {
    assert.equal(convert(from, to, text), asText(to, native(from, to, encode(text))), `${from} -> ${to}`);
  }
  const bytes = "\xba\xf1\xa2".repeat(70000);
  assert.equal(convert("armscii8", "unicode", bytes), decode(native("armscii8", "unicode", asBytes("armscii8", bytes))));
});
