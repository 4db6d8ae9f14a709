// The page in headless Chromium (Debian's, driven by puppeteer-core):
//
//   node web/tests/browser_test.mjs OUT NATIVE_CELLAN [--decks N] [--seed S] [--fuzz N]
//
// OUT is web/build.sh's folder, NATIVE_CELLAN the native program. Cases:
// - equality: the gallery and N seeded decks of tests/differential through
//   the one-file page opened from disk (cellan.html), and the gallery through
//   index.html on a static server on the loopback, each against the native
//   program run on the same deck with the same typed answers: report,
//   console text, standard error and exit status byte for byte, the JSON
//   summary byte for byte (where the lattice member differs, it and the
//   notes drawn from it are compared apart and counted);
// - the form, filled for three gallery materials, gives the gallery's report;
// - a pasted deck, and an opened deck file, run as they stand; the
//   downloads hold the report's exact bytes and the summary;
// - refused fields show their reasons beside the field and run nothing;
// - the plot has one stick per listed reflection, and the report's groups;
// - a link with the form's values reopens the same form;
// - robustness: seeded random values in every field give a run or refusals
//   beside the fields, never an error in the page.
// Prints "N passed, M failed" and exits 1 on any failure.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";
import { formOfDeck } from "./deck_form.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args.splice(i, 2)[1] : fallback;
};
const deckCount = +option("--decks", "1000");
const seed = +option("--seed", "20261222");
const fuzzCount = +option("--fuzz", "200");
const [outDir, nativeProgram] = args.map((a) => path.resolve(a));
if (!outDir || !nativeProgram) {
  console.error("usage: browser_test.mjs OUT NATIVE_CELLAN [--decks N] [--seed S] [--fuzz N]");
  process.exit(2);
}

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) ++passed;
  else {
    ++failed;
    console.log("FAILED: " + what);
  }
}

// ---- the native program's answers -----------------------------------------
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "cellan-browser-"));
function nativeRun(deckBytes, index) {
  const dir = path.join(scratch, String(index));
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, "deck.txt"), deckBytes);
  const p = spawnSync(nativeProgram, ["--json", "summary.json"], { cwd: dir, input: "deck.txt\nreport.txt\n",
                                                                   env: { PATH: process.env.PATH } });
  const read = (name) => (fs.existsSync(path.join(dir, name)) ? fs.readFileSync(path.join(dir, name)) : Buffer.alloc(0));
  return { exitStatus: p.status, console: p.stdout, stderr: p.stderr, report: read("report.txt"),
           summary: read("summary.json") };
}

// The JSON lattice member goes through the platform's libm, so it is
// compared apart: where it differs, the notes drawn from it may differ too,
// and the rest is compared without both. Elsewhere every byte counts.
const latticeOf = (text) => { try { return JSON.stringify(JSON.parse(text).lattice); } catch (e) { return ""; } };
function withoutLattice(text) {
  try {
    const json = JSON.parse(text);
    delete json.lattice;
    delete json.notes;
    return JSON.stringify(json);
  } catch (e) {
    return text;
  }
}
const withoutNotes = (text) => text.split(/(?<=\n)/).filter((l) => !l.startsWith("cellan: note: ")).join("");

const gallery = fs.readdirSync(path.join(root, "examples")).filter((n) => n.endsWith(".deck")).sort()
  .map((n) => ({ name: n.replace(/\.deck$/, ""), bytes: fs.readFileSync(path.join(root, "examples", n)) }));
const generator = spawnSync("python3", ["-c",
  "import json, sys; sys.path.insert(0, sys.argv[1]); import deck_generator; " +
  "print(json.dumps(deck_generator.decks(int(sys.argv[2]), int(sys.argv[3]))))",
  path.join(root, "tests", "differential"), String(seed), String(deckCount)], { maxBuffer: 1 << 30 });
if (generator.status !== 0) throw new Error("deck_generator: " + generator.stderr);
const generated = JSON.parse(generator.stdout).map((text, i) => ({ name: "deck " + i, bytes: Buffer.from(text, "utf8") }));

// ---- the browser --------------------------------------------------------------
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "cellan-chromium-"));
const flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile];
if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
                                         args: flags, userDataDir: profile });
const pageErrors = [];
const requestsOut = [];
async function openPage(url) {
  const page = await browser.newPage();
  page.on("pageerror", (e) => pageErrors.push(String(e)));
  page.on("request", (r) => {
    const u = r.url();
    if (!u.startsWith("file:") && !u.startsWith("data:") && !u.startsWith("blob:") && !u.startsWith(serverOrigin))
      requestsOut.push(u);
  });
  await page.goto(url, { waitUntil: "load" });
  await page.evaluate(() => window.cellanPage.ready);
  return page;
}

