// Packing a memo file: only the texts the records refer to are kept, and
// every memo field of every record (deleted ones included) is renumbered
// to where its text now stands.  Texts that two records shared are
// stored twice.
//
// The memo file and the table both change, and no rename replaces two
// files at once.  So both new files are written whole and flushed before
// either replaces its original, and the new memo file carries a mark that
// lets the next open of the table finish a pack that was cut short:
//
//   file        holds
//   NAME.$$$    the new memo file (NAME: the memo file's name)
//   $TXXXXXX    the table with the new block numbers, beside the table
//
//   header of NAME.$$$ while the pack runs
//   offset  size  content
//   0       4     next free block
//   4       8     kPackMark
//   12      8     size of the new table in bytes
//   20      8     FNV-1a hash of the new table's bytes
//   28      484   zero
//
// The new table replaces the table first, then NAME.$$$ the memo file,
// and the mark is cleared (bytes 4 to 27 are unused by the format, so a
// mark left by a crash in the last instant is harmless).  Whoever opens
// the table next and finds NAME.$$$ with a mark that matches the table
// as it stands knows the crash came between the two renames and puts the
// new memo file in place; a mark that does not match means the table was
// never replaced, and NAME.$$$ is thrown away.  Either way the table and
// its memo file belong together again.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/boundary.h"
#include "engine/exclusive_access.h"
#include "engine/files.h"
#include "engine/memo.h"
#include "engine/memo_pack.h"
#include "engine/navigation.h"
#include "engine/progress.h"
#include "engine/table.h"
#include "platform/byte_order.h"
#include "platform/platform.h"

namespace tess::engine {

void (*memo_pack_between_renames)() = nullptr;

namespace {

namespace platform = tess::platform;

constexpr char kPackMark[8] = {'T', 'E', 'S', 'S', 'P', 'A', 'C', 'K'};
constexpr int kMarkAt = 4;
constexpr int kSizeAt = 12;
constexpr int kHashAt = 20;
constexpr int kMarkEnd = 28;
// Records read and written in one piece.
constexpr size_t kChunkBytes = 65535;

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// The hash of a file's bytes as they are written, in order.
struct Fingerprint {
    uint64_t size = 0;
    uint64_t hash = kFnvOffset;

