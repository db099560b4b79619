// The web page on a phone: the system's chromium with a 390 x 844 touch
// screen (and the same on its side, 844 x 390), driven by touches alone
// (CDP Input.dispatchTouchEvent), text through the page's field as a phone's
// keyboard gives it.
//   node tests/web/phone_test.js PAGE-FOLDER [SCREENSHOT-FOLDER]
// Each way up, in a browser profile of its own and at the same time: the
// logo and the title; a tap on Start and one on Keyboard in the device
// question; the touch controls beside the picture, big enough for a thumb;
// turning, thrusting and firing at once until the score goes up; the page
// in the background stops the PC's clock and its sound; pause and go on
// with the pause control; the menu control ends the game; a name typed
// through the page's field is in the Hall Of Fame after a reload.  Then the
// manifest is accepted, the service worker is active, a new build replaces
// the old set as a whole, and with the web server stopped a reload still
// plays.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");

const folder = path.resolve(process.argv[2] || "build/web");
const shots = process.argv[3] || "";
const PIT_HZ = 1193182;

const { check, sleep, serve, newProfile, launch, closeBrowser, run, waitUntil, biggestCluster, emptyTable, storage } =
  require("./browser");

// The canvas: its size, the lit pixels, the pixels of the ship's colour
// ("x,y"), and of the rectangle `box` [x0, y0, x1, y1] (all of it when none
// is given) a hash, the lit and the bright pixels, and the columns that have
// a bright pixel.
async function canvas(page, box) {
  return page.evaluate((box) => {
    const c = document.getElementById("screen");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const [x0, y0, x1, y1] = box || [0, 0, c.width - 1, c.height - 1];
    let lit = 0, boxLit = 0, bright = 0, hash = 2166136261;
    const columns = new Set();
    const cyan = [];
    for (let i = 0, n = 0; i < d.length; i += 4, n++) {
      const x = n % c.width, y = (n / c.width) | 0;
      if (d[i] | d[i + 1] | d[i + 2]) lit++;
      if (d[i] === 85 && d[i + 1] === 255 && d[i + 2] === 255) cyan.push(x + "," + y);
      if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
        for (let k = 0; k < 3; k++) hash = Math.imul(hash ^ d[i + k], 16777619) >>> 0;
        if (d[i] | d[i + 1] | d[i + 2]) boxLit++;
        if (Math.max(d[i], d[i + 1], d[i + 2]) > 150) { bright++; columns.add(x); }
      }
    }
    return { w: c.width, h: c.height, lit, boxLit, bright, brightColumns: columns.size, cyan, hash };
  }, box || null);
}
const waitFor = (page, what, test, ms) => waitUntil(() => canvas(page), what, test, ms);
const isTitle = (s) => s.w === 320 && s.h === 200 && s.lit > 40000;
// The ship (the largest group of its colour's pixels) and the box round it.
function shipBox(pixels) {
  const best = biggestCluster(pixels);
  const xs = best.map((p) => +p.split(",")[0]), ys = best.map((p) => +p.split(",")[1]);
  return { size: best.length, box: [Math.min(...xs) - 12, Math.min(...ys) - 12, Math.max(...xs) + 12, Math.max(...ys) + 12] };
}
const stats = (page) => page.evaluate(() => kestrionPage.stats());
const figures = (page) => page.evaluate(() => kestrionTouch.figures());

