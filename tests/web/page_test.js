// The web page in a real browser: the system's chromium, driven over its
// debugging protocol, loads the page from a server on 127.0.0.1 and plays.
//   node tests/web/page_test.js PAGE-FOLDER [SCREENSHOT.png]
// Checks, in order: the page loads without an error and asks for a key for
// sound; the logo, then the title appear on the canvas; Enter and K start a
// game on the 640 x 480 screen; sound runs after the key without an underrun;
// 36.4 frames a second reach the canvas while the machine keeps time with the
// wall clock; the turn keys turn the ship and Space fires; a score entered
// in the Hall Of Fame is still in the game's folder after a reload; stored
// entries that are not the game's readable save files are left as they are
// and reported, and the good ones beside them are restored; Esc, Y ends the
// game with the page's message, and a key or a click starts it again; a
// second page is told that the game is open in the first, takes it over,
// and gets the first page's last save.  No request may leave the page's
// origin.
"use strict";
const path = require("path");

const folder = path.resolve(process.argv[2] || "build/web");
const screenshot = process.argv[3] || "";
const PIT_HZ = 1193182;

const { check, sleep, serve, newProfile, launch, closeBrowser, run, waitUntil, biggestCluster, emptyTable, storage } =
  require("./browser");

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

async function open(browser, url, origin, problems, noWait) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  page.on("pageerror", (e) => problems.push("page error: " + e.message));
  page.on("console", (m) => { if (m.type() === "error") problems.push("console error: " + m.text()); });
  page.on("requestfailed", (r) => problems.push("request failed: " + r.url()));
  page.on("request", (r) => {
    if (!r.url().startsWith(origin) && !r.url().startsWith("data:")) problems.push("request off the origin: " + r.url());
  });
  page.warnings = [];
  page.on("console", (m) => { if (m.type() === "warn" || m.type() === "warning") page.warnings.push(m.text()); });
  await page.goto(url, { waitUntil: "load" });
  if (!noWait) await running(page);
  return page;
}
// The program runs on the page and has put a picture on the canvas.
const running = (page) =>
  page.waitForFunction(() => { const s = kestrionPage.stats(); return s && s.state === "running" && s.uploads > 0; },
                       { timeout: 20000 });

const gameFile = (page, name) =>
  page.evaluate((name) => { try { return Array.from(FS.readFile("/game/" + name)); } catch (e) { return null; } }, name);
