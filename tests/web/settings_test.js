// The page's own settings, with the stand-in pad of pad.js:
//   node tests/web/settings_test.js PAGE-FOLDER
// fullscreen scales the picture sharp; the volume (its control and
// Ctrl+minus / Ctrl+equals) sets the page's gain and leaves the PC's
// samples as they are; "pause when hidden" stops the PC's clock while the
// page is hidden, and the hidden page lets go of the pad; the settings come
// back after a reload; the pad as the PC's stick (a setting for the next
// start) is a stick the game calibrates.
"use strict";
const path = require("path");

const folder = path.resolve(process.argv[2] || "build/web");
const { check, sleep, run } = require("./browser");
const { waitFor, stats, padFigures, press, axis, isTitle, open, session } = require("./pad");

const main = () => session(folder, async (browser, url, problems) => {
    let page = await open(browser, url, problems);
    await waitFor(page, "the title screen", isTitle, 15000);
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
});

run(main, "the page's settings");
