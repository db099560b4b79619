#!/usr/bin/env node
// The browser page's cost, measured in headless chromium (software drawing:
// no GPU is used, so every WebGL figure here is the software rasteriser's).
//
//   node bench/web.js [FOLDER] [SECONDS]
//
// FOLDER is the browser build (default build/web), SECONDS how long each
// processor measurement lasts (default 10).  It
//  1. runs the native window's latency bench (bench_latency beside FOLDER,
//     or KESTRION_BENCH_NATIVE) with as many presses, so that the window and
//     the page are measured in the same run, under the same load;
//  2. plays the real page (Enter through the title and the device question,
//     K for the keyboard), records the rectangles the page puts on its canvas
//     for a while, then measures its chromium's processor time (by process
//     type and by thread) and memory;
//  3. measures the page's key -> pixels latency: Enter on the title until
//     the device question shows, P in play until the pause text shows, each
//     pressed at a random moment through the debugging protocol, the canvas's
//     region read back in the page about every millisecond (and at every
//     animation frame), to its first change (the window's figure is the
//     first changed pixel too) and to the whole answer;
//  4. runs a bare page in a chromium of its own that animates a 640 x 480
//     canvas at the game's 36.4 frames a second with the page's own upload
//     (putImageData of the whole frame's buffer limited to each changed
//     rectangle, replaying the rectangles recorded in step 2), the same on a
//     canvas shown at the page's size, and with other uploads: the one
//     rectangle around them, the whole frame, each rectangle as an ImageData
//     of its own size, and a WebGL texture of palette indices drawn through
//     the palette in a shader.
// Processor time is summed over all of a chromium's processes (browser,
// renderer, GPU, utilities) from /proc/PID/stat; memory is their summed
// resident size and proportional set size (/proc/PID/smaps_rollup).
"use strict";
const fs = require("fs");
const path = require("path");
const { performance } = require("perf_hooks");
const { sleep, serve, newProfile, launch, closeBrowser, waitUntil } = require("../tests/web/browser");

const folder = process.argv[2] || "build/web";
const seconds = Number(process.argv[3] || 10);
const PRESSES = Number(process.env.KESTRION_BENCH_PRESSES || 30);
const FPS = 1193182 / 32768;  // the game's frame rate, 36.4 a second
const MS_PER_TICK = 10;  // /proc's clock ticks (USER_HZ, 100 a second on Linux)

// --- the process tree of a chromium --------------------------------------

function children() {
  const kids = new Map();
  for (const d of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    let stat;
    try { stat = fs.readFileSync("/proc/" + d + "/stat", "latin1"); } catch (e) { continue; }
    const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const ppid = Number(f[1]);
    if (!kids.has(ppid)) kids.set(ppid, []);
    kids.get(ppid).push({ pid: Number(d), name: stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")),
                          ticks: Number(f[11]) + Number(f[12]) });
  }
  return kids;
}

// Every process under `root` (itself too): { pid, name, ticks, type }.
function tree(root) {
  const kids = children();
  const out = [];
  const walk = (pid, name, ticks) => {
    let type = "browser";
    try {
      const m = /--type=([a-z-]+)/.exec(fs.readFileSync("/proc/" + pid + "/cmdline", "latin1"));
      if (m) type = m[1];
    } catch (e) { /* gone */ }
    out.push({ pid, name, ticks, type });
    for (const k of kids.get(pid) || []) walk(k.pid, k.name, k.ticks);
  };
  let rootTicks = 0;
  try {
    const stat = fs.readFileSync("/proc/" + root + "/stat", "latin1");
    const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    rootTicks = Number(f[11]) + Number(f[12]);
  } catch (e) { /* gone */ }
  walk(root, "chromium", rootTicks);
  return out;
}

function memory(procs) {
  let rss = 0, pss = 0;
  for (const p of procs) {
    try {
      const s = fs.readFileSync("/proc/" + p.pid + "/smaps_rollup", "latin1");
      rss += Number(/^Rss:\s+(\d+)/m.exec(s)[1]);
      pss += Number(/^Pss:\s+(\d+)/m.exec(s)[1]);
    } catch (e) { /* gone */ }
  }
  return { rss: rss / 1024, pss: pss / 1024 };
}