    void add(const void *bytes, size_t n) {
        const auto *p = static_cast<const unsigned char *>(bytes);
        for (size_t i = 0; i < n; ++i)
            hash = (hash ^ p[i]) * kFnvPrime;
        size += n;
    }
};

void put64(unsigned char *p, uint64_t v) {
    platform::put32(p, static_cast<uint32_t>(v));
    platform::put32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint64_t get64(const unsigned char *p) {
    return platform::get32(p) | (static_cast<uint64_t>(platform::get32(p + 4)) << 32);
}

std::string work_memo_name(const std::string &memo) { return with_replaced_extension(memo, ".$$$"); }

std::string directory_of(const std::string &name) { return name.substr(0, platform::base_name_start(name)); }

bool write_all(int fd, int64_t offset, const void *bytes, size_t n) {
    return platform::file_seek(fd, offset, SEEK_SET) == offset &&
           platform::file_write(fd, bytes, n) == static_cast<long>(n);
}

// The fingerprint of the whole file, or none when it cannot be read.
bool fingerprint_of(const std::string &name, Fingerprint *out) {
    int fd = platform::file_open(name, TESS_OF_READ);
    if (fd < 0)
        return false;
    std::vector<unsigned char> buf(kChunkBytes);
    bool ok = true;
    for (;;) {
        long n = platform::file_read(fd, buf.data(), buf.size());
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        out->add(buf.data(), static_cast<size_t>(n));
    }
    platform::file_close(fd);
    return ok;
}

// Clears the mark of a memo file that is in place.
void clear_mark(const std::string &memo) {
    int fd = platform::file_open(memo, TESS_OF_READWRITE);
    if (fd < 0)
        return;
    unsigned char zero[kMarkEnd - kMarkAt] = {};
    if (write_all(fd, kMarkAt, zero, sizeof zero))
        platform::file_commit(fd);
    platform::file_close(fd);
}

// The files of one pack; whatever is left of them when it ends early is
// removed, so that a failure leaves the table and its memo file as they
// were.
struct WorkFiles {
    std::string memo_name;   // NAME.$$$
    std::string table_name;  // $TXXXXXX
    int memo_fd = -1;
    int table_fd = -1;

    WorkFiles() = default;
    WorkFiles(const WorkFiles &) = delete;
    WorkFiles &operator=(const WorkFiles &) = delete;
    ~WorkFiles() {
        close();
        if (!memo_name.empty())
            platform::file_remove(memo_name);
        if (!table_name.empty())
            platform::file_remove(table_name);
    }
    void close() {
        if (memo_fd >= 0)
            platform::file_close(memo_fd);
        if (table_fd >= 0)
            platform::file_close(table_fd);
        memo_fd = table_fd = -1;
    }
    // Both are in place: nothing to remove any more.
    void keep() { memo_name.clear(), table_name.clear(); }
};

// Copies the text at block of the old memo file to the new one at block
// *next, ended as every text written here is ended (a text that ran to
// the end of the old file without its end byte gets one too).  *copied:
// the new block, or 0 when there was no text to copy.
int16_t copy_text(int old_fd, int new_fd, uint32_t block, uint32_t *next, uint32_t *copied) {
    unsigned char chunk[kMemoBlock];
    const int64_t from = static_cast<int64_t>(block) * kMemoBlock;
    const int64_t to = static_cast<int64_t>(*next) * kMemoBlock;
    size_t length = 0;
    *copied = 0;
    for (;;) {
        const int64_t at = from + static_cast<int64_t>(length);
        long n =
            platform::file_seek(old_fd, at, SEEK_SET) == at ? platform::file_read(old_fd, chunk, sizeof chunk) : -1;
        if (n < 0)
            return kErrRead;
        const void *end = std::memchr(chunk, kMemoEnd, static_cast<size_t>(n));
        size_t part =
            end ? static_cast<size_t>(static_cast<const unsigned char *>(end) - chunk) : static_cast<size_t>(n);
        if (part && !write_all(new_fd, to + static_cast<int64_t>(length), chunk, part))
            return kErrMemoWrite;
        length += part;
        if (end || n < kMemoBlock)
            break;
    }
    if (!length)
        return kOk;  // no text there: the field goes blank
    if (!write_all(new_fd, to + static_cast<int64_t>(length), kMemoTerminator, sizeof kMemoTerminator))
        return kErrMemoWrite;
    *copied = *next;
    *next += memo_blocks_for(length);
    return kOk;
}

// Writes the new files whole: every record with its memo fields
// renumbered into the work table, their texts into the work memo file.
int16_t write_work_files(Instance *in, Area *a, int old_memo_fd, WorkFiles &work, Fingerprint *table_print) {
    const size_t record_length = a->record_length;
    const uint32_t count = a->record_count;
    std::vector<char> header(a->header_length);
    if (!read_at(in, &a->file, 0, header.data(), header.size())) {
        msg().D = table_name_for_message(a);
        return kErrRead;
    }
    platform::put32(reinterpret_cast<unsigned char *>(header.data()) + kRecordCountAt, count);
    if (!write_all(work.table_fd, 0, header.data(), header.size()))
        return kErrWrite;
    table_print->add(header.data(), header.size());

    Odometer progress;
    if (count)
        progress.open(in, count, table_name_for_message(a), work.memo_name, "Packing Memo File...");
    const size_t per_chunk = std::max<size_t>(1, kChunkBytes / record_length);
    std::vector<char> records(std::min<size_t>(per_chunk, std::max<uint32_t>(count, 1)) * record_length);
    uint32_t next = 1;
    for (uint32_t first = 0; first < count;) {
        const size_t n = std::min<size_t>(per_chunk, count - first);
        const int64_t at = a->header_length + static_cast<int64_t>(first) * record_length;
        if (!read_at(in, &a->file, at, records.data(), n * record_length)) {
            msg().D = table_name_for_message(a);
            return kErrRead;
        }
        for (size_t r = 0; r < n; ++r) {
            if (progress.handle)
                progress.tick();
            char *record = records.data() + r * record_length;
            for (const Field &f : a->fields) {
                if (f.type != 'M')
                    continue;
                uint32_t block = memo_block_in(record + f.offset, f.length);
                if (!block)
                    continue;
                uint32_t copied = 0;
                if (int16_t rc = copy_text(old_memo_fd, work.memo_fd, block, &next, &copied)) {
                    if (rc == kErrRead)
                        msg().D = memo_file_name(a->file.name).substr(0, 64);
                    return rc;
                }
                char number[256];
                if (copied)
                    std::snprintf(number, sizeof number, "%*u", std::min<int>(f.length, 255), copied);
                else
                    std::memset(number, ' ', f.length);
                std::memcpy(record + f.offset, number, f.length);
            }
        }
        if (!write_all(work.table_fd, at, records.data(), n * record_length))
            return kErrWrite;
        table_print->add(records.data(), n * record_length);
        first += static_cast<uint32_t>(n);
    }
    const char end = kTableEnd;
    const int64_t table_end = a->header_length + static_cast<int64_t>(count) * record_length;
    if (!write_all(work.table_fd, table_end, &end, 1))
        return kErrWrite;
    table_print->add(&end, 1);
    if (progress.handle)
        progress.end();

    // The memo file's header with the mark of the new table; an empty
    // memo file is its header and one end byte.
    unsigned char head[kMemoBlock] = {};
    platform::put32(head, next);
    std::memcpy(head + kMarkAt, kPackMark, sizeof kPackMark);
    put64(head + kSizeAt, table_print->size);
    put64(head + kHashAt, table_print->hash);
    if (!write_all(work.memo_fd, 0, head, sizeof head) ||
        (next == 1 && !write_all(work.memo_fd, kMemoBlock, &kMemoEnd, 1)))
        return kErrMemoWrite;
    if (!platform::file_commit(work.memo_fd) || !platform::file_commit(work.table_fd))
        return kErrWrite;
    return kOk;
}

// The memo file held exclusively for the length of a pack, and opened
// again with the area's mode however the pack ends.
struct ExclusiveMemo {
    Instance *in;
    Area *a;
    int fd = -1;

    ExclusiveMemo(Instance *i, Area *area) : in(i), a(area) {}
    ExclusiveMemo(const ExclusiveMemo &) = delete;
    ExclusiveMemo &operator=(const ExclusiveMemo &) = delete;
    ~ExclusiveMemo() { restore(); }

    int16_t acquire() {
        std::string name = memo_file_name(a->file.name);
        if (a->memo_fd >= 0)
            platform::file_close(a->memo_fd);
        a->memo_fd = -1;
        fd = share_open(in, name, TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE, nullptr, nullptr);
        if (fd >= 0)
            return kOk;
        open_memo(in, a);
        msg().D = name.substr(0, 64);
        return kErrNeedsExclusive;
    }
    // Opens the memo file (perhaps a new file by now) with the area's mode.
    int16_t restore() {
        if (fd < 0)
            return kOk;
        platform::file_close(fd);
        fd = -1;
        return open_memo(in, a) ? kErrTableOpen : kOk;
    }
};

int16_t pack_memo(Instance *in, Area *a) {
    if (int16_t rc = flush(in, a))
        return rc;
    if (!a->has_memo)
        return kOk;
    ExclusiveAccess table(in, a);
    if (int16_t rc = table.acquire())
        return rc;
    ExclusiveMemo memo(in, a);
    if (int16_t rc = memo.acquire())
        return rc;
    if (in->shared)
        recompute_count(in, a);

    const std::string memo_name = memo_file_name(a->file.name);
    WorkFiles work;
    work.memo_name = work_memo_name(memo_name);
    work.memo_fd = platform::file_open(work.memo_name, TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE | TESS_OF_CREATE);
    if (work.memo_fd < 0) {
        msg().D = work.memo_name.substr(0, 64);
        work.memo_name.clear();  // not ours to remove
        return kErrMemoCreate;
    }
    work.table_fd = platform::temp_file(directory_of(a->file.name), work.table_name);
    if (work.table_fd < 0) {
        work.table_name.clear();
        msg().D = table_name_for_message(a);
        return kErrTableCreate;
    }
    Fingerprint print;
    int16_t rc = write_work_files(in, a, memo.fd, work, &print);
    if (rc) {
        if (rc != kErrRead)
            msg().D = table_name_for_message(a);
        return rc;
    }
    work.close();
    // The table first, then the memo file, both while the table is still
    // held exclusively, so that no other open sees the moment between.
    if (!platform::file_rename(work.table_name, a->file.name)) {
        msg().D = table_name_for_message(a);
        return kErrWrite;
    }
    work.table_name.clear();
    if (memo_pack_between_renames)
        memo_pack_between_renames();
    if (!platform::file_rename(work.memo_name, memo_name)) {
        // The new table is in place; the next open puts the memo file
        // beside it.
        msg().D = memo_name.substr(0, 64);
        work.keep();
        return kErrMemoWrite;
    }
    work.keep();
    clear_mark(memo_name);
    if ((rc = memo.restore()) != kOk) {
        msg().D = memo_name.substr(0, 64);
        return rc;
    }
    if ((rc = table.restore()) != kOk)
        return rc;
    // The record buffer still holds the old block numbers.
    if (a->record_number >= 1 && a->record_number <= a->record_count)
        return read_record(in, a, a->record_number, false);
    return kOk;
}

}  // namespace

void finish_memo_pack(const std::string &table) {
    const std::string memo = memo_file_name(table);
    const std::string work = work_memo_name(memo);
    int fd = platform::file_open(work, TESS_OF_READ);
    if (fd < 0)
        return;
    unsigned char head[kMarkEnd] = {};
    bool marked = platform::file_read(fd, head, sizeof head) == static_cast<long>(sizeof head) &&
                  std::memcmp(head + kMarkAt, kPackMark, sizeof kPackMark) == 0;
    platform::file_close(fd);
    if (!marked)
        return;  // not a memo pack's: not ours to touch
    Fingerprint print;
    if (fingerprint_of(table, &print) && print.size == get64(head + kSizeAt) && print.hash == get64(head + kHashAt)) {
        if (platform::file_rename(work, memo))
            clear_mark(memo);
    } else {
        platform::file_remove(work);
    }
}

}  // namespace tess::engine

using namespace tess::engine;

extern "C" {

TESS_API int16_t DBPACKMEMODLL(uint16_t engine) {
    return on_current_area(engine, kFnPackMemo, [](Instance *in, Area *a) { return pack_memo(in, a); });
}

}  // extern "C"
