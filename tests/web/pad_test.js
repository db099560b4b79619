// The page with a game pad and nothing else: a stand-in for the Gamepad API
// (navigator.getGamepads, installed before the page's scripts run) is the
// pad, with the page's default mapping (keys).
//   node tests/web/pad_test.js PAGE-FOLDER
// From the title the pad opens and leaves the help and the Hall Of Fame,
// starts a game, turns and fires, pauses, opens the help and the Hall Of
// Fame from the pause, plays on, ends the game, spells a name with the
// D-pad and confirms it; the name is first in the saved table and the Hall
// Of Fame shows it after a reload.  Then the page's settings: the volume
// (its control and Ctrl+minus / Ctrl+equals) sets the page's gain and
// leaves the PC's samples as they are, "pause when hidden" stops the PC's
// clock while the page is hidden, fullscreen scales the picture sharp, and
// the pad as the PC's stick (a setting for the next start) is a stick the
// game calibrates.
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const folder = path.resolve(process.argv[2] || "build/web");
const { check, sleep, serve, newProfile, launch, closeBrowser, run, waitUntil, emptyTable } = require("./browser");

// The stand-in pad: the standard mapping's 17 buttons and 4 axes, which the
// test sets through window.testPad.
function standInPad() {
  const pad = { id: "stand-in pad", index: 0, connected: true, mapping: "standard", timestamp: 0,
                buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
                axes: [0, 0, 0, 0] };
  window.testPad = {
    button(n, down) { pad.buttons[n] = { pressed: down, touched: down, value: down ? 1 : 0 }; pad.timestamp++; },
    axis(n, v) { pad.axes[n] = v; pad.timestamp++; }
  };
  navigator.getGamepads = () => [pad, null, null, null];
}

// The standard mapping's buttons.
const B = { a: 0, b: 1, x: 2, y: 3, lb: 4, rb: 5, back: 8, start: 9, up: 12, down: 13, left: 14, right: 15 };

async function canvas(page) {
  return page.evaluate(() => {
    const c = document.getElementById("screen");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let lit = 0, hash = 2166136261;
    // The hash leaves out the lowest sixth (a blinking prompt there).
    const top = 4 * c.width * Math.floor(c.height * 5 / 6);
    for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) lit++;
    for (let i = 0; i < top; i++) hash = Math.imul(hash ^ d[i], 16777619) >>> 0;
    return { w: c.width, h: c.height, lit, hash };
  });
}
const waitFor = (page, what, test, ms) => waitUntil(() => canvas(page), what, test, ms || 8000);
const stats = (page) => page.evaluate(() => kestrionPage.stats());
const padFigures = (page) => page.evaluate(() => kestrionPad.figures());
// A button pressed as a player presses it: long enough for the game, which
// looks once a frame, then a moment before the next.
async function press(page, name, times = 1, gap = 100) {
  for (let i = 0; i < times; i++) {
    await page.evaluate((n) => testPad.button(n, true), B[name]);
    await sleep(90);
    await page.evaluate((n) => testPad.button(n, false), B[name]);
    await sleep(gap);
  }
}
const axis = (page, n, v) => page.evaluate((n, v) => testPad.axis(n, v), n, v);
const isTitle = (s) => s.w === 320 && s.h === 200 && s.lit > 40000;

async function open(browser, url, problems) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  page.on("pageerror", (e) => problems.push("page error: " + e.message));
  page.on("console", (m) => { if (m.type() === "error") problems.push("console error: " + m.text()); });
  await page.evaluateOnNewDocument(standInPad);
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => { const s = kestrionPage.stats(); return s && s.uploads > 0; }, { timeout: 20000 });
  return page;
}

// The first record of a saved table, through the end-to-end tests' reader.
function firstRecord(bytes) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "kestrion-pad-")), "kestrion.dat");
  fs.writeFileSync(file, Buffer.from(bytes));
  const e2e = path.join(__dirname, "../e2e");
  const out = execFileSync("python3", ["-c",
    "import sys; sys.path.insert(0, sys.argv[1]); from score_file import read_scores; " +
    "r = read_scores(sys.argv[2]); print(repr(r[0][0]) if r else 'None')", e2e, file]).toString().trim();
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  return out;
}

