// The TypeScript declarations compile against a consumer that makes every documented call.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync, rmSync, readFileSync, symlinkSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { join } from "node:path";
import { buildDir, hyconv } from "./support.mjs";

test("index.d.ts declares the package's calls and errors", () => {
  const dir = join(buildDir, "types-check");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "tsconfig.json"), JSON.stringify({
    compilerOptions: {
      strict: true, noEmit: true, target: "es2022", module: "nodenext", moduleResolution: "nodenext",
      lib: ["es2022", "dom"], types: [], paths: { hyconv: [join(buildDir, "package", "index.d.ts")] },
    },
    files: [fileURLToPath(new URL("types/consumer.ts", import.meta.url))],
  }));
  const tsc = fileURLToPath(new URL("../node_modules/typescript/bin/tsc", import.meta.url));
  const r = spawnSync(process.execPath, [tsc, "-p", dir], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stdout + r.stderr);
});

// Type-checks `files` (written into a folder of their own) against the package as installed by
// name; returns tsc's status and words.
function typeCheck(name, files) {
  const dir = join(buildDir, name);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(join(dir, "node_modules"), { recursive: true });
  symlinkSync(join(buildDir, "package"), join(dir, "node_modules", "hyconv"));
  for (const [file, text] of Object.entries(files)) writeFileSync(join(dir, file), text);
  writeFileSync(join(dir, "tsconfig.json"), JSON.stringify({
    compilerOptions: {
      strict: true, noEmit: true, target: "es2022", module: "nodenext", moduleResolution: "nodenext",
      lib: ["esnext", "dom"], types: [],
    },
    files: Object.keys(files),
  }));
  const tsc = fileURLToPath(new URL("../node_modules/typescript/bin/tsc", import.meta.url));
  return spawnSync(process.execPath, [tsc, "-p", dir], { encoding: "utf8" });
}

test("TypeScript: an ES module with using, a CommonJS one with require; a misspelt scheme fails", () => {
  const good = typeCheck("types-consumers", {
    "esm.mts": [
      'import { Converter, convert, type SchemeName } from "hyconv";',
      "{",
      '  using c = new Converter("unicode", "iso9985");',
      '  const s: string = c.feed("Երևան") + c.finish();',
      "}",
      'const scheme: SchemeName = "HM" as Lowercase<"HM">;',
      'export const t: string = convert("unicode", scheme, "Երևան");',
    ].join("\n"),
    "cjs.cts": [
      'import hyconv = require("hyconv");',
      'hyconv.load().then(({ convert, detect }) => {',
      '  const s: string = convert("unicode", "iso9985", "Երևան");',
      '  const d: string = detect(new Uint8Array(0)).source;',
      "});",
    ].join("\n"),
  });
  assert.equal(good.status, 0, good.stdout + good.stderr);
  const bad = typeCheck("types-misspelt", {
    "bad.mts": 'import { convert } from "hyconv";\nexport const t = convert("unicode", "iso9986", "x");\n',
  });
  assert.notEqual(bad.status, 0, "a misspelt scheme compiled");
  assert.match(bad.stdout, /"iso9986"/);
});

test("the declared scheme names are the package's: every token, and aliases it takes", () => {
  const declarations = readFileSync(join(buildDir, "package", "index.d.ts"), "utf8");
  const literals = (type) => [...declarations.match(new RegExp(`export type ${type} =([^;]*);`))[1].matchAll(/"([^"]+)"/g)]
    .map((m) => m[1]);
  assert.deepEqual(literals("SchemeToken"), hyconv.schemes().map((s) => s.token));
  // schemeToken throws UnknownScheme for a name the core does not take.
  for (const alias of literals("SchemeAlias")) assert.notEqual(hyconv.schemeToken(alias), alias);
});

test("npm pack makes a tarball that installs and imports by the package's name", () => {
  const pkg = join(buildDir, "package");
  const packed = spawnSync("npm", ["pack", "--json", "--pack-destination", buildDir], { cwd: pkg, encoding: "utf8" });
  assert.equal(packed.status, 0, packed.stderr);
  const [info] = JSON.parse(packed.stdout);
  assert.deepEqual(info.files.map((f) => f.path).sort(),
    ["LICENSE", "README.md", "THIRD_PARTY_NOTICES.md", "hyconv-core.mjs", "hyconv-core.wasm", "index.cjs",
      "index.d.cts", "index.d.ts", "index.js", "package.json"]);
  const app = join(buildDir, "pack-check");
  rmSync(app, { recursive: true, force: true });
  mkdirSync(app, { recursive: true });
  writeFileSync(join(app, "package.json"), JSON.stringify({ name: "pack-check", private: true, type: "module" }));
  const installed = spawnSync("npm", ["install", "--offline", "--no-audit", "--no-fund", join(buildDir, info.filename)],
    { cwd: app, encoding: "utf8" });
  assert.equal(installed.status, 0, installed.stderr);
  const run = spawnSync(process.execPath, ["--input-type=module", "-e",
    'import { convert, version } from "hyconv"; console.log(version, convert("unicode", "iso9985", "Երևան"));'],
  { cwd: app, encoding: "utf8" });
  assert.equal(run.stdout.trim(), `${info.version} Erewan`, run.stderr);
  // From CommonJS: load() gives the same calls; the manifest is exported, and names its licence.
  const required = spawnSync(process.execPath, ["-e",
    'const { load } = require("hyconv"); const { license } = require("hyconv/package.json");' +
    'load().then((h) => console.log(h.version, h.convert("unicode", "iso9985", "Երևան"), license));'],
  { cwd: app, encoding: "utf8" });
  assert.equal(required.stdout.trim(), `${info.version} Erewan MIT`, required.stderr);
});
