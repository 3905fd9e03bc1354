// SPDX-License-Identifier: GPL-3.0-or-later
// files.cpp — the file system, text lines and the text-to-number rule.
#include "platform/files.h"
#include "platform/fd_read.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// An unset variable gives an empty string, so it cannot be told apart from one that is set to the
// empty string.
std::string get_env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

std::string user_home() {
    // sysconf gives -1 when the system sets no limit for the password-entry buffer; 16384 bytes
    // are used then. The home folder comes from the password entry of the effective user, not from
    // HOME, and is empty when the lookup fails or the entry has no folder.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? (size_t)size : 16384);
    passwd pw;
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir)
        return std::string();
    return std::string(found->pw_dir);
}

std::string exe_path() {
    char buf[PATH_MAX];
    // readlink does not end the text with a zero byte, so one byte is kept free for it. A path of
    // sizeof buf - 1 bytes or more comes back cut short without notice.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    buf[n] = 0;
    return std::string(buf);
}

// The bundle lies at <folder>/<name>.app/Contents/MacOS/<name>; the game's data paths are
// relative to <folder>.
void enter_bundle_folder(const std::string& exe) {
    // Example: "/Games/Foo.app/Contents/MacOS/Foo" is cut to "/Games/Foo" and the folder becomes
    // "/Games". A plain "/opt/game/run" gives "/opt/game". "/run" gives "" and so "/". A name with
    // no slash changes nothing, and a failed chdir is ignored.
    std::string p = exe;
    size_t k = p.find(".app/Contents/MacOS/");
    if (k != std::string::npos) p = p.substr(0, k);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return;
    std::string dir = p.substr(0, slash);
    if (dir.empty()) dir = "/";
    if (chdir(dir.c_str()) != 0) return;
}

// "a/b/c.txt" gives "c.txt", a name without a slash comes back whole, and "a/b/" gives "".
std::string strip_dir(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names of an opened folder in byte order, "." and ".." left out; closes the folder.
static void read_names(DIR* d, std::vector<std::string>* names) {
    // The caller's list is replaced, not extended. std::string compares its characters as unsigned
    // bytes, so the sort gives byte order: "B" comes before "a".
    names->clear();
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names->push_back(e->d_name);
    }
    closedir(d);
    std::sort(names->begin(), names->end());
}

// Gives false only when the folder cannot be opened; a read error partway through just ends the
// list.
bool list_dir(const std::string& path, std::vector<std::string>* names) {
    DIR* d = opendir(path.c_str());
    if (!d) return false;
    read_names(d, names);
    return true;
}

bool dir_readable(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (!d) return false;
    closedir(d);
    return true;
}

bool file_readable(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// lstat does not follow links, so a link to a folder is not a folder here; the same holds for
// is_plain_file.
bool is_dir(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_plain_file(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Unlike is_dir, stat follows a link to its target. Group write access is not checked; only write
// access for others is refused.
bool own_closed_dir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & S_IWOTH) == 0;
}

// lstat counts a link whose target is gone as a taken path.
bool path_taken(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Succeeds when the folder is made or a real folder, not a link to one, is already there. mkdir
// lowers the mode by the process umask.
bool create_dir(const std::string& path, uint32_t mode) {
    return mkdir(path.c_str(), (mode_t)mode) == 0 || (errno == EEXIST && is_dir(path));
}

bool set_mode(const std::string& path, uint32_t mode) {
    struct stat st;
    // Links are refused because chmod would change their target instead.
    if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
    return chmod(path.c_str(), (mode_t)mode) == 0;
}

// Copies one regular file; an existing destination (a link included) is replaced, never
// written through.
static bool copy_file(const std::string& src, const std::string& dst, mode_t mode) {
    // O_NOFOLLOW refuses a source that is a link. The destination is unlinked and then made with
    // O_EXCL, so a new file is always created. mode & 0777 drops the set-id and sticky bits.
    int in = open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    unlink(dst.c_str());
    int out = open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    if (out < 0) { close(in); return false; }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0) { ok = false; break; }
        if (n == 0) break;
        // write may take only part of the buffer, so the rest is offered again; a return of 0
        // counts as failure, otherwise the loop would never end.
        for (ssize_t off = 0; off < n;) {
            ssize_t w = write(out, buf + off, (size_t)(n - off));
            if (w <= 0) { ok = false; break; }
            off += w;
        }
        if (!ok) break;
    }
    close(in);
    // An error in writing may first be reported by close, so its result counts.
    if (close(out) != 0) ok = false;
    return ok;
}