async function main() {
  const { server, url } = await serve(folder);
  const profile = newProfile();
  const problems = [];
  let browser = null;
  try {
    browser = await launch(profile);
    // An empty table, so that any score enters it.
    let page = await open(browser, url, problems);
    await page.evaluate(async (bytes) => {
      FS.writeFile("/save/kestrion.dat", new Uint8Array(bytes));
      await new Promise((r, e) => FS.syncfs(false, (err) => (err ? e(err) : r())));
    }, Array.from(emptyTable()));
    await page.close();
    page = await open(browser, url, problems);
    const f0 = await padFigures(page);
    check(f0.came === 1 && f0.playing === 0 && f0.settings.pad === "keys", "the pad is found, as keys by default",
          JSON.stringify(f0));

    const title = await waitFor(page, "the title screen", isTitle, 15000);
    // Y is the help (text), Back leaves it; X the Hall Of Fame.
    await press(page, "y");
    await waitFor(page, "the help from the title (Y)", (s) => s.w === 640 && s.h === 400);
    await press(page, "back");
    await waitFor(page, "the title again after Back", (s) => isTitle(s) && (!title || s.hash === title.hash));
    await press(page, "x");
    await sleep(1500);
    const emptyHall = await canvas(page);
    check(emptyHall.w === 320 && (!title || emptyHall.hash !== title.hash), "the Hall Of Fame from the title (X)");
    await press(page, "back");
    await waitFor(page, "the title after the Hall Of Fame", isTitle);

    // Start is Enter on the title, A is Enter in the device question.
    await press(page, "start", 1, 300);
    await press(page, "a");
    await waitFor(page, "play on the 640 x 480 screen", (s) => s.w === 640 && s.h === 480, 5000);
    await sleep(1000);
    // Turning left with the stick while firing volleys with A.
    await axis(page, 0, -1);
    for (let v = 0; v < 12; v++) await press(page, "a", 3, 40);
    await axis(page, 0, 0);
    await sleep(300);
    // Start pauses: the picture stands still; help and Hall Of Fame from
    // there come back to it.
    await press(page, "start", 1, 600);
    const p1 = await canvas(page);
    await sleep(500);
    const p2 = await canvas(page);
    check(p1.w === 640 && p1.hash === p2.hash, "Start pauses the game");
    await press(page, "y");
    await waitFor(page, "the help from the pause", (s) => s.w === 640 && s.h === 400);
    await press(page, "back");
    await waitFor(page, "the pause again after the help", (s) => s.w === 640 && s.h === 480 && s.hash === p2.hash);
    await press(page, "x");
    await waitFor(page, "the Hall Of Fame from the pause", (s) => s.w === 320);
    await press(page, "back");
    await waitFor(page, "the pause again after the Hall Of Fame", (s) => s.w === 640 && s.h === 480 && s.hash === p2.hash);
    await press(page, "start", 1, 600);
    const r1 = await stats(page);
    await sleep(400);
    const r2 = await stats(page);
    check(r2.paced > r1.paced + 5, "Start goes on with the game", (r2.paced - r1.paced) + " frames");

    // RB ends the game; the name "PAD" with the D-pad: P is 16 steps up
    // from A, then A one step, then D four; Start confirms.
    await press(page, "rb");
    await sleep(4500);
    const asked = await page.evaluate(() => kestrionTouch.figures().scene);
    check(asked === "name", "the page reads the name field as a name asked for", asked);
    await press(page, "up", 16);
    await press(page, "right");
    await press(page, "up", 1);
    await press(page, "a");
    await press(page, "up", 4);
    await press(page, "start", 1, 1500);
    await press(page, "b", 1, 300);
    await waitFor(page, "the title screen after the game", isTitle, 15000);
    await page.waitForFunction(() => !kestrionPage.stats().writing, { timeout: 10000 })
      .catch(() => check(false, "the saves are written back to the browser's storage"));
    const saved = await page.evaluate(() => Array.from(FS.readFile("/game/kestrion.dat")));
    const first = firstRecord(saved);
    check(/'PAD'\)$/.test(first) && !/^\(0,/.test(first), "the name spelled with the D-pad is first in the table", first);
    await page.close();

    // After a reload the Hall Of Fame (X) shows it.
    page = await open(browser, url, problems);
    await waitFor(page, "the title screen after the reload", isTitle, 15000);
    await press(page, "x");
    await sleep(1500);
    const hall = await canvas(page);
    check(hall.w === 320 && hall.hash !== emptyHall.hash, "the Hall Of Fame after the reload shows the new score");
    await press(page, "back");
    await waitFor(page, "the title after the Hall Of Fame", isTitle);

    // The volume: the control and the two keys set the page's gain, kept
    // in the page's storage; the PC's samples stay as they were (still
    // sound at 0 %), and the PC never sees the keys.
    // Sharp scaling in fullscreen: the title's 320 x 200 at 960 x 720 is
    // prescaled three times with whole pixels (960 x 600), then smoothly.
    await page.setViewport({ width: 960, height: 720 });
    await page.click("#fullscreen");
    await page.waitForFunction(() => kestrionPad.figures().sharp, { timeout: 5000 })
      .catch(() => check(false, "fullscreen"));
    await sleep(300);
    const sharp = await page.evaluate(() => {
      const f = kestrionPad.figures(), s = document.getElementById("sharp"), c = document.getElementById("screen");
      const sd = s.getContext("2d").getImageData(0, 0, s.width, s.height).data;
      const cd = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      let differ = 0;
      for (let y = 0; y < c.height; y += 7)
        for (let x = 0; x < c.width; x += 5)
          for (let k = 0; k < 3; k++)
            if (sd[((y * f.prescale + 1) * s.width + x * f.prescale + 1) * 4 + k] !== cd[(y * c.width + x) * 4 + k]) differ++;
      const r = s.getBoundingClientRect();
      return { prescale: f.prescale, size: f.sharpSize.join(" x "), shown: r.width + " x " + r.height, differ,
               screenHidden: getComputedStyle(c).opacity === "0" };
    });
    check(sharp.prescale === 3 && sharp.size === "960 x 600" && sharp.shown === "960 x 720" && sharp.differ === 0 &&
          sharp.screenHidden, "fullscreen shows the picture prescaled by whole pixels and scaled to 4:3", JSON.stringify(sharp));
    await page.evaluate(() => document.exitFullscreen());
    await page.setViewport({ width: 1024, height: 768 });
    await sleep(300);
    check(!(await padFigures(page)).sharp, "out of fullscreen the picture is the canvas's own again");

    await page.$eval("#volume", (e) => { e.value = 30; e.dispatchEvent(new Event("input")); });
    let f = await padFigures(page);
    check(f.gain !== null && Math.abs(f.gain - 0.3) < 1e-6 && f.settings.volume === 30, "the volume control sets the page's gain", f.gain);
    await page.keyboard.down("Control");
    await page.keyboard.press("Minus");
    await page.keyboard.press("Minus");
    await page.keyboard.press("Equal");
    await page.keyboard.up("Control");
    f = await padFigures(page);
    check(Math.abs(f.gain - 0.2) < 1e-6, "Ctrl+minus and Ctrl+equals turn it down and up by a tenth", f.gain);
    for (let k = 0; k < 3; k++) {
      await page.keyboard.down("Control");
      await page.keyboard.press("Minus");
      await page.keyboard.up("Control");
    }
    await press(page, "start", 1, 300);  // a game, for its sound
    await press(page, "a", 1, 1500);
    const s1 = await stats(page);
    await sleep(1500);
    const s2 = await stats(page);
    f = await padFigures(page);
    check(f.gain === 0 && s2.audioState === "running" && s2.loud > s1.loud,
          "at 0 % the page is silent while the PC's samples are sound as before",
          "gain " + f.gain + ", " + (s2.loud - s1.loud) + " frames of sound from the PC");
    const kept = await page.evaluate(() => JSON.parse(localStorage.getItem("kestrion.settings")).volume);
    check(kept === 0, "the volume is kept in the page's storage", kept);

    // Pause when hidden: off, the clock goes on while the page is hidden;
    // on, it stands still and goes on when the page comes back.
    const hide = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    const clockWhileHidden = async () => {
      await hide(true);
      const a = await stats(page);
      await sleep(800);
      const b = await stats(page);
      await hide(false);
      return (b.clock - a.clock) / 1193182;
    };
    const wentBefore = (await padFigures(page)).went;
    const goesOn = await clockWhileHidden();
    await sleep(200);
    const back = await padFigures(page);
    check(back.went === wentBefore + 1 && back.playing === 0, "the hidden page lets go of the pad, and it plays again on return",
          JSON.stringify({ went: back.went, came: back.came }));
    check(goesOn > 0.5, "without the setting the PC's clock goes on while the page is hidden", goesOn.toFixed(2) + " s");
    await page.click("#pause-hidden");
    check((await padFigures(page)).settings.pauseHidden, "the setting is on after a click");
    const stands = await clockWhileHidden();
    check(stands < 0.1, "with it the PC's clock stands still while the page is hidden", stands.toFixed(2) + " s");
    const c1 = await stats(page);
    await sleep(500);
    const c2 = await stats(page);
    check((c2.clock - c1.clock) / 1193182 > 0.3, "and goes on when the page is back");
    await page.close();
    // Both settings are there after a reload.
    page = await open(browser, url, problems);
    f = await padFigures(page);
    check(f.settings.pauseHidden && f.settings.volume === 0 && (await page.$eval("#volume", (e) => e.value)) === "0",
          "the page's settings come back after a reload", JSON.stringify(f.settings));
    // The pad as the PC's stick, from the next start: the right stick takes
    // the pointer onto Joystick in the device question, Start answers, and
    // the stick's calibration (text) asks for its corners.
    await page.select("#pad-mapping", "stick");
    await page.close();
    page = await open(browser, url, problems);
    f = await padFigures(page);
    check(f.settings.pad === "stick", "the stick mapping is kept in the page's storage", f.settings.pad);
    await waitFor(page, "the title screen with the stick mapping", isTitle, 15000);
    await press(page, "start", 1, 300);
    await axis(page, 2, 1);
    await sleep(400);
    await axis(page, 2, 0);
    await sleep(100);
    await press(page, "start");
    await waitFor(page, "the stick's calibration after Joystick is chosen", (s) => s.w === 640 && s.h === 400);
    await page.close();
  } finally {
    server.kill();
    await closeBrowser(browser, profile);
  }
  check(problems.length === 0, "no errors on the page", problems.join("; ") || undefined);
}

run(main, "the page with a game pad");
