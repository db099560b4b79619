// The game's folder in the page: the data files are preloaded into /game,
// which is the program's directory.  The game's own save files (settings,
// scores, calibration) are kept in the browser's IndexedDB, one entry each
// under "/save/NAME" (the layout the page has always kept them in).  The
// program always writes a new file beside the old one and renames it over;
// each such rename is written back, all that waits in one transaction, so a
// save is kept whole or not at all.
//
// At the start, once this tab holds the game's files (see kestrion-page.js),
// every stored entry that is one of the save files and has contents comes
// back into /game before the program runs.  Anything else is left in the
// store as it is and reported: an entry without contents, a key outside the
// save folder, a file of another name (a data file never replaces the one
// that came with the page).  A save file whose stored entry could not be
// read is never written back in this session, so that it is not replaced by
// the defaults the program starts with instead.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  var GAME = "/game", SAVE = "/save/";
  var SAVES = ["kestrion.cfg", "kestrion.dat", "joystick.ksn"];
  var DB_NAME = "/save", DB_VERSION = 21, STORE = "FILE_DATA";
  var REGULAR_FILE = 33188;  // the mode a stored file has: a regular file, rw-r--r--
  FS.mkdirTree(GAME);
  FS.chdir(GAME);

  var page = typeof kestrionPage !== "undefined" ? kestrionPage : null;
  var db = null;
  var unreadable = {};  // save files whose stored entries could not be read
  function report(problem) {
    console.warn("Kestrion: " + problem);
    if (page) page.note(problem);
  }

  function openStore(done) {
    var request;
    try {
      request = indexedDB.open(DB_NAME, DB_VERSION);
    } catch (e) {
      done(e);
      return;
    }
    request.onupgradeneeded = function () {
      var store = request.result.objectStoreNames.contains(STORE) ? request.transaction.objectStore(STORE)
                                                                  : request.result.createObjectStore(STORE);
      if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
    };
    request.onsuccess = function () { done(null, request.result); };
    request.onerror = function () { done(request.error); };
  }

  // Why the stored entry `key` = `value` cannot be restored, or "" when it can.
  function problemOf(key, value) {
    if (typeof key !== "string" || key.indexOf(SAVE) !== 0 || key.indexOf("/", SAVE.length) >= 0)
      return "outside the save folder";
    if (SAVES.indexOf(key.substring(SAVE.length)) < 0) return "not one of the game's save files";
    if (!value || typeof value !== "object" || !ArrayBuffer.isView(value.contents)) return "without contents";
    if (typeof value.mode === "number" && !FS.isFile(value.mode)) return "not a file";
    return "";
  }

  function restore(done) {
    openStore(function (err, opened) {
      if (err) {
        report("the saved files could not be read (" + err + "); nothing is saved in this tab");
        done();
        return;
      }
      db = opened;
      var skipped = [], seen = {};
      var cursor;
      try {
        cursor = db.transaction([STORE], "readonly").objectStore(STORE).openCursor();
      } catch (e) {
        cursor = null;
        SAVES.forEach(function (name) { unreadable[name] = true; });
        report("the saved files could not be read (" + e + "); they are left as they are");
        done();
        return;
      }
      cursor.onsuccess = function () {
        var c = cursor.result;
        if (c) {
          var key = c.key, value = c.value, problem = problemOf(key, value);
          var name = typeof key === "string" ? key.substring(SAVE.length) : "";
          if (!problem) {
            try {
              var contents = value.contents;
              FS.writeFile(GAME + "/" + name, new Uint8Array(contents.buffer, contents.byteOffset, contents.byteLength));
              seen[name] = true;
            } catch (e) {
              problem = "not readable (" + e + ")";
            }
          }
          if (problem) {
            skipped.push(JSON.stringify(String(key)) + " " + problem);
            if (SAVES.indexOf(name) >= 0 && !seen[name]) unreadable[name] = true;
          }
          c.continue();
          return;
        }
        if (skipped.length) report("Saved entries left in the browser's storage as they are, not restored: " + skipped.join("; "));
        done();
      };
      cursor.onerror = function () {
        // What was read is restored; the rest is not known, and nothing is
        // written over it.
        SAVES.forEach(function (name) { if (!seen[name]) unreadable[name] = true; });
        report("the saved files could not all be read (" + cursor.error + "); the rest are left as they are");
        done();
      };
    });
  }

  addRunDependency("kestrion-saves");
  function start() { restore(function () { removeRunDependency("kestrion-saves"); }); }
  if (page) page.claim(start); else start();

  // --- writing back
  var pending = {};  // name: its new contents, or null for a removed file
  var writing = false, again = false, refusedOnce = false;
  function writeBack() {
    if (writing) { again = true; return; }
    var names = Object.keys(pending);
    if (!names.length) { if (page) page.saved(false); return; }
    if (page && !page.owner()) {
      if (!refusedOnce) report("another tab has the game's files now: this tab's saves are not kept");
      refusedOnce = true;
      pending = {};
      if (page) page.saved(false);
      return;
    }
    var batch = pending;
    pending = {};
    writing = true;
    function finished(err) {
      writing = false;
      if (err) console.error("Kestrion: the saved files could not be kept: " + err);
      if (again) { again = false; writeBack(); return; }
      if (page) page.saved(false);
    }
    try {
      var tx = db.transaction([STORE], "readwrite"), store = tx.objectStore(STORE);
      names.forEach(function (name) {
        if (batch[name]) store.put({ timestamp: new Date(), mode: REGULAR_FILE, contents: batch[name] }, SAVE + name);
        else store.delete(SAVE + name);
      });
      tx.oncomplete = function () { finished(null); };
      tx.onabort = function () { finished(tx.error || "the write was cut off"); };
    } catch (e) {
      finished(e);
    }
  }
  // A change to save file `name` of the game's folder (`contents`, or null
  // when it was removed) is kept, unless its stored entry could not be read.
  function changed(name, contents) {
    if (!db || SAVES.indexOf(name) < 0) return;
    if (unreadable[name]) {
      if (unreadable[name] !== "told") report(name + " is not saved: its stored entry could not be read and is kept as it is");
      unreadable[name] = "told";
      return;
    }
    if (page) page.saved(true);
    pending[name] = contents;
    writeBack();
  }

  // The name in the game's folder that `path` is, or null.
  function inGame(path) {
    var full = PATH_FS.resolve(path);
    return PATH.dirname(full) === GAME ? PATH.basename(full) : null;
  }
  var rename = FS.rename;
  FS.rename = function (from, to) {
    rename(from, to);
    var name = inGame(to);
    if (name !== null) changed(name, FS.readFile(GAME + "/" + name));
  };
  var unlink = FS.unlink;
  FS.unlink = function (path) {
    unlink(path);
    var name = inGame(path);
    if (name !== null) changed(name, null);
  };
});
