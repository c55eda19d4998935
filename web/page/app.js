// The page: two panes, From and To, conversion as you type. Every conversion runs in the
// worker (worker.js) on hyconv's WebAssembly core.
import { countsOf } from "./counts.js";

const $ = (id) => document.getElementById(id);
const ui = {
  from: $("from"), to: $("to"), swap: $("swap"), convert: $("convert"), open: $("open"),
  file: $("file"), input: $("input"), output: $("output"), copy: $("copy"), save: $("save"),
  status: $("status"), problem: $("problem"), version: $("version"), closeFile: $("close-file"),
  inputSide: $("input-side"), outputSide: $("output-side"), inputPane: $("input-pane"),
  outputPane: $("output-pane"), fromNote: $("from-note"), toNote: $("to-note"),
  inputCount: $("input-count"), outputCount: $("output-count"), schemeHints: $("scheme-hints"),
  progress: $("progress"),
};

// ---- The worker ----
const worker = new Worker(new URL("./worker.js", import.meta.url), { type: "module" });
const waiting = new Map();
let nextId = 1;
const ready = new Promise((resolve, reject) => {
  worker.onmessage = ({ data }) => {
    if (data.ready) return resolve(data.ready);
    const call = waiting.get(data.id);
    if (data.progress !== undefined) return call.progress?.(data.progress);
    waiting.delete(data.id);
    if (data.error) call.reject(data.error);
    else call.resolve(data.result);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    reject(new Error(event.message || "the converter could not start"));
  };
});
// `progress`, where given, hears how much of a long piece of work is done (0 to 1).
function ask(type, fields, progress) {
  return new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, { resolve, reject, progress });
    worker.postMessage({ id, type, ...fields });
  });
}

// ---- State ----
let pairs = [];
let schemes = [];
let file = null; // { name, bytes } while the input is an opened file
let converted = null; // the whole output as bytes, for saving, where the pane cannot hold them
let outputPartial = false; // the output pane shows only the start of the output
let generation = 0;
let timer = 0;

const label = (token) => {
  const option = [...ui.from.options, ...ui.to.options].find((o) => o.value === token);
  return option ? option.textContent : token;
};
const descriptionOf = (token) => schemes.find((s) => s.token === token)?.description ?? "";
const hasPair = (from, to) => pairs.some((p) => p.from === from && p.to === to);
// One state on screen: the output pane holds a conversion of what the input pane shows, or
// nothing; Copy and Save act only on an output there is.
function showOutput(text, whole) {
  ui.output.value = text ?? "";
  const none = text === null || text === undefined;
  if (none) {
    converted = null;
    conversionNote = "";
  }
  outputPartial = false;
  ui.copy.disabled = none;
  ui.save.disabled = none;
  showCounts(ui.outputCount, none ? null : whole ?? countsOf(text));
}

// Characters and words under a pane: of the whole file where the pane shows its start.
function showCounts(where, c) {
  where.textContent = c === null ? "" :
    `${c.characters.toLocaleString("en")} ${c.characters === 1 ? "character" : "characters"}, ` +
    `${c.words.toLocaleString("en")} ${c.words === 1 ? "word" : "words"}`;
}

// Live regions are announced when they change: the same words are not written again, so a
// screen reader does not repeat them at every keystroke.
const say = (text) => { if (ui.status.textContent !== text) ui.status.textContent = text; };
// What the last conversion said (the count of characters left out among it), kept when Copy or
// Save adds its own words.
let conversionNote = "";
// Why From changed under typed text, said with the conversion that follows.
let typedNote = "";
const sayConverted = (text) => {
  conversionNote = [typedNote, text].filter(Boolean).join(" ");
  typedNote = "";
  say(conversionNote);
};
const sayAfter = (text) => say(conversionNote ? `${conversionNote} ${text}` : text);
const complain = (text) => { if (ui.problem.textContent !== text) ui.problem.textContent = text; };