const statusText = (page) => page.$eval("#status", (e) => e.textContent);
async function waitForStatus(page, what, pattern, ms) {
  const until = Date.now() + ms;
  for (;;) {
    const text = await statusText(page);
    if (pattern.test(text)) return text;
    if (Date.now() > until) {
      check(false, what, "the page says " + JSON.stringify(text));
      return null;
    }
    await sleep(100);
  }
}
const writtenBack = (page) =>
  page.waitForFunction(() => !kestrionPage.stats().writing, { timeout: 10000 })
    .then(() => true, () => check(false, "the saves are written back to the browser's storage"));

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
    // (Up to three tries: a hunter that comes out just then is no shot.)
    const tries = [];
    for (let t = 0; t < 3; t++) {
      const calm = await away();
      const unprompted = await appearing(calm, 250);
      await tap(page, "Space");
      const fired = await appearing(calm, 400);
      tries.push(unprompted + " new pixels without it, " + fired + " with it");
      if (fired >= 2 * unprompted + 20) break;
      tries[t] += " (" + (t < 2 ? "again" : "no shot seen") + ")";
      await sleep(300);
    }
    check(!/no shot seen/.test(tries.join()), "Space fires a shot", tries.join("; "));
    // The canvas, put together from the rectangles that changed, is the
    // program's picture pixel for pixel, and, whenever the screen has not
    // changed since the last upload, a whole picture of the screen rendered
    // anew.  Looked at twenty times over two seconds of play, after the
    // ship's checks: those want the start of play, before a hunter of the
    // ship's colour comes out.
    const exact = await page.evaluate(async () => {
      const out = { looks: 0, host: 0, current: 0, fresh: 0, first: "" };
      const c = document.getElementById("screen");
      const g = c.getContext("2d");
      const same = (d, rgb) => {
        for (let i = 0, n = 0; n < rgb.length; i += 4, n++) {
          const p = rgb[n];
          if (d[i] !== ((p >> 16) & 255) || d[i + 1] !== ((p >> 8) & 255) || d[i + 2] !== (p & 255) || d[i + 3] !== 255)
            return "pixel " + (n % c.width) + "," + ((n / c.width) | 0);
        }
        return "";
      };
      for (let k = 0; k < 20; k++) {
        await new Promise((r) => setTimeout(r, 100));
        const q = Module._kestrion_picture_check() >> 2, m = Module.HEAP32;
        const w = m[q], h = m[q + 1];
        if (w !== c.width || h !== c.height) { out.first = out.first || "canvas " + c.width + " x " + c.height + ", picture " + w + " x " + h; continue; }
        const d = g.getImageData(0, 0, w, h).data;
        out.looks++;
        const host = same(d, new Uint32Array(Module.HEAPU8.buffer, m[q + 2], w * h));
        if (!host) out.host++; else out.first = out.first || "host's picture differs at " + host;
        if (m[q + 4]) {
          out.current++;
          const fresh = same(d, new Uint32Array(Module.HEAPU8.buffer, m[q + 3], w * h));
          if (!fresh) out.fresh++; else out.first = out.first || "a fresh picture differs at " + fresh;
        }
      }
      return out;
    });
    check(exact.looks === 20 && exact.host === 20 && exact.current >= 5 && exact.fresh === exact.current,
          "the canvas shows the program's picture exactly",
          exact.host + " of " + exact.looks + " looks show the host's picture, " + exact.fresh + " of " + exact.current +
          " with the screen unchanged show a fresh picture of it" + (exact.first ? "; " + exact.first : ""));
    const parted = await stats(page);
    check(parted.uploadPixels / parted.uploads < 640 * 480 / 2, "play's uploads are the parts that changed",
          Math.round(parted.uploadPixels / parted.uploads) + " pixels an upload on average");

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
    // firing volleys), F10 ends it, a name goes in.  Beside the table, the
    // storage holds entries the page must leave alone: settings without
    // contents, a key outside the save folder, and a data file of the
    // game's.
    const shippedTitle = await gameFile(page, "ksnttl.lcr");
    const junk = Array.from(Buffer.from("not a picture"));
    const bad = [
      { key: "/save/kestrion.cfg", value: { mode: 33188 } },
      { key: "/game/ksnttl.lcr", value: { mode: 33188, contents: junk } },
      { key: "/save/ksnttl.lcr", value: { mode: 33188, contents: junk } },
    ];
    await storage(page, [{ key: "/save/kestrion.dat", value: { mode: 33188, contents: Array.from(emptyTable()) } }, ...bad]);
    await page.close();
    page = await open(browser, url, origin, problems);
    check((await gameFile(page, "kestrion.dat") || []).join() === Array.from(emptyTable()).join(),
          "the stored table is restored beside entries that cannot be");
    check((await gameFile(page, "ksnttl.lcr") || []).join() === shippedTitle.join(),
          "a stored data file does not replace the one that came with the page");
    const note = await page.$eval("#note", (e) => (e.offsetHeight > 0 ? e.textContent : ""));
    check(bad.every((b) => note.includes(JSON.stringify(b.key))), "the page shows which entries it left as they are", note);
    check(page.warnings.some((w) => /not restored/.test(w) && w.includes('"/save/kestrion.cfg" without contents')),
          "the console names them too", page.warnings.join(" | "));
    // The Hall Of Fame of the title screen (F2), its picture as a hash.
    // (The title is far brighter than the table: F2 is pressed again if the
    // title, busy on a loaded machine, has not taken it yet.)
    const onTable = (s) => lit(s) > 3000 && lit(s) < 30000;
    const table = async (what) => {
      await tap(page, "F2");
      for (let t = 0; t < 2 && !onTable(await canvas(page)); t++) {
        const until = Date.now() + 2500;
        while (Date.now() < until && !onTable(await canvas(page))) await sleep(100);
        if (!onTable(await canvas(page))) await tap(page, "F2");
      }
      await sleep(1000);  // the whole table is drawn
      const shot = await canvas(page, true);
      if (process.env.WEB_TEST_SHOTS) await page.screenshot({ path: process.env.WEB_TEST_SHOTS + "/" + what.replace(/\W+/g, "_") + ".png" });
      await tap(page, "Escape");
      await waitFor(page, "the title after " + what, (s) => s.w === 320 && lit(s) > 40000, 10000);
      check(onTable(shot), what, shot.lit + " lit pixels");
      return shot.hash;
    };
    const savedFile = async () => ((await storage(page))["/save/kestrion.dat"] || {}).contents || [];
    await waitFor(page, "the title screen after the reload", (s) => s.w === 320 && lit(s) > 40000, 15000);
    const emptyHall = await table("the Hall Of Fame of the empty table");
    // A game that scores (on a loaded machine a game of volleys may hit
    // nothing, and then the table does not ask for a name: one more game, up
    // to four).
    const congratulated = () => page.evaluate(() => {
      const c = document.getElementById("screen");
      const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      let field = 0;  // the dark grey of the field the name goes in (1440 pixels; the table without it has 133)
      for (let i = 0; i < d.length; i += 4) if (d[i] === 85 && d[i + 1] === 85 && d[i + 2] === 85) field++;
      return field > 800;
    });
    let before = null;
    for (let game = 1; game <= 4; game++) {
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
      if (!before) before = await savedFile();
      await tap(page, "F10");
      await sleep(4000);
      if (await congratulated()) break;
      if (game === 4) check(false, "a game that scores", "four games scored nothing");
      else console.log("     (game " + game + " scored nothing: one more)");
      // Through the table to the title.
      for (let k = 0; k < 10 && !(await canvas(page).then((s) => s.w === 320 && lit(s) > 40000)); k++) {
        await tap(page, "x");
        await sleep(1000);
      }
    }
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
    await writtenBack(page);
    await page.close();

    page = await open(browser, url, origin, problems);
    const restored = await gameFile(page, "kestrion.dat");
    check((restored || []).join() === after.join(), "the saved table is back in the game's folder after a reload");
    await waitFor(page, "the title screen after the second reload", (s) => s.w === 320 && lit(s) > 40000, 15000);
    check(await table("the Hall Of Fame after the reload") === newHall, "the new score is in the Hall Of Fame after a reload");

    // Esc, Y: the program exits (and saves its settings); the page says it
    // has ended, over the text screen the program left, and a key, or a
    // click on the message, loads the game again with its saved files.  The
    // settings whose stored entry could not be read are not stored over it.
    const ways = [
      { how: "a key", act: () => tap(page, "Space") },
      { how: "a click", act: () => page.click("#status") },
    ];
    for (const way of ways) {
      await tap(page, "Escape");
      await sleep(800);
      const asked = await canvas(page);
      await tap(page, "y");
      const ended = await page.waitForFunction(() => {
        const s = document.getElementById("status"), c = document.getElementById("screen").getBoundingClientRect();
        return s.textContent === "Kestrion has ended. Click or press a key to play again." &&
               getComputedStyle(s).display !== "none" && document.elementFromPoint(c.x + c.width / 2, c.y + c.height / 2) === s;
      }, { timeout: 10000 }).then(() => true, () => false);
      check(ended, "Esc, Y: the page says the game has ended (before " + way.how + ")", JSON.stringify(await statusText(page)));
      const last = await canvas(page);
      check(last.w !== asked.w && lit(last) < 2000, "the exit question is gone from the canvas",
            "asked on " + asked.w + " x " + asked.h + ", ended on " + last.w + " x " + last.h + " with " + lit(last) + " lit pixels");
      if (process.env.WEB_TEST_SHOTS) await page.screenshot({ path: process.env.WEB_TEST_SHOTS + "/ended.png" });
      // Nothing of the page calls into the finished program: its exports
      // count their calls while keys, the mouse and the page's figures are
      // used, and the sound would ask for more.
      await page.evaluate(() => {
        window.callsAfterEnd = [];
        for (const name of Object.keys(Module).filter((n) => /^_kestrion_/.test(n)))
          Module[name] = () => { window.callsAfterEnd.push(name); return 0; };
      });
      await page.keyboard.down("Shift");
      await page.mouse.move(300, 300);
      await page.mouse.move(320, 310);
      await page.keyboard.up("Shift");
      await page.evaluate(() => { window.dispatchEvent(new Event("blur")); kestrionPage.stats(); });
      await sleep(300);
      const calls = await page.evaluate(() => window.callsAfterEnd);
      check(calls.length === 0, "nothing calls into the program after its end", calls.join(", ") || undefined);
      await writtenBack(page);
      const kept = await storage(page);
      check(bad.every((b) => JSON.stringify(kept[b.key]) === JSON.stringify({ contents: b.value.contents || null, mode: 33188 })),
            "the entries the page could not restore are still stored as they were", JSON.stringify(kept["/save/kestrion.cfg"]));
      await sleep(700);  // a key that comes with the end does not count
      const reloaded = page.waitForNavigation({ waitUntil: "load", timeout: 15000 }).then(() => true, () => false);
      await way.act().catch((e) => check(false, way.how + " on the ended page", e.message));
      check(await reloaded, way.how + " after the end loads the page again");
      await running(page).catch(() => check(false, "the program runs again after " + way.how));
      const again = await waitFor(page, "the title screen after " + way.how, (s) => s.w === 320 && lit(s) > 40000, 15000);
      if (again) check(true, "the title screen after " + way.how, lit(again) + " lit pixels");
      check((await gameFile(page, "kestrion.dat") || []).join() === after.join(), "the saved table is kept over " + way.how);
    }

    // Two pages on one address: the second is told that the game is open in
    // the first and offered to take it over; the first then stops, saves
    // (its settings, at the exit) and says so, and the second starts with
    // what the first saved.  The first, started again, asks in its turn.
    // (Without the unreadable settings now, so that they are saved.)
    await storage(page, [], ["/save/kestrion.cfg"]);
    await page.reload({ waitUntil: "load" });
    await running(page).catch(() => check(false, "the program runs after a reload"));
    await waitFor(page, "the title screen on the first page", (s) => s.w === 320 && lit(s) > 40000, 15000);
    const second = await open(browser, url, origin, problems, true);
    const offer = await waitForStatus(second, "the second page is told the game is open in another tab",
                                      /open in another tab/, 10000);
    if (offer) check(true, "the second page is told the game is open in another tab", JSON.stringify(offer));
    if (process.env.WEB_TEST_SHOTS) await second.screenshot({ path: process.env.WEB_TEST_SHOTS + "/asked.png" });
    check(!(await second.evaluate(() => kestrionPage.stats())), "the second page does not start the program meanwhile");
    await second.click("#status button");
    const stopped = await waitForStatus(page, "the first page says it stopped and saved", /played in another tab now/, 10000);
    if (stopped) check(true, "the first page says it stopped and saved", JSON.stringify(stopped));
    if (process.env.WEB_TEST_SHOTS) await page.screenshot({ path: process.env.WEB_TEST_SHOTS + "/taken.png" });
    await running(second).then(() => check(true, "the second page takes over and runs the game"),
                               () => check(false, "the second page takes over and runs the game"));
    const handed = await storage(second);
    const cfg = (handed["/save/kestrion.cfg"] || {}).contents;
    check(!!cfg && cfg.length > 0 && (await gameFile(second, "kestrion.cfg") || []).join() === cfg.join(),
          "the second page starts with the settings the first saved as it stopped", cfg ? cfg.length + " bytes" : "none stored");
    check((await gameFile(second, "kestrion.dat") || []).join() === after.join(), "and with the saved table");
    await sleep(700);
    const back = page.waitForNavigation({ waitUntil: "load", timeout: 15000 }).then(() => true, () => false);
    await tap(page, "Space");
    if (await back) {
      const asks = await waitForStatus(page, "the first page, started again, asks in its turn", /open in another tab/, 10000);
      if (asks) check(true, "the first page, started again, asks in its turn");
    } else {
      check(false, "a key on the stopped page loads it again");
    }
    await second.close();
    await page.close();
  } finally {
    server.kill();
    await closeBrowser(browser, profile);
  }
  check(problems.length === 0, "no errors and no request off the origin", problems.join("; ") || undefined);
}

run(main, "the page");
