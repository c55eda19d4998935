// The page in headless Chromium (Debian's /usr/bin/chromium, driven by playwright-core): typing,
// From and To, disabled targets, swap, the address, files in and out, errors, a page with no
// network. Expected outputs come from the native command, run now.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, normalize, extname } from "node:path";
import { chromium } from "playwright-core";
import { createRequire } from "node:module";
import { buildDir, native, nativeError, corpusLines, hyconv } from "./support.mjs";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

const pageDir = join(buildDir, "page");
const TYPES = {
  ".html": "text/html; charset=utf-8", ".css": "text/css", ".js": "text/javascript",
  ".mjs": "text/javascript", ".wasm": "application/wasm",
};

let server;
let origin;
let browser;
let userData;
const requests = [];
// While set, the server takes each request and never answers it: a network that hangs.
let hanging = null;

before(async () => {
  server = createServer((req, res) => {
    if (hanging) {
      hanging.push(res);
      return;
    }
    const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    const file = join(pageDir, path.endsWith("/") ? `${path}index.html` : path);
    try {
      const body = readFileSync(file);
      res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  userData = mkdtempSync(join(tmpdir(), "hyconv-chromium-"));
  browser = await chromium.launchPersistentContext(userData, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    acceptDownloads: true,
    viewport: { width: 1280, height: 800 },
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  browser.on("request", (r) => requests.push(r.url()));
});

after(async () => {
  await browser?.close();
  server?.close();
  if (userData) rmSync(userData, { recursive: true, force: true });
});

const latin1 = (b) => Buffer.from(b).toString("latin1");
const utf8 = (s) => Buffer.from(s, "utf8");
// What a pane shows of a scheme's bytes: ArmSCII-8 as the letters it stands for.
const shown = (scheme, bytes) => (scheme === "armscii8" ? native("armscii8", "unicode", bytes) : Buffer.from(bytes)).toString("utf8");

async function open(hash = "") {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.errors = errors;
  // Each test starts from the page's defaults, not from the pair an earlier test left kept.
  await page.addInitScript(() => localStorage.removeItem("hyconv-pair"));
  await page.goto(`${origin}/${hash}`);
  await page.waitForSelector("body[data-ready]");
  return page;
}

async function choose(page, from, to) {
  await page.selectOption("#from", from);
  if (to) await page.selectOption("#to", to);
}

// Waits for the output pane to hold `expected`, then compares (so a failure shows both).
async function outputIs(page, expected, message) {
  await page.waitForFunction((e) => document.getElementById("output").value === e, expected, { timeout: 10000 })
    .catch(() => {});
  assert.equal(await page.inputValue("#output"), expected, message);
}

// Puts a long text into the input pane at once, as a paste does.
async function paste(page, text) {
  await page.evaluate((t) => {
    const input = document.getElementById("input");
    input.value = t;
    input.dispatchEvent(new InputEvent("input", { inputType: "insertFromPaste" }));
  }, text);
}

async function openFile(page, name, bytes, how = "button") {
  if (how === "button") {
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#open")]);
    await chooser.setFiles({ name, mimeType: "text/plain", buffer: Buffer.from(bytes) });
  } else {
    const dataTransfer = await page.evaluateHandle(({ name, data }) => {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(data)], name, { type: "text/plain" }));
      return dt;
    }, { name, data: [...bytes] });
    await page.dispatchEvent("#input", "drop", { dataTransfer });
  }
}

async function saved(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save")]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

const words = corpusLines(40, 5).join("\n");

function packageLeftOut(from, to, bytes) {
  const c = new hyconv.ByteConverter(from, to);
  c.feed(bytes);
  c.finish();
  const count = c.leftOut;
  c.close();
  return count;
}

test("typing converts as you type, for several pairs, as the command does", async () => {
  const page = await open();
  const cases = [
    ["vemor", "unicode", "Barev dzez, Yerevan! Gyevorg, havatchya."],
    ["unicode", "iso9985", words],
    ["unicode", "armscii8", "Երևան, «Սևան» … 😀 Ж"],
    ["unicode", "bgn-pcgn", "Ոսկե ուղի, Սևան"],
    ["iso9985", "unicode", "Žoġovowrd, Erewan"],
    ["unicode", "ala-lc-2022", "Խաչատրյան, Երևան"],
    ["ala-lc-2022", "armscii8", "Khachʻatryan, Erevan"],
    ["unicode", "bgn-pcgn-1981", "Գյումրի, Երևան"],
  ];
  for (const [from, to, text] of cases) {
    await choose(page, from, to);
    await page.fill("#input", "");
    if (text.length < 60) await page.locator("#input").pressSequentially(text);
    else await page.fill("#input", text);
    await outputIs(page, shown(to, native(from, to, utf8(text))), `${from} -> ${to}`);
  }
  // A long text goes the same way (the worker converts it off the main thread).
  const long = corpusLines(20000, 9).join("\n");
  await choose(page, "unicode", "ala-lc");
  await paste(page, long);
  await outputIs(page, shown("ala-lc", native("unicode", "ala-lc", utf8(long))), "a long text");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("Convert and Ctrl+Enter convert the input", async () => {
  const page = await open();
  await choose(page, "unicode", "iso9985");
  for (const [text, act] of [["Երևան", () => page.click("#convert")], ["Ժողովուրդ", () => page.keyboard.press("Control+Enter")]]) {
    // Set the text without an input event, so only the button or the shortcut converts it.
    await page.evaluate((t) => { document.getElementById("input").value = t; }, text);
    await act();
    await outputIs(page, shown("iso9985", native("unicode", "iso9985", utf8(text))), text);
  }
  await page.close();
});

test("targets the source cannot reach are disabled, as in the window", async () => {
  const page = await open();
  const enabled = () => page.$$eval("#to option:not(:disabled)", (os) => os.map((o) => o.value));
  // The menus offer the command's sources and targets, the schemes added since the markup too.
  const menu = (id) => page.$$eval(`#${id} option`, (os) => os.map((o) => o.value).sort());
  const fromList = await menu("from");
  const side = (i) => [...new Set(native.list().map((p) => p.split(" ")[i]))].sort();
  assert.deepEqual(fromList, side(0));
  assert.deepEqual(await menu("to"), side(1));
  for (const from of fromList) {
    await choose(page, from);
    const reachable = native.list().filter((p) => p.startsWith(`${from} `)).map((p) => p.split(" ")[1]);
    assert.deepEqual((await enabled()).sort(), reachable.sort(), from);
  }
  // A source that cannot reach the chosen target takes one it can reach (Unicode where it can).
  await choose(page, "unicode", "iso9985");
  await page.fill("#input", "Երևան");
  await outputIs(page, "Erewan");
  await choose(page, "vemor");
  assert.equal(await page.inputValue("#to"), "unicode");
  await outputIs(page, shown("unicode", native("vemor", "unicode", utf8("Երևան"))));
  // Swap only where the reverse pair exists.
  await choose(page, "unicode", "bgn-pcgn");
  assert.ok(await page.isDisabled("#swap"));
  await page.close();
});

test("one state on screen: an impossible pair or an error clears the output and disables Copy and Save, its message in view on a phone", async () => {
  const page = await open();
  await page.setViewportSize({ width: 390, height: 844 });
  const cleared = async (why) => {
    assert.equal(await page.inputValue("#output"), "", why);
    assert.ok(await page.isDisabled("#copy"), `${why}: Copy`);
    assert.ok(await page.isDisabled("#save"), `${why}: Save`);
  };
  const inView = (selector) => page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight;
  });
  const converts = async () => {
    await choose(page, "unicode", "iso9985");
    await page.fill("#input", "Երևան");
    await outputIs(page, "Erewan");
    assert.ok(!(await page.isDisabled("#copy")) && !(await page.isDisabled("#save")));
  };
  // An impossible pair, named by the address.
  await converts();
  await page.goto(`${origin}/#from=vemor&to=iso9985`);
  await page.waitForSelector("body[data-ready]");
  await page.fill("#input", "Barev");
  await page.waitForFunction(() => /no conversion/i.test(document.getElementById("status").textContent));
  await cleared("impossible pair");
  assert.ok(await inView("#status"), "the message is in view");
  // ArmSCII-8 chosen for typed text: it is read from files only.
  await converts();
  await choose(page, "armscii8", "unicode");
  await page.waitForFunction(() => /ArmSCII-8 is read from files/.test(document.getElementById("status").textContent));
  await cleared("ArmSCII-8 without a file");
  assert.ok(await inView("#status"), "the ArmSCII-8 message is in view");
  // A file that is not UTF-8.
  await converts();
  await openFile(page, "bad.txt", Buffer.from([0x41, 0xd5, 0x41, 0xff, 0xfe, 0x41]));
  await page.waitForFunction(() => /invalid UTF-8/.test(document.getElementById("problem").textContent));
  await cleared("file error");
  assert.ok(await inView("#problem"), "the file's message is in view");
  await page.close();
});

test("the last pair is remembered; an address that names a pair still wins", async () => {
  const page = await open();
  await choose(page, "iso9985", "armscii8");
  await page.close();
  const again = await browser.newPage();
  await again.goto(`${origin}/`);
  await again.waitForSelector("body[data-ready]");
  assert.deepEqual([await again.inputValue("#from"), await again.inputValue("#to")], ["iso9985", "armscii8"]);
  await again.goto(`${origin}/#from=ala-lc&to=unicode`);
  await again.waitForSelector("body[data-ready]");
  assert.deepEqual([await again.inputValue("#from"), await again.inputValue("#to")], ["ala-lc", "unicode"]);
  await again.evaluate(() => localStorage.clear());
  await again.close();
});

test("a line by each menu says what the chosen scheme is, as the package describes it", async () => {
  const description = Object.fromEntries(hyconv.schemes().map((s) => [s.token, s.description]));
  // The menu's own description: what a screen reader reads with it, and what is shown.
  const note = (page, id) => page.$eval(`#${id}`, (select) => {
    const line = document.getElementById(select.getAttribute("aria-describedby"));
    return line && line.checkVisibility() ? line.textContent : null;
  });
  const page = await open("#from=ALALC-2022&to=utf8");
  for (const [from, to] of [["ala-lc-2022", "unicode"], ["unicode", "bgn-pcgn-1981"], ["armscii8", "ala-lc-2022"], ["vemor", "armscii8"]]) {
    if (from !== "ala-lc-2022") await choose(page, from, to);
    assert.equal(await note(page, "from"), description[from], from);
    assert.equal(await note(page, "to"), description[to], to);
  }
  // The one shown follows the menu when it is not the one just chosen: the swap.
  await page.click("#swap");
  assert.deepEqual([await note(page, "from"), await note(page, "to")], [description.armscii8, description.vemor]);
  await page.close();
});

test("swap reverses the direction and carries the output over", async () => {
  const page = await open();
  await choose(page, "unicode", "hubschmann-meillet");
  await page.fill("#input", "Ժողովուրդ");
  const there = shown("hubschmann-meillet", native("unicode", "hubschmann-meillet", utf8("Ժողովուրդ")));
  await outputIs(page, there);
  await page.click("#swap");
  assert.deepEqual([await page.inputValue("#from"), await page.inputValue("#to")], ["hubschmann-meillet", "unicode"]);
  assert.equal(await page.inputValue("#input"), there);
  await outputIs(page, shown("unicode", native("hubschmann-meillet", "unicode", utf8(there))));
  // ArmSCII-8 output carried over is its bytes: the input shows their letters, read-only.
  await choose(page, "unicode", "armscii8");
  await page.fill("#input", "Ժողովուրդ");
  await outputIs(page, "Ժողովուրդ");
  await page.click("#swap");
  assert.deepEqual([await page.inputValue("#from"), await page.inputValue("#to")], ["armscii8", "unicode"]);
  assert.equal(await page.inputValue("#input"), "Ժողովուրդ");
  assert.ok(await page.$eval("#input", (e) => e.readOnly));
  await outputIs(page, "Ժողովուրդ");
  await page.close();
});

test("the address keeps the pair, and a link opens it (aliases too)", async () => {
  const page = await open();
  await choose(page, "ala-lc-rfc1345", "armscii8");
  assert.equal(new URL(page.url()).hash, "#from=ala-lc-rfc1345&to=armscii8");
  await page.close();
  const linked = await open("#from=HM&to=armscii8");
  assert.deepEqual([await linked.inputValue("#from"), await linked.inputValue("#to")], ["hubschmann-meillet", "armscii8"]);
  await linked.close();
});

test("files: open (button and drop), convert as the command does, save the bytes", async () => {
  const page = await open();
  // An ArmSCII-8 file is read as bytes and shown as its letters, read-only; the saved Unicode is
  // the command's.
  const armscii = native("unicode", "armscii8", utf8(words));
  await choose(page, "armscii8", "unicode");
  await openFile(page, "old.txt", armscii);
  await outputIs(page, shown("unicode", native("armscii8", "unicode", armscii)));
  assert.equal(await page.inputValue("#input"), shown("armscii8", armscii));
  assert.ok(await page.$eval("#input", (e) => e.readOnly));
  let file = await saved(page);
  assert.equal(file.name, "old.unicode.txt");
  assert.ok(file.bytes.equals(native("armscii8", "unicode", armscii)));
  // A UTF-8 file with a byte order mark, dropped on the page, saved as ArmSCII-8 bytes.
  const withBom = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), utf8(`${words}\nԺ😀`)]);
  await choose(page, "unicode", "armscii8");
  await openFile(page, "new.txt", withBom, "drop");
  await outputIs(page, shown("armscii8", native("unicode", "armscii8", withBom)));
  file = await saved(page);
  assert.ok(file.bytes.equals(native("unicode", "armscii8", withBom)), "ArmSCII-8 bytes");
  // Typed text is saved the same way.
  await page.fill("#input", "Երևան");
  await outputIs(page, shown("armscii8", native("unicode", "armscii8", utf8("Երևան"))));
  file = await saved(page);
  assert.ok(file.bytes.equals(native("unicode", "armscii8", utf8("Երևան"))));
  await page.close();
});