// Every thread of the processes `procs`: { key, label, ticks }, the label
// the process's type and the thread's name (numbers at its end left out).
function threadsOf(procs) {
  const out = [];
  for (const p of procs) {
    let tasks = [];
    try { tasks = fs.readdirSync("/proc/" + p.pid + "/task"); } catch (e) { continue; }
    for (const t of tasks) {
      try {
        const stat = fs.readFileSync("/proc/" + p.pid + "/task/" + t + "/stat", "latin1");
        const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")).replace(/[\d/]+$/, "");
        out.push({ key: p.pid + "/" + t, label: p.type + " " + name, ticks: Number(f[11]) + Number(f[12]) });
      } catch (e) { /* gone */ }
    }
  }
  return out;
}

// The processor share (% of one core) of the chromium under `root` over
// `ms`, in all, by process type and by thread, and its memory at the end.
async function measure(root, ms) {
  const before = new Map(tree(root).map((p) => [p.pid, p.ticks]));
  const threadsBefore = new Map(threadsOf(tree(root)).map((t) => [t.key, t.ticks]));
  const t0 = performance.now();
  await sleep(ms);
  const procs = tree(root);
  const wall = performance.now() - t0;
  const byThread = {};
  for (const t of threadsOf(procs))
    byThread[t.label] = (byThread[t.label] || 0) + (100 * (t.ticks - (threadsBefore.get(t.key) || 0)) * MS_PER_TICK) / wall;
  const byType = {};
  let total = 0;
  for (const p of procs) {
    const used = (p.ticks - (before.get(p.pid) || 0)) * MS_PER_TICK;
    total += used;
    byType[p.type] = (byType[p.type] || 0) + used;
  }
  const pct = (t) => (100 * t) / wall;
  const types = {};
  for (const k of Object.keys(byType)) types[k] = pct(byType[k]);
  return { cpu: pct(total), types, threads: byThread, ...memory(procs) };
}

// --- the real page ---------------------------------------------------------

// What the canvas shows: its size and how many pixels are lit.
const look = (page) => page.evaluate(() => {
  const c = document.getElementById("screen");
  const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  let lit = 0;
  for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) lit++;
  return { w: c.width, h: c.height, lit };
});

// Installs in the page a watcher of the canvas's region [x, y, w, h]:
// `__kbSig` gives the region's signature now; `__kbArm` starts watching the
// region, and `__kbSeen` gives the moments (ms since the epoch) at which it
// first changed and at which it first showed the answer (signature
// `target`), or nulls after 2 s.  The canvas is read whenever the page is
// free, about every millisecond (a timer of 1 ms started from a message, so
// that the browser's clamp of nested timers to 4 ms never applies), and at
// every animation frame too.  What is read is the canvas's own pixels, as
// the program's picture reached them.
const WATCHER = () => {
  const c = document.getElementById("screen");
  const g = c.getContext("2d", { willReadFrequently: true });
  const sig = (r) => {
    const w = c.width, h = c.height;
    const [x, y, rw, rh] = r;
    if (x + rw > w || y + rh > h) return -1;
    const d = g.getImageData(x, y, rw, rh).data;
    let hash = 2166136261 ^ w ^ (h << 16);
    for (let i = 0; i < d.length; i += 4) hash = Math.imul(hash ^ d[i] ^ (d[i + 1] << 8) ^ (d[i + 2] << 16), 16777619);
    return hash >>> 0;
  };
  window.__kbSig = sig;
  const channel = new MessageChannel();
  let poll = null;
  channel.port1.onmessage = () => setTimeout(() => poll && poll(), 1);
  window.__kbArm = (r, target) => {
    window.__kbWait = new Promise((resolve) => {
      const until = performance.now() + 2000;
      const before = sig(r);
      let first = null;
      if (before === target) {
        // The answer is there already (the last one never went): no press.
        resolve({ first: null, done: null });
        return;
      }
      const look = () => {
        if (!poll) return;
        const now = performance.now();
        const s = sig(r);
        if (s !== before && first === null) first = performance.timeOrigin + now;
        if (s === target) {
          poll = null;
          resolve({ first: first, done: performance.timeOrigin + now });
        } else if (now > until) {
          poll = null;
          resolve({ first: null, done: null });
        }
      };
      poll = () => {
        look();
        if (poll) channel.port2.postMessage(0);
      };
      const frame = () => {
        look();
        if (poll) requestAnimationFrame(frame);
      };
      poll();
      requestAnimationFrame(frame);
    });
  };
  window.__kbSeen = () => window.__kbWait;
};