// The menus offer the schemes the package offers. The markup names the schemes it knows in the
// page's own words and order; a scheme it does not name comes after them, under its caption, so
// a scheme added to the core reaches the page without a change here.
function fillMenus() {
  for (const [select, side] of [[ui.from, "source"], [ui.to, "target"]]) {
    const chosen = select.value;
    const names = new Map([...select.options].map((o) => [o.value, o.textContent]));
    const order = [...names.keys()];
    const rank = (s) => (names.has(s.token) ? order.indexOf(s.token) : order.length + schemes.indexOf(s));
    const offered = schemes.filter((s) => s[side]).sort((a, b) => rank(a) - rank(b));
    select.replaceChildren(...offered.map((s) => new Option(names.get(s.token) ?? s.caption, s.token)));
    if (offered.some((s) => s.token === chosen)) select.value = chosen;
  }
}

// The language of each side's text, for screen readers and fonts.
function langOf(token) {
  if (token === "unicode" || token === "armscii8") return "hy";
  return "hy-Latn";
}

function refreshControls() {
  const from = ui.from.value;
  const to = ui.to.value;
  for (const option of ui.to.options) option.disabled = !hasPair(from, option.value);
  ui.swap.disabled = !hasPair(to, from);
  ui.convert.disabled = !hasPair(from, to);
  ui.fromNote.textContent = descriptionOf(from);
  ui.toNote.textContent = descriptionOf(to);
  ui.inputSide.textContent = `(${label(from)})`;
  ui.outputSide.textContent = `(${label(to)})`;
  ui.input.lang = langOf(from);
  ui.output.lang = langOf(to);
  const address = `#from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}`;
  if (location.hash !== address) history.replaceState(null, "", address);
  if (hasPair(from, to)) remember(from, to);
  ui.schemeHints.textContent = hintsFor(from, to);
}

// What the chosen schemes do that surprises: a line under the panes.
function hintsFor(from, to) {
  const hints = [];
  const older = ["vemor", "hubschmann-meillet", "iso9985", "iso9985-rfc1345", "ala-lc", "ala-lc-rfc1345", "bgn-pcgn"];
  if (from === "vemor" || to === "vemor") hints.push("In translit vemor standart, r is ռ and r' is ր: Barev is Բառեւ, Bar'ev is Բարեւ.");
  if (older.includes(from) || older.includes(to)) {
    hints.push("The older romanisations swap \".\" and \":\" (a \".\" is written \":\", a \":\" is written \".\"), as the tools they come from did: those typed the Armenian full stop ։ as a colon.");
  }
  return hints.join(" ");
}

// The last pair chosen, for the next visit (an address that names a pair still wins).
const PAIR_KEY = "hyconv-pair";
function remember(from, to) {
  try {
    localStorage.setItem(PAIR_KEY, JSON.stringify({ from, to }));
  } catch {
    // Storage may be off; the address keeps the pair anyway.
  }
}
function recall() {
  try {
    const { from, to } = JSON.parse(localStorage.getItem(PAIR_KEY) ?? "null") ?? {};
    if (hasPair(from, to)) {
      ui.from.value = from;
      ui.to.value = to;
    }
  } catch {
    // Nothing kept, or kept by another version: the defaults stand.
  }
}

// A source whose pair with the chosen target does not exist takes a target it reaches: Unicode
// where it can, else its first.
function reachableTarget() {
  const from = ui.from.value;
  if (hasPair(from, ui.to.value)) return;
  const target = pairs.find((p) => p.from === from && p.to === "unicode") ?? pairs.find((p) => p.from === from);
  if (target) ui.to.value = target.to;
}

// ---- Converting ----
// Worded as the command words it.
function leftOutNote(count, to) {
  if (to !== "armscii8" || count === 0) return "";
  return ` ${count} ${count === 1 ? "character" : "characters"} with no ArmSCII-8 code ${count === 1 ? "was" : "were"} left out.`;
}

