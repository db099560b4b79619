// The web page in a real browser: the system's chromium, driven over its
// debugging protocol, loads the page from a server on 127.0.0.1 and plays.
//   node tests/web/page_test.js PAGE-FOLDER [SCREENSHOT.png]
// Checks, in order: the page loads without an error and asks for a key for
// sound; the logo, then the title appear on the canvas; Enter and K start a
// game on the 640 x 480 screen; sound runs after the key without an underrun;
// 36.4 frames a second reach the canvas while the machine keeps time with the
// wall clock; the turn keys turn the ship and Space fires; a score entered
// in the Hall Of Fame is still in the game's folder after a reload.  No
// request may leave the page's origin.
"use strict";
const path = require("path");

const folder = path.resolve(process.argv[2] || "build/web");
const screenshot = process.argv[3] || "";
const PIT_HZ = 1193182;

const { check, sleep, serve, newProfile, launch, closeBrowser, run, waitUntil, biggestCluster, emptyTable } = require("./browser");

// What the canvas shows: its size, how many pixels are lit, where the
// pixels of the ship's colour are ("x,y"), and a hash of the picture.  Worked out in the page, so that
// reading the picture holds the page up for a moment only.
const CYAN = [85, 255, 255];
async function canvas(page, withHash) {
  return page.evaluate((rgb, withHash) => {
    const c = document.getElementById("screen");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let lit = 0;
    const cyan = [];
    for (let i = 0, n = 0; i < d.length; i += 4, n++) {
      if (d[i] | d[i + 1] | d[i + 2]) lit++;
      if (d[i] === rgb[0] && d[i + 1] === rgb[1] && d[i + 2] === rgb[2]) cyan.push((n % c.width) + "," + ((n / c.width) | 0));
    }
    // The hash leaves out the lowest sixth of the screen (the Hall Of
    // Fame's last-score line and its blinking prompt).
    let hash = 2166136261;
    const top = withHash ? 4 * c.width * Math.floor(c.height * 5 / 6) : 0;
    for (let i = 0; i < top; i++) hash = Math.imul(hash ^ d[i], 16777619) >>> 0;
    return { w: c.width, h: c.height, lit, cyan, hash };
  }, CYAN, !!withHash);
}
const lit = (shot) => shot.lit;
function inBox(p, box) {
  const [x, y] = p.split(",").map(Number);
  return x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3];
}
// The ship's colour inside `box` [x0, y0, x1, y1] (or outside it).
const pixelsOf = (shot, box, outside) => shot.cyan.filter((p) => inBox(p, box) !== !!outside);
const waitFor = (page, what, test, ms) => waitUntil(() => canvas(page), what, test, ms);
// A key held as a player holds it: long enough for the game, which looks at
// the keys once a frame, to see it down.
const tap = (page, key) => page.keyboard.press(key, { delay: 60 });
const stats = (page) => page.evaluate(() => kestrionPage.stats());

async function open(browser, url, origin, problems) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  page.on("pageerror", (e) => problems.push("page error: " + e.message));
  page.on("console", (m) => { if (m.type() === "error") problems.push("console error: " + m.text()); });
  page.on("requestfailed", (r) => problems.push("request failed: " + r.url()));
  page.on("request", (r) => {
    if (!r.url().startsWith(origin) && !r.url().startsWith("data:")) problems.push("request off the origin: " + r.url());
  });
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => { const s = kestrionPage.stats(); return s && s.uploads > 0; }, { timeout: 20000 });
  return page;
}