const KEYS = {
  Enter: { key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, text: "\r" },
  Escape: { key: "Escape", code: "Escape", windowsVirtualKeyCode: 27 },
  p: { key: "p", code: "KeyP", windowsVirtualKeyCode: 80, text: "p" },
  k: { key: "k", code: "KeyK", windowsVirtualKeyCode: 75, text: "k" },
};
async function key(cdp, name, type) {
  const k = KEYS[name];
  const ev = { type, key: k.key, code: k.code, windowsVirtualKeyCode: k.windowsVirtualKeyCode,
               nativeVirtualKeyCode: k.windowsVirtualKeyCode };
  if (type === "keyDown" && k.text) ev.text = k.text;
  await cdp.send("Input.dispatchKeyEvent", ev);
}
// A key held long enough for the game, which looks at the keys once a frame.
async function tap(cdp, name) {
  await key(cdp, name, "keyDown");
  await sleep(60);
  await key(cdp, name, "keyUp");
}

// One press of `name` at a random moment: ms from the key's dispatch to
// the first change of the canvas region `region` and to its showing the
// answer (signature `target`), nulls when not seen.
async function press(page, cdp, name, region, target) {
  await sleep(150 + Math.random() * 250);
  await page.evaluate((r, t) => window.__kbArm(r, t), region, target);
  const t0 = performance.timeOrigin + performance.now();
  await key(cdp, name, "keyDown");
  const up = sleep(60).then(() => key(cdp, name, "keyUp"));
  const seen = await page.evaluate(() => window.__kbSeen());
  await up;
  return { first: seen.first === null ? null : seen.first - t0, done: seen.done === null ? null : seen.done - t0 };
}

function summary(list) {
  const s = list.filter((v) => v !== null).sort((a, b) => a - b);
  if (!s.length) return null;
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { n: s.length, missed: list.length - s.length, min: s[0], median: q(0.5), p95: q(0.95), max: s[s.length - 1] };
}

// Runs `use(browser, page)` in a chromium of its own, closed afterwards.
async function inBrowser(use) {
  const profile = newProfile();
  let browser;
  try {
    browser = await launch(profile);
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 700 });
    return await use(browser, page);
  } finally {
    await closeBrowser(browser, profile);
  }
}

