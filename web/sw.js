// The page's service worker: it keeps the page, the program and its data
// in one cache named after the build, so that the game plays offline and a
// new build replaces the whole set at once (the build writes its version and
// file list here).  A new worker fills its cache while the old one still
// serves the old set; once it takes over, the old caches are removed.  The
// saved games are in the page's own storage, not here.
"use strict";

var CACHE = "@KESTRION_CACHE@";
var FILES = @KESTRION_FILES@;

self.addEventListener("install", function (e) {
  e.waitUntil(caches.open(CACHE).then(function (cache) {
    // Asked of the server again, not of the browser's HTTP cache, so that
    // the set is the build's as a whole.
    return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: "no-cache" }); }));
  }));
});

self.addEventListener("activate", function (e) {
  e.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf("kestrion-") === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener("fetch", function (e) {
  if (e.request.method !== "GET") return;
  e.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(e.request, { ignoreSearch: true }).then(function (hit) {
      return hit || fetch(e.request);
    });
  }));
});