// index.html with its files, from a static server on the loopback.
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".css": "text/css" };
const server = http.createServer((request, response) => {
  const file = path.join(outDir, path.normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)));
  if (!file.startsWith(outDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const serverOrigin = "http://127.0.0.1:" + server.address().port;

const singleFile = pathToFileURL(path.join(outDir, "cellan.html")).href;
const onePage = await openPage(singleFile);
const servedPage = await openPage(serverOrigin + "/index.html");

// ---- equality -----------------------------------------------------------------
let latticeDiffers = 0;
async function compareDecks(page, decks, label) {
  let agree = 0;
  const batch = 50;
  for (let start = 0; start < decks.length; start += batch) {
    const part = decks.slice(start, start + batch);
    const results = await page.evaluate(async (items) => {
      const out = [];
      for (const d of items) out.push(await window.cellanPage.runBytes(d, "deck.txt", "report.txt"));
      return out;
    }, part.map((d) => d.bytes.toString("latin1")));
    part.forEach((d, i) => {
      const want = nativeRun(d.bytes, label + "-" + (start + i));
      const got = results[i];
      let wantJson = want.summary.toString("latin1"), gotJson = got.summary;
      let wantErr = want.stderr.toString("latin1"), gotErr = got.stderr;
      if (latticeOf(wantJson) !== latticeOf(gotJson)) {
        ++latticeDiffers;
        [wantJson, gotJson] = [withoutLattice(wantJson), withoutLattice(gotJson)];
        [wantErr, gotErr] = [withoutNotes(wantErr), withoutNotes(gotErr)];
      }
      const differences = [];
      if (want.exitStatus !== got.exitStatus) differences.push("exit status");
      if (want.console.toString("latin1") !== got.console) differences.push("console");
      if (wantErr !== gotErr) differences.push("standard error");
      if (want.report.toString("latin1") !== got.report) differences.push("report");
      if (wantJson !== gotJson) differences.push("JSON summary");
      if (differences.length === 0) ++agree;
      else if (agree + 20 > start + i) console.log(label + ": " + d.name + ": " + differences.join(", ") + " differ");
    });
  }
  console.log(label + ": " + agree + " of " + decks.length + " decks give the native bytes");
  check(agree === decks.length, label + ": every deck gives the native bytes");
}

await compareDecks(onePage, gallery, "gallery, cellan.html from disk");
await compareDecks(servedPage, gallery, "gallery, index.html served");
if (deckCount > 0) await compareDecks(onePage, generated, "generated decks, cellan.html from disk");
console.log("JSON lattice member: " + latticeDiffers + " runs differ from the native one (compared apart)");

// The time of one gallery deck with its JSON summary: the first run in a
// fresh page, then the best of 20.
const quartzBytes = gallery.find((g) => g.name === "quartz").bytes.toString("latin1");
{
  const fresh = await openPage(singleFile + "#" + new URLSearchParams(formOfDeck(Buffer.from(quartzBytes, "latin1"))));
  const first = await fresh.evaluate(() => window.cellanPage.lastResult());
  console.log("quartz with its JSON, the run as a fresh page opens on its link: " + first.milliseconds.toFixed(1) + " ms");
  await fresh.close();
}
const quartz = gallery.find((g) => g.name === "quartz");
const times = await onePage.evaluate(async (d) => {
  const t = [];
  for (let i = 0; i < 20; ++i) t.push((await window.cellanPage.runBytes(d, "quartz.deck", "quartz.report")).milliseconds);
  return t;
}, quartz.bytes.toString("latin1"));
times.sort((a, b) => a - b);
console.log("quartz with its JSON in the page: best " + times[0].toFixed(1) + " ms, median " +
            times[10].toFixed(1) + " ms");

// ---- the form -----------------------------------------------------------------
async function fillForm(page, values) {
  // The check boxes first: the matrix is open for typing only with its section.
  const entries = Object.entries(values).sort(([a], [b]) => (/^s\d$/.test(b) ? 1 : 0) - (/^s\d$/.test(a) ? 1 : 0));
  for (const [name, value] of entries) {
    const selector = "#f-" + name;
    const kind = await page.$eval(selector, (e) => e.type);
    if (await page.$eval(selector, (e) => e.matches(":disabled"))) {
      await page.$eval(selector, (e, v) => { e.value = v; }, value);
    } else if (kind === "checkbox") {
      if ((await page.$eval(selector, (e) => e.checked)) !== (value === "1")) await page.click(selector);
    } else if (kind === "select-one") {
      await page.select(selector, value);
    } else {
      await page.$eval(selector, (e) => { e.value = ""; });
      if (value !== "") await page.type(selector, value);
    }
  }
}

// The run's result, or null when the form refused its values.
async function submitForm(page) {
  const before = await page.evaluate(() => window.cellanPage.runCount());
  await page.click("#run-form");
  await page.waitForFunction((n) => window.cellanPage.runCount() !== n || !!document.querySelector(".refusal:not(:empty)"),
                             { timeout: 10000 }, before);
  return page.evaluate((n) => (window.cellanPage.runCount() !== n ? window.cellanPage.lastResult() : null), before);
}

const formPage = await openPage(singleFile);
for (const name of ["quartz", "rutile", "forsterite"]) {
  const deck = gallery.find((g) => g.name === name);
  await formPage.reload({ waitUntil: "load" });
  await formPage.evaluate(() => window.cellanPage.ready);
  const wavelength = formOfDeck(deck.bytes).wavelength;
  const values = formOfDeck(deck.bytes);
  delete values.wavelength;
  await fillForm(formPage, values);
  // The wavelength through its preset when it has one.
  const preset = await formPage.$eval("#f-source", (s, w) => [...s.options].some((o) => o.value === w), wavelength);
  if (preset) await formPage.select("#f-source", wavelength);
  else await fillForm(formPage, { wavelength });
  const result = await submitForm(formPage);
  const want = fs.readFileSync(path.join(root, "examples", name + ".report")).toString("latin1");
  check(result && result.report === want, "the form filled for " + name + " gives examples/" + name + ".report");

  // The link reopens the same form.
  const link = formPage.url();
  const reopened = await openPage(link);
  const same = await reopened.evaluate(() => [...document.querySelectorAll("#deck-form input, #deck-form select")]
    .map((e) => e.type === "checkbox" ? e.checked : e.value).join("|"));
  const original = await formPage.evaluate(() => [...document.querySelectorAll("#deck-form input, #deck-form select")]
    .map((e) => e.type === "checkbox" ? e.checked : e.value).join("|"));
  check(same === original && link.includes("#"), "a link with the values of " + name + " reopens the same form");

  // One stick per listed reflection.
  const sticks = await formPage.$$eval("#plot .stick", (s) => s.length);
  const listed = (want.match(/^ +\d+ +-?\d+ +-?\d+ +-?\d+ +\d*\.\d+ +\d*\.\d+\r$/gm) || []).length;
  check(sticks > 0 && sticks === listed, name + ": the plot has one stick per listed reflection (" + sticks + " of " + listed + ")");
  // Every group but the last is closed in the report by its sentence.
  const groups = await formPage.$$eval("#plot g.group", (g) => g.length);
  const closed = (want.match(/CORRESPOND {2}TO THE SAME D NUMBER/g) || []).length;
  check(groups === closed + 1, name + ": the plot marks the report's equal-d groups (" + groups + " of " + (closed + 1) + ")");
  await reopened.close();
}

// A pasted deck runs as it stands.
{
  const deck = gallery.find((g) => g.name === "silicon");
  await formPage.$eval("#deck-text", (e, text) => { e.value = text; }, deck.bytes.toString("latin1"));
  const before = await formPage.evaluate(() => window.cellanPage.runCount());
  await formPage.click("#run-deck");
  await formPage.waitForFunction((n) => window.cellanPage.runCount() !== n, { timeout: 10000 }, before);
  const result = await formPage.evaluate(() => window.cellanPage.lastResult());
  const want = fs.readFileSync(path.join(root, "examples", "silicon.report")).toString("latin1");
  check(result.report === want, "a pasted deck (silicon) gives examples/silicon.report");
}

// A deck file opened from the page runs as it stands, its bytes unchanged.
{
  const before = await formPage.evaluate(() => window.cellanPage.runCount());
  const chooser = await formPage.$("#deck-file");
  await chooser.uploadFile(path.join(root, "examples", "zircon.deck"));
  await formPage.waitForFunction((n) => window.cellanPage.runCount() !== n, { timeout: 10000 }, before);
  const result = await formPage.evaluate(() => window.cellanPage.lastResult());
  const want = fs.readFileSync(path.join(root, "examples", "zircon.report")).toString("latin1");
  check(result.report === want, "an opened deck file (zircon) gives examples/zircon.report");
}

// The download buttons give the report's exact bytes, and the summary.
{
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "cellan-downloads-"));
  const session = await formPage.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await formPage.click("#download-report");
  await formPage.click("#download-json");
  const wanted = ["zircon.report", "zircon.json"];
  for (let i = 0; i < 100 && !wanted.every((n) => fs.existsSync(path.join(downloads, n))); ++i)
    await new Promise((r) => setTimeout(r, 100));
  const report = path.join(downloads, "zircon.report"), summary = path.join(downloads, "zircon.json");
  check(fs.existsSync(report) && fs.readFileSync(report).equals(fs.readFileSync(path.join(root, "examples", "zircon.report"))),
        "the report's download holds the exact bytes of examples/zircon.report");
  let parsed = null;
  try { parsed = JSON.parse(fs.readFileSync(summary, "utf8")); } catch (e) { parsed = null; }
  check(parsed !== null && parsed.schema === "cellan-summary", "the JSON download is the run's summary");
  fs.rmSync(downloads, { recursive: true, force: true });
}