// Fingers on the screen, through the browser's touch input.  Every event
// lists the touches that stay down.  The browser takes a shorter list as
// the first finger lifted, so fingers are lifted in the order they came
// down, or all at once.
class Fingers {
  constructor(cdp) { this.cdp = cdp; this.down_ = new Map(); }
  points() { return [...this.down_].map(([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 8, radiusY: 8 })); }
  async down(id, p) {
    this.down_.set(id, p);
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: this.points() });
  }
  async move(id, p) {
    this.down_.set(id, p);
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: this.points() });
  }
  async up(id) {
    if ([...this.down_.keys()][0] !== id) throw new Error("finger " + id + " is not the first one down");
    this.down_.delete(id);
    const rest = this.points();
    await this.cdp.send("Input.dispatchTouchEvent", { type: rest.length ? "touchMove" : "touchEnd", touchPoints: rest });
  }
  async allUp() {
    this.down_.clear();
    await this.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  }
  async tap(p, ms) {
    await this.down(9, p);
    await sleep(ms || 40);
    await this.up(9);
  }
}
const rectOf = (page, sel) => page.$eval(sel, (e) => {
  const r = e.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
           shown: getComputedStyle(e).display !== "none" && r.width > 0 };
});
const middle = (r) => ({ x: r.left + r.width / 2, y: r.top + r.height / 2 });
// The middle of pixel (x, y) of the PC's screen, on the page.
async function onPicture(page, x, y) {
  const r = await rectOf(page, "#screen");
  const [w, h] = await page.$eval("#screen", (c) => [c.width, c.height]);
  return { x: r.left + (x + 0.5) * r.width / w, y: r.top + (y + 0.5) * r.height / h };
}
async function control(fingers, page, id, ms) {
  await fingers.tap(middle(await rectOf(page, "#touch-" + id)), ms || 80);
}
async function menuKey(fingers, page, label, shot) {
  await control(fingers, page, "menu");
  await sleep(150);
  if (shot) await page.screenshot({ path: shot });
  const items = await page.$$eval("#touch-keys .item", (els) => els.map((e) => {
    const r = e.getBoundingClientRect();
    return { text: e.textContent, x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }));
  const item = items.find((i) => i.text.startsWith(label + " "));
  if (!check(!!item, "the menu control offers " + label)) return;
  await fingers.tap(item, 80);
}

async function open(context, url, origin, viewport, problems, tag) {
  const page = await context.newPage();
  await page.setViewport({ ...viewport, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  page.on("pageerror", (e) => problems.push(tag + ": page error: " + e.message));
  page.on("console", (m) => { if (m.type() === "error") problems.push(tag + ": console error: " + m.text()); });
  page.on("request", (r) => {
    if (!r.url().startsWith(origin)) problems.push(tag + ": request off the origin: " + r.url());
  });
  await page.goto(url, { waitUntil: "load" });
  return page;
}
const started = (page, what) =>
  page.waitForFunction(() => { const s = kestrionPage.stats(); return s && s.uploads > 0; }, { timeout: 20000 })
    .then(() => true, () => check(false, what + ": the program starts", "no picture within 20 s"));

// The Hall Of Fame through the menu control, as a hash of its picture
// without the last lines (the last score and the blinking prompt); a tap
// leaves it.
async function hallOfFame(page, fingers, what) {
  await menuKey(fingers, page, "F2");
  await sleep(1500);
  const shot = await canvas(page, [0, 0, 319, 165]);
  await fingers.tap(await onPicture(page, 160, 100));
  check(shot.lit > 3000, what, shot.lit + " lit pixels");
  await waitFor(page, "the title after " + what, isTitle, 5000);
  return shot.hash;
}

// From the title to play: a tap on Start, then one on Keyboard.
async function startGame(page, fingers, tag) {
  await fingers.tap(await onPicture(page, 32, 147));
  await sleep(800);
  await fingers.tap(await onPicture(page, 108, 112));
  return waitFor(page, tag + ": play on the 640 x 480 screen", (s) => s.w === 640 && s.h === 480, 5000);
}

async function phone(browser, url, origin, way, problems) {
  const context = await browser.createBrowserContext();
  const viewport = way === "portrait" ? { width: 390, height: 844 } : { width: 844, height: 390, isLandscape: true };
  const page = await open(context, url, origin, viewport, problems, way);
  const cdp = await page.createCDPSession();
  const fingers = new Fingers(cdp);
  const name = way === "portrait" ? "Thumb" : "Sideways";
  const say = (ok, what, detail) => check(ok, way + ": " + what, detail);
  if (!(await started(page, way))) return { context, page };

  await waitFor(page, way + ": the logo", (s) => s.w === 320 && s.lit > 1000 && s.lit < 30000, 8000);
  // The empty table, in the browser's storage and in the game's folder
  // (the Hall Of Fame reads the file at every visit).
  await storage(page, [{ key: "/save/kestrion.dat", value: { mode: 33188, contents: Array.from(emptyTable()) } }]);
  await page.evaluate((bytes) => FS.writeFile("/game/kestrion.dat", new Uint8Array(bytes)), Array.from(emptyTable()));
  await waitFor(page, way + ": the title", isTitle, 15000);
  say(!(await figures(page)).touched, "no touch controls before a touch");
  // The first touch brings the controls; the Hall Of Fame as it is.
  await fingers.tap({ x: 5, y: 5 });
  await sleep(200);
  const emptyHall = await hallOfFame(page, fingers, way + ": the Hall Of Fame of the empty table");

  const play = await startGame(page, fingers, way);
  if (!play) return { context, page };
  await sleep(1200);  // the ship comes in
  const f = await figures(page);
  say(f.role === "play", "the controls are the game's", f.role);
  say(f.fullscreen !== "" && f.wakeLock !== "", "fullscreen and the wake lock were asked for",
      f.fullscreen + ", " + f.wakeLock);
  say((await stats(page)).audioState === "running", "the sound runs after the first tap");

  // The controls: beside the picture, on the screen, big enough for a thumb.
  const picture = await rectOf(page, "#screen");
  const ratio = picture.width / picture.height;
  say(Math.abs(ratio - 4 / 3) < 0.01, "the picture is 4:3", picture.width.toFixed(1) + " x " + picture.height.toFixed(1));
  const fill = way === "portrait" ? picture.width / viewport.width : picture.height / viewport.height;
  say(fill > 0.99, "the picture is as large as the screen allows", (fill * 100).toFixed(1) + " %");
  for (const id of ["left", "right", "thrust", "fire", "pause", "menu"]) {
    const r = await rectOf(page, "#touch-" + id);
    const apart = r.right <= picture.left || r.left >= picture.right || r.bottom <= picture.top || r.top >= picture.bottom;
    const inside = r.left >= 0 && r.top >= 0 && r.right <= viewport.width && r.bottom <= viewport.height;
    say(r.shown && r.width >= 48 && r.height >= 48 && apart && inside, "the " + id + " control",
        r.width.toFixed(0) + " x " + r.height.toFixed(0) + " at " + r.left.toFixed(0) + "," + r.top.toFixed(0));
  }
  const view = await page.evaluate(() => [window.scrollX + window.scrollY, window.visualViewport.scale,
                                           document.documentElement.scrollHeight - window.innerHeight]);
  say(view[0] === 0 && view[1] === 1 && view[2] <= 0, "nothing scrolls or zooms", view.join(", "));
  if (shots) await page.screenshot({ path: path.join(shots, "phone-" + way + ".png") });

  // Turning: the left control turns the ship, and a slide of the thumb to
  // the right one turns it back.
  const all = await canvas(page);
  const ship = shipBox(all.cyan);
  say(ship.size > 20, "the ship is on the screen", ship.size + " pixels");
  const before = await canvas(page, ship.box);
  const left = middle(await rectOf(page, "#touch-left")), right = middle(await rectOf(page, "#touch-right"));
  await fingers.down(1, left);
  await sleep(400);
  const turned = await canvas(page, ship.box);
  await fingers.move(1, right);
  await sleep(400);
  await fingers.up(1);
  say(turned.hash !== before.hash, "the left control turns the ship");

  // The page in the background stops the PC's clock and its sound, and
  // they go on where they were.
  const hide = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await hide(true);
  await sleep(300);
  const a = await stats(page);
  await sleep(700);
  const b = await stats(page);
  await hide(false);
  const tb = Date.now();
  await sleep(700);
  const c = await stats(page);
  say(b.clock - a.clock < PIT_HZ / 50 && b.audioState === "suspended", "away, the clock and the sound stop",
      ((b.clock - a.clock) / PIT_HZ * 1000).toFixed(1) + " ms of machine time in 0.7 s, sound " + b.audioState);
  const back = (c.clock - b.clock) / PIT_HZ / ((Date.now() - tb) / 1000);
  say(back > 0.8 && back < 1.05 && c.audioState === "running", "back, they go on where they were",
      back.toFixed(3) + " s of machine time a second, sound " + c.audioState);

  // Turning, thrusting and firing at once until the score (the top left of
  // the screen) goes up: it gains a digit.
  const scoreBox = [0, 0, 100, 24];
  const score0 = await canvas(page, scoreBox);
  const fire = middle(await rectOf(page, "#touch-fire")), thrust = middle(await rectOf(page, "#touch-thrust"));
  // Both thumbs at once: a volley is a turn and a shot together, the first
  // with the thrust as well.
  let scored = false;
  for (let v = 0; v < 60 && !scored; v++) {
    await fingers.down(1, left);
    await fingers.down(2, fire);
    if (v === 0) await fingers.down(3, thrust);
    await sleep(70);
    await fingers.allUp();
    await sleep(60);
    if (v % 6 === 5) scored = (await canvas(page, scoreBox)).boxLit > score0.boxLit + 6;
  }
  say(scored, "turning and firing at once, the score goes up");

  // Pause and go on.
  await control(fingers, page, "pause");
  await sleep(600);
  const p1 = await canvas(page);
  await sleep(500);
  const p2 = await canvas(page);
  const fp = await figures(page);
  say(p1.hash === p2.hash && p1.lit < 20000 && fp.paused && !fp.held, "the pause control pauses and lets the screen sleep",
      p1.lit + " lit pixels, wake lock " + (fp.held ? "held" : "let go"));
  await control(fingers, page, "pause");
  await sleep(800);
  const r1 = await stats(page);
  await sleep(300);
  const r2 = await stats(page);
  const fr = await figures(page);
  say(r2.paced > r1.paced && !fr.paused, "the pause control goes on with the game", (r2.paced - r1.paced) + " frames");

  // The menu control ends the game; the name goes in through the page's
  // field, as a phone's keyboard types it.
  await menuKey(fingers, page, "F10", shots && path.join(shots, "phone-" + way + "-menu.png"));
  // The name's field, at row 14 from column 8 (text cells of 6 x 8): grey,
  // with nothing in it but the cursor.
  const field = [42, 104, 228, 111];
  const until = Date.now() + 8000;
  let empty;
  do {
    await sleep(100);
    empty = await canvas(page, field);
  } while (!(empty.w === 320 && empty.boxLit > 1100 && empty.bright < 100) && Date.now() < until);
  say(empty.w === 320 && empty.boxLit > 1100, "the name entry after the game", empty.boxLit + " lit pixels in its field");
  const asked = await page.evaluate(() => ({ scene: kestrionTouch.figures().scene,
                                             focused: document.activeElement && document.activeElement.id }));
  say(asked.scene === "name" && asked.focused === "typing",
      "the name asked for gives the page's field the focus by itself", JSON.stringify(asked));
  await control(fingers, page, "type");
  await sleep(100);
  say(await page.evaluate(() => document.activeElement && document.activeElement.id === "typing"),
      "the type control gives the page's field the focus");
  for (const ch of name) {
    await cdp.send("Input.insertText", { text: ch });
    await sleep(60);
  }
  await sleep(300);
  const typed = await canvas(page, field);
  // Each letter is a few columns of ink; the blinking cursor is one cell.
  say(typed.brightColumns >= 3 * name.length && empty.brightColumns <= 6, "the name typed shows in the game's field",
      name + ": " + empty.brightColumns + " columns of ink before, " + typed.brightColumns + " after");
  if (shots) await page.screenshot({ path: path.join(shots, "phone-" + way + "-name.png") });
  await cdp.send("Input.dispatchKeyEvent", { type: "rawKeyDown", key: "Enter", windowsVirtualKeyCode: 13 });
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Enter", windowsVirtualKeyCode: 13 });
  await sleep(1500);
  await fingers.tap(await onPicture(page, 160, 100));  // the table ends at a tap
  await waitFor(page, way + ": the title after the game", isTitle, 15000);
  await page.waitForFunction(() => !kestrionPage.stats().writing, { timeout: 10000 })
    .catch(() => say(false, "the saves are written back"));
  const saved = ((await storage(page))["/save/kestrion.dat"] || {}).contents || [];
  say(!Buffer.from(saved).equals(emptyTable()), "the table with the new name is saved");

  // After a reload the Hall Of Fame shows it.
  await page.reload({ waitUntil: "load" });
  if (!(await started(page, way + " after the reload"))) return { context, page };
  await waitFor(page, way + ": the title after the reload", isTitle, 20000);
  await fingers.tap({ x: 5, y: 5 });
  await sleep(200);
  const newHall = await hallOfFame(page, fingers, way + ": the Hall Of Fame after the reload");
  say(newHall !== emptyHall, "the new name and score are in the Hall Of Fame after a reload");
  return { context, page, fingers };
}

async function main() {
  const problems = [];
  // A copy of the page's folder, so that a new build can be published.
  const site = fs.mkdtempSync(path.join(os.tmpdir(), "kestrion-site-"));
  fs.cpSync(folder, site, { recursive: true });
  let server = null, browser = null;
  const profile = newProfile();
  try {
    let url;
    ({ server, url } = await serve(site));
    const origin = url.replace(/\/$/, "");
    browser = await launch(profile);
    const [portrait] = await Promise.all([phone(browser, url, origin, "portrait", problems),
                                         phone(browser, url, origin, "landscape", problems)]);
    let page = portrait.page;

    // Installable: the manifest is the browser's, the worker is active and
    // keeps the whole page.
    const cdp = await page.createCDPSession();
    const manifest = await cdp.send("Page.getAppManifest");
    check(manifest.errors.length === 0 && /"display": "fullscreen"/.test(manifest.data), "the manifest is accepted",
          manifest.errors.map((e) => e.message).join("; ") || manifest.url);
    const worker = await page.evaluate(async () => {
      const reg = await navigator.serviceWorker.ready;
      const names = await caches.keys();
      const cache = await caches.open(names[0]);
      return { state: reg.active && reg.active.state, caches: names, kept: (await cache.keys()).length };
    });
    check(worker.state === "activated" && worker.caches.length === 1 && worker.kept >= 12,
          "the service worker is active and keeps the page", worker.state + ", " + worker.caches.join() + ", " +
          worker.kept + " files");

    // A new build is published (here only the worker's cache name differs):
    // its worker fills a cache of its own while the page plays on with the
    // old set, and takes over when the page is opened again, the old cache
    // removed.
    const sw = path.join(site, "sw.js");
    fs.writeFileSync(sw, fs.readFileSync(sw, "utf8").replace(/var CACHE = "([^"]+)"/, 'var CACHE = "$1-next"'));
    const old = worker.caches[0], next = old + "-next";
    const update = await page.evaluate(async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      await reg.update();
      const w = reg.installing || reg.waiting;
      if (w && w.state !== "installed")
        await new Promise((r) => w.addEventListener("statechange", () => { if (w.state !== "installing") r(); }));
      return { state: w ? w.state : "none", caches: await caches.keys() };
    });
    check(update.state === "installed" && update.caches.includes(old) && update.caches.includes(next),
          "a new build's worker waits with its own cache beside the old one", update.state + ", " + update.caches.join());
    await page.close();
    page = await open(portrait.context, url, origin, { width: 390, height: 844 }, problems, "again");
    const kept = await page.evaluate(async () => {
      for (let k = 0; k < 50; k++) {
        const names = await caches.keys();
        if (names.length === 1) return names;
        await new Promise((r) => setTimeout(r, 100));
      }
      return caches.keys();
    });
    check(kept.length === 1 && kept[0] === next, "opened again, the new set replaces the old one", kept.join());

    // Offline: the server goes, a reload still plays.
    server.kill();
    await new Promise((r) => server.once("exit", r));
    server = null;
    check(problems.length === 0, "no errors and no request off the origin", problems.join("; ") || undefined);
    problems.length = 0;
    await page.reload({ waitUntil: "load" });
    await started(page, "offline");
    await waitFor(page, "offline: the title", isTitle, 20000);
    const fingers = new Fingers(await page.createCDPSession());
    await fingers.tap({ x: 5, y: 5 });
    await sleep(200);
    if (await startGame(page, fingers, "offline")) {
      const a = await stats(page);
      await sleep(1000);
      const b = await stats(page);
      check(b.paced - a.paced > 30, "offline, the game plays", (b.paced - a.paced) + " frames in a second");
    }
    check(problems.length === 0, "offline, no errors", problems.join("; ") || undefined);
  } finally {
    if (server) server.kill();
    await closeBrowser(browser, profile);
    fs.rmSync(site, { recursive: true, force: true });
  }
}

run(main, "the page on a phone");