test("an opened file sets From to what it reads as, and the status says so", async () => {
  const page = await open();
  await choose(page, "unicode", "iso9985");
  // ArmSCII-8 text once opened as Windows-1252 and saved as UTF-8.
  const misread = utf8(latin1(native("unicode", "armscii8", utf8(words))));
  await openFile(page, "misread.txt", misread);
  await page.waitForFunction(() => /From was set to it/.test(document.getElementById("status").textContent));
  assert.equal(await page.inputValue("#from"), "armscii8-as-cp1252");
  assert.equal(await page.inputValue("#to"), "iso9985");
  await outputIs(page, shown("iso9985", native("armscii8-as-cp1252", "iso9985", misread)));
  await page.close();
});

test("a 20 MB paste goes to the worker, not into the pane: the pane shows its start, Save writes all", { timeout: 120000 }, async () => {
  const page = await open("#from=unicode&to=iso9985");
  const line = "Ժողովուրդը «Սևան» լճի ափին է։ Երևան 2026\n";
  const count = Math.ceil(20e6 / Buffer.byteLength(line));
  await page.evaluate(({ line, count }) => {
    const status = document.getElementById("status");
    window.said = [];
    new MutationObserver(() => window.said.push(status.textContent)).observe(status, { childList: true, characterData: true, subtree: true });
    const data = new DataTransfer();
    data.setData("text/plain", line.repeat(count));
    document.getElementById("input").dispatchEvent(
      new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, { line, count });
  await page.waitForFunction(() => /Copy and Save take the whole output/.test(document.getElementById("status").textContent),
    null, { timeout: 60000 });
  // Progress while it converts, gone once it is done.
  assert.ok((await page.evaluate(() => window.said)).some((t) => /^Converting pasted text… \d+%$/.test(t)), "progress is shown");
  assert.ok(await page.$eval("#progress", (e) => e.hidden));
  const held = await page.$eval("#input", (e) => e.value.length);
  assert.ok(held > 0 && held <= 1 << 16, `the pane holds ${held} characters`);
  assert.ok(await page.$eval("#input", (e) => e.readOnly));
  const expected = native("unicode", "iso9985", utf8(line.repeat(count)));
  const file = await saved(page);
  assert.ok(file.bytes.equals(expected), "Save writes the whole output");
  assert.match(await page.textContent("#input-count"), new RegExp(`^${(count * [...line].length).toLocaleString("en")} characters`));
  await page.close();
});

test("a file too long to show whole: the panes show its start, Save writes all of it", async () => {
  const page = await open();
  await choose(page, "unicode", "vemor");
  const big = Buffer.from(corpusLines(60000, 3).join("\n")); // over a million characters
  await openFile(page, "big.txt", big);
  await page.waitForFunction(() => /Copy and Save take the whole output/.test(document.getElementById("status").textContent));
  assert.ok(await page.$eval("#input", (e) => e.readOnly), "a partly shown file is not edited in the pane");
  const expected = native("unicode", "vemor", big);
  assert.ok(expected.toString("utf8").startsWith(await page.inputValue("#output")));
  const file = await saved(page);
  assert.ok(file.bytes.equals(expected), "the saved output is the whole output");
  // Copy takes the whole output too.
  await browser.grantPermissions(["clipboard-read", "clipboard-write"], { origin });
  await page.click("#copy");
  await page.waitForFunction(() => /whole output was copied/.test(document.getElementById("status").textContent));
  assert.ok((await page.evaluate(() => navigator.clipboard.readText())) === expected.toString("utf8"), "the copied output is the whole output");
  await page.close();
});

test("invalid UTF-8 gets a message with the byte offset and converts nothing", async () => {
  const page = await open();
  await choose(page, "unicode", "iso9985");
  await page.fill("#input", "Երևան");
  await outputIs(page, "Erewan");
  const bad = Buffer.concat([utf8("Երևան\n"), Buffer.from([0xba, 0xf1])]);
  const offset = nativeError("unicode", "iso9985", bad).match(/at byte (\d+)/)[1];
  await openFile(page, "old.txt", bad);
  await page.waitForFunction(() => document.getElementById("problem").textContent !== "");
  assert.match(await page.textContent("#problem"), new RegExp(`old\\.txt: invalid UTF-8 at byte ${offset}`));
  assert.equal(await page.inputValue("#output"), "");
  await page.close();
});

test("text typed while From is ArmSCII-8 is letters: From becomes what it reads as, and the status says so", async () => {
  const page = await open();
  const misread = latin1(native("unicode", "armscii8", utf8(corpusLines(3, 2).join(" "))));
  for (const [text, source] of [["Երևան", "unicode"], [misread, "armscii8-as-cp1252"]]) {
    await choose(page, "armscii8", "iso9985");
    await page.fill("#input", text);
    await outputIs(page, shown("iso9985", native(source, "iso9985", utf8(text))), source);
    assert.equal(await page.inputValue("#from"), source);
    assert.match(await page.textContent("#status"), /not ArmSCII-8 bytes: From was set to/);
    await page.fill("#input", "");
  }
  await page.close();
});

test("characters an ArmSCII-8 target leaves out are counted on the page as the command counts them", async () => {
  const page = await open();
  await choose(page, "unicode", "armscii8");
  for (const text of ["Ա Ж 😀 中", "Ա “x”", "Երևան"]) {
    await page.fill("#input", text);
    await outputIs(page, shown("armscii8", native("unicode", "armscii8", utf8(text))));
    const count = native.leftOut("unicode", "armscii8", utf8(text)) ?? packageLeftOut("unicode", "armscii8", utf8(text));
    const status = await page.textContent("#status");
    if (count === 0) assert.doesNotMatch(status, /left out/, text);
    else {
      const line = native.leftOutLine("unicode", "armscii8", utf8(text));
      assert.ok(status.includes(line ?? `${count} `), `${text}: "${status}" says "${line}"`);
    }
  }
  await page.close();
});

test("keyboard and screen reader: names, focus order, contrast", async () => {
  const page = await open();
  await page.fill("#input", "Barev");  // Copy and Save take focus once there is an output
  await outputIs(page, shown("unicode", native("vemor", "unicode", utf8("Barev"))));
  for (const name of ["From", "To", "Input", "Output"]) {
    assert.equal(await page.getByLabel(name, { exact: false }).count() > 0, true, name);
  }
  for (const name of ["Swap From and To", "Convert", "Open file…", "Copy", "Save…"]) {
    assert.equal(await page.getByRole("button", { name }).count(), 1, name);
  }
  await page.focus("#from");
  const order = [await page.evaluate(() => document.activeElement.id)];
  for (let i = 0; i < 8; i++) {
    await page.keyboard.press("Tab");
    order.push(await page.evaluate(() => document.activeElement.id));
  }
  assert.deepEqual(order, ["from", "swap", "to", "convert", "open", "input", "copy", "save", "output"]);
  // Text against its background: at least 4.5:1 everywhere it matters, light and dark.
  const contrasts = () => page.evaluate(() => {
    const rgb = (c) => c.match(/[\d.]+/g).slice(0, 3).map(Number);
    const lum = ([r, g, b]) => {
      const f = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
      return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
    };
    const bg = (el) => {
      for (let e = el; e; e = e.parentElement) {
        const c = getComputedStyle(e).backgroundColor;
        if (!/rgba\(.*, 0\)$/.test(c) && c !== "transparent") return c;
      }
      return "rgb(255, 255, 255)";
    };
    const out = {};
    for (const sel of ["header p", "label", ".side", "#drop-hint", "#from-note", "#to-note", "#convert", "#open", "#input", "#output", "footer p", "#problem"]) {
      const el = document.querySelector(sel);
      const [a, b] = [lum(rgb(getComputedStyle(el).color)), lum(rgb(bg(el)))];
      out[sel] = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    }
    return out;
  });
  for (const colorScheme of ["light", "dark"]) {
    await page.emulateMedia({ colorScheme });
    for (const [sel, ratio] of Object.entries(await contrasts())) {
      assert.ok(ratio >= 4.5, `${colorScheme} ${sel}: contrast ${ratio.toFixed(2)}`);
    }
  }
  await page.close();
});

// axe-core's rules of WCAG 2.1 A and AA and its best practices, on the page as it stands. It is
// evaluated through the browser's debugging protocol, which the page's script policy allows.
async function axe(page) {
  await page.evaluate(axeSource);
  const found = await page.evaluate(() => window.axe.run(document, {
    runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "best-practice"] },
  }));
  return found.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

test("axe-core finds no violation: desktop and phone, light and dark, with a message shown, and the schemes page", async () => {
  for (const [width, height] of [[1280, 800], [390, 844]]) {
    for (const colorScheme of ["light", "dark"]) {
      const page = await open("#from=unicode&to=armscii8");
      await page.setViewportSize({ width, height });
      await page.emulateMedia({ colorScheme });
      await page.fill("#input", "Երևան, Москва");
      await page.waitForFunction(() => /left out/.test(document.getElementById("status").textContent));
      assert.deepEqual(await axe(page), [], `${width}x${height} ${colorScheme}`);
      await choose(page, "armscii8");
      assert.deepEqual(await axe(page), [], `${width}x${height} ${colorScheme}, ArmSCII-8 chosen`);
      await page.click("#schemes-link");
      await page.waitForSelector("#schemes-and-pairs");
      assert.deepEqual(await axe(page), [], `${width}x${height} ${colorScheme}, the schemes page`);
      await page.close();
    }
  }
});

test("the link under the panes opens the README's words on the schemes: every scheme, with examples", async () => {
  const page = await open();
  await page.click("#schemes-link");
  await page.waitForSelector("#schemes-and-pairs");
  const codes = new Set(await page.$$eval("code", (cs) => cs.map((c) => c.textContent)));
  for (const { token } of hyconv.schemes()) assert.ok(codes.has(token), token);
  // One example each: the pairs' table has an output for every row.
  assert.ok(await page.$$eval("td", (ts) => ts.some((t) => t.textContent === "Z<og.ovowrd")));
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), true);
  await page.close();
});