const realPage = (url) => inBrowser(async (browser, page) => {
  const cdp = await page.target().createCDPSession();
  await page.goto(url, { waitUntil: "load" });
  await waitUntil(() => look(page), "the title screen", (s) => s.w === 320 && s.lit > 40000, 20000);
  await page.evaluate(WATCHER);

  // Enter on the title -> the device question; Escape back to the title.
  // The answer's look is taken from a first press: the title moves
  // around the question's box, the box's first line stands still.
  const back = async () => {
    await tap(cdp, "Escape");
    await waitUntil(() => look(page), "the title again", (s) => s.w === 320 && s.lit > 40000, 10000);
    await sleep(200);
  };
  await tap(cdp, "Enter");
  await sleep(800);
  const question = await page.evaluate((r) => window.__kbSig(r), QUESTION_REGION);
  await back();
  const title = [];
  for (let i = 0; i < PRESSES; ++i) {
    title.push(await press(page, cdp, "Enter", QUESTION_REGION, question));
    await sleep(300);
    await back();
  }

  // Into play.
  await tap(cdp, "Enter");
  await sleep(400);
  await tap(cdp, "k");
  await waitUntil(() => look(page), "play", (s) => s.w === 640 && s.h === 480, 10000);
  await sleep(2000);

  // The rectangles the page puts on its canvas as it plays, one list an
  // upload.
  const rects = await page.evaluate(async (ms) => {
    const out = [];
    const put = kestrionPage.putPicture;
    kestrionPage.putPicture = function (ptr, w, h, parts, count) {
      const list = [];
      for (let k = 0, r = parts >> 2; k < count; ++k, r += 4)
        list.push(Array.from(Module.HEAP32.subarray(r, r + 4)));
      out.push([performance.now(), list]);
      return put.apply(this, arguments);
    };
    await new Promise((r) => setTimeout(r, ms));
    kestrionPage.putPicture = put;
    return out;
  }, 5000);

  // The page and the bare canvas with its upload are measured at the same
  // time, each in its own chromium, so that both see the same load of the
  // machine (which others share).
  let cpu;
  const bare = await barePage("dirty", framesOf(rects, false), null, async (bareRoot) => {
    const both = await Promise.all([measure(browser.process().pid, seconds * 1000), measure(bareRoot, seconds * 1000)]);
    cpu = both[0];
    return both[1];
  });
  const shownSize = await page.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return [Math.round(r.width), Math.round(r.height)];
  });

  // P in play -> the pause text, whose look is taken from a first press
  // (the pause clears the screen, so the text's line is all it shows
  // there); P again goes on.
  await tap(cdp, "p");
  await sleep(800);
  const paused = await page.evaluate((r) => window.__kbSig(r), PAUSE_REGION);
  await tap(cdp, "p");
  await sleep(300);
  const pause = [];
  for (let i = 0; i < PRESSES; ++i) {
    pause.push(await press(page, cdp, "p", PAUSE_REGION, paused));
    await sleep(300);
    await tap(cdp, "p");
    await sleep(200);
  }
  const both = (list) => ({ first: summary(list.map((p) => p.first)), done: summary(list.map((p) => p.done)) });
  return { title: both(title), pause: both(pause), cpu, bare, rects, shownSize };
});
// Where the pause text shows on the 640 x 480 screen, and the device
// question's first line on the 320 x 200 title.
const PAUSE_REGION = [130, 88, 352, 22];
const QUESTION_REGION = [100, 70, 120, 12];

// --- the bare page -----------------------------------------------------------

