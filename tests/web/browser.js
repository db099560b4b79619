// What the browser tests share: their checks, a server for the page's
// folder on 127.0.0.1, the system's chromium on a profile of its own, the
// ship among the stars, and a Hall Of Fame that any score enters.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";

let failed = 0;
function check(ok, what, detail) {
  console.log((ok ? "ok   " : "FAIL ") + what + (detail !== undefined ? ": " + detail : ""));
  if (!ok) failed++;
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page's folder on a port of its own: { server, url }.
function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", [path.join(__dirname, "../../scripts/serve-web.py"), folder, "0"],
                         { stdio: ["ignore", "pipe", "inherit"] });
    server.stdout.on("data", (d) => {
      const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(String(d));
      if (m) resolve({ server, url: m[0] });
    });
    server.on("exit", (code) => reject(new Error("the server ended with status " + code)));
  });
}

// What `look` gives (a look at the canvas: its size and lit pixels) once
// `test` accepts it, looking every 100 ms; after `ms` a failed check, and
// null.
async function waitUntil(look, what, test, ms) {
  const until = Date.now() + ms;
  for (;;) {
    const shot = await look();
    if (test(shot)) return shot;
    if (Date.now() > until) {
      check(false, what, "not seen within " + ms / 1000 + " s (canvas " + shot.w + " x " + shot.h + ", " +
            shot.lit + " lit pixels)");
      return null;
    }
    await sleep(100);
  }
}

// A new folder for a browser's profile.
const newProfile = () => fs.mkdtempSync(path.join(os.tmpdir(), "kestrion-chromium-"));

// The system's chromium, headless, with its profile in the folder
// `profile`; a sound may start only after a key or a click, as for a
// player.
function launch(profile) {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                "--autoplay-policy=user-gesture-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // chromium refuses root otherwise
  return puppeteer.launch({ executablePath: CHROMIUM, headless: false, args, ignoreDefaultArgs: ["--user-data-dir"] });
}

// The largest group of the pixels (given as "x,y") that lie within 3 pixels
// of one another: the ship among the stars.
function biggestCluster(pixels) {
  const left = new Set(pixels);
  let best = [];
  for (const start of pixels) {
    if (!left.has(start)) continue;
    left.delete(start);
    const group = [start];
    for (let k = 0; k < group.length; k++) {
      const [x, y] = group[k].split(",").map(Number);
      for (let dy = -3; dy <= 3; dy++)
        for (let dx = -3; dx <= 3; dx++) {
          const q = (x + dx) + "," + (y + dy);
          if (left.has(q)) { left.delete(q); group.push(q); }
        }
    }
    if (group.length > best.length) best = group;
  }
  return best;
}

// A Hall Of Fame of 100 records that scored nothing (after one game), so
// that any score enters it.
function emptyTable() {
  const rec = Buffer.alloc(92);
  rec.writeUInt32LE(0, 0);
  rec.writeUInt32LE(946728000, 4);
  rec.writeUInt16LE(1, 8);
  const tail = Buffer.alloc(8);
  tail.writeUInt32LE(1, 0);
  tail.writeUInt32LE(1, 4);
  return Buffer.concat([Buffer.from("ZAMHISC\x1a", "latin1"), ...Array(100).fill(rec), tail]);
}

// Closes the browser (when it started at all) and removes its profile.
async function closeBrowser(browser, profile) {
  try {
    if (browser) await browser.close();
  } finally {
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// Runs the test `main`: the status is 1 when a check failed or the test
// stopped, with what stopped it.
function run(main, what) {
  main().then(() => {
    if (failed) {
      console.log(failed + " check(s) failed");
      process.exit(1);
    }
    console.log("ok: " + what);
  }, (e) => {
    console.log("FAIL: " + (e && e.stack ? e.stack : e));
    process.exit(1);
  });
}

// The page's stored files (the browser's IndexedDB of the page's origin):
// put entries { key, value } (value.contents given as an array of bytes),
// delete keys, or read them all as { key: { contents: [...] or null, mode } }.
function storage(page, put, remove) {
  return page.evaluate((put, remove) => new Promise((resolve, reject) => {
    const open = indexedDB.open("/save", 21);
    open.onupgradeneeded = () => open.result.createObjectStore("FILE_DATA").createIndex("timestamp", "timestamp");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction(["FILE_DATA"], "readwrite"), store = tx.objectStore("FILE_DATA");
      for (const k of remove || []) store.delete(k);
      for (const e of put || []) {
        const v = Object.assign({ timestamp: new Date() }, e.value);
        if (v.contents) v.contents = new Uint8Array(v.contents);
        store.put(v, e.key);
      }
      const all = {};
      const cursor = store.openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return;
        all[c.key] = { contents: c.value && c.value.contents ? Array.from(c.value.contents) : null,
                       mode: c.value ? c.value.mode : undefined };
        c.continue();
      };
      tx.oncomplete = () => { db.close(); resolve(all); };
      tx.onabort = () => reject(tx.error);
    };
  }), put || [], remove || []);
}
module.exports = { check, sleep, serve, newProfile, launch, closeBrowser, run, waitUntil, biggestCluster, emptyTable,
                   storage };