bool copy_tree(const std::string& src, const std::string& dst) {
    struct stat st;
    // The source must be a real folder, not a link to one.
    if (lstat(src.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    struct stat dt;
    if (lstat(dst.c_str(), &dt) == 0 && !S_ISDIR(dt.st_mode)) return false;  // a link or a file in the way
    if (!create_dir(dst)) return false;
    std::vector<std::string> names;
    if (!list_dir(src, &names)) return false;
    bool ok = true;
    for (const std::string& n : names) {
        std::string s = src + "/" + n, d = dst + "/" + n;
        struct stat e;
        if (lstat(s.c_str(), &e) != 0) { ok = false; continue; }
        // Links in the source are skipped, and so are pipes, devices and sockets, since neither
        // branch below takes them.
        if (S_ISLNK(e.st_mode)) continue;
        // The copy is written before "&& ok", so one failure does not skip the remaining entries;
        // it only makes the result false.
        if (S_ISDIR(e.st_mode)) ok = copy_tree(s, d) && ok;
        else if (S_ISREG(e.st_mode)) ok = copy_file(s, d, e.st_mode) && ok;
    }
    return ok;
}

// ---- folders of a tree other users can write ---------------------------------------

int32_t open_dir_handle(const std::string& path) {
    // Follows links; gives -1 on failure.
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int32_t own_dir_at(int32_t parent, const std::string& name, uint32_t mode) {
    // The name must be one path step: an empty name or one with a slash gets -1 before anything is
    // made.
    if (parent < 0 || name.empty() || name.find('/') != std::string::npos) return -1;
    mkdirat(parent, name.c_str(), 0700);       // opened to others below, once it is known to be ours
    // O_NOFOLLOW refuses a link planted at the name. An existing folder is reused, but only once
    // fstat shows it is ours; fchmod then sets the exact mode, whatever the umask.
    int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || fchmod(fd, (mode_t)mode) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int32_t closed_dir_at(int32_t parent, const std::string& name, uint32_t mode) {
    // Returns an open handle, FOLDER_MISSING or FOLDER_UNSAFE. An existing folder keeps its mode;
    // only a folder made here takes the given mode.
    if (parent < 0 || name.empty() || name.find('/') != std::string::npos) return FOLDER_MISSING;
    mkdirat(parent, name.c_str(), (mode_t)mode);
    int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat st;
        bool there = fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        // A link at the name means unsafe; any other failure to open means missing.
        return there && S_ISLNK(st.st_mode) ? FOLDER_UNSAFE : FOLDER_MISSING;
    }
    struct stat st;
    // O_DIRECTORY has already shown that it is a folder, so only the owner and the others-write
    // bit are checked.
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & S_IWOTH) != 0) {
        close(fd);
        return FOLDER_UNSAFE;
    }
    return fd;
}

bool dir_safe_to_hold(int32_t dir) {
    struct stat st;
    if (dir < 0 || fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != geteuid() && st.st_uid != 0) return false;
    // The folder must be owned by us or by root, and others may not write to it unless the sticky
    // bit is set. With that bit, others cannot remove or rename our entries.
    return (st.st_mode & S_IWOTH) == 0 || (st.st_mode & S_ISVTX) != 0;
}

int32_t take_lock_at(int32_t dir, const std::string& name) {
    if (dir < 0) return FOLDER_MISSING;
    // O_NONBLOCK keeps a pipe planted at the name from blocking the open; the S_ISREG check below
    // then refuses it. A new lock file is made readable only by its owner.
    int fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return FOLDER_MISSING;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return FOLDER_MISSING;
    }
    // The lock is held as long as this descriptor stays open. EWOULDBLOCK means another holder has
    // it (FOLDER_UNSAFE); any other error gives FOLDER_MISSING.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? FOLDER_UNSAFE : FOLDER_MISSING;
    }
    return fd;
}

void close_dir_handle(int32_t dir) {
    // Negative handles are ignored, so a failed result can be passed here without a check.
    if (dir >= 0) close(dir);
}