// The bare page: a 640 x 480 canvas whose picture changes inside the given
// rectangles, one list a frame, drawn at `fps` with the upload `how`.
const BARE = (how, rects, fps, shown) => {
  document.body.style.margin = "0";
  const c = document.createElement("canvas");
  c.width = 640; c.height = 480;
  if (shown) {
    c.style.width = shown[0] + "px";
    c.style.height = shown[1] + "px";
    c.style.imageRendering = "pixelated";
  }
  document.body.appendChild(c);
  const W = 640, H = 480;
  const index = new Uint8Array(W * H);          // the picture, one palette index a pixel
  const palette = new Uint32Array(16);
  for (let i = 0; i < 16; ++i) palette[i] = 0xff000000 | ((i * 0x10) << 16) | ((255 - i * 0x10) << 8) | (i * 37 & 255);
  const rgba = new Uint8ClampedArray(W * H * 4);
  const rgba32 = new Uint32Array(rgba.buffer);
  let frame = 0;
  // The program draws into the rectangle; the host converts it to RGBA.
  const draw = (r) => {
    const [x, y, w, h] = r;
    for (let j = y; j < y + h; ++j) {
      const row = j * W;
      for (let i = x; i < x + w; ++i) {
        const v = ((i + j + frame) & 63) === 0 ? (frame & 15) : 0;
        index[row + i] = v;
        rgba32[row + i] = palette[v];
      }
    }
  };
  let upload, finish = () => {};
  if (how === "webgl") {
    const gl = c.getContext("webgl", { alpha: false, antialias: false, preserveDrawingBuffer: false });
    const vs = gl.createShader(gl.VERTEX_SHADER);
    gl.shaderSource(vs, "attribute vec2 p; varying vec2 t; void main(){ t = vec2(p.x + 1.0, 1.0 - p.y) * 0.5; gl_Position = vec4(p, 0.0, 1.0); }");
    gl.compileShader(vs);
    const fs = gl.createShader(gl.FRAGMENT_SHADER);
    gl.shaderSource(fs, "precision mediump float; varying vec2 t; uniform sampler2D img; uniform sampler2D pal;" +
                        "void main(){ float i = texture2D(img, t).r * 255.0; gl_FragColor = texture2D(pal, vec2((i + 0.5) / 256.0, 0.5)); }");
    gl.compileShader(fs);
    const prog = gl.createProgram();
    gl.attachShader(prog, vs); gl.attachShader(prog, fs); gl.linkProgram(prog); gl.useProgram(prog);
    const buf = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buf);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const loc = gl.getAttribLocation(prog, "p");
    gl.enableVertexAttribArray(loc);
    gl.vertexAttribPointer(loc, 2, gl.FLOAT, false, 0, 0);
    const tex = (unit) => {
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return t;
    };
    tex(1);
    const pal = new Uint8Array(256 * 4);
    for (let i = 0; i < 16; ++i) {
      const p = palette[i];
      pal.set([p & 255, (p >> 8) & 255, (p >> 16) & 255, 255], i * 4);
    }
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 256, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, pal);
    tex(0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, W, H, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, index);
    gl.uniform1i(gl.getUniformLocation(prog, "img"), 0);
    gl.uniform1i(gl.getUniformLocation(prog, "pal"), 1);
    gl.viewport(0, 0, W, H);
    const sub = new Uint8Array(W * H);
    upload = (r) => {
      const [x, y, w, h] = r;
      for (let j = 0; j < h; ++j) sub.set(index.subarray((y + j) * W + x, (y + j) * W + x + w), j * w);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, w, h, gl.LUMINANCE, gl.UNSIGNED_BYTE, sub.subarray(0, w * h));
    };
    finish = () => gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  } else {
    const ctx = c.getContext("2d", { alpha: false });
    const whole = new ImageData(rgba, W, H);
    if (how === "dirty") upload = (r) => ctx.putImageData(whole, 0, 0, r[0], r[1], r[2], r[3]);
    else if (how === "whole") upload = () => ctx.putImageData(whole, 0, 0);
    else if (how === "subimage") upload = (r) => {
      const [x, y, w, h] = r;
      const part = new ImageData(w, h);
      const p32 = new Uint32Array(part.data.buffer);
      for (let j = 0; j < h; ++j) p32.set(rgba32.subarray((y + j) * W + x, (y + j) * W + x + w), j * w);
      ctx.putImageData(part, x, y);
    };
  }
  // Paced as the page's frames are: one every 1/fps seconds of the clock.
  const start = performance.now();
  const step = () => {
    const due = Math.floor((performance.now() - start) * fps / 1000);
    if (due > frame) {
      const list = rects[frame % rects.length];
      for (const r of list) draw(r);
      if (how === "whole") upload(null);
      else for (const r of list) upload(r);
      finish();
      ++frame;
    }
    setTimeout(step, Math.max(0, start + (frame + 1) * 1000 / fps - performance.now()));
  };
  step();
  window.__bareFrames = () => frame;
};

// The page's uploads grouped into frames: a new frame where the page's
// clock moved on by more than a third of a frame since the last upload.
// `around` gives each frame the one rectangle around all its parts instead.
function framesOf(rects, around) {
  const frames = [];
  let last = -1e9;
  for (const [t, list] of rects) {
    if (t - last > 1000 / FPS / 3 || !frames.length) frames.push([]);
    frames[frames.length - 1].push(...list);
    last = t;
  }
  const box = (f) => {
    const x0 = Math.min(...f.map((r) => r[0])), y0 = Math.min(...f.map((r) => r[1]));
    const x1 = Math.max(...f.map((r) => r[0] + r[2])), y1 = Math.max(...f.map((r) => r[1] + r[3]));
    return [[x0, y0, x1 - x0, y1 - y0]];
  };
  return frames.slice(1).filter((f) => f.length).map((f) => (around ? box(f) : f));
}

