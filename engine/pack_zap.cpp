// Pack and zap: the table rewritten without its deleted records, or
// without any record, and the attached indexes rebuilt.
//
// Both write the new table completely into a work file beside it (the
// table's name with the extension ".$$$"), commit it to disk and rename
// it over the table, so that a crash at any moment leaves either the old
// table or the new one, whole.  A failure before the rename removes the
// work file and leaves the table as it was, open in its area.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/boundary.h"
#include "engine/exclusive_access.h"
#include "engine/files.h"
#include "engine/navigation.h"
#include "engine/progress.h"
#include "engine/structure.h"
#include "engine/table.h"
#include "platform/byte_order.h"
#include "platform/platform.h"

namespace tess::engine {
namespace {

constexpr char kWorkExtension[] = ".$$$";

// The work file, closed and removed unless it has been put in place.
struct WorkFile {
    std::string name;
    int fd = -1;
    ~WorkFile() {
        if (fd >= 0) {
            platform::file_close(fd);
            platform::file_remove(name);
        }
    }
    // The file is the table now: the caller owns the descriptor.
    int take() { return std::exchange(fd, -1); }
};

bool write_all(int fd, const void *data, size_t n) { return platform::file_write(fd, data, n) == static_cast<long>(n); }

int16_t create_work_file(Instance *in, Area *a, WorkFile *work) {
    work->name = with_replaced_extension(a->file.name, kWorkExtension);
    work->fd =
        share_open(in, work->name, TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE | TESS_OF_CREATE, nullptr, nullptr);
    if (work->fd < 0) {
        msg().D = work->name.substr(0, 64);
        return kErrTableCreate;
    }
    return 0;
}

// The table's header as stored, with its record count set to count.
int16_t read_header(Instance *in, Area *a, uint32_t count, std::vector<unsigned char> *header) {
    header->resize(a->header_length);
    if (!read_at(in, &a->file, 0, header->data(), header->size())) {
        msg().D = table_name_for_message(a);
        return file_failure(&a->file, kErrRead);
    }
    platform::put32(header->data() + kRecordCountAt, count);
    return 0;
}

// Commits the work file and renames it over the table, which the area
// then holds open in its place.
int16_t put_in_place(ExclusiveAccess *ex, Area *a, WorkFile *work) {
    if (!commit_and_rename(work->fd, work->name, a->file.name)) {
        msg().D = table_name_for_message(a);
        return kErrWrite;
    }
    ex->adopt(work->take());
    return 0;
}

// Copies the records without a deletion mark into the work file after
// its header.  Sets *kept to their number.
int16_t copy_kept_records(Instance *in, Area *a, const std::string &work_name, int fd, uint32_t *kept) {
    *kept = 0;
    size_t length = a->record_length;
    size_t per_chunk = kRecordBufferBytes / length;
    if (per_chunk == 0)
        return kErrNoMemory;
    std::vector<char> in_buffer;
    std::vector<char> out_buffer;
    try {
        in_buffer.resize(per_chunk * length);
        out_buffer.resize(per_chunk * length);
    } catch (const std::bad_alloc &) {
        return kErrNoMemory;
    }
    Odometer progress;
    progress.open(in, a->record_count, table_name_for_message(a), work_name, "Packing File...");
    uint32_t done = 0;
    while (done < a->record_count) {
        size_t records = std::min<uint64_t>(per_chunk, a->record_count - done);
        int64_t offset = a->header_length + static_cast<int64_t>(done) * static_cast<int64_t>(length);
        if (!read_at(in, &a->file, offset, in_buffer.data(), records * length)) {
            msg().D = table_name_for_message(a);
            return file_failure(&a->file, kErrRead);
        }
        size_t filled = 0;
        for (size_t i = 0; i < records; ++i) {
            progress.tick();
            const char *record = in_buffer.data() + i * length;
            if (record[0] == '*')
                continue;
            std::memcpy(out_buffer.data() + filled * length, record, length);
            ++filled;
        }
        if (!write_all(fd, out_buffer.data(), filled * length)) {
            msg().D = work_name.substr(0, 64);
            return kErrWrite;
        }
        done += static_cast<uint32_t>(records);
        *kept += static_cast<uint32_t>(filled);
    }
    progress.end();
    return 0;
}

// After the table has been replaced: its indexes rebuilt (which positions
// at the top), or the first record read.
int16_t rebuild_and_position(uint16_t engine, Instance *in, Area *a) {
    if (!a->indexes.empty())
        return DBREINDEXDLL(engine);
    return go_top(in, a);
}

// The work file begun: created beside the table, holding the table's
// header as stored.
int16_t begin_work_file(Instance *in, Area *a, WorkFile *work) {
    std::vector<unsigned char> header;
    int16_t rc = create_work_file(in, a, work);
    if (!rc)
        rc = read_header(in, a, 0, &header);
    if (rc)
        return rc;
    if (!write_all(work->fd, header.data(), header.size())) {
        msg().D = work->name.substr(0, 64);
        return kErrWrite;
    }
    return kOk;
}

int16_t pack(uint16_t engine, Instance *in, Area *a) {
    if (int16_t rc = flush(in, a))
        return rc;
    ExclusiveAccess ex(in, a);
    if (int16_t rc = ex.acquire())
        return rc;
    if (in->shared)
        recompute_count(in, a);
    WorkFile work;
    int16_t rc = begin_work_file(in, a, &work);
    if (rc)
        return rc;
    uint32_t kept = 0;
    if (a->record_count > 0 && (rc = copy_kept_records(in, a, work.name, work.fd, &kept)) != 0)
        return rc;
    unsigned char count[4];
    platform::put32(count, kept);
    if (!write_all(work.fd, &kTableEnd, 1) ||
        platform::file_seek(work.fd, kRecordCountAt, SEEK_SET) != kRecordCountAt ||
        !write_all(work.fd, count, sizeof count)) {
        msg().D = work.name.substr(0, 64);
        return kErrWrite;
    }
    if ((rc = put_in_place(&ex, a, &work)) != 0)
        return rc;
    a->record_count = kept;
    a->count_changed = false;
    if ((rc = ex.restore()) != 0)
        return rc;
    return rebuild_and_position(engine, in, a);
}

// The memo file emptied: a new empty file renamed over it and opened.
int16_t empty_memo(Instance *in, Area *a) {
    std::string memo = memo_file_name(a->file.name);
    if (a->memo_fd >= 0)
        platform::file_close(a->memo_fd);
    a->memo_fd = -1;
    std::string temp;
    int fd = platform::temp_file(memo.substr(0, platform::base_name_start(memo)), temp);
    if (fd < 0) {
        open_memo(in, a);
        msg().D = memo.substr(0, 64);
        return kErrMemoCreate;
    }
    bool ok = write_empty_memo(fd) && commit_and_rename(fd, temp, memo);
    platform::file_close(fd);
    if (!ok) {
        platform::file_remove(temp);
        open_memo(in, a);
        msg().D = memo.substr(0, 64);
        return kErrWrite;
    }
    return open_memo(in, a);
}

int16_t zap(uint16_t engine, Instance *in, Area *a) {
    if (int16_t rc = flush(in, a))
        return rc;
    ExclusiveAccess ex(in, a);
    if (int16_t rc = ex.acquire())
        return rc;
    WorkFile work;
    int16_t rc = begin_work_file(in, a, &work);
    if (rc)
        return rc;
    // The table goes first: an old memo file beside an empty table is
    // whole, old records beside an emptied memo file would not be.
    if ((rc = put_in_place(&ex, a, &work)) != 0)
        return rc;
    a->record_count = 0;
    a->count_changed = false;
    if ((rc = ex.restore()) != 0)
        return rc;
    if (a->has_memo && (rc = empty_memo(in, a)) != 0)
        return rc;
    return rebuild_and_position(engine, in, a);
}

}  // namespace
}  // namespace tess::engine

using namespace tess::engine;

extern "C" {

TESS_API int16_t DBPACKDLL(uint16_t engine) {
    return on_current_area(engine, kFnPack, [&](Instance *in, Area *a) { return pack(engine, in, a); });
}

TESS_API int16_t DBZAPDLL(uint16_t engine) {
    return on_current_area(engine, kFnZap, [&](Instance *in, Area *a) { return zap(engine, in, a); });
}

}  // extern "C"
