// WebAssembly under Node against the native command on the same text: CPU time (user + system),
// best of three, for a few pairs in each direction. The native command runs twice, on its
// portable loops alone (HYCONV_KERNELS=scalar) and on the best kernels it has (auto), and the
// WebAssembly build's speed is given as a share of each. Run after `make web` and `make build`:
//   node web/bench/throughput.mjs [megabytes]
import { spawnSync } from "node:child_process";
import { writeFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { hyconv, native, nativePath, corpusLines } from "../test/support.mjs";

const megabytes = Number(process.argv[2] ?? 30);
const line = Buffer.from(corpusLines(5000).join("\n") + "\n");
const unicode = Buffer.concat(Array(Math.ceil((megabytes << 20) / line.length)).fill(line));
const dir = mkdtempSync(join(tmpdir(), "hyconv-bench-"));

const cpu = (u) => (u.user + u.system) / 1e6;
function wasmSeconds(from, to, input) {
  let best = Infinity;
  for (let i = 0; i < 3; i++) {
    const start = process.cpuUsage();
    hyconv.convertBytes(from, to, input);
    best = Math.min(best, cpu(process.cpuUsage(start)));
  }
  return best;
}
function nativeSeconds(from, to, file, kernels) {
  let best = Infinity;
  for (let i = 0; i < 3; i++) {
    const r = spawnSync("bash", ["-c", `TIMEFORMAT='%U %S'; time "${nativePath}" -f ${from} -t ${to} < "${file}" > /dev/null`],
      { env: { ...process.env, HYCONV_KERNELS: kernels } });
    const [user, sys] = r.stderr.toString().trim().split("\n").at(-1).split(" ").map(Number);
    best = Math.min(best, user + sys);
  }
  return best;
}

console.log(`${(unicode.length / 1048576).toFixed(1)} MB of Unicode text; MB/s of input, CPU time, best of 3`);
console.log(`${"".padEnd(39)}${"native MB/s".padStart(16)}${"wasm / native".padStart(22)}`);
console.log(`${"pair".padEnd(30)}${"wasm MB/s".padStart(9)}${"scalar".padStart(8)}${"auto".padStart(8)}` +
  `${"scalar".padStart(14)}${"auto".padStart(8)}`);
for (const [from, to] of [["unicode", "armscii8"], ["armscii8", "unicode"], ["unicode", "iso9985"],
  ["unicode", "vemor"], ["armscii8", "ala-lc"], ["iso9985", "unicode"], ["vemor", "unicode"], ["ala-lc", "armscii8"]]) {
  const input = from === "unicode" ? unicode : native("unicode", from, unicode);
  const file = join(dir, `${from}.txt`);
  writeFileSync(file, input);
  const mb = input.length / 1048576;
  const w = mb / wasmSeconds(from, to, input);
  const scalar = mb / nativeSeconds(from, to, file, "scalar");
  const auto = mb / nativeSeconds(from, to, file, "auto");
  console.log(`${`${from} -> ${to}`.padEnd(30)}${w.toFixed(0).padStart(9)}${scalar.toFixed(0).padStart(8)}` +
    `${auto.toFixed(0).padStart(8)}${(w / scalar).toFixed(2).padStart(14)}${(w / auto).toFixed(2).padStart(8)}`);
}
rmSync(dir, { recursive: true, force: true });
