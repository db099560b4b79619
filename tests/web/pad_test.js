// The page with a game pad and nothing else: a stand-in for the Gamepad API
// (navigator.getGamepads, installed before the page's scripts run) is the
// pad, with the page's default mapping (keys).
//   node tests/web/pad_test.js PAGE-FOLDER
// From the title the pad opens and leaves the help and the Hall Of Fame,
// starts a game, turns and fires, pauses, opens the help and the Hall Of
// Fame from the pause, plays on, ends the game, spells a name with the
// D-pad and confirms it; the name is first in the saved table and the Hall
// Of Fame shows it after a reload.
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const folder = path.resolve(process.argv[2] || "build/web");
const { check, sleep, run, emptyTable, storage } = require("./browser");
const { canvas, waitFor, stats, padFigures, press, axis, isTitle, open, session } = require("./pad");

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

const main = () => session(folder, async (browser, url, problems) => {
    // An empty table, so that any score enters it.
    let page = await open(browser, url, problems);
    await storage(page, [{ key: "/save/kestrion.dat", value: { mode: 33188, contents: Array.from(emptyTable()) } }]);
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
    const saved = ((await storage(page))["/save/kestrion.dat"] || {}).contents || [];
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

    await page.close();
});

run(main, "the page with a game pad");