async function main() {
  const { server, url } = await serve(folder);
  const origin = url.replace(/\/$/, "");
  const profile = newProfile();
  const problems = [];
  let browser = null;
  try {
    // Inside the try: a chromium that cannot start still leaves no server
    // and no profile behind.
    browser = await launch(profile);
    let page = await open(browser, url, origin, problems);
    const started = Date.now();
    check(await page.$eval("#sound", (e) => e.textContent === "click or press a key for sound" &&
                                          getComputedStyle(e).visibility === "visible"),
          "the page asks for a key or click for sound");
    check(await page.$eval("h1", (e) => e.textContent) === "Kestrion", "the page names the game");

    // The logo (a sparse picture on the 320 x 200 screen), then the title.
    const logo = await waitFor(page, "the logo", (s) => s.w === 320 && s.h === 200 && lit(s) > 1000 && lit(s) < 30000, 8000);
    if (logo) check(Date.now() - started < 5000, "the logo comes first", lit(logo) + " lit pixels");
    const title = await waitFor(page, "the title screen", (s) => s.w === 320 && lit(s) > 40000, 15000);
    if (title) check(true, "the title screen", lit(title) + " lit pixels");

    // Enter, then K for the keyboard: play on the 640 x 480 screen.
    await tap(page, "Enter");
    await sleep(600);
    await tap(page, "k");
    const play = await waitFor(page, "play", (s) => s.w === 640 && s.h === 480, 5000);
    await sleep(1000);  // the ship comes in
    check(await page.$eval("#sound", (e) => e.classList.contains("on")), "the sound line goes once a key was pressed");
    if (play) check(true, "play on the 640 x 480 screen", lit(play) + " lit pixels");
    const scrolled = await page.evaluate(() => window.scrollX + window.scrollY);
    check(scrolled === 0, "the keys do not scroll the page", scrolled);

    // The ship (cyan, at the lower left): still without a key, turned by
    // a held Left.
    const all = pixelsOf(await canvas(page), [0, 0, 639, 479]);
    let ship = biggestCluster(all);
    const xs = ship.map((p) => +p.split(",")[0]), ys = ship.map((p) => +p.split(",")[1]);
    const box = [Math.min(...xs) - 12, Math.min(...ys) - 12, Math.max(...xs) + 12, Math.max(...ys) + 12];
    ship = all.filter((p) => inBox(p, box));
    check(ship.length > 20, "the ship is on the screen", ship.length + " pixels");
    await sleep(400);
    const still = pixelsOf(await canvas(page), box);
    const moved = (x, y) => x.filter((p) => !y.includes(p)).length + y.filter((p) => !x.includes(p)).length;
    check(moved(ship, still) <= 4, "the ship stays as it is without a key", moved(ship, still) + " pixels changed");
    await page.keyboard.down("ArrowLeft");
    await sleep(500);
    await page.keyboard.up("ArrowLeft");
    await sleep(100);
    const turned = pixelsOf(await canvas(page), box);
    check(turned.length > 20 && moved(still, turned) > 20, "Left turns the ship", moved(still, turned) + " pixels changed");
    // Space fires: a shot of the ship's colour away from the ship.
    // Space fires: pixels of the ship's colour appear away from it, far more
    // than appear without a key (the stars stand still; a hunter may come
    // out of the fortress meanwhile).
    const away = async () => pixelsOf(await canvas(page), box, true);
    const appearing = async (base, ms) => {
      const seen = new Set();
      for (const until = Date.now() + ms; Date.now() < until;) {
        for (const p of await away()) if (!base.includes(p)) seen.add(p);
        await sleep(50);
      }
      return seen.size;
    };
    const calm = await away();
    const unprompted = await appearing(calm, 250);
    await tap(page, "Space");
    const fired = await appearing(calm, 400);
    check(fired >= 2 * unprompted + 20, "Space fires a shot",
          unprompted + " new pixels without it, " + fired + " with it");
    // Frames and time over five seconds of play.
    await sleep(500);
    const a = await stats(page);
    await sleep(5000);
    const b = await stats(page);
    const seconds = (b.wallMs - a.wallMs) / 1000;
    const fps = (b.paced - a.paced) / seconds;
    check(Math.abs(fps - 36.4) < 1, "the game makes 36.4 frames a second", fps.toFixed(2));
    // The display shows them: the refreshes that brought a new picture.
    const shown = (b.frames - a.frames) / seconds;
    check(shown >= 34 && shown <= Math.min(61, (b.refreshes - a.refreshes) / seconds + 0.5),
          "new pictures at every frame, at most one a display refresh", shown.toFixed(2) + " a second, " +
          ((b.uploads - a.uploads) / seconds).toFixed(2) + " uploads");
    const ratio = (b.clock - a.clock) / PIT_HZ / seconds;
    check(Math.abs(ratio - 1) < 0.02, "the machine keeps time with the wall clock", ratio.toFixed(4));
    check(b.audioState === "running", "the audio context runs", b.audioState + " at " + b.audioRate + " Hz");
    const played = (b.played - a.played) / b.audioRate / seconds;
    check(Math.abs(played - 1) < 0.05, "sound flows at the context's rate", played.toFixed(3));
    check(b.loud > 0, "the sound is not silence", b.loud + " frames");
    // In steady play the queue never runs dry.  (Loading a game is a long
    // step of the page's own thread, after which the machine catches up with
    // the wall clock: on a busy machine the sound may miss a moment there,
    // which the count before the five seconds shows.)
    check(b.underruns === a.underruns, "no underrun in play", (b.underruns - a.underruns) + " (" + a.underruns +
          " before, since the first key)");

    if (screenshot) await page.screenshot({ path: screenshot });

    // A score that survives a reload: an empty table goes into the browser's
    // storage and the page is loaded again; a game scores on it (turning and
    // firing volleys), F10 ends it, a name goes in.
    await page.evaluate(async (bytes) => {
      FS.writeFile("/save/kestrion.dat", new Uint8Array(bytes));
      await new Promise((r, e) => FS.syncfs(false, (err) => (err ? e(err) : r())));
    }, Array.from(emptyTable()));
    await page.close();
    page = await open(browser, url, origin, problems);
    // The Hall Of Fame of the title screen (F2), its picture as a hash.
    const table = async (what) => {
      await tap(page, "F2");
      await sleep(1500);
      const shot = await canvas(page, true);
      if (process.env.WEB_TEST_SHOTS) await page.screenshot({ path: process.env.WEB_TEST_SHOTS + "/" + what.replace(/\W+/g, "_") + ".png" });
      await tap(page, "Escape");
      await sleep(1000);
      check(shot.lit > 3000, what, shot.lit + " lit pixels");
      return shot.hash;
    };
    const savedFile = () => page.evaluate(() => { try { return Array.from(FS.readFile("/save/kestrion.dat")); } catch (e) { return []; } });
    await waitFor(page, "the title screen after the reload", (s) => s.w === 320 && lit(s) > 40000, 15000);
    const emptyHall = await table("the Hall Of Fame of the empty table");
    await tap(page, "Enter");
    await sleep(600);
    await tap(page, "k");
    await waitFor(page, "play after the reload", (s) => s.w === 640, 5000);
    await sleep(1000);
    await page.keyboard.down("k");
    for (let v = 0; v < 12; v++) {
      for (let t = 0; t < 3; t++) { await tap(page, "Space"); await sleep(20); }
      await sleep(40);
    }
    await page.keyboard.up("k");
    await sleep(500);
    const before = await savedFile();
    await tap(page, "F10");
    await sleep(4000);
    if (process.env.WEB_TEST_SHOTS) await page.screenshot({ path: process.env.WEB_TEST_SHOTS + "/congrats.png" });
    for (const ch of "webtest") { await tap(page, ch); await sleep(80); }
    await tap(page, "Enter");
    await sleep(1500);
    if (process.env.WEB_TEST_SHOTS) await page.screenshot({ path: process.env.WEB_TEST_SHOTS + "/entered.png" });
    await tap(page, "x");  // the table ends at any key; x does nothing on the title
    await waitFor(page, "the title screen after the game", (s) => s.w === 320 && lit(s) > 40000, 15000);
    const after = await savedFile();
    check(after.length > 0 && after.join() !== before.join(), "the table with the new score is saved",
          before.length + " bytes before, " + after.length + " after");
    const newHall = await table("the Hall Of Fame with the new score");
    check(newHall !== emptyHall, "the Hall Of Fame shows the new score");
    // Every save is written back to the browser's storage before the page goes.
    await page.waitForFunction(() => !kestrionPage.stats().writing, { timeout: 10000 })
      .catch(() => check(false, "the saves are written back to the browser's storage"));
    await page.close();

    page = await open(browser, url, origin, problems);
    const restored = await page.evaluate(() => Array.from(FS.readFile("/game/kestrion.dat")));
    check(restored.join() === after.join(), "the saved table is back in the game's folder after a reload");
    await waitFor(page, "the title screen after the second reload", (s) => s.w === 320 && lit(s) > 40000, 15000);
    check(await table("the Hall Of Fame after the reload") === newHall, "the new score is in the Hall Of Fame after a reload");
    await page.close();
  } finally {
    server.kill();
    await closeBrowser(browser, profile);
  }
  check(problems.length === 0, "no errors and no request off the origin", problems.join("; ") || undefined);
}

run(main, "the page");
