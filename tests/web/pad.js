// What the page's pad tests share: a stand-in for the Gamepad API, installed
// before the page's scripts run, and looks at the page.
"use strict";
const { check, sleep, serve, newProfile, launch, closeBrowser, waitUntil } = require("./browser");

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

// A server for the page and a browser for `body(browser, url, problems)`;
// afterwards the page's errors, which `problems` collects, fail the test.
async function session(folder, body) {
  const { server, url } = await serve(folder);
  const profile = newProfile();
  const problems = [];
  let browser = null;
  try {
    browser = await launch(profile);
    await body(browser, url, problems);
  } finally {
    server.kill();
    await closeBrowser(browser, profile);
  }
  check(problems.length === 0, "no errors on the page", problems.join("; ") || undefined);
}

module.exports = { session,  B, canvas, waitFor, stats, padFigures, press, axis, isTitle, open };
