// The TypeScript declarations compile against a consumer that makes every documented call.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync, rmSync, readFileSync } from "node:fs";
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
    ["README.md", "hyconv-core.mjs", "hyconv-core.wasm", "index.d.ts", "index.js", "package.json"]);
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
});