test("a phone-sized viewport: no sideways scrolling, panes one above the other; screenshots", async () => {
  const shots = join(buildDir, "screenshots");
  mkdirSync(shots, { recursive: true });
  for (const [name, width, height, colorScheme] of [["desktop", 1280, 800, "light"], ["phone", 390, 844, "light"], ["dark", 1280, 800, "dark"]]) {
    const page = await open("#from=unicode&to=iso9985");
    await page.setViewportSize({ width, height });
    await page.emulateMedia({ colorScheme });
    await page.fill("#input", "Ուր ես, Երևան։ Ժողովուրդը «Սևան» լճի ափին է։");
    await outputIs(page, shown("iso9985", native("unicode", "iso9985", utf8("Ուր ես, Երևան։ Ժողովուրդը «Սևան» լճի ափին է։"))));
    const layout = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const notes = ["from-note", "to-note"].map((id) => ({
        box: box(id), size: parseFloat(getComputedStyle(document.getElementById(id)).fontSize),
      }));
      return { scroll: document.documentElement.scrollWidth, input: box("input"), output: box("output"), notes };
    });
    assert.ok(layout.scroll <= width, `${name}: page is ${layout.scroll}px wide`);
    // A word romanised is a word still ("ափին" is "ap'in", not "ap" and "in").
    const wordsUnder = async (id) => (await page.textContent(id)).match(/([\d,]+) words?$/)[1];
    assert.deepEqual([await wordsUnder("#input-count"), await wordsUnder("#output-count")], ["8", "8"], name);
    for (const { box, size } of layout.notes) {
      assert.ok(box.left >= 0 && box.right <= width && box.height > 0 && size >= 14, `${name}: a scheme's line is cut or tiny`);
    }
    if (width < 500) assert.ok(layout.output.top >= layout.input.bottom, "phone: output below input");
    else assert.ok(Math.abs(layout.output.top - layout.input.top) < 2, "desktop: panes side by side");
    await page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
    await page.close();
  }
});