// Refused fields: the reason beside the field, and no run.
{
  const cases = [
    { field: "a", value: "12345.6789012", says: "too many digits" },
    { field: "b", value: "-5.0", says: "cannot be negative" },
    { field: "range", value: "4", says: "from 0 to 3" },
    { field: "hmax", value: "1000", says: "too many digits" },
    { field: "wavelength", value: "1,5406", says: "decimal number" },
    { field: "title", value: "x".repeat(81), says: "too long" },
  ];
  // A link can carry what no control offers: a centring code outside 1 to 4.
  {
    const page = await openPage(singleFile + "#centring=7");
    const message = await page.$eval("#e-centring", (e) => e.textContent);
    check(message.includes("choose a centring"), "a link with centring 7 is refused beside the field (" + message + ")");
    await page.close();
  }
  for (const c of cases) {
    await formPage.reload({ waitUntil: "load" });
    await formPage.evaluate(() => window.cellanPage.ready);
    await fillForm(formPage, { [c.field]: c.value });
    const result = await submitForm(formPage);
    const message = await formPage.$eval("#e-" + c.field, (e) => e.textContent);
    check(result === null && message.includes(c.says),
          "\"" + c.value.slice(0, 20) + "\" in " + c.field + " is refused beside it (" + message + ")");
  }
}

