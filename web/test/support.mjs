// What the Node and browser tests share: the built package, the native command, the word list
// and seeded random text in the shape of each scheme's input.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = fileURLToPath(new URL("../../", import.meta.url));
export const buildDir = process.env.HYCONV_WEB_BUILD ?? `${root}build-web`;
export const nativePath = process.env.HYCONV_NATIVE ?? `${root}build/hyconv`;
export const hyconv = await import(pathToFileURL(`${buildDir}/package/index.js`).href);

function run(args, input) {
  const r = spawnSync(nativePath, args, { input, maxBuffer: 1 << 30 });
  // A usage error ends the command before it reads its input: a broken pipe is no failure.
  if (r.error && r.status === null) throw new Error(`${nativePath}: ${r.error.message} (make build makes it)`);
  return r;
}

/** The command's output for the input, as a Buffer; throws when it fails. */
export function native(from, to, input) {
  const r = run(["-f", from, "-t", to], input);
  if (r.status !== 0) throw new Error(`hyconv -f ${from} -t ${to} failed: ${r.stderr}`);
  return r.stdout;
}

/** The command's error line without its "hyconv: " prefix, nor the pointer to its help that
 * ends a usage error; throws when it succeeds. */
export function nativeError(from, to, input) {
  const r = run(["-f", from, "-t", to], input);
  if (r.status === 0) throw new Error(`hyconv -f ${from} -t ${to} succeeded`);
  return r.stderr.toString().trim().split("\n")[0].replace(/^hyconv: /, "").replace(/ \(try --help\)$/, "");
}

/** The count of characters the command reports as left out: 0 when it succeeds and says
 * nothing about it, null when it has no such report at all (then 0 is no answer either). */
native.leftOut = (from, to, input) => {
  const r = run(["-f", from, "-t", to], input);
  const m = r.stderr.toString().match(/(\d+)[^\n]*left out/);
  if (m) return Number(m[1]);
  return native.reportsLeftOut() ? 0 : null;
};
/** The command's own line about characters left out, without "hyconv: ", or null. */
native.leftOutLine = (from, to, input) => {
  const r = run(["-f", from, "-t", to], input);
  const line = r.stderr.toString().split("\n").find((l) => /left out/.test(l));
  return line ? line.replace(/^hyconv: /, "") : null;
};
// Whether this build of the command reports characters left out at all ("Ж" has no code).
native.reportsLeftOut = () => /left out/.test(run(["-f", "unicode", "-t", "armscii8"], Buffer.from("Ж")).stderr.toString());

// `hyconv --list`: the pairs, a blank line, "Schemes:" and a line for each scheme.
const listing = () => run(["--list"]).stdout.toString().split("\n\nSchemes:\n");

/** The pairs of `hyconv --list`, as "from to". */
/** What the command's --detect names the input as. */
native.detect = (input) => {
  const r = run(["--detect"], input);
  if (r.status !== 0) throw new Error(`hyconv --detect failed: ${r.stderr}`);
  return r.stdout.toString().trim().replace(/^-: /, "");
};

native.list = () =>
  listing()[0].trim().split("\n").map((line) => {
    const m = line.match(/^\s*\d+\s+(\S+)\s+->\s+(\S+)/);
    return `${m[1]} ${m[2]}`;
  });

/** The scheme lines of `hyconv --list`, as the command prints them, without the newline. */
native.schemeLines = () => listing()[1].replace(/\n$/, "").split("\n");

/** A small fast seeded generator (mulberry32). */
export function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** `count` lines of words from Debian's Armenian word list, a word start capitalised now and
 * then, with the punctuation of running text. */
export function corpusLines(count, seed = 42) {
  const dic = readFileSync("/usr/share/hunspell/hy_AM.dic", "utf8").split("\n").slice(1)
    .map((l) => l.split("/")[0].trim()).filter(Boolean);
  const random = rng(seed);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const lines = [];
  for (let i = 0; i < count; i++) {
    const n = 1 + Math.floor(random() * 8);
    const line = [];
    for (let k = 0; k < n; k++) {
      let w = pick(dic);
      if (random() < 0.25) w = w[0].toUpperCase() + w.slice(1);
      if (random() < 0.05) w = w.toUpperCase();
      line.push(w + (random() < 0.15 ? pick([",", "։", ":", "՝", "՞", "՛", "՜", " -", "»"]) : ""));
    }
    lines.push(line.join(pick([" ", " ", " ", "  ", "\t"])));
  }
  return lines;
}