int32_t make_fresh_dir(const std::string& path) {
    // mkdir fails when anything already has the name, so only a folder this call made is opened;
    // fchmod then sets exactly 0700, whatever the umask.
    if (mkdir(path.c_str(), 0700) != 0) return -1;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || fchmod(fd, 0700) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool set_dir_mode(int32_t dir, uint32_t mode) {
    return dir >= 0 && fchmod(dir, (mode_t)mode) == 0;
}

bool write_new_file_at(int32_t dir, const std::string& name, const void* data, size_t size, uint32_t mode) {
    if (dir < 0 || name.empty() || name.find('/') != std::string::npos) return false;
    // O_EXCL never opens an existing file. The file is made for the owner only, and fchmod then
    // sets the exact mode.
    int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = fchmod(fd, (mode_t)mode) == 0;
    const char* bytes = (const char*)data;
    for (size_t off = 0; ok && off < size;) {
        ssize_t n = write(fd, bytes + off, size - off);
        if (n <= 0) ok = false;
        else off += (size_t)n;
    }
    if (close(fd) != 0) ok = false;
    // A failed write or close removes the file, so on success the whole content is there. A size
    // of 0 gives an empty file.
    if (!ok) unlinkat(dir, name.c_str(), 0);
    return ok;
}

// The names in an opened folder, "." and ".." left out; the handle stays open.
static bool list_dir_at(int32_t dir, std::vector<std::string>* names) {
    // closedir closes the descriptor it was given, so a copy is used and the caller's handle stays
    // open. The copy shares the read position with the handle, and rewinddir starts it from the
    // top even after an earlier listing.
    int fd = dup(dir);
    if (fd < 0) return false;
    DIR* d = fdopendir(fd);
    if (!d) { close(fd); return false; }
    rewinddir(d);
    read_names(d, names);
    return true;
}

// Returns true at the end of the input, false on a failed read or write; short writes are retried
// as in copy_file.
static bool copy_fd(int in, int out) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t off = 0; off < n;) {
            ssize_t w = write(out, buf + off, (size_t)(n - off));
            if (w <= 0) return false;
            off += w;
        }
    }
}

