// The game's folder in the page: the data files are preloaded into /game,
// which is the program's directory.  The files the program saves (it always
// writes a new file beside the old one and renames it over) are copied into
// /save, a folder kept in the browser's IndexedDB, and that folder is written
// back after every save: one transaction for the whole folder, so a save is
// kept whole or not at all.  At the start the saved files come back into
// /game before the program runs.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  var GAME = "/game", SAVE = "/save";
  FS.mkdirTree(GAME);
  FS.mkdir(SAVE);
  FS.mount(IDBFS, {}, SAVE);
  FS.chdir(GAME);

  var syncing = false, again = false;
  function writeBack() {
    if (typeof kestrionPage !== "undefined") kestrionPage.saved(true);
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error("Kestrion: the saved files could not be kept: " + err);
      if (again) { again = false; writeBack(); return; }
      if (typeof kestrionPage !== "undefined") kestrionPage.saved(false);
    });
  }
  function regularFiles(dir) {
    return FS.readdir(dir).filter(function (name) {
      if (name === "." || name === "..") return false;
      try { return FS.isFile(FS.stat(dir + "/" + name).mode); } catch (e) { return false; }
    });
  }
  // The name in the game's folder that `path` is, or null.
  function inGame(path) {
    var full = PATH_FS.resolve(path);
    return PATH.dirname(full) === GAME ? PATH.basename(full) : null;
  }

  addRunDependency("kestrion-saves");
  FS.syncfs(true, function (err) {
    if (err) {
      console.error("Kestrion: the saved files could not be read: " + err);
    } else {
      regularFiles(SAVE).forEach(function (name) {
        FS.writeFile(GAME + "/" + name, FS.readFile(SAVE + "/" + name));
      });
    }
    removeRunDependency("kestrion-saves");
  });

  var rename = FS.rename;
  FS.rename = function (from, to) {
    rename(from, to);
    var name = inGame(to);
    if (name === null) return;
    FS.writeFile(SAVE + "/" + name, FS.readFile(GAME + "/" + name));
    writeBack();
  };
  var unlink = FS.unlink;
  FS.unlink = function (path) {
    unlink(path);
    var name = inGame(path);
    if (name === null) return;
    try { FS.stat(SAVE + "/" + name); } catch (e) { return; }
    unlink(SAVE + "/" + name);
    writeBack();
  };
});
