// The WebAssembly memory of the npm package: its size once loaded, and after converting one short
// text through every pair of the list (reverses included), in MiB. Run after `make web`:
//   node web/bench/memory.mjs
// HYCONV_WEB_BUILD names another build folder holding package/ (default: build-web).
import { fileURLToPath, pathToFileURL } from "node:url";

const root = fileURLToPath(new URL("../../", import.meta.url));
const buildDir = process.env.HYCONV_WEB_BUILD ?? `${root}build-web`;

// The package keeps its module to itself: catch the memory as the module is instantiated.
const memories = [];
const instantiate = WebAssembly.instantiate;
WebAssembly.instantiate = async function (...args) {
  const result = await instantiate.apply(this, args);
  const instance = result.instance ?? result;
  for (const value of Object.values(instance.exports))
    if (value instanceof WebAssembly.Memory) memories.push(value);
  return result;
};
const hyconv = await import(pathToFileURL(`${buildDir}/package/index.js`).href);
WebAssembly.instantiate = instantiate;
if (memories.length !== 1) throw new Error(`found ${memories.length} WebAssembly memories, not one`);
const memory = memories[0];
const mib = () => (memory.buffer.byteLength / 1048576).toFixed(2);

// A few sentences of Armenian, with capitals, the ligature, ու and Armenian punctuation.
const sample =
  "Երևանը Հայաստանի մայրաքաղաքն է։ Արարատ լեռը երևում է քաղաքից։\n" +
  "Մենք գնացինք Սևանա լիճ, և ջուրը շատ սառն էր։ Ո՞վ է գրել այս նամակը։\n" +
  "ԽԱՉԱՏՐՅԱՆ, Էջմիածին, Օհանյան, Ծաղկաձոր, Գյումրի, Քարեվանք, աւետարան։\n";

console.log(`package ${hyconv.version} from ${buildDir}/package`);
console.log(`WebAssembly memory once loaded: ${mib()} MiB`);
const start = memory.buffer.byteLength;
console.log("pair                                   memory after (MiB)");
for (const { from, to } of hyconv.pairs()) {
  const text = from === "unicode" ? sample : hyconv.convert("unicode", from, sample);
  hyconv.convert(from, to, text);
  console.log(`${`${from} -> ${to}`.padEnd(40)}${mib().padStart(8)}`);
}
const end = memory.buffer.byteLength;
console.log(`after every pair (${hyconv.pairs().length}): ${mib()} MiB, ` +
  `a rise of ${((end - start) / 1048576).toFixed(2)} MiB`);
