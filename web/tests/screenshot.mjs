// The page on the gallery's quartz deck, run from its form, as a picture:
//
//   node web/tests/screenshot.mjs OUT PNG
//
// opens OUT/cellan.html from disk in headless Chromium with the quartz
// values in its address (as a shared link would), runs the form and saves
// the results in view.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";
import { formOfDeck } from "./deck_form.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const [outDir, png] = process.argv.slice(2).map((a) => path.resolve(a));
const values = formOfDeck(fs.readFileSync(path.join(root, "examples", "quartz.deck")));
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "cellan-chromium-"));
const flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile];
if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
                                         args: flags, userDataDir: profile });
const page = await browser.newPage();
await page.setViewport({ width: 1100, height: 1000 });
await page.goto(pathToFileURL(path.join(outDir, "cellan.html")).href + "#" + new URLSearchParams(values), { waitUntil: "load" });
await page.evaluate(() => window.cellanPage.ready);
const before = await page.evaluate(() => window.cellanPage.runCount());
await page.click("#run-form");
await page.waitForFunction((n) => window.cellanPage.runCount() > n, {}, before);
await page.evaluate(() => document.getElementById("results-heading").scrollIntoView());
await page.screenshot({ path: png });
await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
console.log("wrote " + png);
