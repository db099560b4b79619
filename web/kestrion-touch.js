// The page on a touch screen: taps on the picture are clicks of the PC's
// mouse, controls beside the picture are the PC's keys, a name is typed
// through the phone's own keyboard, the page goes fullscreen and keeps the
// screen awake while the game plays, and in the background the PC's clock
// and its sound stop.  Everything here reaches the PC the way the keyboard
// and the mouse do; on a desktop nothing of it shows until a touch.  Last,
// the page's service worker (sw.js), which keeps it for offline play.
"use strict";

var kestrionTouch = (function () {
  var canvas = document.getElementById("screen");
  var stage = document.getElementById("stage");
  var root = document.documentElement;
  var ROLES = ["menu", "play", "text"];  // what the PC shows, as the host tells it
  var scene = "menu";  // the role, with "name" for a name asked for
  var taps = [];  // taps on the picture for the host: x, y, the picture's width and height

  // --- keys: a control presses a key of the page's keyboard, through the
  // same handlers as a key of a real keyboard (so the sound starts with it,
  // and the host sees a key like any other).
  var downCount = {};
  function sendKey(code, name, down) {
    window.dispatchEvent(new KeyboardEvent(down ? "keydown" : "keyup",
                                           { code: code, key: name, bubbles: true, cancelable: true }));
  }
  function press(code, name, down) {
    var n = downCount[code] || 0;
    downCount[code] = Math.max(0, n + (down ? 1 : -1));
    if (down ? n === 0 : n === 1) sendKey(code, name, down);
  }

  // The controls: where they sit (pad a: the left thumb, pad b: the right
  // one), what they show, the key they hold, the screens they belong to.
  // Turning may also slide from one turn button to the other.
  var CONTROLS = [
    { id: "pause", pad: "a", label: "\u275a\u275a", title: "Pause", code: "KeyP", key: "p", roles: "play", small: true },
    { id: "left", pad: "a", label: "\u25c0", title: "Turn left", code: "ArrowLeft", key: "ArrowLeft", roles: "play", slide: true },
    { id: "right", pad: "a", label: "\u25b6", title: "Turn right", code: "ArrowRight", key: "ArrowRight", roles: "play", slide: true },
    { id: "menu", pad: "b", label: "\u2630", title: "Menu", roles: "play menu text", small: true, action: toggleMenu },
    { id: "type", pad: "a", label: "\u2328", title: "Type", roles: "menu", small: true, action: startTyping },
    { id: "enter", pad: "a", label: "\u23ce", title: "Enter", code: "Enter", key: "Enter", roles: "menu text" },
    { id: "thrust", pad: "b", label: "\u25b2", title: "Thrust", code: "ArrowUp", key: "ArrowUp", roles: "play" },
    { id: "fire", pad: "b", label: "\u25cf", title: "Fire", code: "ControlLeft", key: "Control", roles: "play" },
    { id: "up", pad: "b", label: "\u25b2", title: "Up", code: "ArrowUp", key: "ArrowUp", roles: "menu text" },
    { id: "down", pad: "b", label: "\u25bc", title: "Down", code: "ArrowDown", key: "ArrowDown", roles: "menu text" }
  ];
  // The menu control's keys.
  var MENU = [
    { label: "Esc \u00b7 leave", code: "Escape", key: "Escape" },
    { label: "F1 \u00b7 help", code: "F1", key: "F1" },
    { label: "F2 \u00b7 Hall Of Fame", code: "F2", key: "F2" },
    { label: "F5 \u00b7 sound", code: "F5", key: "F5" },
    { label: "F10 \u00b7 end the game", code: "F10", key: "F10" }
  ];

  var layer = document.createElement("div");
  layer.id = "touch";
  layer.setAttribute("data-role", "menu");
  var pads = { a: document.createElement("div"), b: document.createElement("div") };
  var byId = {};
  ["a", "b"].forEach(function (p) {
    pads[p].className = "pad pad-" + p;
    layer.appendChild(pads[p]);
  });
  // Not buttons: nothing here takes the focus (the field for typing keeps it).
  function button() {
    var b = document.createElement("div");
    b.setAttribute("role", "button");
    return b;
  }
  CONTROLS.forEach(function (c) {
    var b = button();
    b.id = "touch-" + c.id;
    b.className = "control" + (c.small ? " small" : "");
    b.textContent = c.label;
    b.setAttribute("aria-label", c.title);
    b.setAttribute("data-roles", c.roles);
    b.control = c;
    byId[c.id] = b;
    pads[c.pad].appendChild(b);
  });
  var menu = document.createElement("div");
  menu.id = "touch-keys";
  MENU.forEach(function (m) {
    var b = button();
    b.className = "item";
    b.textContent = m.label;
    b.control = m;
    menu.appendChild(b);
  });
  layer.appendChild(menu);

  // The phone's own keyboard comes with a text field that has the focus.
  var typing = document.createElement("input");
  typing.id = "typing";
  typing.type = "text";
  typing.autocomplete = "off";
  typing.spellcheck = false;
  typing.setAttribute("autocapitalize", "off");
  typing.setAttribute("autocorrect", "off");
  typing.setAttribute("enterkeyhint", "done");
  typing.setAttribute("aria-label", "Type");
  layer.appendChild(typing);
  stage.appendChild(layer);

  function toggleMenu() { layer.classList.toggle("menu-open"); }
  function closeMenu() { layer.classList.remove("menu-open"); }

  // --- typing: what the field receives goes to the PC as keys, and the
  // field is emptied again.  A layout's printable characters are the US
  // keyboard's keys, with Shift where that keyboard needs it.
  var PLAIN = "`1234567890-=[]\\;',./", SHIFTED = "~!@#$%^&*()_+{}|:\"<>?";
  var PUNCT = ["Backquote", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8",
               "Digit9", "Digit0", "Minus", "Equal", "BracketLeft", "BracketRight", "Backslash", "Semicolon",
               "Quote", "Comma", "Period", "Slash"];
  function typeChar(ch) {
    var code = null, shift = false, k;
    if (/^[a-z]$/.test(ch)) code = "Key" + ch.toUpperCase();
    else if (/^[A-Z]$/.test(ch)) { code = "Key" + ch; shift = true; }
    else if (ch === " ") code = "Space";
    else if ((k = PLAIN.indexOf(ch)) >= 0) code = PUNCT[k];
    else if ((k = SHIFTED.indexOf(ch)) >= 0) { code = PUNCT[k]; shift = true; }
    if (!code) return;  // the PC's keyboard has no such key
    if (shift) sendKey("ShiftLeft", "Shift", true);
    sendKey(code, ch, true);
    sendKey(code, ch, false);
    if (shift) sendKey("ShiftLeft", "Shift", false);
  }
  function tapKey(code, name) {
    sendKey(code, name, true);
    sendKey(code, name, false);
  }
  var last = "";
  function startTyping() {
    closeMenu();
    typing.value = last = "";
    typing.focus();
  }
  typing.addEventListener("keydown", function (e) {
    // A printable key comes as text (below), not also as a key.
    if (e.key && e.key.length === 1) { e.stopPropagation(); return; }
    // A phone's keyboard may name the key without saying which one it is.
    if (!e.code && (e.key === "Enter" || e.key === "Backspace" || e.key === "Escape")) {
      e.preventDefault();
      tapKey(e.key, e.key);
    }
    if (e.key === "Enter" || e.key === "Escape") typing.blur();
  });
  typing.addEventListener("input", function (e) {
    var now = typing.value, same = 0;
    while (same < last.length && same < now.length && last[same] === now[same]) ++same;
    for (var k = same; k < last.length; ++k) tapKey("Backspace", "Backspace");
    for (var j = same; j < now.length; ++j) typeChar(now[j]);
    last = now;
    // While a word is being composed the field keeps it, else it empties.
    if (!e.isComposing) typing.value = last = "";
  });

  // --- fullscreen and the screen kept awake while the game plays; both are
  // let go when the game pauses or ends.  A browser that refuses either
  // still plays.
  var figures = { taps: 0, fullscreen: "", wakeLock: "", awayMs: 0 };
  var lock = null, active = false, paused = false;
  function keepAwake() {
    if (lock || !navigator.wakeLock || document.hidden) return;
    navigator.wakeLock.request("screen").then(function (l) {
      figures.wakeLock = "held";
      if (!active) { l.release(); return; }
      lock = l;
      l.addEventListener("release", function () { if (lock === l) lock = null; });
    }, function (e) { figures.wakeLock = "refused: " + e.name; });
  }
  function begin() {
    active = true;
    if (!document.fullscreenElement && stage.requestFullscreen) {
      stage.requestFullscreen({ navigationUI: "hide" }).then(function () { figures.fullscreen = "on"; },
        function (e) { figures.fullscreen = "refused: " + e.name; });
    }
    keepAwake();
  }
  function letGo() {
    active = false;
    if (lock) { lock.release(); lock = null; }
    if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
  }
  var ended = Module.onExit;
  Module.onExit = function (status) {
    if (ended) ended(status);
    letGo();
  };

  // --- touches.  The first touch that ends shows the controls (the layout
  // changes after the touch, so that a tap lands where the finger was), and
  // every touch that ends may start the sound, fullscreen and the wake lock:
  // a browser lets a page do those only when a touch ends.
  var touched = false;
  function touchEnded() {
    if (!touched) {
      touched = true;
      root.classList.add("touch");
    }
    if (kestrionPage.startSound) kestrionPage.startSound();
    if (!active && !paused) begin();
  }
  document.addEventListener("touchend", touchEnded, { capture: true });

  canvas.addEventListener("touchstart", function (e) {
    if (e.cancelable) e.preventDefault();  // no mouse events of its own, no zoom, no scroll
    closeMenu();
    var r = canvas.getBoundingClientRect();
    for (var k = 0; k < e.changedTouches.length; ++k) {
      var t = e.changedTouches[k];
      taps.push([Math.round(t.clientX - r.left), Math.round(t.clientY - r.top), Math.round(r.width), Math.round(r.height)]);
      ++figures.taps;
      if (kestrionPage.wake) kestrionPage.wake();
    }
    paused = false;  // a click ends the pause
  }, { passive: false });

  var held = {};  // touch identifier: the control it holds
  function hold(id, c) {
    held[id] = c;
    if (c.code) press(c.code, c.key, true);
  }
  function release(id) {
    var c = held[id];
    delete held[id];
    if (c && c.code) press(c.code, c.key, false);
  }
  function releaseAll() {
    for (var id in held) release(id);
  }
  function controlAt(el) {
    while (el && el !== layer) {
      if (el.control) return el.control;
      el = el.parentNode;
    }
    return null;
  }
  // The controls' touches are taken on the whole document, where the
  // browser always waits for the page's answer, so that no touch of the
  // page scrolls or zooms it (a double tap included) once it is a touch
  // page; the field for typing keeps its own.
  function ours(e) { return root.classList.contains("touch") && e.target !== typing && e.target !== canvas; }
  document.addEventListener("touchstart", function (e) {
    if (!ours(e)) return;
    if (e.cancelable) e.preventDefault();
    for (var k = 0; k < e.changedTouches.length; ++k) {
      var t = e.changedTouches[k], c = controlAt(t.target);
      if (!c) { closeMenu(); continue; }
      if (c.action) { held[t.identifier] = c; continue; }  // acts when the touch ends
      if (menu.contains(t.target)) closeMenu();
      if (c === byId.pause.control) {
        paused = !paused;
        if (paused) letGo();
      } else {
        paused = false;
      }
      hold(t.identifier, c);
    }
  }, { passive: false });
  document.addEventListener("touchmove", function (e) {
    if (!ours(e)) return;
    if (e.cancelable) e.preventDefault();
    for (var k = 0; k < e.changedTouches.length; ++k) {
      var t = e.changedTouches[k], was = held[t.identifier];
      if (!was || !was.slide) continue;
      var now = controlAt(document.elementFromPoint(t.clientX, t.clientY));
      if (now && now !== was && now.slide) {
        release(t.identifier);
        hold(t.identifier, now);
      }
    }
  }, { passive: false });
  function touchGone(e) {
    for (var k = 0; k < e.changedTouches.length; ++k) {
      var c = held[e.changedTouches[k].identifier];
      release(e.changedTouches[k].identifier);
      // The phone's keyboard shows only for a field focused as a touch ends.
      if (c && c.action && e.type === "touchend") c.action();
    }
  }
  // A touch the browser did not let the page cancel still makes mouse
  // events of its own: they are not the PC's mouse (the tap is).
  ["mousedown", "mouseup", "mousemove", "click"].forEach(function (kind) {
    window.addEventListener(kind, function (e) {
      if (!e.sourceCapabilities || !e.sourceCapabilities.firesTouchEvents) return;
      e.stopImmediatePropagation();
      e.preventDefault();  // nor does it move the focus away from the field for typing
    }, true);
  });
  document.addEventListener("touchend", touchGone);
  document.addEventListener("touchcancel", touchGone);

  // --- the background: on a touch device the PC's clock and its sound stop
  // while the page is hidden (a phone would suspend it anyway) and go on
  // where they were when it comes back.
  var awaySince = -1, awayTotal = 0;
  function touchDevice() { return touched || (window.matchMedia && matchMedia("(pointer: coarse)").matches); }
  // Elsewhere the page's setting says (kestrion-pad.js).
  function pauseAway() { return touchDevice() || (typeof kestrionPad !== "undefined" && kestrionPad.pauseHidden()); }
  document.addEventListener("visibilitychange", function () {
    if (document.hidden) {
      releaseAll();
      if (!pauseAway()) return;
      awaySince = performance.now();
      if (kestrionPage.soundAway) kestrionPage.soundAway(true);
    } else {
      if (awaySince >= 0) {
        awayTotal += performance.now() - awaySince;
        awaySince = -1;
        if (kestrionPage.soundAway) kestrionPage.soundAway(false);
      }
      if (active) keepAwake();
    }
  });

  // --- the calls from the host (src/host/web/web_touch.cpp)
  return {
    // Copies up to `max` taps, four ints each, to `out`.
    takeTaps: function (out, max) {
      var n = Math.min(max, taps.length), base = out >> 2;
      for (var k = 0; k < n; ++k) Module.HEAP32.set(taps[k], base + k * 4);
      taps.splice(0, n);
      return n;
    },
    // The PC shows play (1), a menu (0), text (2) or asks for a name (3,
    // the menu's controls): the controls change, and the keys that were
    // held for the old screen are let go.  When a name is asked for on a
    // touch screen the field for typing takes the focus by itself, for the
    // phone's keyboard (a browser that shows it only after a touch has the
    // type control still).
    role: function (r) {
      releaseAll();
      closeMenu();
      if (ROLES[r] !== "play") paused = false;
      else typing.blur();
      if (r === 3) {
        if (touched) startTyping();
      } else if (document.activeElement === typing) {
        typing.blur();
      }
      scene = r === 3 ? "name" : ROLES[r] || "menu";
      layer.setAttribute("data-role", ROLES[r] || "menu");
    },
    awayMs: function () {
      figures.awayMs = awayTotal + (awaySince >= 0 ? performance.now() - awaySince : 0);
      return figures.awayMs;
    },
    // For the tests.
    figures: function () {
      return { taps: figures.taps, fullscreen: figures.fullscreen, wakeLock: figures.wakeLock,
               awayMs: figures.awayMs, role: layer.getAttribute("data-role"), touched: touched,
               held: !!lock, paused: paused, scene: scene };
    }
  };
})();

// --- installable and offline: the service worker keeps the page, the
// program and its data (see sw.js).
if ("serviceWorker" in navigator && window.isSecureContext) {
  window.addEventListener("load", function () {
    navigator.serviceWorker.register("sw.js").catch(function (e) {
      console.warn("Kestrion: no offline copy: " + e);
    });
  });
}