const range = (a, b) => Array.from({ length: b - a + 1 }, (_, i) => String.fromCodePoint(a + i));
const ASCII = range(0x20, 0x7e);
const CONTROLS = [...range(0x00, 0x1f), "\x7f"];
const ARMENIAN = [...range(0x531, 0x556), ...range(0x559, 0x55f), ...range(0x561, 0x587), "\u0589", "\u058a", "\u058d", "\u058f"];
const TYPOGRAPHY = ["\u00a0", "\u00ab", "\u00bb", "\u2018", "\u2019", "\u201c", "\u201d", "\u2013", "\u2014", "\u2026", "\u00b7", "\ufeff"];
const OTHER = ["Ж", "ж", "Ω", "λ", "ß", "é", "ü", "中", "文", "ا", "ש", "\u0300", "\u0301", "\u0304", "\u030c", "\u0306", "😀", "𝔸", "\u{10348}", "\ue14b"];
const LATIN = ["ē", "Ē", "ž", "Ž", "ġ", "ł", "Ł", "ǰ", "J\u030c", "č", "Č", "č̣", "ṙ", "ṛ", "ʻ", "ʼ", "'", "`", "~", "ō", "ə", "ŕ", "ç", "E\u0304", "z\u030c", "o\u0304",
  "zh", "Zh", "kh", "ch'", "ts'", "dz", "gh", "sh", "ye", "Ye", "vo", "Vo", "ev", "ew", "yev", "ou", "u", "E-", "O-", "Z<", "g.", "c<", "R-.", "e=", "j<", ":", "."];

/** About `lines` lines of random text for the scheme's input: ArmSCII-8 as random bytes, every
 * other scheme as UTF-8 mixing ASCII, controls, Armenian, typographic punctuation, other
 * scripts, combining marks and characters beyond the Basic Multilingual Plane. */
export function randomText(scheme, random, lines) {
  if (scheme === "armscii8") {
    const bytes = new Uint8Array(lines * 24);
    for (let i = 0; i < bytes.length; i++) bytes[i] = random() < 0.1 ? 0x0a : Math.floor(random() * 256);
    return bytes;
  }
  const pools = scheme === "unicode" || scheme === "utf16"
    ? [[ARMENIAN, 6], [ASCII, 3], [TYPOGRAPHY, 1], [OTHER, 1], [CONTROLS, 0.3]]
    : [[LATIN, 5], [ASCII, 4], [ARMENIAN, 1], [TYPOGRAPHY, 1], [OTHER, 1], [CONTROLS, 0.3]];
  const total = pools.reduce((s, [, w]) => s + w, 0);
  const out = [];
  for (let l = 0; l < lines; l++) {
    const n = Math.floor(random() * 30);
    let line = "";
    for (let i = 0; i < n; i++) {
      let r = random() * total;
      let pool = pools[0][0];
      for (const [p, w] of pools) {
        if ((r -= w) < 0) { pool = p; break; }
      }
      line += pool[Math.floor(random() * pool.length)];
    }
    out.push(line);
  }
  const text = out.join("\n") + "\n";
  // UTF-16 as a word processor saves it: little-endian, after its byte order mark.
  if (scheme === "utf16") return Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, "utf16le")]);
  return new TextEncoder().encode(text);
}

// Armenian UTF-8 in a source's form: the misread forms by the browser's own decoders (a byte a
// code page leaves undefined reads as the C1 control of its value), UTF-16 after its mark, the
// rest by `written(scheme)`.
export function inForm(scheme, utf8, written) {
  const misread = (bytes, label) => new TextEncoder().encode(new TextDecoder(label).decode(bytes));
  if (scheme === "unicode") return utf8;
  if (scheme === "utf16") {
    return Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(new TextDecoder().decode(utf8), "utf16le")]);
  }
  const codePage = `windows-${scheme.slice(-4)}`;
  if (scheme.startsWith("armscii8-as-")) return misread(written("armscii8"), codePage);
  if (scheme.startsWith("utf8-as-")) return misread(utf8, codePage);
  return written(scheme);
}
