// SPDX-License-Identifier: GPL-3.0-or-later
// files.h — the file system, text lines and numbers.
//
// Text files hold one value per line. A reader takes the bytes up to the next line feed
// (or the end of the file) and drops every carriage return; a line past the end reads as
// "". Lines the game writes end in carriage return and line feed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

std::string get_env(const std::string& name);          // "" when unset
std::string user_home();                                // the home folder in the user database; "" when none
std::string exe_path();                                 // full path of the running program
// Changes the working directory to the folder that holds the application bundle.
void enter_bundle_folder(const std::string& exe);
std::string strip_dir(const std::string& path);         // the name after the last "/"

bool list_dir(const std::string& path, std::vector<std::string>* names);  // sorted; false if unreadable
bool dir_readable(const std::string& path);             // can be opened for listing
bool file_readable(const std::string& path);
bool is_dir(const std::string& path);                  // a folder itself, never through a link
bool is_plain_file(const std::string& path);           // a file itself (not a link, folder or device)
bool path_taken(const std::string& path);              // anything there, a dangling link too
// A folder the player owns that other users cannot write in, so nobody else can plant a
// link or a folder of their own in it while the player works there.
bool own_closed_dir(const std::string& path);
bool create_dir(const std::string& path, uint32_t mode = 0777);  // one level, mode less the umask; false on failure
bool set_mode(const std::string& path, uint32_t mode);  // never follows a link
// Copies a folder tree into dst (created when missing). Links are never followed or
// copied; a file in dst that is a link is replaced, not written through.
bool copy_tree(const std::string& src, const std::string& dst);

// Folders of a tree that other local users can write. Each step opens a folder relative to
// the one opened before it and never follows a link, and modes are changed on what was
// opened, so a link planted anywhere in the tree leads nowhere. Handles are -1 on failure.
int32_t open_dir_handle(const std::string& path);       // a trusted folder (the tree's parent)
// Opens the subfolder name of parent, creating it when missing, and gives it mode when it
// is the player's. -1 when it is a link or not a plain folder the player owns.
int32_t own_dir_at(int32_t parent, const std::string& name, uint32_t mode);
void close_dir_handle(int32_t dir);
// Makes the folder path anew, for this process alone (mode 0700 whatever the umask), and
// opens it. -1 when anything is there already (a folder, a file or a link someone put
// there first) or it cannot be made: a folder made earlier is never taken as this one.
int32_t make_fresh_dir(const std::string& path);
// Gives the opened folder exactly mode, whatever the umask.
bool set_dir_mode(int32_t dir, uint32_t mode);
// Writes the new file name in the opened folder, with exactly mode whatever the umask.
// Nothing may be there yet: a link or a file at name fails the write, never followed or
// replaced.
bool write_new_file_at(int32_t dir, const std::string& name, const void* data, size_t size, uint32_t mode);
// The save folder's chain, walked the same way. FOLDER_MISSING: the folder could not be
// made or opened (a file in the way included); FOLDER_UNSAFE: it is a link, not the
// player's, or other users can write in it.
enum : int32_t { FOLDER_MISSING = -1, FOLDER_UNSAFE = -2 };
// Opens the subfolder name of parent, making it (mode less the umask) when missing; a
// folder that is there keeps its mode.
int32_t closed_dir_at(int32_t parent, const std::string& name, uint32_t mode);
// The opened folder may hold the player's own folders: the player's or the system's
// (root), and no other user can write in it, or only as in /tmp (sticky: nobody removes
// or replaces what another made).
bool dir_safe_to_hold(int32_t dir);
// Takes the lock on the file name in the opened folder (made when missing, never through
// a link) and gives its handle, which holds the lock until it is closed; the system lets
// go of it when the process ends, however it ends. FOLDER_MISSING when the file cannot be
// opened, FOLDER_UNSAFE when another process holds the lock.
int32_t take_lock_at(int32_t dir, const std::string& name);
// Copies the folder src (trusted) into the opened folder dst: files that are there already
// are replaced, never written through; links in src are skipped.
bool copy_tree_into(const std::string& src, int32_t dst);
// Gives mode to every plain file directly inside the opened folder whose name does not
// begin with "." and that the player owns with no other name (hard link). False when the
// folder cannot be listed.
bool set_file_modes_at(int32_t dir, uint32_t mode);

bool delete_file(const std::string& path);             // true when the path no longer exists
// A folder and all it holds; true when the path no longer exists. Links inside are
// removed themselves, never followed, so nothing outside the folder is touched.
bool delete_tree(const std::string& path);
bool rename_path(const std::string& from, const std::string& to);

// Reads a file a player handed the game (dropped on its window, named at start-up) itself
// and whole: never through a link, only a plain file, at most max_bytes, and only one that
// nobody is writing: no process holds it open for writing (where the system can tell:
// the player's own files on a local disk) and it did not change while it was read.
enum GivenFile : int32_t {
    GIVEN_READ, GIVEN_MISSING, GIVEN_LINK, GIVEN_FOLDER, GIVEN_NOT_PLAIN, GIVEN_BEING_WRITTEN,
    GIVEN_TOO_BIG, GIVEN_UNREADABLE,
};
int32_t read_given_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>* bytes);

// The text-line reader. Its buffer is its own, not the heap's: the game opens a small text
// file (working_on.txt, pieces.txt, a saved game) for every puzzle it starts or lists.
struct LineReader {
    int fd = -1;
    bool at_end = true;
    uint32_t at = 0, filled = 0;   // the bytes read and not yet taken: buf[at, filled)
    char buf[4096];
    LineReader() = default;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader();
};
bool open_read(LineReader* r, const std::string& path);
// The longest line kept; no game file has a line anywhere near it.
constexpr size_t MAX_LINE_BYTES = 4096;
std::string read_line(LineReader* r);                   // "" past the end
bool eof(const LineReader* r);
void close_read(LineReader* r);
// Reads a whole file as lines; false when it cannot be opened.
bool read_lines(const std::string& path, std::vector<std::string>* lines);

// The text-line writer: lines end in CR LF.
struct LineWriter {
    FILE* f = nullptr;
    bool failed = false;
};
bool open_write(LineWriter* w, const std::string& path);   // created or emptied
void write_line(LineWriter* w, const std::string& s);
bool close_write(LineWriter* w);                         // false when any write failed
// Writes the bytes to a temporary file beside path, then renames it over path, so that a
// crash, a kill or a full disk leaves the old file or the new one, never part of one. A
// new file gets mode as the umask allows; a link at path is replaced, never followed.
bool write_file_atomic(const std::string& path, const void* data, size_t size, uint32_t mode);
// The same for text lines.
bool write_lines_atomic(const std::string& path, const std::vector<std::string>& lines, uint32_t mode);
// Removes what a write_file_atomic killed mid-write leaves in dir: plain files of the
// player's named NAME.txt.tmpPID or NAME.png.tmpPID whose process no longer runs. Links
// (never followed), folders, other names, other users' files and the temporary files of
// running processes stay. Gives the number removed.
int32_t delete_stale_temps(const std::string& dir);

// The text-to-number rule: leading blanks skipped, an optional sign, digits up to the
// first other character; "$" reads base 16 and "%" base 2; anything else gives 0.
int32_t to_int(const std::string& s);
float to_float(const std::string& s);
