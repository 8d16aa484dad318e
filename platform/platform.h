// The platform layer: the only code of the library that touches the
// operating system.  It stands in for the services the engine was written
// against (movable memory handles, Catch/Throw, DOS file sharing, the
// profile, message boxes) with operations that give the same results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tessdb.h"

namespace tess::platform {

// ---------------------------------------------------------------------
// Handles.  A 16-bit handle exists only where a block crosses the
// exported interface; it names an ordinary C++ object owned elsewhere.
// ---------------------------------------------------------------------
enum class HandleKind : uint8_t {
    Engine = 1,
    ParserEnv,
    Recovery,
    WorkCopy,
    PushedArea,
    Block,  // any other block handed to a caller
};

// Registers p under a new handle (never 0).  Returns 0 when all 65535
// handles are taken.
uint16_t handle_new(HandleKind kind, void *p);
// The object registered under h with that kind, or null.
void *handle_get(uint16_t h, HandleKind kind);
// Forgets h; the object itself is freed by its owner.
void handle_release(uint16_t h);

template <typename T>
T *handle_as(uint16_t h, HandleKind kind) {
    return static_cast<T *>(handle_get(h, kind));
}

// ---------------------------------------------------------------------
// System error numbers, as the callers of the file services expect them.
// ---------------------------------------------------------------------
enum SysError : int {
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,
    kErrTooManyOpen = 4,
    kErrAccessDenied = 5,
    kErrInvalidHandle = 6,
    kErrSharing = 32,
    kErrLock = 33,
    kErrFileExists = 80,
};

// ---------------------------------------------------------------------
// Files.  Descriptors are plain POSIX descriptors.
// ---------------------------------------------------------------------

// Opens name with TESS_OF_ mode bits.  Share modes are kept across
// processes (and across descriptions within one process): an exclusive
// open fails while anybody has the file open, and every other open fails
// while somebody holds it exclusively; such a failure is kErrSharing.
// With TESS_OF_CREATE the file is created or truncated.  Returns the
// descriptor, or the negated system error.  When qualified is given it
// receives the absolute name of the file opened.
int file_open(const std::string &name, unsigned mode, std::string *qualified = nullptr);
// Creates name exclusively (fails with -kErrFileExists when it exists).
int file_create_new(const std::string &name, unsigned mode, std::string *qualified = nullptr);
void file_close(int fd);
// False when the process could not open one more file (too many open
// files): the engine then closes its least recently used file.
bool spare_handle_available();
// Raises the process's soft limit on open files to its hard limit; the
// engine's start-up calls it, and calling it again changes nothing.
// False when the limits cannot be read or changed.
bool raise_file_limit();
// Reads or writes up to n bytes; returns the count, -1 on failure.  A
// short count is a failure for the caller to judge.
long file_read(int fd, void *buf, size_t n);
long file_write(int fd, const void *buf, size_t n);
// The same at a file offset, in one positioned call that leaves the
// file's position where it was.
long file_read_at(int fd, int64_t offset, void *buf, size_t n);
long file_write_at(int fd, int64_t offset, const void *buf, size_t n);
// Positions the file; whence as lseek.  Returns the new offset or -1.
int64_t file_seek(int fd, int64_t offset, int whence);
int64_t file_size(int fd);
bool file_truncate(int fd, int64_t size);
// Commits the file to disk.
bool file_commit(int fd);

// A read-only shared mapping of a regular file's first length bytes,
// which shows every later write to the file through any descriptor.  It
// may reach past the file's end, where its pages become readable as the
// file grows into them; reading a mapped page that lies wholly past the
// end stops the process, so a caller reads only below the end it knows
// and maps only what nobody else may shorten.  Null for a file that is not
// a regular one, or a failure.
const unsigned char *file_map(int fd, size_t length);
// The mapping of length bytes made longer or shorter (perhaps at another
// address, keeping the pages already read in); null on failure, which
// leaves the old mapping in place.
const unsigned char *file_remap(const unsigned char *map, size_t old_length, size_t length);
void file_unmap(const unsigned char *map, size_t length);

// One-byte (or longer) write locks that never wait and belong to the open
// description, so closing another descriptor of the same file keeps them.
// A lock is granted, refused because another opener holds the range (worth
// trying again), or failed because the lock service cannot lock this
// descriptor at all (a bad descriptor, a range that cannot be locked, a
// file system without locks: trying again changes nothing).  errno tells
// the cause of a failure.
enum class LockResult : uint8_t { Granted, Refused, Failed };
LockResult file_lock(int fd, int64_t offset, int64_t length);
bool file_unlock(int fd, int64_t offset, int64_t length);

// Every failure of these services comes from an errno; this is the
// system error the callers expect for it (see files.cpp for the table).
int sys_error_from_errno(int err);

bool file_exists(const std::string &name);
bool file_remove(const std::string &name);
bool file_rename(const std::string &from, const std::string &to);

// ---------------------------------------------------------------------
// Names.
// ---------------------------------------------------------------------

// The name as the operating system should see it: both "\" and "/"
// separate directories, and a component that does not exist as spelled
// is matched without regard to case inside its directory.
std::string native_name(std::string_view name);
// True when there is a "." after the last separator.
bool has_extension(std::string_view name);
// name with ext (".dbf") appended when it has no extension.
std::string with_default_extension(std::string_view name, std::string_view ext);
// The position just after the last separator ("\", "/" or ":").
size_t base_name_start(std::string_view name);
// The absolute form of name (native, no symlinks resolved).
std::string qualified_name(std::string_view name);

// A new empty file named from the pattern "$TXXXXXX" in dir (the current
// directory when empty), created exclusively.  Returns its descriptor
// (opened read/write, exclusive) and stores its name in out, or returns
// the negated system error.
int temp_file(const std::string &dir, std::string &out, const char *extension = nullptr);

// ---------------------------------------------------------------------
// The profile (WIN.INI): $TESSARY_PROFILE, else
// $XDG_CONFIG_HOME/tessary/win.ini, else ~/.config/tessary/win.ini.
// Read once on first use; sections and keys ignore case.
// ---------------------------------------------------------------------
std::string profile_string(std::string_view section, std::string_view key, std::string_view def);
int profile_int(std::string_view section, std::string_view key, int def);
// Forgets what was read so that the next call reads the file again.
void profile_reload();

// ---------------------------------------------------------------------
// UI services.
// ---------------------------------------------------------------------
const TessUiServices &ui();
int message_box(uint16_t owner, const char *text, const char *caption, unsigned style);
// The waiting cursor of the installed UI table for the object's lifetime.
struct WaitCursor {
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
// The table the library starts with: messages on stderr, answers queued
// with TESSPUSHANSWERDLL, a text progress bar on a terminal.
const TessUiServices &headless_ui();
// The width in units of the headless progress bar.
constexpr int kHeadlessBarWidth = 179;

}  // namespace tess::platform

namespace tess::platform {

// ---------------------------------------------------------------------
// Directories.
// ---------------------------------------------------------------------
bool is_directory(std::string_view name);
// Makes name the current directory; false (and nothing changed) when it
// cannot be.
bool set_current_directory(std::string_view name);
// Gives the file behind fd the permission bits of the file from, or the
// usual ones for a new file when from does not exist.
void copy_permissions(int fd, const std::string &from);

}  // namespace tess::platform