// Robustness: seeded random values in every field.
{
  let state = seed >>> 0;
  const random = () => ((state = (Math.imul(state, 1664525) + 1013904223) >>> 0) / 2 ** 32);
  const pieces = ["", " ", "0", "1", "-", "+", ".", "5", "9999999999", "1e5", "nan", "Infinity", "-0.0", "0.000001",
                  "12.5", "3", "-1", "\u00e9", "\t", "'", "\"", "<b>", "99", "1.", ".5", "0x10", "1 2"];
  const names = await formPage.$$eval("#deck-form input:not([type=checkbox])", (e) => e.map((x) => x.name));
  let runs = 0, refusals = 0, silent = 0;
  const errorsBefore = pageErrors.length;
  for (let i = 0; i < fuzzCount; ++i) {
    // The page's own default form with one to three fields changed.
    const values = {};
    for (let changed = 1 + Math.floor(random() * 3); changed > 0; --changed) {
      let text = "";
      for (let k = random() < 0.6 ? 1 : 2 + Math.floor(random() * 2); k > 0; --k)
        text += pieces[Math.floor(random() * pieces.length)];
      values[names[Math.floor(random() * names.length)]] = text;
    }
    await formPage.evaluate((v) => {
      window.cellanPage.setForm({ s2: "1" });
      for (const [k, x] of Object.entries(v)) document.getElementById("f-" + k).value = x;
    }, values);
    const outcome = await formPage.evaluate(async () => {
      const before = window.cellanPage.runCount();
      document.getElementById("run-form").click();
      await window.cellanPage.ready;
      await new Promise((r) => setTimeout(r, 0));
      const refused = document.querySelectorAll(".refusal:not(:empty)").length;
      return { ran: window.cellanPage.runCount() !== before, refused };
    });
    if (outcome.ran) ++runs;
    else if (outcome.refused > 0) ++refusals;
    else ++silent;
  }
  console.log("robustness: " + fuzzCount + " random forms: " + runs + " ran, " + refusals + " refused beside a field, " +
              silent + " neither");
  check(silent === 0 && pageErrors.length === errorsBefore, "random form values give a run or a refusal, never an error");
}

// index.html opened from disk cannot read its .wasm file, and says what to open.
{
  const page = await openPage(pathToFileURL(path.join(outDir, "index.html")).href);
  const message = await page.$eval("#e-form", (e) => e.textContent);
  check(message.includes("cellan.html"), "index.html opened from disk points to cellan.html (" + message + ")");
  await page.close();
}

check(pageErrors.length === 0, "no error in the page: " + pageErrors.slice(0, 3).join("; "));
check(requestsOut.length === 0, "the page asks nothing of any other place: " + requestsOut.slice(0, 3).join(" "));

await browser.close();
server.close();
fs.rmSync(scratch, { recursive: true, force: true });
fs.rmSync(profile, { recursive: true, force: true });
console.log(passed + " passed, " + failed + " failed");
process.exit(failed === 0 ? 0 : 1);
