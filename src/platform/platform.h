// The operating system, as the PC model and the hosts use it: files and
// folders, a lock between processes, the process's folders, environment,
// signals and standard error, the local time, and the symbols of a loaded
// library.  Nothing else in the tree calls the system directly, so another
// system is one more implementation of this header.
//
// Paths are UTF-8 strings with "/" between their parts (on Windows "\" is
// taken too, and the paths given out use "/").  A call that fails
// says why the way the C library does (errno, with the <cerrno> codes:
// ENOENT when nothing is there, EACCES when it may not be done), and the
// calls that take several steps also give the reason as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// --- what is at a path ----------------------------------------------------------

enum class Kind { Absent, File, Directory, Other };  // Other: a device, a pipe, a socket

// What `path` names, its links followed.  Absent also when it cannot be
// looked at (a part of the path is no folder, or may not be searched).
Kind kind_of(const std::string& path);
// True when there is an entry named `path`; a link counts as one whether or
// not it leads anywhere.
bool entry_exists(const std::string& path);
// The names in the folder `path`, without "." and "..", in no particular
// order; empty when it cannot be read.
std::vector<std::string> list_directory(const std::string& path);
// Makes the folder `path` (its parent must be there), for its owner alone
// (`owner_only`) or with the ordinary permissions.  False, with `error` set,
// when it cannot be made or something is there already.
bool make_directory(const std::string& path, bool owner_only, std::string& error);
// Where the chain of symbolic links that starts at `path` ends: `path`
// itself when it is no link; the end need not exist.  A relative link is
// read from the folder of the link.  Empty when the chain is too long (a
// loop) or a link cannot be read.
std::string resolve_links(const std::string& path);

// True when `path` names the same place whatever the current directory:
// one that starts with "/"; on Windows one with a drive and a separator
// ("C:\", "C:/") or a server ("\\server\share").
bool is_absolute_path(const std::string& path);
// A path as the user gave it (an option) in the form these calls give out:
// on Windows "\" between the parts becomes "/"; elsewhere it stays as it is.
std::string user_path(const std::string& given);

// --- files ------------------------------------------------------------------------

// Opens the regular file `path` in binary mode with the C library's mode
// letters ("r", "w", "a", each with "+"; an "x" after "w" when the file must
// be new; a "b" or "t" is accepted and changes nothing).  Only a regular file
// opens: a folder, a device or a pipe under the name is refused with EACCES
// at once, never a wait for the other end of a pipe, and nothing of it is
// truncated.  A new file gets the ordinary permissions.  Null on failure,
// with errno set (ENOENT: there is no such file to read).
std::FILE* open_regular(const std::string& path, const char* mode);

// Replaces the file `path` whole with `size` bytes of `data`, so that at any
// moment (a crash, a kill, a full disk) it holds either its old contents or
// the new ones.  The bytes go to a temporary file beside the file
// ("<name>.tmp"), created afresh for the owner alone, which is flushed to the
// disk and renamed over it.  A symbolic link is followed: the file it leads
// to is replaced and the link stays.  A file there already keeps its
// permissions (and its owner, where the process may give it away); a new
// one gets the ordinary permissions.  A file that may not be written (no
// write permission for anyone, or none for this process) and anything but a
// regular file are not replaced.  A temporary file that an interrupted
// replacement left is removed first, and none is left behind.  False, with
// the old file as it was and `error` (when given) saying why, on failure.
bool replace_file(const std::string& path, const void* data, size_t size, std::string* error = nullptr);

// Creates a new file that only its owner may read and write, and opens it
// for writing in binary mode.  `path` is a name whose last six characters
// are "XXXXXX"; they are replaced in place by the ones that make the name
// unique in its folder.  Null on failure, with errno set.
std::FILE* create_private_file(std::string& path);