test("a network that takes requests and never answers: the page is ready from its kept files", { timeout: 60000 }, async () => {
  const page = await open("#from=vemor&to=unicode");
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  hanging = [];
  try {
    const started = Date.now();
    await page.reload({ waitUntil: "commit" });
    await page.waitForSelector("body[data-ready]", { timeout: 5000 });
    assert.ok(Date.now() - started < 5000);
    await page.fill("#input", "Barev");
    await outputIs(page, shown("unicode", native("vemor", "unicode", utf8("Barev"))));
  } finally {
    for (const res of hanging) res.destroy();
    hanging = null;
  }
  await page.close();
});

test("no request leaves the page's host, and the page works with no network", { timeout: 60000 }, async () => {
  const page = await open("#from=vemor&to=unicode");
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  const foreign = requests.filter((u) => !u.startsWith(origin) && !u.startsWith("data:") && !u.startsWith("blob:"));
  assert.deepEqual(foreign, []);
  await browser.setOffline(true);
  try {
    await page.reload();
    await page.waitForSelector("body[data-ready]");
    await page.fill("#input", "Barev");
    await outputIs(page, shown("unicode", native("vemor", "unicode", utf8("Barev"))));
    await page.click("#schemes-link");
    await page.waitForSelector("#schemes-and-pairs");
    assert.deepEqual(page.errors.filter((e) => !/ERR_INTERNET_DISCONNECTED/.test(e)), []);
  } finally {
    await browser.setOffline(false);
  }
  await page.close();
});