function describe(error) {
  if (error.name === "InvalidText") return `The input has a lone surrogate at character ${error.index + 1}; nothing was converted.`;
  return error.message;
}

async function convertNow() {
  clearTimeout(timer);
  const from = ui.from.value;
  const to = ui.to.value;
  const mine = ++generation;
  const pairExists = hasPair(from, to);
  complain("");
  if (!pairExists && !file) {
    showOutput(null);
    say(`There is no conversion from ${label(from)} to ${label(to)}: choose one of the targets that are enabled.`);
    return;
  }
  if (from === "armscii8" && !file) {
    showOutput(null);
    showCounts(ui.inputCount, ui.input.value ? countsOf(ui.input.value) : null);
    say(`${ARMSCII8_FROM_FILES} Typed or pasted text is read as the letters it shows: choose the scheme it is in.`);
    return;
  }
  const slow = setTimeout(() => {
    if (mine === generation) {
      say("Converting…");
      ui.outputPane.setAttribute("aria-busy", "true");
    }
  }, 250);
  try {
    if (file) await convertFile(mine, from, pairExists ? to : null);
    else await convertText(mine, from, to);
  } finally {
    clearTimeout(slow);
    if (mine === generation) {
      ui.outputPane.removeAttribute("aria-busy");
      ui.progress.hidden = true;
    }
  }
}

// ArmSCII-8 is bytes: a source only where the bytes are there, in a file.
const ARMSCII8_FROM_FILES = "ArmSCII-8 is read from files: open one, or drop it on the input pane.";
// What the panes show of ArmSCII-8, and what Save writes.
const ARMSCII8_OUTPUT = " The output shows the letters; Save writes the ArmSCII-8 bytes.";

async function convertText(mine, from, to) {
  let result;
  try {
    result = await ask("text", { from, to, text: ui.input.value });
  } catch (error) {
    if (mine !== generation) return;
    showOutput(null);
    say("");
    complain(describe(error));
    return;
  }
  if (mine !== generation) return;
  showOutput(result.output);
  showCounts(ui.inputCount, countsOf(ui.input.value));
  converted = result.converted ?? null;
  const bytes = to === "armscii8" ? ARMSCII8_OUTPUT : "";
  sayConverted(ui.input.value ? `Converted from ${label(from)} to ${label(to)}.${leftOutNote(result.leftOut, to)}${bytes}` : "");
}

async function convertFile(mine, from, to) {
  let result;
  try {
    result = await ask("file", { from, to, bytes: file.bytes }, (done) => {
      if (mine !== generation) return;
      ui.progress.hidden = false;
      ui.progress.value = done;
      say(`Converting ${file.name}… ${Math.floor(done * 100)}%`);
    });
  } catch (error) {
    if (mine !== generation) return;
    showOutput(null);
    complain(describe(error));
    return;
  }
  if (mine !== generation) return;
  ui.closeFile.hidden = false;
  if (result.problem) {
    const hint = from === "armscii8" ? "" : " If it is an ArmSCII-8 file, choose From ArmSCII-8.";
    const where = result.problem.offset === undefined ? "" : ` at byte ${result.problem.offset}`;
    ui.input.value = "";
    showCounts(ui.inputCount, null);
    showOutput(null);
    say("");
    complain(`${file.name}: invalid UTF-8${where}; nothing was converted.${hint}`);
    return;
  }
  ui.input.value = result.input.text;
  // An ArmSCII-8 file shows its letters, which are not what it holds: they are not edited.
  ui.input.readOnly = !result.input.whole || from === "armscii8";
  showCounts(ui.inputCount, result.inputCounts);
  if (!to) {
    showOutput(null);
    say(`${file.name} is open. There is no conversion from ${label(from)} to ${label(ui.to.value)}: choose one of the targets that are enabled.`);
    return;
  }
  converted = result.converted;
  showOutput(result.output.text, result.outputCounts);
  outputPartial = !result.output.whole;
  const partly = result.input.whole && result.output.whole ? "" : " The panes show the start of it; Copy and Save take the whole output.";
  const bytes = to === "armscii8" ? ARMSCII8_OUTPUT : "";
  const detected = file.detected === from ? ` It reads as ${label(from)}, so From was set to it.` : "";
  sayConverted(`${file.name} (${file.bytes.length.toLocaleString("en")} bytes) converted from ${label(from)} to ${label(to)}.${detected}${leftOutNote(result.leftOut, to)}${bytes}${partly}`);
}