// `measuring(pid)`, when given, measures the bare page's chromium (and
// whatever else at the same time) instead of `measure`.
const barePage = (how, frames, shown, measuring) => inBrowser(async (browser, page) => {
  await page.goto("about:blank");
  await page.evaluate(BARE, how, frames, FPS, shown);
  await sleep(1500);
  const f0 = await page.evaluate(() => window.__bareFrames());
  const cpu = await (measuring || ((pid) => measure(pid, seconds * 1000)))(browser.process().pid);
  const f1 = await page.evaluate(() => window.__bareFrames());
  return { ...cpu, fps: (f1 - f0) / seconds };
});

// --- the report --------------------------------------------------------------

const ms = (v) => v.toFixed(1);
const line = (what, s) => s
  ? what + ": min " + ms(s.min) + " / median " + ms(s.median) + " / 95th " + ms(s.p95) + " / max " + ms(s.max) +
    " ms (" + s.n + " presses" + (s.missed ? ", " + s.missed + " not seen" : "") + ")"
  : what + ": not measured";
const cpuLine = (what, c) => what + ": " + c.cpu.toFixed(1) + " % of a core (" +
  Object.entries(c.types).map(([k, v]) => k + " " + v.toFixed(1)).join(", ") + "), RSS " + c.rss.toFixed(0) +
  " MB, PSS " + c.pss.toFixed(0) + " MB";

// --- the native window beside it ---------------------------------------------

// The build's bench_latency (the game's window under a private Xvfb, keys
// through XTest, the X screen polled for the first changed pixel), run here
// so that both are measured under the same load: { title, pause } of
// { min, median, p95, max } for the outside figure ("seen"), or a reason.
function nativeLatency(presses) {
  const bin = process.env.KESTRION_BENCH_NATIVE || path.join(path.dirname(path.resolve(folder)), "bench_latency");
  if (!fs.existsSync(bin)) return Promise.resolve({ why: "no " + bin });
  return new Promise((resolve) => {
    const child = require("child_process").spawn(bin, [String(presses), "1"], { stdio: ["ignore", "pipe", "pipe"] });
    let text = "";
    child.stdout.on("data", (d) => { text += d; });
    child.stderr.on("data", () => {});
    child.on("close", (status) => {
      const take = (name) => {
        const at = text.indexOf("  " + name + ":");
        if (at < 0) return null;
        const m = /\n\s+seen\s+([\d.]+) \/\s+([\d.]+) \/\s+([\d.]+) \/\s+([\d.]+) ms/.exec(text.slice(at));
        return m ? { min: +m[1], median: +m[2], p95: +m[3], max: +m[4], n: presses, missed: 0 } : null;
      };
      const title = take("title, Enter -> device question"), pause = take("play, P -> pause text");
      if (!title || !pause) resolve({ why: "bench_latency ended with status " + status + ": " + text.trim().split("\n").slice(-2).join(" / ") });
      else resolve({ title, pause });
    });
  });
}

