// Where the game's files are: the PC's current directory (its drive C:),
// the folders its data files come from when that directory lacks them, and
// the host's own settings file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/common/options.h"

namespace host {

// The file that tells a folder holding the game's data (the start-up logo,
// without which the game does not start).
constexpr const char* kDataMarker = "lumo.lcr";

// The folders, besides the current directory, where the game's data files
// are read from: the installed data (share/kestrion beside the binary's
// bin/, then the one the build was configured to install to), the folder
// data/ beside the binary (the Windows package) and the binary's own folder.
// Only folders that hold the data are listed.
std::vector<std::string> data_dirs();
// `name` in the current directory when it is there, else the first of the
// data folders that has it; "" when none has.
std::string find_data_file(const std::string& name);

// Chooses the PC's current directory and goes there: --dir DIR (created when
// missing); else the working directory when it holds the game's data; else
// the per-user folder $XDG_DATA_HOME/kestrion (~/.local/share/kestrion),
// created on first run.  In the last two the data files that the folder
// lacks are read from the data folders (options.data_dirs); a working
// directory that holds the game is used as it is.  The options' own file
// names are made absolute first, so they keep meaning what they meant where
// the game was started.
// False, with `error` set, when the folder cannot be had.
bool enter_game_dir(Options& options, std::string& error);
// The per-user folder (without creating it); "" when there is no home.
std::string user_data_dir();

// The host's settings file, $XDG_CONFIG_HOME/kestrion/kestrion.conf
// (~/.config/kestrion/kestrion.conf); "" when there is no home.
std::string settings_path();
// The text of the settings file with every setting at its default.
std::string default_settings_text();
// Applies the settings of `text` to `options`.  A line that is not a
// setting, or a bad value, is named on `err` ("PATH:LINE: ...") and left
// out; the rest still apply.
void apply_settings(const std::string& text, const std::string& path, Options& options, FILE* err);
// Reads the settings file into `options`, or writes it with its defaults
// when there is none yet.  The command line is parsed afterwards and wins.
void load_settings(Options& options, FILE* err);

}  // namespace host
