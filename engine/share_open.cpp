// The engine's one opener.  Every table, index, memo and temporary file is
// opened here, so that the engine can keep one handle in reserve: when the
// process runs out of descriptors, the least recently used table or index
// file is closed and reopened transparently on its next use.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/boundary.h"
#include "engine/files.h"
#include "engine/index.h"
#include "platform/platform.h"

namespace tess::engine {
namespace {

// The read-ahead of sequential walks.  A file that this program alone has
// open (exclusive share mode, outside shared use) cannot change but
// through our own writes, so when its reads run on one after another, a
// whole run of the following bytes is read at once and the next reads are
// served from it.  Every write, open and close in the engine drops the
// run, so it never holds anything older than the file; a file that other
// programs may change is always read from the file itself.
constexpr size_t kReadAheadBytes = 64 * 1024;

struct ReadAhead {
    const OpenFile *file = nullptr;  // whose bytes the run holds; null: none
    int fd = -1;
    int64_t start = 0;                 // file offset of the run
    size_t size = 0;                   // bytes in the run
    const OpenFile *last = nullptr;    // the file of the last small read
    int64_t last_end = -1;             // where that read ended
    std::vector<unsigned char> bytes;  // kReadAheadBytes once used
};

ReadAhead &read_ahead() {
    static ReadAhead r;
    return r;
}

void drop_read_ahead() {
    ReadAhead &r = read_ahead();
    r.file = nullptr;
    r.last = nullptr;
    r.last_end = -1;
}

bool may_read_ahead(const Instance *in, const OpenFile *f) {
    return in && !in->shared && (f->open_mode & kShareModeBits) == TESS_OF_SHARE_EXCLUSIVE;
}

// Serves a read of n bytes at offset from the run, loading the run when
// the read continues the one before it.  False when the read must go to
// the file.
bool read_ahead_serves(Instance *in, OpenFile *f, int fd, int64_t offset, void *buf, size_t n) {
    ReadAhead &r = read_ahead();
    if (n >= kReadAheadBytes / 4 || !may_read_ahead(in, f))
        return false;
    auto holds = [&] {
        return r.file == f && r.fd == fd && offset >= r.start &&
               static_cast<uint64_t>(offset - r.start) + n <= static_cast<uint64_t>(r.size);
    };
    bool continues = r.last == f && r.last_end == offset;
    r.last = f;
    r.last_end = offset + static_cast<int64_t>(n);
    if (!holds()) {
        if (!continues)
            return false;
        r.file = nullptr;
        if (r.bytes.size() < kReadAheadBytes)
            r.bytes.resize(kReadAheadBytes);
        long got = platform::file_read_at(fd, offset, r.bytes.data(), kReadAheadBytes);
        if (got < 0)
            return false;
        r.file = f;
        r.fd = fd;
        r.start = offset;
        r.size = static_cast<size_t>(got);
        if (!holds())
            return false;
    }
    std::memcpy(buf, r.bytes.data() + (offset - r.start), n);
    return true;
}

// The mapping of a file in exclusive use.  Such a file changes only
// through this program's own writes, which go through the same page cache
// as the mapping and show in it at once; so a read of a record or an index
// page is a copy out of the mapping instead of a system call.  The mapping
// reaches past the file's end by half its size, so that the pages the file
// grows into through write_at (which moves the known end along) are served
// without mapping again; only bytes below the known end are ever read, as
// touching a mapped page past the end of the file would stop the program.
// Closing the descriptor (close_file, the least-recently-used list) drops
// the mapping, so a file renamed over the old one by pack, zap or a
// restructure is mapped afresh from its new descriptor.  No code of this
// program shortens an open file.  A file that is read only a few times (an
// open reading its header, a look at one record) is not worth its mapping:
// the first reads of each descriptor go to the file.
constexpr uint64_t kLeastSpareSpan = 1024 * 1024;
constexpr uint16_t kReadsBeforeMapping = 8;

void drop_mapping(FileMapping &m) {
    platform::file_unmap(m.bytes, m.length);
    m.bytes = nullptr;
    m.length = 0;
    m.fd = -1;
    m.end = 0;
    m.refused = false;
    m.reads = 0;
}

// Whether the mapping covers the bytes [offset, offset + n), mapping the
// file or a longer span of it when the file has grown past the one mapped.
bool mapping_covers(FileMapping &m, int fd, int64_t offset, size_t n) {
    if (m.fd != fd) {
        if (m.fd >= 0)
            drop_mapping(m);
        if (++m.reads < kReadsBeforeMapping)
            return false;
        m.fd = fd;
        int64_t size = platform::file_size(fd);
        m.refused = size < 0;
        m.end = size > 0 ? static_cast<uint64_t>(size) : 0;
    }
    if (offset < 0)
        return false;
    uint64_t want = static_cast<uint64_t>(offset) + n;
    if (want <= std::min<uint64_t>(m.length, m.end))
        return true;
    if (m.refused || want > m.end)
        return false;
    auto span = static_cast<size_t>(m.end + std::max(kLeastSpareSpan, m.end / 2));
    const unsigned char *bytes = m.bytes ? platform::file_remap(m.bytes, m.length, span) : platform::file_map(fd, span);
    if (!bytes) {
        // What is mapped stays in use; the rest is read from the file.
        m.refused = true;
        return false;
    }
    m.bytes = bytes;
    m.length = span;
    return true;
}

bool mapping_serves(Instance *in, OpenFile *f, int fd, int64_t offset, void *buf, size_t n) {
    if (!may_read_ahead(in, f)) {
        if (f->mapping.fd >= 0)
            drop_mapping(f->mapping);
        return false;
    }
    if (!mapping_covers(f->mapping, fd, offset, n))
        return false;
    std::memcpy(buf, f->mapping.bytes + offset, n);
    return true;
}

// Every file that takes part in the least-recently-used list, with the
// locks it holds: a table's record locks and the table lock of an append,
// an index's lock while an operation runs.
template <typename Visit>
void for_each_listed_file(Instance *in, Visit &&visit) {
    for (auto &area : in->areas) {
        if (!area)
            continue;
        visit(&area->file, area->record_locks);
        for (auto &index : area->indexes)
            if (index)
                visit(&index->file, index->locks);
    }
}

// The clock wrapped: give the files that hold a stamp the numbers 1, 2, 3
// ... in the order of their old stamps, so that their relative age stays.
void renumber_stamps(Instance *in) {
    std::vector<OpenFile *> files;
    for_each_listed_file(in, [&](OpenFile *f, unsigned) {
        if (f->stamp != 0)
            files.push_back(f);
    });
    std::stable_sort(files.begin(), files.end(), [](OpenFile *a, OpenFile *b) { return a->stamp < b->stamp; });
    uint16_t next = 1;
    for (OpenFile *f : files)
        f->stamp = next++;
    in->use_clock = static_cast<uint16_t>(next - 1);
}

}  // namespace

FileMapping::~FileMapping() { platform::file_unmap(bytes, length); }

void stamp(Instance *in, OpenFile *f) {
    if (!in || !f || (f->stamp == in->use_clock && f->stamp != 0))
        return;
    if (in->use_clock == 65535)
        renumber_stamps(in);
    in->use_clock++;
    f->stamp = in->use_clock;
}

bool keeps_descriptor(unsigned open_mode, unsigned locks_held) {
    if (locks_held != 0)
        return true;
    unsigned share = open_mode & kShareModeBits;
    return share == TESS_OF_SHARE_EXCLUSIVE || share == TESS_OF_SHARE_DENY_WRITE || share == TESS_OF_SHARE_DENY_READ;
}

bool close_least_recently_used(Instance *in) {
    OpenFile *oldest = nullptr;
    for_each_listed_file(in, [&](OpenFile *f, unsigned locks) {
        if (f->fd < 0 || keeps_descriptor(f->open_mode, locks))
            return;
        if (!oldest || f->stamp < oldest->stamp)
            oldest = f;
    });
    if (!oldest)
        return false;
    drop_read_ahead();
    drop_mapping(oldest->mapping);
    platform::file_close(oldest->fd);
    oldest->fd = -1;
    oldest->stamp = 0;
    return true;
}

int share_open(Instance *in, const std::string &name, unsigned mode, OpenFile *owner, std::string *qualified) {
    bool retried = false;
    drop_read_ahead();
    for (;;) {
        int fd = platform::file_open(name, mode, qualified);
        if (fd >= 0) {
            if (owner)
                stamp(in, owner);
            if (in && !platform::spare_handle_available())
                close_least_recently_used(in);
            return fd;
        }
        if (fd == -platform::kErrTooManyOpen && in && !retried) {
            retried = true;
            if (close_least_recently_used(in))
                continue;
        }
        if (fd == -platform::kErrTooManyOpen)
            return -1;
        return fd;
    }
}

int use_file(Instance *in, OpenFile *f) {
    if (f->fd < 0) {
        if (f->name.empty())
            return -1;
        unsigned mode = (f->open_mode & ~0x000Fu & ~static_cast<unsigned>(TESS_OF_CREATE)) | TESS_OF_READWRITE;
        int fd = share_open(in, f->name, mode, nullptr, nullptr);
        if (fd < 0) {
            // Somebody took the file while we had it closed.
            if (fd == -platform::kErrSharing || fd == -platform::kErrAccessDenied)
                f->reopen_refused = true;
            return -1;
        }
        f->reopen_refused = false;
        f->fd = fd;
    }
    stamp(in, f);
    return f->fd;
}

int16_t file_failure(const OpenFile *f, int16_t code) {
    if (!f->reopen_refused)
        return code;
    msg().D = f->name.substr(0, 64);
    return kErrTableExclusive;
}

std::string with_replaced_extension(const std::string &name, const char *ext) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < platform::base_name_start(name))
        return name + ext;
    return name.substr(0, dot) + ext;
}