bool copy_tree_into(const std::string& src, int32_t dst) {
    std::vector<std::string> names;
    if (dst < 0 || !list_dir(src, &names)) return false;
    bool ok = true;
    for (const std::string& n : names) {
        std::string s = src + "/" + n;
        struct stat e;
        if (lstat(s.c_str(), &e) != 0) { ok = false; continue; }
        // lstat does not follow links, so links fall in neither branch and are skipped.
        if (S_ISDIR(e.st_mode)) {
            // Sub-folders take the source's permission bits. When own_dir_at fails, nothing below
            // that folder is copied.
            int32_t sub = own_dir_at(dst, n, e.st_mode & 0777);
            ok = sub >= 0 && copy_tree_into(s, sub) && ok;
            close_dir_handle(sub);
        } else if (S_ISREG(e.st_mode)) {
            int in = open(s.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            // Removes a file or link already at the name, so the O_EXCL create below makes a new
            // file. A folder at the name stays, and the create then fails.
            unlinkat(dst, n.c_str(), 0);
            int out = openat(dst, n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, e.st_mode & 0777);
            bool done = in >= 0 && out >= 0 && copy_fd(in, out);
            if (in >= 0) close(in);
            if (out >= 0 && close(out) != 0) done = false;
            ok = done && ok;
        }
    }
    return ok;
}

bool set_file_modes_at(int32_t dir, uint32_t mode) {
    std::vector<std::string> names;
    if (dir < 0 || !list_dir_at(dir, &names)) return false;
    for (const std::string& n : names) {
        // readdir names are never empty, so n[0] is always there. Names starting with a dot are
        // left unchanged.
        if (n[0] == '.') continue;
        // O_NONBLOCK: a planted pipe or device is opened without waiting, then left alone.
        int fd = openat(dir, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // Only regular files we own with a single hard link are changed; a second link would be a
        // name for the same file elsewhere. Failed changes are ignored, and the result is still
        // true.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1)
            fchmod(fd, (mode_t)mode);
        close(fd);
    }
    return true;
}

bool delete_file(const std::string& path) {
    // A path that was already absent counts as deleted. A folder fails, because the lstat below
    // then succeeds.
    if (unlink(path.c_str()) == 0) return true;
    struct stat st;
    return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Empties the open folder dfd (and closes it) without ever following a link: a link is
// removed itself, never its target, and a sub-folder is entered only through a descriptor
// opened with O_NOFOLLOW, so a folder swapped for a link during the walk is not entered.
static void empty_dir_at(int dfd, int32_t depth) {
    // fdopendir takes charge of dfd, so it is closed here when that fails. All names are gathered
    // first, then removed.
    DIR* d = fdopendir(dfd);
    if (!d) {
        ::close(dfd);
        return;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    int fd = dirfd(d);
    for (const std::string& n : names) {
        // unlinkat without flags removes files and links themselves; on Linux a folder gives
        // EISDIR. An entry that fails for any other reason is left.
        if (unlinkat(fd, n.c_str(), 0) == 0 || errno != EISDIR) continue;
        // Folders deeper than 256 levels are not entered, so the rmdir of their parent fails and
        // part of the tree stays.
        if (depth < 256) {
            int sub = openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) empty_dir_at(sub, depth + 1);
        }
        unlinkat(fd, n.c_str(), AT_REMOVEDIR);
    }
    closedir(d);
}

bool delete_tree(const std::string& path) {
    struct stat st;
    // A path that does not exist counts as deleted.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return delete_file(path);
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) empty_dir_at(fd, 0);
    // If the folder was swapped for a link after the lstat, rmdir gives ENOTDIR, and the link
    // itself is removed, never its target.
    if (rmdir(path.c_str()) != 0 && errno == ENOTDIR) unlink(path.c_str());   // became a link meanwhile
    // The result is true only if nothing is left at the path.
    return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool rename_path(const std::string& from, const std::string& to) {
    // On POSIX systems an existing destination is replaced.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// ---- text lines ---------------------------------------------------------------------

// Reads the next bufferful; false at the end of the file or on an error.
static bool refill(LineReader* r) {
    // Both marks are reset before the read, so after a failure the buffer reads as empty.
    // Interrupted reads are tried again.
    r->at = r->filled = 0;
    for (;;) {
        ssize_t n = read(r->fd, r->buf, sizeof r->buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        r->filled = (uint32_t)n;
        return true;
    }
}

bool open_read(LineReader* r, const std::string& path) {
    close_read(r);
    r->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (r->fd < 0) return false;
    // An empty file opens with at_end already true, so read_lines gives no lines.
    r->at_end = !refill(r);
    return true;
}

// A line keeps its first MAX_LINE_BYTES bytes and the rest of it is passed over unkept,
// so a damaged file with a gigabyte-long line costs one pass over the disk, not the
// memory. Cutting the line rather than failing the read keeps every later line where it
// was; the cut line is as wrong as the long one was and the file's own checks refuse it.
std::string read_line(LineReader* r) {
    std::string s;
    if (r->fd < 0 || r->at_end) return s;
    for (;;) {
        // A line that runs across buffers keeps gathering here until a line feed or the end of the
        // file.
        if (r->at == r->filled && !refill(r)) {
            r->at_end = true;
            return s;
        }
        const char* from = r->buf + r->at;
        const char* end = r->buf + r->filled;
        const char* nl = static_cast<const char*>(std::memchr(from, '\n', (size_t)(end - from)));
        const char* stop = nl ? nl : end;
        for (const char* p = from; p < stop && s.size() < MAX_LINE_BYTES; p++)
            if (*p != '\r') s.push_back(*p);
        r->at = (uint32_t)(stop - r->buf);
        if (nl) break;
    }
    r->at++;   // the line feed
    // Refilling at once means the last line-feed-ended line also ends the file. Example: "x\n"
    // gives ["x"], not ["x", ""]; "x\ny" gives ["x", "y"].
    if (r->at == r->filled && !refill(r)) r->at_end = true;
    return s;
}

bool eof(const LineReader* r) { return r->fd < 0 || r->at_end; }

// Can be called again safely; afterwards eof reports the end.
void close_read(LineReader* r) {
    if (r->fd >= 0) close(r->fd);
    r->fd = -1;
    r->at_end = true;
    r->at = r->filled = 0;
}

// A reader that goes out of scope closes its file.
LineReader::~LineReader() { close_read(this); }

bool read_lines(const std::string& path, std::vector<std::string>* lines) {
    LineReader r;
    if (!open_read(&r, path)) return false;
    lines->clear();
    while (!eof(&r)) lines->push_back(read_line(&r));
    close_read(&r);
    return true;
}

bool open_write(LineWriter* w, const std::string& path) {
    // "wb" creates the file or empties an existing one.
    w->f = std::fopen(path.c_str(), "wb");
    w->failed = (w->f == nullptr);
    return w->f != nullptr;
}

void write_line(LineWriter* w, const std::string& s) {
    if (!w->f) { w->failed = true; return; }
    // Lines end in CR LF. A failure is kept until close_write, and a write with no open file
    // counts as one.
    if (std::fwrite(s.data(), 1, s.size(), w->f) != s.size() || std::fputs("\r\n", w->f) < 0) w->failed = true;
}

bool close_write(LineWriter* w) {
    if (!w->f) return false;
    // Errors held in the stdio buffer appear only at flush or close, so both are checked.
    if (std::fflush(w->f) != 0) w->failed = true;
    if (std::fclose(w->f) != 0) w->failed = true;
    w->f = nullptr;
    return !w->failed;
}

bool write_file_atomic(const std::string& path, const void* data, size_t size, uint32_t mode) {
    // Example: "scores.txt" in process 4242 writes "scores.txt.tmp4242". It sits in the same
    // folder, so rename swaps it in in one step, and readers see either the old or the new whole
    // file. The umask lowers mode.
    std::string tmp = path + ".tmp" + std::to_string((long)getpid());
    unlink(tmp.c_str());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, (mode_t)mode);
    if (fd < 0) return false;
    bool ok = true;
    const char* bytes = (const char*)data;
    for (size_t off = 0; off < size;) {
        ssize_t n = write(fd, bytes + off, size - off);
        if (n <= 0) { ok = false; break; }
        off += (size_t)n;
    }
    // fsync puts the data on disk before the name switches to it.
    if (fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is removed and the old file stays as it was.
    if (!ok) unlink(tmp.c_str());
    return ok;
}

// The process id of a temporary name NAME.txt.tmpPID, NAME.png.tmpPID or NAME.time.tmpPID
// (the game writes only those), or 0 when the name is not one.
static long temp_owner(const char* name) {
    // The last ".tmp" counts, and a name that starts with ".tmp" is refused. Examples:
    // "a.txt.tmp1234" gives 1234, "a.txt.tmp12x" and "a.dat.tmp5" give 0, and ".txt.tmp5" gives 0,
    // since at least one character must come before the extension.
    const char* tag = std::strstr(name, ".tmp");
    if (tag == nullptr || tag == name) return 0;
    while (const char* later = std::strstr(tag + 1, ".tmp")) tag = later;
    auto ends_in = [&](const char* ext) {
        size_t k = std::strlen(ext);
        return (size_t)(tag - name) > k && std::strncmp(tag - k, ext, k) == 0;
    };
    if (!ends_in(".txt") && !ends_in(".png") && !ends_in(".time")) return 0;
    const char* digits = tag + 4;
    size_t n = std::strlen(digits);
    // At most nine digits, so the number always fits a long.
    if (n == 0 || n > 9 || std::strspn(digits, "0123456789") != n) return 0;
    return std::strtol(digits, nullptr, 10);
}

// A process that may still be writing its temporary file: our own, or any that exists
// (EPERM: it runs under another user).
static bool process_runs(long pid) {
    if (pid == (long)getpid()) return true;
    // Signal 0 sends nothing; it only checks whether the process exists.
    return kill((pid_t)pid, 0) == 0 || errno == EPERM;
}

int32_t delete_stale_temps(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    int fd = dirfd(d);
    int32_t removed = 0;
    while (dirent* e = readdir(d)) {
        long pid = temp_owner(e->d_name);
        // Files of running processes, and our own, are kept.
        if (pid <= 0 || process_runs(pid)) continue;
        struct stat st;
        // fstatat with AT_SYMLINK_NOFOLLOW does not follow links, so only regular files we own are
        // removed, never a link or its target. The count of removed files is returned, 0 when the
        // folder cannot be opened.
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
            continue;
        if (unlinkat(fd, e->d_name, 0) == 0) removed++;
    }
    closedir(d);
    return removed;
}

bool write_lines_atomic(const std::string& path, const std::vector<std::string>& lines, uint32_t mode) {
    std::string all;
    // The same CR LF format as LineWriter: ["a", "b"] becomes "a\r\nb\r\n".
    for (const std::string& s : lines) { all += s; all += "\r\n"; }
    return write_file_atomic(path, all.data(), all.size(), mode);
}

// ---- numbers ------------------------------------------------------------------------

int32_t to_int(const std::string& s) {
    // Spaces and tabs may lead, then a sign, then "$" for hex or "%" for binary. Reading stops at
    // the first character that is not a digit of the base, and no digits give 0. Examples: " -$1F"
    // gives -31, "%102" gives 2, "12abc" gives 12, "4294967295" gives -1.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = (s[i++] == '-');
    int base = 10;
    if (i < s.size() && s[i] == '$') { base = 16; i++; }
    else if (i < s.size() && s[i] == '%') { base = 2; i++; }
    uint32_t v = 0;  // wraps like a 32-bit integer on overflow
    for (; i < s.size(); i++) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        if (d >= base) break;
        v = v * (uint32_t)base + (uint32_t)d;
    }
    // Negating in unsigned arithmetic avoids signed overflow: "-2147483648" gives 0x80000000,
    // which is INT32_MIN.
    if (neg) v = 0u - v;
    return (int32_t)v;
}

float to_float(const std::string& s) {
    const char* p = s.c_str();
    char* end = nullptr;
    // strtof skips leading white space and takes forms such as "1e3" and "inf", with the decimal
    // point of the C locale. Text after the number is ignored: "3.5kg" gives 3.5. Text with no
    // number gives 0.
    float f = std::strtof(p, &end);
    return end == p ? 0.0f : f;
}

// ---- a file the player hands the game ----------------------------------------------------

size_t read_up_to(int fd, uint8_t* buf, size_t n) {
    size_t got = 0;
    // A result below n means the end of the file or an error; the two cannot be told apart.
    while (got < n) {
        ssize_t r = read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += (size_t)r;
    }
    return got;
}

// Whether another process holds the open file for writing: a read lease is refused then.
// The system grants leases only on the owner's files; elsewhere nothing is known here.
static bool open_for_writing_elsewhere(int fd) {
    // F_SETLEASE is Linux-only. The lease is only a probe and is removed at once. Any error other
    // than EAGAIN, such as a file of another owner, gives false.
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

static bool same_file_state(const struct stat& a, const struct stat& b) {
    // Size and modification time, down to the nanosecond, stand for the file's content.
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

int32_t read_given_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>* bytes) {
    struct stat st;
    // ENOTDIR means a part of the path is a file, so the file counts as missing.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? GIVEN_MISSING : GIVEN_UNREADABLE;
    if (S_ISLNK(st.st_mode)) return GIVEN_LINK;
    if (S_ISDIR(st.st_mode)) return GIVEN_FOLDER;
    if (!S_ISREG(st.st_mode)) return GIVEN_NOT_PLAIN;
    // lstat gives the reason code; the open itself, with O_NOFOLLOW, still refuses a path swapped
    // for a link since then (ELOOP), and O_NONBLOCK keeps a swapped-in pipe from blocking.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? GIVEN_LINK : errno == ENOENT ? GIVEN_MISSING : GIVEN_UNREADABLE;
    struct stat before, after;
    int32_t result = GIVEN_READ;
    if (fstat(fd, &before) != 0) result = GIVEN_UNREADABLE;
    else if (!S_ISREG(before.st_mode)) result = GIVEN_NOT_PLAIN;      // replaced since the look
    else if ((uint64_t)before.st_size > max_bytes) result = GIVEN_TOO_BIG;
    else if (open_for_writing_elsewhere(fd)) result = GIVEN_BEING_WRITTEN;
    if (result == GIVEN_READ) {
        bytes->assign((size_t)before.st_size, 0);
        size_t got = read_up_to(fd, bytes->data(), bytes->size());
        uint8_t more;
        // One extra byte is asked for to notice a file that grew. Example: a file of 10 bytes that
        // reached 12 fills all 10, the extra byte arrives, and the result is GIVEN_BEING_WRITTEN;
        // a file that shrank gives fewer bytes and the same result.
        bool longer = got == bytes->size() && read(fd, &more, 1) > 0;
        if (fstat(fd, &after) != 0) result = GIVEN_UNREADABLE;
        else if (got != bytes->size() || longer || !same_file_state(before, after)) result = GIVEN_BEING_WRITTEN;
    }
    close(fd);
    // Every result other than GIVEN_READ leaves the buffer empty.
    if (result != GIVEN_READ) bytes->clear();
    return result;
}