// A paste above this many characters is not put in the pane: it goes to the worker as a file
// would, and the pane shows its start.
const LONG_PASTE = 1000000;

async function pasteLong(event) {
  const text = event.clipboardData?.getData("text/plain") ?? "";
  if (text.length <= LONG_PASTE) return;
  event.preventDefault();
  complain("");
  say(`Reading the pasted text (${text.length.toLocaleString("en")} characters)…`);
  let bytes;
  try {
    ({ bytes } = await ask("pasted", { text }));
    if (ui.from.value === "armscii8") await typedSource(bytes);
  } catch (error) {
    showOutput(null);
    say("");
    complain(error.message);
    return;
  }
  file = { name: "pasted text", bytes, detected: null, pasted: true };
  await convertNow();
}

// Text typed or pasted while From is ArmSCII-8 is letters, not bytes: From becomes the source
// it reads as (a misread form, a romanisation), else Unicode, and the status says so.
async function typedSource(bytes) {
  let source = "unicode";
  try {
    const found = (await ask("detect", { bytes })).source;
    if (found !== "unknown" && found !== "armscii8" && [...ui.from.options].some((o) => o.value === found)) source = found;
  } catch {
    // Unicode, then.
  }
  if (ui.from.value !== "armscii8") return;
  ui.from.value = source;
  reachableTarget();
  refreshControls();
  typedNote = `Typed text is letters, not ArmSCII-8 bytes: From was set to ${label(source)}.`;
}

function schedule() {
  clearTimeout(timer);
  timer = setTimeout(convertNow, ui.input.value.length > 200000 ? 400 : 150);
}

function closeFile() {
  file = null;
  converted = null;
  ui.input.readOnly = false;
  ui.closeFile.hidden = true;
}

// ---- Files ----
async function openFile(chosen) {
  if (!chosen) return;
  let bytes;
  try {
    bytes = new Uint8Array(await chosen.arrayBuffer());
  } catch (error) {
    complain(`${chosen.name} could not be read: ${error.message}`);
    return;
  }
  file = { name: chosen.name, bytes, detected: null };
  // From is set to what the file reads as, and the status says so; a file that reads as
  // nothing keeps the From chosen.
  try {
    const { source } = await ask("detect", { bytes });
    if (source !== "unknown" && [...ui.from.options].some((o) => o.value === source)) {
      ui.from.value = source;
      reachableTarget();
      refreshControls();
      file.detected = source;
    }
  } catch {
    // Detection is a help: without it the file opens as From says.
  }
  await convertNow();
  ui.input.focus();
}

// The bytes Save writes: those of the conversion where it kept them (a file, a long paste,
// ArmSCII-8), else the output pane's text as UTF-8.
const outputBytes = () => converted ?? new TextEncoder().encode(ui.output.value);

function outputName() {
  const stem = file && !file.pasted ? file.name.replace(/\.[^.]*$/, "") : "hyconv";
  return `${stem}.${ui.to.value}.txt`;
}

function save() {
  const blob = new Blob([outputBytes()], { type: "application/octet-stream" });
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = outputName();
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  sayAfter(`Saved ${a.download} (${blob.size.toLocaleString("en")} bytes).`);
}