// An exclusive lock that one process at a time holds on a lock file kept
// for it (not on the data it guards).  The system lets go of it when the
// process ends in any way, a crash or a kill included, so a lock is never
// left behind.  Locks taken through two objects exclude each other also
// within one process.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    FileLock& operator=(FileLock&& other) noexcept;

    // Takes the lock of the file `path` (created when missing, with the
    // read and write permissions of the file `guarded` when that is given and
    // there, else the ordinary ones), waiting at most `wait_ms` milliseconds
    // for another holder to let go of it.  False, with `error` (when given)
    // saying why, when it cannot be had in that time.  An object that holds
    // a lock lets go of it first.
    bool lock(const std::string& path, int wait_ms, std::string* error = nullptr,
              const std::string& guarded = {});
    void unlock();
    bool locked() const { return handle_ >= 0; }

private:
    intptr_t handle_ = -1;  // the system's handle of the open lock file
};

// --- the process's folders -----------------------------------------------------

// The folder for temporary files ($TMPDIR, else the system's own).
std::string temp_directory();
// The folder of the running program's file; "" when it cannot be found.
std::string program_directory();
// The current directory; "" when it cannot be had.
std::string current_directory();
// Makes `path` the current directory.  False, with errno set, when it cannot.
bool change_directory(const std::string& path);
// The folders where the user's data and settings go ($XDG_DATA_HOME, else
// ~/.local/share; $XDG_CONFIG_HOME, else ~/.config); a relative setting is
// not taken.  "" when the user has no home.  Not created here.
std::string user_data_directory();
std::string user_config_directory();
// The name of a program's own folder inside those two: `program` as it is
// ("kestrion"), or, where folders are named the way their user reads them
// (Windows), with a capital first letter ("Kestrion").
std::string program_folder_name(const std::string& program);
// The name of the user the process runs as; "" when it has none.
std::string user_name();

// --- the process ------------------------------------------------------------------

// The environment the process started with: "NAME=value" strings, ended by
// a null.
char* const* environment();
// Replaces the process with `program`, found on the search path, started
// without arguments.  Returns only when it cannot start, with errno set.
void run_instead(const std::string& program);
// `handler` runs when the process ends through exit() (or by returning from
// main), with the exit status, in the order of std::atexit's handlers:
// after those registered later, before those registered earlier.
void on_exit_status(void (*handler)(int status));
// Files the process creates from now on get the ordinary permissions (read
// for everyone, write for the owner) unless they ask for fewer.
void use_ordinary_file_permissions();
// `handler` runs when the user or the system asks the process to end (an
// interrupt from the terminal, a termination request, a hang-up), in place
// of the end.  It runs at any moment, outside the program's order: it may
// only set a lock-free std::atomic.  Interrupted system calls go on.
void on_end_request(void (*handler)());

// --- standard error -----------------------------------------------------------------

// Writes `size` bytes to standard error at once, past the C library's
// buffers.  False when they could not all be written.
bool write_error_output(const void* data, size_t size);
// While one lives, standard error goes nowhere (the messages of a library
// that cannot be told to keep quiet); it comes back when it ends.
class QuietErrorOutput {
public:
    QuietErrorOutput();
    ~QuietErrorOutput();
    QuietErrorOutput(const QuietErrorOutput&) = delete;
    QuietErrorOutput& operator=(const QuietErrorOutput&) = delete;

private:
    intptr_t saved_ = -1;  // the system's handle of standard error as it was
};

// --- time -------------------------------------------------------------------------------

// A moment on the local calendar.  All zero when the system cannot say.
struct LocalTime {
    int year = 0, month = 0, day = 0;  // month and day from 1
    int hour = 0, minute = 0, second = 0;
    int64_t utc_offset = 0;  // seconds east of UTC at that moment
};
// The local calendar at `seconds` since 1970-01-01 00:00 UTC.
LocalTime local_time(int64_t seconds);

// --- libraries ----------------------------------------------------------------------------

// The address of `symbol` in the shared library `library` when the process
// has loaded it already (it is never loaded here); null otherwise.
void* loaded_library_symbol(const char* library, const char* symbol);

}  // namespace platform
