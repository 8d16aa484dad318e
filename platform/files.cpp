// File services with the results of MS-DOS file sharing.
//
// Share modes.  DOS refuses an exclusive open while anybody has the file
// open and any open while somebody holds it exclusively, between programs
// and between two opens of one program alike.  We get the same answers
// from open-file-description locks on one reserved byte far above every
// offset the engine locks (its locks start at 1,000,000,000):
//
//   opener                         lock on byte kShareLockOffset
//   ----------------------------   -------------------------------
//   compat, deny-none, deny-write  read lock   (shared with each other)
//   exclusive                      write lock  (conflicts with all)
//
// The locks are taken with F_OFD_SETLK, which never waits, so a conflict
// fails the open at once with a sharing violation.  They belong to the
// open description, not to the process, so two opens in one process
// conflict as under DOS, and closing one descriptor of a file does not
// drop the locks of another (classic POSIX record locks would).
//
// A lock needs the matching access: a read lock a readable description,
// a write lock a writable one.  When the caller's access does not allow
// the lock it needs (an exclusive read-only open, a deny-none write-only
// open, a record lock on a read-only table), a companion description of
// the same file is opened through /proc/self/fd with the access the lock
// needs and kept beside the descriptor until it is closed.  An exclusive
// read-only open of a file this user may not write (read-only media, mode
// 0444) cannot have a write lock at all; it takes a read lock, which
// still keeps it apart from anybody who opened the file exclusively for
// writing.  Two such openers share the file, but neither can change it.
//
// System errors (the negated value is returned by file_open):
//
//   errno                               system error
//   ---------------------------------   ----------------------------
//   ENOENT                              2  file not found
//   ENOTDIR                             3  path not found
//   EMFILE, ENFILE                      4  too many open files
//   EACCES, EPERM, EROFS, EISDIR, ...   5  access denied (the default)
//   EBADF                               6  invalid handle
//   share lock held by another opener   32 sharing violation
//   share lock service failed           33 lock violation
//   EEXIST                              80 file exists
//
// A directory, FIFO or socket is refused with 5: DOS cannot open them as
// files, and reading a FIFO would hang the program.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/platform.h"

