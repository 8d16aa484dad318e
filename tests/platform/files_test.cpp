/*
 * Checks the platform's file layer on real files in temporary directories: share modes, byte
 * locks, error codes, plain reading and writing, and the lookup of names. Opens give a descriptor
 * or a negated system error. Conflicts between processes are judged by holding a descriptor here
 * while a child from run_child tries the same file and reports through its exit status. The order
 * of opens and closes is therefore part of each test, since a share or a lock lasts as long as its
 * descriptor.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "support/fixtures.h"

namespace tess::platform {
namespace {

using tess::test::read_file;
using tess::test::run_child;
using tess::test::TempDir;
using tess::test::write_file;

// Each mode joins one access right with one share mode; the two are independent, so a read-only
// open can still demand exclusive use.
constexpr unsigned kCompat = TESS_OF_READWRITE | TESS_OF_SHARE_COMPAT;
constexpr unsigned kExclusive = TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE;
constexpr unsigned kDenyNone = TESS_OF_READWRITE | TESS_OF_SHARE_DENY_NONE;
constexpr unsigned kReadExclusive = TESS_OF_READ | TESS_OF_SHARE_EXCLUSIVE;
constexpr unsigned kReadDenyNone = TESS_OF_READ | TESS_OF_SHARE_DENY_NONE;
constexpr unsigned kWriteDenyNone = TESS_OF_WRITE | TESS_OF_SHARE_DENY_NONE;
constexpr unsigned kReadDenyWrite = TESS_OF_READ | TESS_OF_SHARE_DENY_WRITE;

// Locks are placed far beyond the few bytes the test files hold, since a byte can be locked
// without existing in the file.
constexpr int64_t kLockBase = 1000000000;

// What an open with mode gives in another process: 0 when it opened,
// else the system error (the child's exit status).
int open_elsewhere(const std::string &name, unsigned mode) {
    // The child turns the negative result positive, because an exit status cannot carry a negative
    // number.
    return run_child([&] {
        int fd = file_open(name, mode);
        if (fd < 0)
            return -fd;
        file_close(fd);
        return 0;
    });
}

// Whether another process can lock the byte: 0 granted, 1 refused as
// held by somebody else, 2 for any other failure.
int lock_elsewhere(const std::string &name, int64_t offset) {
    return run_child([&] {
        // The deny-none open gets along with a holder that is deny-none too. Against an exclusive
        // holder the open itself would fail and the answer would be 2, not 1.
        int fd = file_open(name, kDenyNone);
        if (fd < 0)
            return 2;
        // A granted lock is only a probe: closing the descriptor gives it up again, so the caller
        // finds the byte as it was.
        LockResult got = file_lock(fd, offset, 1);
        file_close(fd);
        return got == LockResult::Granted ? 0 : got == LockResult::Refused ? 1 : 2;
    });
}

// Root opens files whatever their modes say; tests of access rights run
// in a child that has become an ordinary user.
bool become_ordinary_user() {
    // A process that is not root is ordinary already and stays as it is. Otherwise the user id has
    // to go last, because without root the groups can no longer be changed. The step cannot be
    // undone, so it belongs in a child process only.
    if (geteuid() != 0)
        return true;
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}
// The exit status by which a child tells its parent to skip the test. It has to differ from every
// status the tests expect.
constexpr int kCannotDropRoot = 77;

struct ShareCase {
    const char *what;
    unsigned held;   // mode of the open this process keeps
    unsigned other;  // mode another process tries
    int expected;    // 0 or the system error of the other open
};

TEST(FileShare, ModesAcrossProcesses) {
    // In these rows a conflict arises exactly when one side is exclusive, whichever came first and
    // whatever its access right. A held deny-write reader even lets a read-write open through, so
    // deny-write does not keep writers out.
    const ShareCase cases[] = {
        {"exclusive vs exclusive", kExclusive, kExclusive, kErrSharing},
        {"deny-none vs deny-none", kDenyNone, kDenyNone, 0},
        {"deny-none then exclusive", kDenyNone, kExclusive, kErrSharing},
        {"exclusive then deny-none", kExclusive, kDenyNone, kErrSharing},
        {"compat then exclusive", kCompat, kExclusive, kErrSharing},
        {"compat vs deny-none", kCompat, kDenyNone, 0},
        {"deny-write reader vs deny-none", kReadDenyWrite, kDenyNone, 0},
        {"read-only exclusive then deny-none", kReadExclusive, kDenyNone, kErrSharing},
        {"read-only exclusive then read-only deny-none", kReadExclusive, kReadDenyNone, kErrSharing},
        {"deny-none then read-only exclusive", kDenyNone, kReadExclusive, kErrSharing},
        {"read-only deny-none vs read-only deny-none", kReadDenyNone, kReadDenyNone, 0},
        {"write-only deny-none then exclusive", kWriteDenyNone, kExclusive, kErrSharing},
        {"write-only deny-none vs deny-none", kWriteDenyNone, kDenyNone, 0},
    };
    TempDir dir;
    const std::string name = dir.file("CUSTOMER.DBF");
    write_file(name, "data");
    for (const ShareCase &c : cases) {
        SCOPED_TRACE(c.what);
        int fd = file_open(name, c.held);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(open_elsewhere(name, c.other), c.expected);
        file_close(fd);
        // Closing releases the file for everybody.
        EXPECT_EQ(open_elsewhere(name, kExclusive), 0);
    }
}

TEST(FileShare, TwoOpensInOneProcessConflict) {
    TempDir dir;
    const std::string name = dir.file("T.DBF");
    write_file(name, "x");
    int a = file_open(name, kDenyNone);
    ASSERT_GE(a, 0);
    int b = file_open(name, kDenyNone);
    ASSERT_GE(b, 0);
    EXPECT_EQ(file_open(name, kExclusive), -kErrSharing);
    // The exclusive open must still fail after this close, because b remains open. Giving up one
    // descriptor may not drop the share that another one of the same process holds.
    file_close(a);
    EXPECT_EQ(file_open(name, kExclusive), -kErrSharing);
    file_close(b);
    int c = file_open(name, kExclusive);
    ASSERT_GE(c, 0);
    // An exclusive holder shuts out even a reader in its own process.
    EXPECT_EQ(file_open(name, kReadDenyNone), -kErrSharing);
    file_close(c);
}

TEST(FileShare, RefusedCreateLeavesTheHeldFileAlone) {
    TempDir dir;
    const std::string name = dir.file("HELD.DBF");
    write_file(name, "precious");
    int fd = file_open(name, kExclusive);
    ASSERT_GE(fd, 0);
    // The child asks for a create on a file held exclusively. The file may be emptied only once
    // the share is granted; emptying it while opening would destroy the holder's data although the
    // open is refused.
    EXPECT_EQ(run_child([&] {
                  int other = file_open(name, kDenyNone | TESS_OF_CREATE);
                  if (other >= 0)
                      file_close(other);
                  return other < 0 ? -other : 0;
              }),
              kErrSharing);
    file_close(fd);
    EXPECT_EQ(read_file(name), "precious");

    // Granted, create empties the file.
    fd = file_open(name, kDenyNone | TESS_OF_CREATE);
    ASSERT_GE(fd, 0);
    // The old eight bytes are gone once nobody holds the file and the create is granted.
    EXPECT_EQ(file_size(fd), 0);
    file_close(fd);
}

TEST(FileShare, ExclusiveReadOnlyOpenOfAFileNobodyMayWrite) {
    TempDir dir;
    // The ordinary user has to be able to pass through the directory, or the open would fail for
    // that reason and not for the one under test.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string name = dir.file("RO.DBF");
    write_file(name, "read only");
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    // What an ordinary user's read-only exclusive open gives: 0 when it
    // opened and read the file, else the system error.
    auto open_as_user = [&] {
        // The statuses are kept apart: 0 for success, the system error for a refused open, 100 for
        // a short read and kCannotDropRoot when the change of user failed. The nine bytes expected
        // are the length of \"read only\".
        return run_child([&] {
            if (!become_ordinary_user())
                return kCannotDropRoot;
            int fd = file_open(name, kReadExclusive);
            if (fd < 0)
                return -fd;
            char buf[9];
            long got = file_read(fd, buf, sizeof buf);
            file_close(fd);
            return got == 9 ? 0 : 100;
        });
    };
    int held = file_open(name, kExclusive);  // root may write it
    ASSERT_GE(held, 0);
    int rc = open_as_user();
    // The holder is closed before the result is judged, so the skip below leaves no descriptor
    // open and the second attempt meets a free file.
    file_close(held);
    if (rc == kCannotDropRoot)
        GTEST_SKIP() << "cannot become an ordinary user";
    // While the file was held the answer must be a sharing error, not an access error. With the
    // holder gone the same open succeeds, though the user has no right to write the file.
    EXPECT_EQ(rc, kErrSharing);
    EXPECT_EQ(open_as_user(), 0);
}

TEST(FileLocks, ConflictBetweenProcessesAndDescriptors) {
    TempDir dir;
    const std::string name = dir.file("LOCK.DBF");
    write_file(name, "records");
    int a = file_open(name, kDenyNone);
    int b = file_open(name, kDenyNone);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);

    // One byte is locked, so its neighbour at + 4 stays free for others.
    ASSERT_EQ(file_lock(a, kLockBase + 3, 1), LockResult::Granted);
    EXPECT_EQ(lock_elsewhere(name, kLockBase + 3), 1);
    EXPECT_EQ(lock_elsewhere(name, kLockBase + 4), 0);
    // Another descriptor of this process is another opener, as under DOS.
    EXPECT_EQ(file_lock(b, kLockBase + 3, 1), LockResult::Refused);
    EXPECT_EQ(file_lock(b, kLockBase + 4, 1), LockResult::Granted);

    // Closing another descriptor of the file keeps a's lock.
    int c = file_open(name, kDenyNone);
    ASSERT_GE(c, 0);
    file_close(c);
    file_close(b);
    // Both b and c are closed by now, yet the lock taken through a still stands. Classic POSIX
    // record locks belong to the process and would all be lost at the first such close.
    EXPECT_EQ(lock_elsewhere(name, kLockBase + 3), 1);
    // b's lock went with b.
    EXPECT_EQ(lock_elsewhere(name, kLockBase + 4), 0);

    ASSERT_TRUE(file_unlock(a, kLockBase + 3, 1));
    EXPECT_EQ(lock_elsewhere(name, kLockBase + 3), 0);
    // Closing the descriptor releases what it held.
    ASSERT_EQ(file_lock(a, kLockBase, 1), LockResult::Granted);
    EXPECT_EQ(lock_elsewhere(name, kLockBase), 1);
    file_close(a);
    EXPECT_EQ(lock_elsewhere(name, kLockBase), 0);
}

TEST(FileLocks, ReadOnlyDescriptorLocksToo) {
    TempDir dir;
    const std::string name = dir.file("RO.NTX");
    write_file(name, "index");
    int fd = file_open(name, kReadDenyNone);
    ASSERT_GE(fd, 0);
    // POSIX grants an exclusive record lock only on a descriptor open for writing, which makes the
    // read-only open the harder case. The lock must be real for other processes, and the write
    // below must still be refused.
    ASSERT_EQ(file_lock(fd, kLockBase, 1), LockResult::Granted);
    EXPECT_EQ(lock_elsewhere(name, kLockBase), 1);
    // The descriptor stays read-only.
    EXPECT_EQ(file_write(fd, "x", 1), -1);
    ASSERT_TRUE(file_unlock(fd, kLockBase, 1));
    EXPECT_EQ(lock_elsewhere(name, kLockBase), 0);
    file_close(fd);
}

TEST(FileLocks, RangesThatCannotBeLocked) {
    TempDir dir;
    const std::string name = dir.file("R.DBF");
    write_file(name, "r");
    int fd = file_open(name, kDenyNone);
    ASSERT_GE(fd, 0);
    // A length of 0 has to be turned down here, because to the POSIX calls it means everything up
    // to the end of the file, however far it grows.
    EXPECT_EQ(file_lock(fd, kLockBase, 0), LockResult::Failed);
    EXPECT_EQ(file_lock(fd, -1, 1), LockResult::Failed);
    // A range over the share byte would let an unlock drop the share lock.
    errno = 0;
    // This range runs from the lock base up to INT64_MAX. Clearing errno first proves that EINVAL
    // was set by this call.
    EXPECT_EQ(file_lock(fd, kLockBase, INT64_MAX - kLockBase), LockResult::Failed);
    EXPECT_EQ(errno, EINVAL);
    // The refused exclusive open shows that the share held through fd outlived the failed lock
    // calls.
    EXPECT_EQ(open_elsewhere(name, kExclusive), kErrSharing);
    // A descriptor that is no open file cannot be locked at all.
    EXPECT_EQ(file_lock(-1, kLockBase, 1), LockResult::Failed);
    file_close(fd);
}

TEST(FileOpen, ErrorsMapToSystemErrors) {
    TempDir dir;
    write_file(dir.file("PLAIN.TXT"), "x");
    // A missing file and a missing directory both give file not found. Path not found appears only
    // when a part of the path exists but is no directory, as PLAIN.TXT in the third open.
    EXPECT_EQ(file_open(dir.file("MISSING.DBF"), kDenyNone), -kErrFileNotFound);
    EXPECT_EQ(file_open(dir.file("NODIR/X.DBF"), kDenyNone), -kErrFileNotFound);
    EXPECT_EQ(file_open(dir.file("PLAIN.TXT/X.DBF"), kDenyNone), -kErrPathNotFound);
    // A directory is no file to open.
    EXPECT_EQ(file_open(dir.path(), kReadDenyNone), -kErrAccessDenied);
    EXPECT_EQ(file_open(dir.path(), kDenyNone), -kErrAccessDenied);
    // Creating a new file never takes over an existing one, and the content read back shows it was
    // not emptied either.
    EXPECT_EQ(file_create_new(dir.file("PLAIN.TXT"), kDenyNone), -kErrFileExists);
    EXPECT_EQ(read_file(dir.file("PLAIN.TXT")), "x");

    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string locked = dir.file("NOACCESS.DBF");
    write_file(locked, "secret");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    // Three attempts share one child: writing a file of mode 0444, creating a file in a directory
    // the user may not write, and reading that same file. The first two must be denied and the
    // read must work, or the status is 1.
    int rc = run_child([&] {
        if (!become_ordinary_user())
            return kCannotDropRoot;
        int w = file_open(locked, kDenyNone);
        int n = file_create_new(dir.file("NEW.DBF"), kDenyNone);
        int r = file_open(locked, kReadDenyNone);
        if (r >= 0)
            file_close(r);
        return (w == -kErrAccessDenied && n == -kErrAccessDenied && r >= 0) ? 0 : 1;
    });
    if (rc == kCannotDropRoot)
        GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(rc, 0);
}

TEST(FileOpen, ErrnoTable) {
    // Several errno values fold into one system error: both limits on open files give
    // kErrTooManyOpen, and EIO comes out as access denied.
    const struct {
        int err;
        int expected;
    } cases[] = {
        {ENOENT, kErrFileNotFound}, {ENOTDIR, kErrPathNotFound}, {EMFILE, kErrTooManyOpen}, {ENFILE, kErrTooManyOpen},
        {EACCES, kErrAccessDenied}, {EPERM, kErrAccessDenied},   {EROFS, kErrAccessDenied}, {EISDIR, kErrAccessDenied},
        {EEXIST, kErrFileExists},   {EIO, kErrAccessDenied},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sys_error_from_errno(c.err), c.expected) << "errno " << c.err;
}

TEST(FileIo, ReadWriteSeekSizeTruncate) {
    TempDir dir;
    std::string qualified;
    // The third argument receives the full name of the created file, which must agree with what
    // qualified_name gives and start at the root.
    int fd = file_create_new(dir.file("IO.DBF"), kExclusive, &qualified);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(qualified, qualified_name(dir.file("IO.DBF")));
    EXPECT_EQ(qualified.front(), '/');

    EXPECT_EQ(file_write(fd, "hello world", 11), 11);
    EXPECT_EQ(file_size(fd), 11);
    // From position 6 of 11 bytes five are left, so the read of 16 below returns 5.
    EXPECT_EQ(file_seek(fd, 6, SEEK_SET), 6);
    char buf[16] = {};
    // Reading past the end gives the short count.
    EXPECT_EQ(file_read(fd, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(file_seek(fd, 0, SEEK_END), 11);
    // A seek to before the start is refused with -1.
    EXPECT_EQ(file_seek(fd, -1, SEEK_SET), -1);
    // Cutting to five bytes leaves \"hello\", which is read back by name after the close.
    EXPECT_TRUE(file_truncate(fd, 5));
    EXPECT_EQ(file_size(fd), 5);
    EXPECT_TRUE(file_commit(fd));
    file_close(fd);
    EXPECT_EQ(read_file(dir.file("IO.DBF")), "hello");

    // A read-only descriptor refuses writes.
    fd = file_open(dir.file("IO.DBF"), kReadDenyNone);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file_write(fd, "x", 1), -1);
    file_close(fd);
    // A descriptor that is no open file gives -1 from both calls, which sets it apart from an
    // empty read or an empty file with 0.
    EXPECT_EQ(file_read(-1, buf, 1), -1);
    EXPECT_EQ(file_size(-1), -1);
}

TEST(FileNames, ExistsRemoveRenameFollowNativeNames) {
    TempDir dir;
    write_file(dir.file("OLD.DBF"), "old");
    write_file(dir.file("NEW.DBF"), "new");
    // The lookup takes a backslash as a separator and ignores case, so old.dbf finds OLD.DBF.
    EXPECT_TRUE(file_exists(dir.path() + "\\old.dbf"));
    EXPECT_FALSE(file_exists(dir.file("none.dbf")));
    // Rename replaces the target, which is how rebuilt files are put in place.
    EXPECT_TRUE(file_rename(dir.path() + "\\new.dbf", dir.path() + "\\old.dbf"));
    // The target old.dbf was matched to the existing OLD.DBF. A plain rename would have put a
    // second file beside it and left \"old\" in this one.
    EXPECT_EQ(read_file(dir.file("OLD.DBF")), "new");
    EXPECT_FALSE(file_exists(dir.file("NEW.DBF")));
    EXPECT_TRUE(file_remove(dir.path() + "/Old.Dbf"));
    EXPECT_FALSE(file_exists(dir.file("OLD.DBF")));
    // The file went with the removal above, so a second removal reports failure.
    EXPECT_FALSE(file_remove(dir.file("OLD.DBF")));
}

}  // namespace
}  // namespace tess::platform