async function main() {
  if (!fs.existsSync(path.join(folder, "index.html"))) {
    console.log("web: no browser build in " + folder + "; left out");
    return;
  }
  const load = () => fs.readFileSync("/proc/loadavg", "latin1").split(" ").slice(0, 3).join(" ");
  console.log("web: load average " + load() + " (chromium headless, software drawing: no GPU)");
  const native = await nativeLatency(PRESSES);
  const { server, url } = await serve(path.resolve(folder));
  let real;
  try {
    real = await realPage(url);
  } finally {
    server.kill();
  }
  const frames = framesOf(real.rects, false);
  const around = framesOf(real.rects, true);
  const area = (list) => {
    const px = list.map((f) => f.reduce((a, r) => a + r[2] * r[3], 0)).sort((a, b) => a - b);
    return "median " + px[px.length >> 1] + " px, max " + px[px.length - 1] + " px";
  };
  const counts = frames.map((f) => f.length).sort((a, b) => a - b);
  console.log("web: page in play: " + frames.length + " frames with " + real.rects.length + " uploads in 5 s; " +
              "its rectangles " + area(frames) + " of 307200, median " + counts[counts.length >> 1] +
              " rectangles a frame; the one rectangle around them " + area(around));
  console.log("web: key -> pixels: the page's from the key's dispatch (debugging protocol) to the canvas's pixels " +
              "(read in the page about every 1 ms); the window's from the key sent (XTest) to the X screen's " +
              "pixels (bench_latency, polled every 0.5 ms); both to the first changed pixel of the answer's region");
  const cases = [["title", "Enter on the title -> device question"], ["pause", "P in play -> pause text"]];
  for (const [k, what] of cases) {
    console.log(line("web: page latency, " + what + ", first change", real[k].first));
    console.log(line("web: page latency, " + what + ", whole answer", real[k].done));
    if (native.why) {
      console.log("web: window latency, " + what + ": not measured (" + native.why + ")");
      continue;
    }
    console.log(line("web: window latency, " + what, native[k]));
    if (real[k].first)
      console.log("web: page - window, " + what + ": median " + (real[k].first.median - native[k].median).toFixed(1) +
                  " ms (goal <= 8), 95th " + (real[k].first.p95 - native[k].p95).toFixed(1) + " ms");
  }
  console.log(cpuLine("web: page in play", real.cpu));
  // The page's own upload (each of its rectangles put from the whole
  // buffer), then the others; "page-scaled" is the page's upload on a canvas
  // shown at the page's size (the page scales its picture to the window).
  // The first was measured beside the page, the others each on its own.
  const ways = [["page-scaled", "dirty", frames], ["whole", "whole", frames],
                ["around", "dirty", around], ["rects-own", "subimage", frames], ["webgl", "webgl", frames]];
  const bare = { page: real.bare };
  console.log(cpuLine("web: bare canvas, page (at the same time as the page), " + bare.page.fps.toFixed(1) + " frames/s", bare.page));
  for (const [name, how, list] of ways) {
    bare[name] = await barePage(how, list, name === "page-scaled" ? real.shownSize : null);
    console.log(cpuLine("web: bare canvas, " + name + (how === "webgl" ? " (software GL: no GPU here)" : "") +
                        ", " + bare[name].fps.toFixed(1) + " frames/s", bare[name]));
  }
  console.log("web: page / bare canvas with the page's upload: CPU " +
              (real.cpu.cpu / bare.page.cpu).toFixed(2) + " (goal <= 1.5), PSS " + (real.cpu.pss / bare.page.pss).toFixed(2) +
              "; against the bare canvas shown at the page's size " + (real.cpu.cpu / bare["page-scaled"].cpu).toFixed(2));
  // Where the page's extra time goes: its threads beside the bare page's.
  const extra = Object.keys(real.cpu.threads).map((t) => [t, real.cpu.threads[t] - (bare.page.threads[t] || 0)])
    .filter(([, v]) => Math.abs(v) >= 0.2).sort((a, b) => b[1] - a[1]);
  console.log("web: the page's threads less the bare page's (% of a core): " +
              extra.map(([t, v]) => t + " " + (v > 0 ? "+" : "") + v.toFixed(1)).join(", "));
  const best = Object.keys(bare).filter((k) => k !== "page-scaled").sort((a, b) => bare[a].cpu - bare[b].cpu)[0];
  console.log("web: cheapest upload here: " + best + " (" + bare[best].cpu.toFixed(1) + " % against the page's " +
              bare.page.cpu.toFixed(1) + " %)");
  console.log("web: load average after " + load());
  if (process.env.KESTRION_BENCH_JSON) fs.writeFileSync(process.env.KESTRION_BENCH_JSON,
    JSON.stringify({ load: fs.readFileSync("/proc/loadavg", "latin1"), title: real.title, pause: real.pause, native,
                   page: real.cpu, bare, frames: frames.length }));
}

main().then(() => process.exit(0), (e) => { console.log("web: FAIL: " + (e && e.stack ? e.stack : e)); process.exit(1); });