// Copy takes the whole output: where the pane shows only its start, the worker gives the rest.
async function copy() {
  let text = ui.output.value;
  if (outputPartial && converted) {
    say("Copying…");
    text = (await ask("textOf", { scheme: ui.to.value, bytes: converted })).text;
  }
  try {
    await navigator.clipboard.writeText(text);
    sayAfter(outputPartial ? "The whole output was copied." : "Output copied.");
  } catch {
    // Without the clipboard's interface, the browser copies what is selected: the pane's part.
    ui.output.select();
    document.execCommand("copy");
    sayAfter(outputPartial ? "Output copied (the part shown; Save writes the whole output)." : "Output copied.");
  }
}

function swap() {
  const from = ui.from.value;
  const to = ui.to.value;
  if (!hasPair(to, from)) return;
  // What the conversion kept as bytes goes over as a file: a file's output, ArmSCII-8.
  if (converted) file = { name: outputName(), bytes: converted };
  else {
    closeFile();
    ui.input.value = ui.output.value;
  }
  ui.from.value = to;
  ui.to.value = from;
  refreshControls();
  convertNow();
}

// ---- The address keeps the pair ----
async function readAddress() {
  const params = new URLSearchParams(location.hash.slice(1));
  for (const [key, select] of [["from", ui.from], ["to", ui.to]]) {
    const name = params.get(key);
    if (!name) continue;
    try {
      const token = await ask("resolve", { name });
      if ([...select.options].some((o) => o.value === token)) select.value = token;
      else complain(`The address names ${name} as ${key === "from" ? "From" : "To"}, which it cannot be.`);
    } catch (error) {
      complain(`The address names an unknown scheme: ${name}.`);
    }
  }
}

// ---- Wiring ----
async function start() {
  ui.from.value = "vemor";
  ui.to.value = "unicode";
  let info;
  try {
    info = await ready;
  } catch (error) {
    complain(`The converter could not be loaded (${error.message}). Reload the page to try again.`);
    return;
  }
  pairs = info.pairs;
  schemes = info.schemes;
  fillMenus();
  ui.version.textContent = info.version;
  recall();
  await readAddress();
  refreshControls();
  showOutput(null);
  for (const control of [ui.from, ui.to]) {
    control.addEventListener("change", () => {
      if (control === ui.from) reachableTarget();
      refreshControls();
      convertNow();
    });
  }
  ui.input.addEventListener("paste", pasteLong);
  ui.input.addEventListener("input", async () => {
    if (file) closeFile();
    if (ui.from.value === "armscii8" && ui.input.value) {
      await typedSource(new TextEncoder().encode(ui.input.value.slice(0, 4096)));
    }
    schedule();
  });
  ui.convert.addEventListener("click", convertNow);
  ui.swap.addEventListener("click", swap);
  ui.copy.addEventListener("click", copy);
  ui.save.addEventListener("click", save);
  ui.open.addEventListener("click", () => ui.file.click());
  ui.file.addEventListener("change", () => {
    const chosen = ui.file.files[0];
    ui.file.value = "";
    openFile(chosen);
  });
  ui.closeFile.addEventListener("click", () => {
    closeFile();
    ui.input.value = "";
    showCounts(ui.inputCount, null);
    showOutput(null);
    say("");
    complain("");
    ui.input.focus();
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      convertNow();
    }
  });
  window.addEventListener("hashchange", async () => {
    await readAddress();
    refreshControls();
    convertNow();
  });
  const isFileDrag = (event) => [...event.dataTransfer.types].includes("Files");
  document.addEventListener("dragover", (event) => {
    if (!isFileDrag(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
    ui.inputPane.classList.add("dragging");
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) ui.inputPane.classList.remove("dragging");
  });
  document.addEventListener("drop", (event) => {
    if (!isFileDrag(event)) return;
    event.preventDefault();
    ui.inputPane.classList.remove("dragging");
    openFile(event.dataTransfer.files[0]);
  });
  document.body.dataset.ready = "true";
  if (ui.input.value) convertNow();
}

if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
  navigator.serviceWorker.register("sw.js").catch(() => {});
}
start();
