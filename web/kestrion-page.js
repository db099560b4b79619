// The page around the game: the canvas, the keyboard, mouse and pads queued
// for the program's host (src/host/web), the sound and fullscreen; which tab
// has the game's saved files; the end of the program.  The pad and the
// page's settings are kestrion-pad.js's.
"use strict";

var kestrionPage = (function () {
  var canvas = document.getElementById("screen");
  var status = document.getElementById("status");
  var soundLine = document.getElementById("sound");
  var noteLine = document.getElementById("note");
  var stage = document.getElementById("stage");
  var ctx = null;
  var events = [];
  // "waiting" for the game's saved files (another tab may have them),
  // "asking" whether to take them over from that tab, "loading" the
  // program, "running" it, "ended".  The page calls into the program's
  // module only while it runs: before, the module may not be there yet, and
  // after, it has finished.
  var state = "waiting";
  function running() { return state === "running"; }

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

  var EV = { KeyDown: 1, KeyUp: 2, FocusLost: 3, MouseMove: 4, MouseButton: 5, PointerLock: 6, Close: 7 };
  function queue(kind, a, b, c, d) {
    if (state === "ended" || state === "asking") return;  // no program will take them
    events.push([kind, a | 0, b | 0, c | 0, d | 0]);
    wake();
  }
  // The program's sleep (the host's, while the machine is ahead of the wall
  // clock) ends at its time, or at once when input comes, so that the host
  // takes the input as soon as it arrives rather than at its next look.
  var woken = null;
  function wake() {
    if (woken) woken(1);
  }
  function sleep(ms) {
    return new Promise(function (resolve) {
      var timer = setTimeout(function () { end(0); }, ms);
      function end(input) {
        clearTimeout(timer);
        woken = null;
        resolve(input);
      }
      woken = end;
    });
  }

  // --- sound: the audio context may only start at the player's key or click.
  var FRAMES = 1024;
  var audio = null, node = null, samples = 0;
  function startSound() {
    if (state === "ended") return;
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
    if (node || !audio || !running()) return;
    node = audio.createScriptProcessor(FRAMES, 0, 1);
    samples = Module._kestrion_audio_start(audio.sampleRate, FRAMES);
    node.onaudioprocess = function (e) {
      var out = e.outputBuffer.getChannelData(0);
      if (!running()) { out.fill(0); return; }
      Module._kestrion_audio_fill(FRAMES);
      out.set(Module.HEAPF32.subarray(samples >> 2, (samples >> 2) + FRAMES));
    };
    // Through the page's volume (kestrion-pad.js), when it is there.
    node.connect(typeof kestrionPad !== "undefined" ? kestrionPad.output(audio) : audio.destination);
  }
  function showSound() {
    soundLine.classList.toggle("on", state === "ended" || (!!audio && audio.state === "running"));
  }
  // The program has ended: its sound stops for good.
  function stopSound() {
    if (node) {
      node.onaudioprocess = null;
      node.disconnect();
      node = null;
    }
    if (audio) {
      audio.onstatechange = null;
      var closing = audio.close ? audio.close() : null;
      if (closing && closing.catch) closing.catch(function () {});
      audio = null;
    }
    showSound();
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

  // --- the game's saved files belong to one tab at a time: the one that
  // holds the lock below.  A tab that finds them held says so and offers to
  // take them over; the tab that has them is then asked (over the channel)
  // to stop its program, which saves as at a confirmed exit, and lets go
  // once its saves are written back.  A tab that does not answer can be
  // taken over at once, on the player's word, and says so when it wakes.
  var LOCK = "kestrion-saved-files";
  var CLAIM_MS = 1500;   // a reloaded page's files are let go as it goes
  var ANSWER_MS = 6000;  // before a tab that has not let go can be taken over at once
  var channel = typeof BroadcastChannel === "function" ? new BroadcastChannel("kestrion-tabs") : null;
  var holding = false, letGo = null, begin = null;
  var takenOver = "";  // "asked" or "taken" once another tab has the files
  function hold() {
    holding = true;
    if (state === "waiting" || state === "asking") {
      state = "loading";
      say("Loading\u2026");
    }
    begin();
    return new Promise(function (resolve) { letGo = resolve; });
  }
  function request(options, refused) {
    navigator.locks.request(LOCK, options, function (lock) {
      if (!lock) { refused(); return undefined; }
      return hold();
    }).catch(function (e) {
      if (holding) lost(); else refused(e);
    });
  }
  function release() {
    holding = false;
    if (letGo) letGo();
    letGo = null;
  }
  // Taken over without being asked: this tab's program stops, and nothing
  // it saves from now on is written back.
  function lost() {
    holding = false;
    letGo = null;
    takenOver = "taken";
    stopProgram();
  }
  function stopProgram() {
    if (state === "running" || state === "loading") {
      events.push([EV.Close, 0, 0, 0, 0]);
      wake();
    }
  }
  if (channel) channel.onmessage = function (e) {
    if (!e.data || e.data.kestrion !== "take-over" || !holding) return;
    if (!takenOver) takenOver = "asked";
    if (state === "ended") afterSaves(release);
    else stopProgram();
  };
  function ask() {
    state = "asking";
    say("Kestrion is open in another tab of this browser, which has its saved files.",
        [["Play here instead", takeOver]]);
  }
  function takeOver() {
    say("Waiting for the other tab to stop and save\u2026");
    var wait = new AbortController();
    request({ signal: wait.signal }, function () {});
    if (channel) channel.postMessage({ kestrion: "take-over" });
    setTimeout(function () {
      if (holding || state !== "asking") return;
      say("The other tab has not stopped yet (a tab in the background can be slow).",
          [["Take over now: what it has not saved is lost", function () {
            if (holding) return;
            wait.abort();
            request({ steal: true }, function () {});
          }]]);
    }, ANSWER_MS);
  }
  // The status over the canvas: `text`, and buttons [label, action] that
  // take the page's clicks and keys.
  function say(text, buttons) {
    status.textContent = text;
    status.classList.toggle("ask", !!buttons);
    (buttons || []).forEach(function (b, k) {
      var button = document.createElement("button");
      button.type = "button";
      button.textContent = b[0];
      button.addEventListener("click", b[1]);
      status.appendChild(document.createElement("br"));
      status.appendChild(button);
      if (k === 0) button.focus();
    });
  }

  // --- the end: the program has exited and the page says so; a key or a
  // click loads the page again (the saved files stay in the browser's
  // storage, and every save still being written back is waited for).  A key
  // or click that comes just as the game ends does not count: the player
  // sees the message first.
  var AFTER_END_MS = 500;
  var endedAt = 0, whenSaved = [];
  function afterSaves(then) {
    if (page.writing) whenSaved.push(then);
    else then();
  }
  function stop(message) {
    if (state === "ended") return;
    state = "ended";
    endedAt = performance.now();
    events = [];
    steering = false;
    if (locked()) document.exitPointerLock();
    stopSound();
    say(message);
    status.classList.add("ended");
    afterSaves(release);
  }
  function playAgain() {
    if (state !== "ended" || performance.now() - endedAt < AFTER_END_MS) return;
    afterSaves(function () { location.reload(); });
  }
  var MODIFIERS = { ControlLeft: 1, ShiftLeft: 1, AltLeft: 1, MetaLeft: 1,
                    ControlRight: 1, ShiftRight: 1, AltRight: 1, MetaRight: 1 };
  status.addEventListener("mousedown", function (e) {
    if (state !== "ended") return;
    e.preventDefault();
    playAgain();
  });

  // --- keyboard
  window.addEventListener("keydown", function (e) {
    if (state === "ended") {
      if (e.code === "F12") return;
      e.preventDefault();
      if (!e.repeat && !MODIFIERS[e.code]) playAgain();
      return;
    }
    if (state === "asking") return;  // the question's buttons take the keys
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
    if (state === "ended" || state === "asking") return;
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
  // player sees.  A refresh is asked for only once a picture was painted: a
  // page that asks for every one keeps the browser making frames at the
  // display's rate for nothing.
  var painted = false, refreshes = 0, newFrames = 0, refreshAsked = false;
  function refresh() {
    refreshAsked = false;
    ++refreshes;
    if (painted) ++newFrames;
    painted = false;
  }
  function askRefresh() {
    if (refreshAsked || state === "ended") return;
    refreshAsked = true;
    requestAnimationFrame(refresh);
  }

  // --- the calls from the host
  var image = null, imageKey = "";
  var figures = null;  // the module's figures, as last read while it ran
  var page = {
    // `start` runs once this tab has the game's saved files.
    claim: function (start) {
      if (!navigator.locks || typeof AbortController !== "function") {
        // A browser without locks: every tab has them, as pages always had.
        begin = start;
        hold();
        return;
      }
      var wait = new AbortController();
      var timer = setTimeout(function () { wait.abort(); }, CLAIM_MS);
      begin = function () { clearTimeout(timer); start(); };
      request({ signal: wait.signal }, ask);
    },
    // True while this tab has the game's saved files.
    owner: function () { return holding; },
    // A line under the game about its saved files.
    note: function (text) {
      var line = document.createElement("div");
      line.textContent = text;
      noteLine.appendChild(line);
      stage.classList.add("noted");
    },
    // The touch screen's page (kestrion-touch.js): the sound starts with a
    // touch, and stops while the page is away.
    startSound: startSound,
    soundAway: function (away) { if (audio) (away ? audio.suspend() : audio.resume()).catch(function () {}); },
    attach: function () {
      if (state !== "loading") return false;
      ctx = canvas.getContext("2d", { alpha: false });
      if (!ctx) return false;
      state = "running";
      say("");
      connectSound();
      return true;
    },
    // The host's sleep of `ms` milliseconds: a promise of 1 when input
    // ended it, 0 when its time did.
    sleep: sleep,
    // Input other than the page's events (a tap) ends the sleep too.
    wake: wake,
    takeEvents: function (out, max) {
      var n = Math.min(max, events.length);
      var base = out >> 2;
      for (var k = 0; k < n; ++k) Module.HEAP32.set(events[k], base + k * 5);
      events.splice(0, n);
      return n;
    },
    // The rectangles `count` at `parts` (x, y, w, h, four ints each) of the
    // picture at `ptr` (RGBA, w x h) go on the canvas, each put from the
    // one buffer.
    putPicture: function (ptr, w, h, parts, count) {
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
      var r = parts >> 2, heap = Module.HEAP32;
      for (var k = 0; k < count; ++k, r += 4) ctx.putImageData(image, 0, 0, heap[r], heap[r + 1], heap[r + 2], heap[r + 3]);
      painted = true;
      askRefresh();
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
    // The program has ended (the host's last call, and the runtime's after
    // it), or stopped with `why`.
    finished: function (why) {
      if (why) stop("Kestrion stopped: " + why + ". Click or press a key to play again.");
      else if (takenOver === "asked")
        stop("Kestrion is played in another tab now: this tab stopped and saved its files. " +
             "Click or press a key to play here again.");
      else if (takenOver === "taken")
        stop("Another tab took Kestrion over before this tab could save: what it had not saved is lost. " +
             "Click or press a key to play here again.");
      else stop("Kestrion has ended. Click or press a key to play again.");
    },
    // A save is being written back to the browser's storage (true), or all
    // of them are (false).
    saves: 0, writing: false,
    saved: function (pending) {
      page.writing = pending;
      if (pending) return;
      ++page.saves;
      var then = whenSaved;
      whenSaved = [];
      then.forEach(function (f) { f(); });
    },
    // The host's and the sound's figures (for the tests); null until the
    // program runs, and after its end the last ones it gave.
    stats: function () {
      if (running()) {
        var p = Module._kestrion_stats() >> 3, f = Module.HEAPF64;
        figures = {
          clock: f[p], wallMs: f[p + 1], uploads: f[p + 2], uploadPixels: f[p + 3], unchanged: f[p + 4],
          pumps: f[p + 5], sleeps: f[p + 6], paced: f[p + 7],
          played: Module._kestrion_audio_figure(0), loud: Module._kestrion_audio_figure(1),
          underruns: Module._kestrion_audio_figure(2), dropped: Module._kestrion_audio_figure(3)
        };
      }
      if (!figures) return null;
      return Object.assign({}, figures, {
        audioState: audio ? audio.state : "none", audioRate: audio ? audio.sampleRate : 0,
        saves: page.saves, writing: page.writing, refreshes: refreshes, frames: newFrames,
        state: state, owner: holding
      });
    }
  };
  return page;
})();

var Module = {
  canvas: document.getElementById("screen"),
  arguments: [],
  print: function (text) { console.log(text); },
  printErr: function (text) { console.warn(text); },
  onAbort: function (what) { kestrionPage.finished(String(what)); },
  onExit: function () { kestrionPage.finished(); }
};
