// The page around the game: the canvas, the keyboard, mouse and pads queued
// for the program's host (src/host/web), the sound and fullscreen; the pad
// and the page's settings are kestrion-pad.js's.
"use strict";

var kestrionPage = (function () {
  var canvas = document.getElementById("screen");
  var status = document.getElementById("status");
  var soundLine = document.getElementById("sound");
  var stage = document.getElementById("stage");
  var ctx = null;
  var events = [];
  var ready = false;

  // KeyboardEvent.code to the USB usage of the key, the numbering the PC
  // keyboard model takes.
  var USAGE = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46, BracketLeft: 47,
    BracketRight: 48, Backslash: 49, IntlHash: 50, Semicolon: 51, Quote: 52, Backquote: 53, Comma: 54,
    Period: 55, Slash: 56, CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72, Insert: 73, Home: 74,
    PageUp: 75, Delete: 76, End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82,
    NumLock: 83, NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88,
    Numpad0: 98, NumpadDecimal: 99, IntlBackslash: 100, ContextMenu: 101,
    ControlLeft: 224, ShiftLeft: 225, AltLeft: 226, MetaLeft: 227,
    ControlRight: 228, ShiftRight: 229, AltRight: 230, MetaRight: 231
  };
  var i;
  for (i = 0; i < 26; ++i) USAGE["Key" + String.fromCharCode(65 + i)] = 4 + i;
  for (i = 1; i <= 9; ++i) USAGE["Digit" + i] = 29 + i;
  USAGE.Digit0 = 39;
  for (i = 1; i <= 12; ++i) USAGE["F" + i] = 57 + i;
  for (i = 1; i <= 9; ++i) USAGE["Numpad" + i] = 88 + i;

  var EV = { KeyDown: 1, KeyUp: 2, FocusLost: 3, MouseMove: 4, MouseButton: 5, PointerLock: 6, Pad: 7,
             PadGone: 8, Close: 9 };
  function queue(kind, a, b, c, d) { events.push([kind, a | 0, b | 0, c | 0, d | 0]); }

  // --- sound: the audio context may only start at the player's key or click.
  var FRAMES = 1024;
  var audio = null, node = null, samples = 0;
  function startSound() {
    if (!audio) {
      var AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      audio = new AC();
      audio.onstatechange = showSound;
    }
    if (audio.state !== "running") audio.resume();
    connectSound();
    showSound();
  }
  function connectSound() {
    if (node || !audio || !ready) return;
    node = audio.createScriptProcessor(FRAMES, 0, 1);
    samples = Module._kestrion_audio_start(audio.sampleRate, FRAMES);
    node.onaudioprocess = function (e) {
      var out = e.outputBuffer.getChannelData(0);
      if (!ready) { out.fill(0); return; }
      Module._kestrion_audio_fill(FRAMES);
      out.set(Module.HEAPF32.subarray(samples >> 2, (samples >> 2) + FRAMES));
    };
    // Through the page's volume (kestrion-pad.js), when it is there.
    node.connect(typeof kestrionPad !== "undefined" ? kestrionPad.output(audio) : audio.destination);
  }
  function showSound() {
    soundLine.classList.toggle("on", !!audio && audio.state === "running");
  }

  // --- fullscreen
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
  }
  document.getElementById("fullscreen").addEventListener("click", function (e) {
    e.currentTarget.blur();  // Space and Enter are the game's, not the button's
    startSound();
    toggleFullscreen();
  });

  // --- keyboard
  window.addEventListener("keydown", function (e) {
    startSound();
    if (e.code === "F11" || (e.code === "Enter" && e.altKey)) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    var usage = USAGE[e.code];
    if (!usage) return;
    // Every key the PC has is the game's (F5 is its sound menu, the arrows
    // and Space must not scroll); F12 stays the browser's.
    if (e.code !== "F12") e.preventDefault();
    if (e.repeat) return;  // the PC keyboard makes its own repeats
    var ch = 0;
    if (e.key && e.key.length === 1 && /[a-z0-9]/i.test(e.key)) ch = e.key.toLowerCase().charCodeAt(0);
    queue(EV.KeyDown, usage, ch);
  });
  window.addEventListener("keyup", function (e) {
    var usage = USAGE[e.code];
    if (!usage) return;
    if (e.code !== "F12") e.preventDefault();
    queue(EV.KeyUp, usage);
  });
  function focusLost() { queue(EV.FocusLost); }
  window.addEventListener("blur", focusLost);
  document.addEventListener("visibilitychange", function () { if (document.hidden) focusLost(); });

  // --- mouse
  var steering = false;  // the program steers by the mouse: it wants the pointer
  function locked() { return document.pointerLockElement === canvas; }
  function bit(button) { return button === 0 ? 1 : button === 2 ? 2 : button === 1 ? 4 : 0; }
  canvas.addEventListener("mousemove", function (e) {
    var r = canvas.getBoundingClientRect();
    queue(EV.MouseMove, e.movementX, e.movementY, Math.round(r.width), Math.round(r.height));
  });
  canvas.addEventListener("mousedown", function (e) {
    startSound();
    canvas.focus();
    e.preventDefault();
    if (steering && !locked()) requestLock();
    if (bit(e.button)) queue(EV.MouseButton, bit(e.button), 1);
  });
  window.addEventListener("mouseup", function (e) { if (bit(e.button)) queue(EV.MouseButton, bit(e.button), 0); });
  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
  document.addEventListener("pointerlockchange", function () { queue(EV.PointerLock, locked() ? 1 : 0); });
  function requestLock() {
    try {
      var p = canvas.requestPointerLock();
      if (p && p.catch) p.catch(function () {});  // refused until a click: the next click asks again
    } catch (e) { /* the same */ }
  }

  // The display's refreshes that showed a new picture: the frames the
  // player sees.
  var painted = false, refreshes = 0, newFrames = 0;
  function refresh() {
    ++refreshes;
    if (painted) ++newFrames;
    painted = false;
    requestAnimationFrame(refresh);
  }
  requestAnimationFrame(refresh);

  // --- the calls from the host
  var image = null, imageKey = "";
  var page = {
    // The touch screen's page (kestrion-touch.js): the sound starts with a
    // touch, and stops while the page is away.
    startSound: startSound,
    soundAway: function (away) { if (audio) (away ? audio.suspend() : audio.resume()).catch(function () {}); },
    attach: function () {
      ctx = canvas.getContext("2d", { alpha: false });
      if (!ctx) return false;
      ready = true;
      status.textContent = "";
      connectSound();
      return true;
    },
    takeEvents: function (out, max) {
      var n = Math.min(max, events.length);
      var base = out >> 2;
      for (var k = 0; k < n; ++k) Module.HEAP32.set(events[k], base + k * 5);
      events.splice(0, n);
      return n;
    },
    putPicture: function (ptr, w, h, x, y, pw, ph) {
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
      }
      // The buffer is a view of the module's memory, made again when that
      // memory has grown (the old view is then detached).
      var key = ptr + "," + w + "," + h;
      if (!image || imageKey !== key || image.data.buffer !== Module.HEAPU8.buffer) {
        image = new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, ptr, w * h * 4), w, h);
        imageKey = key;
      }
      ctx.putImageData(image, 0, 0, x, y, pw, ph);
      painted = true;
      if (typeof kestrionPad !== "undefined") kestrionPad.painted();
    },
    pointerLock: function (on) {
      steering = on;
      if (on) {
        if (!locked()) requestLock();
      } else if (locked()) {
        document.exitPointerLock();
      }
    },
    finished: function () {
      ready = false;
      steering = false;
      if (locked()) document.exitPointerLock();
      if (node) node.disconnect();
      status.textContent = "Kestrion has ended. Reload the page to play again.";
    },
    // A save is being written back to the browser's storage (true), or all
    // of them are (false).
    saves: 0, writing: false,
    saved: function (pending) { page.writing = pending; if (!pending) ++page.saves; },
    // The host's and the sound's figures (for the tests).
    stats: function () {
      if (!Module._kestrion_stats) return null;
      var p = Module._kestrion_stats() >> 3, f = Module.HEAPF64;
      return {
        clock: f[p], wallMs: f[p + 1], uploads: f[p + 2], uploadPixels: f[p + 3], unchanged: f[p + 4],
        pumps: f[p + 5], sleeps: f[p + 6], paced: f[p + 7],
        audioState: audio ? audio.state : "none", audioRate: audio ? audio.sampleRate : 0,
        played: Module._kestrion_audio_figure(0), loud: Module._kestrion_audio_figure(1),
        underruns: Module._kestrion_audio_figure(2), dropped: Module._kestrion_audio_figure(3),
        saves: page.saves, writing: page.writing, refreshes: refreshes, frames: newFrames
      };
    }
  };
  return page;
})();

var Module = {
  canvas: document.getElementById("screen"),
  arguments: [],
  print: function (text) { console.log(text); },
  printErr: function (text) { console.warn(text); },
  onAbort: function (what) {
    document.getElementById("status").textContent = "Kestrion stopped: " + what;
  },
  onExit: function () { kestrionPage.finished(); }
};