namespace tess::platform {
namespace {

constexpr off_t kShareLockOffset = off_t(1) << 62;

// Companion descriptors, keyed by the descriptor they serve.  One table
// for the whole process (this file is built into the shared platform
// object only), as descriptor numbers are the process's: whoever opened a
// descriptor, the library or the program, its companion is found here.
struct CompanionTable {
    std::mutex lock;
    std::unordered_map<int, int> byFd;
};

CompanionTable &companions() {
    static CompanionTable t;
    return t;
}

int companion_of(int fd) {
    CompanionTable &t = companions();
    std::lock_guard guard(t.lock);
    auto it = t.byFd.find(fd);
    return it == t.byFd.end() ? -1 : it->second;
}

// Forgets (and closes) the companion recorded for fd.  A descriptor
// closed behind our back may come back under the same number, so a new
// open clears whatever the old one left.
void drop_companion(int fd) {
    int other = -1;
    {
        CompanionTable &t = companions();
        std::lock_guard guard(t.lock);
        auto it = t.byFd.find(fd);
        if (it == t.byFd.end())
            return;
        other = it->second;
        t.byFd.erase(it);
    }
    ::close(other);
}

// A description of the same file as fd with the access accmode, made on
// first need.  -1 (errno set) when the file cannot be opened that way.
int companion_for(int fd, int accmode) {
    int have = companion_of(fd);
    if (have >= 0) {
        int flags = fcntl(have, F_GETFL);
        if (flags >= 0 && ((flags & O_ACCMODE) == accmode || (flags & O_ACCMODE) == O_RDWR))
            return have;
        errno = EBADF;
        return -1;
    }
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    int other;
    do {
        other = ::open(self.c_str(), accmode | O_CLOEXEC | O_NOCTTY);
    } while (other < 0 && errno == EINTR);
    if (other < 0)
        return -1;
    CompanionTable &t = companions();
    std::lock_guard guard(t.lock);
    t.byFd[fd] = other;
    return other;
}

int access_mode(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags < 0 ? -1 : (flags & O_ACCMODE);
}

bool set_lock(int fd, short type, off_t offset, off_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    fl.l_pid = 0;  // required for OFD locks
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return true;
    // POSIX lets a refused lock report EACCES or EAGAIN; callers test one.
    if (errno == EACCES)
        errno = EAGAIN;
    return false;
}

bool is_lock_refusal(int err) { return err == EAGAIN || err == EACCES; }

// Takes the share lock for an open with access accmode; 0 or the system
// error.  A failure leaves no companion behind.
int take_share_lock(int fd, int accmode, bool exclusive) {
    if (exclusive) {
        int lockFd = fd;
        short type = F_WRLCK;
        if (accmode == O_RDONLY) {
            lockFd = companion_for(fd, O_RDWR);
            if (lockFd < 0) {
                if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY)
                    return sys_error_from_errno(errno);
                // We may not write this file, so we cannot harm it: a
                // read lock keeps us apart from its exclusive writers.
                lockFd = fd;
                type = F_RDLCK;
            }
        }
        if (set_lock(lockFd, type, kShareLockOffset, 1))
            return 0;
    } else {
        int lockFd = fd;
        if (accmode == O_WRONLY) {
            lockFd = companion_for(fd, O_RDONLY);
            if (lockFd < 0)
                return kErrAccessDenied;
        }
        if (set_lock(lockFd, F_RDLCK, kShareLockOffset, 1))
            return 0;
    }
    int err = errno;
    drop_companion(fd);
    return is_lock_refusal(err) ? kErrSharing : kErrLock;
}

// Opens path with the TESS_OF_ mode bits plus extraFlags (O_CREAT,
// O_EXCL); truncates after the share lock is granted when truncate is set,
// so that a refused open never empties a file somebody else holds.
int open_with_mode(const std::string &name, unsigned mode, int extraFlags, bool truncate, std::string *qualified) {
    int accmode;
    switch (mode & 0x3u) {
    case TESS_OF_READ: accmode = O_RDONLY; break;
    case TESS_OF_WRITE: accmode = O_WRONLY; break;
    case TESS_OF_READWRITE: accmode = O_RDWR; break;
    default: return -kErrAccessDenied;  // DOS: invalid access code
    }
    const std::string path = native_name(name);
    if (path.empty())
        return -kErrFileNotFound;

    // O_NONBLOCK only so that opening a FIFO cannot hang; it is cleared
    // again for the files we keep.
    int fd;
    do {
        fd = ::open(path.c_str(), accmode | extraFlags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -sys_error_from_errno(errno);
    drop_companion(fd);

    struct stat st {};
    if (fstat(fd, &st) != 0) {
        int err = sys_error_from_errno(errno);
        ::close(fd);
        return -err;
    }
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return -kErrAccessDenied;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    // Devices are not shared files; only regular files take share locks.
    if (S_ISREG(st.st_mode)) {
        const bool exclusive = (mode & 0x70u) == TESS_OF_SHARE_EXCLUSIVE;
        int err = take_share_lock(fd, accmode, exclusive);
        if (err != 0) {
            ::close(fd);
            return -err;
        }
        if (truncate) {
            int writeFd = accmode == O_RDONLY ? companion_for(fd, O_RDWR) : fd;
            if (writeFd < 0 || ftruncate(writeFd, 0) != 0) {
                int e = sys_error_from_errno(errno);
                file_close(fd);
                return -e;
            }
        }
    }
    if (qualified)
        *qualified = qualified_name(path);
    return fd;
}

}  // namespace

int sys_error_from_errno(int err) {
    switch (err) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyOpen;
    case EBADF: return kErrInvalidHandle;
    case EEXIST: return kErrFileExists;
    default:
        // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and whatever else keeps a
        // file from being opened: DOS knows them all as access denied.
        return kErrAccessDenied;
    }
}

int file_open(const std::string &name, unsigned mode, std::string *qualified) {
    const bool create = (mode & TESS_OF_CREATE) != 0;
    return open_with_mode(name, mode, create ? O_CREAT : 0, create, qualified);
}

int file_create_new(const std::string &name, unsigned mode, std::string *qualified) {
    return open_with_mode(name, mode, O_CREAT | O_EXCL, false, qualified);
}

void file_close(int fd) {
    if (fd < 0)
        return;
    drop_companion(fd);
    // Not retried on EINTR: Linux has released the descriptor already.
    ::close(fd);
}

namespace {

// Moves n bytes in as many system calls as it takes: step(done, left)
// transfers part of what is left and returns the bytes it moved, 0 at the
// end of the file (the short count tells the caller) or -1 on failure.  A
// call interrupted by a signal is made again.
template <typename Step>
long transfer_all(size_t n, Step step) {
    if (n > static_cast<size_t>(LONG_MAX))
        n = static_cast<size_t>(LONG_MAX);
    size_t done = 0;
    while (done < n) {
        ssize_t moved = step(done, n - done);
        if (moved < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (moved == 0)
            break;
        done += static_cast<size_t>(moved);
    }
    return static_cast<long>(done);
}

off_t at_offset(int64_t offset, size_t done) { return static_cast<off_t>(offset + static_cast<int64_t>(done)); }

}  // namespace

long file_read(int fd, void *buf, size_t n) {
    auto *p = static_cast<char *>(buf);
    return transfer_all(n, [&](size_t done, size_t left) { return ::read(fd, p + done, left); });
}

long file_write(int fd, const void *buf, size_t n) {
    const auto *p = static_cast<const char *>(buf);
    return transfer_all(n, [&](size_t done, size_t left) { return ::write(fd, p + done, left); });
}

long file_read_at(int fd, int64_t offset, void *buf, size_t n) {
    if (offset < 0)
        return -1;
    auto *p = static_cast<char *>(buf);
    return transfer_all(n,
                        [&](size_t done, size_t left) { return ::pread(fd, p + done, left, at_offset(offset, done)); });
}

long file_write_at(int fd, int64_t offset, const void *buf, size_t n) {
    if (offset < 0)
        return -1;
    const auto *p = static_cast<const char *>(buf);
    return transfer_all(
        n, [&](size_t done, size_t left) { return ::pwrite(fd, p + done, left, at_offset(offset, done)); });
}

int64_t file_seek(int fd, int64_t offset, int whence) {
    off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

int64_t file_size(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool file_truncate(int fd, int64_t size) {
    if (size < 0)
        return false;
    int rc;
    do {
        rc = ftruncate(fd, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

const unsigned char *file_map(int fd, size_t length) {
    struct stat st {};
    if (length == 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    void *map = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    return map == MAP_FAILED ? nullptr : static_cast<const unsigned char *>(map);
}

const unsigned char *file_remap(const unsigned char *map, size_t old_length, size_t length) {
    void *moved = mremap(const_cast<unsigned char *>(map), old_length, length, MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : static_cast<const unsigned char *>(moved);
}

void file_unmap(const unsigned char *map, size_t length) {
    if (map)
        munmap(const_cast<unsigned char *>(map), length);
}

bool file_commit(int fd) {
    if (fsync(fd) == 0)
        return true;
    // The null device cannot be synchronised and needs not be.
    return errno == EINVAL;
}

LockResult file_lock(int fd, int64_t offset, int64_t length) {
    // A range reaching the share byte would merge with the share lock of
    // this description and take it away on unlock.
    if (offset < 0 || length <= 0 || offset >= kShareLockOffset || length > kShareLockOffset - offset) {
        errno = EINVAL;
        return LockResult::Failed;
    }
    int accmode = access_mode(fd);
    if (accmode < 0)
        return LockResult::Failed;
    int lockFd = fd;
    short type = F_WRLCK;
    if (accmode == O_RDONLY) {
        lockFd = companion_for(fd, O_RDWR);
        if (lockFd < 0) {
            // A table nobody may write: a read lock still turns away the
            // writers of other programs.
            lockFd = fd;
            type = F_RDLCK;
        }
    }
    if (set_lock(lockFd, type, static_cast<off_t>(offset), static_cast<off_t>(length)))
        return LockResult::Granted;
    // Only a range held by another opener is a refusal; anything else
    // (EBADF, EINVAL, ENOLCK, EOPNOTSUPP ...) is the service failing.
    return errno == EAGAIN ? LockResult::Refused : LockResult::Failed;
}

bool file_unlock(int fd, int64_t offset, int64_t length) {
    if (offset < 0 || length <= 0 || offset >= kShareLockOffset || length > kShareLockOffset - offset) {
        errno = EINVAL;
        return false;
    }
    // The lock may sit on the descriptor or on its companion; unlocking a
    // range one of them does not hold is harmless.
    bool ok = set_lock(fd, F_UNLCK, static_cast<off_t>(offset), static_cast<off_t>(length));
    int other = companion_of(fd);
    if (other >= 0)
        ok = set_lock(other, F_UNLCK, static_cast<off_t>(offset), static_cast<off_t>(length)) && ok;
    return ok;
}

bool file_exists(const std::string &name) {
    struct stat st {};
    return ::stat(native_name(name).c_str(), &st) == 0;
}

bool file_remove(const std::string &name) { return ::unlink(native_name(name).c_str()) == 0; }

bool file_rename(const std::string &from, const std::string &to) {
    // rename replaces an existing target in one step, which is what the
    // engine relies on to put a rebuilt file in place of the old one.
    return ::rename(native_name(from).c_str(), native_name(to).c_str()) == 0;
}

}  // namespace tess::platform