std::string engine_file_name(uint16_t engine, const char *given, const char *ext) {
    std::string name = platform::with_default_extension(given ? given : "", ext);
    if (name.size() <= 64) {
        char buf[65];
        std::snprintf(buf, sizeof buf, "%s", name.c_str());
        if (DBGETPATHDLL(engine, buf))
            name = buf;
    }
    return name;
}

void close_file(OpenFile *f) {
    drop_read_ahead();
    drop_mapping(f->mapping);
    f->reopen_refused = false;
    if (f->fd >= 0)
        platform::file_close(f->fd);
    f->fd = -1;
    f->stamp = 0;
}

bool read_at(Instance *in, OpenFile *f, int64_t offset, void *buf, size_t n) {
    int fd = use_file(in, f);
    if (fd < 0)
        return false;
    if (mapping_serves(in, f, fd, offset, buf, n) || read_ahead_serves(in, f, fd, offset, buf, n))
        return true;
    return platform::file_read_at(fd, offset, buf, n) == static_cast<long>(n);
}

bool write_at(Instance *in, OpenFile *f, int64_t offset, const void *buf, size_t n) {
    drop_read_ahead();
    int fd = use_file(in, f);
    if (fd < 0)
        return false;
    if (platform::file_write_at(fd, offset, buf, n) != static_cast<long>(n))
        return false;
    // The written bytes show in the mapping already; only a longer file
    // moves its end.
    FileMapping &m = f->mapping;
    if (m.fd == fd && offset >= 0)
        m.end = std::max<uint64_t>(m.end, static_cast<uint64_t>(offset) + n);
    return true;
}

}  // namespace tess::engine

using namespace tess::engine;

// Failures are the negated system error, never reported; with a null
// engine handle the file is simply opened.
extern "C" TESS_API int16_t DBSHAREOPENDLL(uint16_t engine, char *name65, uint16_t mode, void *owner,
                                           int16_t ownerIsIndex, int16_t writeBack) {
    (void)ownerIsIndex;  // both kinds of owner carry their file record first
    constexpr int16_t kNotOpened = -tess::platform::kErrFileNotFound;
    return enter<int16_t>(engine, {kNoFunction, Needs::Nothing, false}, kNotOpened, [&](Call &c) -> int16_t {
        if (!name65)
            return kNotOpened;
        std::string qualified;
        int fd = share_open(c.in, name65, mode, static_cast<OpenFile *>(owner), &qualified);
        if (fd >= 0 && writeBack) {
            size_t n = std::min<size_t>(qualified.size(), 64);
            std::memcpy(name65, qualified.data(), n);
            name65[n] = '\0';
        }
        return static_cast<int16_t>(fd);
    });
}
