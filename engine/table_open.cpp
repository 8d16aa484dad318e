// Opening a table into the current area and closing areas again.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/charset.h"
#include "engine/convert.h"
#include "engine/files.h"
#include "engine/memo_pack.h"
#include "engine/navigation.h"
#include "engine/ntx.h"
#include "engine/relations.h"
#include "engine/table.h"
#include "platform/byte_order.h"
#include "platform/platform.h"

namespace tess::engine {
namespace {

using platform::get16;
using platform::get32;

// The alias a table gets by default: its base name without the extension,
// upper case, at most 32 characters.
void default_alias(const std::string &name, char *alias) {
    std::string_view v(name);
    v.remove_prefix(platform::base_name_start(v));
    size_t dot = v.rfind('.');
    if (dot != std::string_view::npos)
        v = v.substr(0, dot);
    size_t n = std::min<size_t>(v.size(), 32);
    std::memcpy(alias, v.data(), n);
    alias[n] = '\0';
    upper_in_place(alias);
}

}  // namespace

std::string memo_file_name(const std::string &table) { return with_replaced_extension(table, ".dbt"); }

namespace {

// Reads the header and the field descriptors of a freshly opened table.
// Returns 0, 60 (structure unreadable or impossible) or 62 (not a table).
int16_t read_structure(Instance *in, Area *a) {
    unsigned char header[kTableHeaderSize];
    if (!read_at(in, &a->file, 0, header, sizeof header))
        return kErrStructure;
    if ((header[0] & 0x0F) != 3)
        return kErrNotATable;
    uint32_t count = get32(header + 4);
    uint16_t header_length = get16(header + 8);
    uint16_t record_length = get16(header + 10);
    // A table has at least one field, and a record at least its flag.
    if (header_length < kTableHeaderSize + kFieldDescriptorSize + 1 || record_length < 2)
        return kErrStructure;
    int64_t size = platform::file_size(a->file.fd);
    if (size < header_length)
        return kErrStructure;
    size_t nfields = (header_length - 33u) / kFieldDescriptorSize;
    std::vector<unsigned char> desc(header_length - 33u);
    if (!read_at(in, &a->file, kTableHeaderSize, desc.data(), desc.size()))
        return kErrStructure;
    a->fields.clear();
    a->fields.reserve(nfields);
    uint32_t offset = 1;
    for (size_t i = 0; i < nfields; ++i) {
        const unsigned char *d = desc.data() + i * kFieldDescriptorSize;
        // dBASE writers end the descriptors with 0x0D; a header that is
        // longer than its descriptors stops there.
        if (d[0] == 0x0D)
            break;
        Field f{};
        std::memcpy(f.name, d, 10);
        f.name[10] = '\0';
        f.type = static_cast<char>(d[11]);
        f.length = d[16];
        f.decimals = d[17];
        f.offset = static_cast<uint16_t>(offset);
        offset += f.length;
        if (f.type == 'M')
            a->has_memo = true;
        a->fields.push_back(f);
    }
    // Every field must lie inside the record.
    if (a->fields.empty() || offset > record_length)
        return kErrStructure;
    // A program killed in shared use leaves the count of its last close
    // while its appends are in the file: the whole records there count,
    // and the header learns it with its next write.  A count above what
    // the file holds stays: that file is short, and reading past its end
    // is error 36.
    uint64_t whole = static_cast<uint64_t>(size - header_length) / record_length;
    if (whole > count && whole <= UINT32_MAX) {
        count = static_cast<uint32_t>(whole);
        a->count_changed = true;
    }
    a->record_count = count;
    a->header_length = header_length;
    a->record_length = record_length;
    return 0;
}

}  // namespace

int16_t open_memo(Instance *in, Area *a) {
    std::string name = memo_file_name(a->file.name);
    int fd = share_open(in, name, a->file.open_mode, nullptr, nullptr);
    if (fd < 0) {
        msg().D = name.substr(0, 64);
        return kErrMemoOpen;
    }
    a->memo_fd = fd;
    unsigned char next[4];
    if (platform::file_seek(fd, 0, SEEK_SET) == 0 && platform::file_read(fd, next, 4) == 4)
        a->memo_next_free = get32(next);
    return 0;
}

void record_to_local(Instance *in, Area *a) {
    if (!in->local_numbers)
        return;
    for (const Field &f : a->fields)
        if (f.type == 'N')
            stored_to_local(a->record.data() + f.offset, f.length);
}

void record_to_stored(Instance *in, Area *a) {
    if (!in->local_numbers)
        return;
    for (const Field &f : a->fields)
        if (f.type == 'N')
            local_to_stored(a->record.data() + f.offset, f.length);
}

std::string table_name_for_message(const Area *a) { return a->file.name.substr(0, 64); }

int16_t close_area(Instance *in, int n, std::unique_ptr<Area> *detached) {
    std::unique_ptr<Area> &slot = in->areas[static_cast<size_t>(n)];
    if (!slot)
        return 0;
    Area *a = slot.get();
    clear_relations(in, a);
    int16_t rc = flush(in, a);
    // Changed index pages and headers reach the files; a detached block
    // keeps its descriptors (with their ranges) to reopen them by name.
    for (auto &index : a->indexes)
        if (index) {
            int16_t ic = close_index(in, index.get());
            if (!rc)
                rc = ic;
        }
    if (!detached) {
        a->indexes.clear();
        a->indexes_open = false;
        a->order_active = false;
    }
    if (a->count_changed) {
        int16_t hc = update_header(in, a);
        if (!rc)
            rc = hc;
    }
    close_file(&a->file);
    if (a->memo_fd >= 0)
        platform::file_close(a->memo_fd);
    a->memo_fd = -1;
    a->record_locks = 0;
    if (detached)
        *detached = std::move(slot);
    slot.reset();
    return rc;
}

int16_t read_record(Instance *in, Area *a, uint32_t n, bool explicit_goto) {
    if (n < 1 || !read_at(in, &a->file, a->header_length + static_cast<int64_t>(n - 1) * a->record_length,
                          a->record.data(), a->record_length)) {
        msg().D = table_name_for_message(a);
        return file_failure(&a->file, kErrRead);
    }
    record_to_local(in, a);
    std::memcpy(a->saved.data(), a->record.data(), a->record_length);
    a->record_number = n;
    a->record_changed = false;
    // The children follow, except to a deleted record that navigation is
    // about to pass over.
    if (!(in->skip_deleted && a->record[0] == '*' && !explicit_goto))
        update_relations(in, a);
    return 0;
}

int16_t write_record(Instance *in, Area *a) {
    record_to_stored(in, a);
    bool ok = write_at(in, &a->file, a->header_length + static_cast<int64_t>(a->record_number - 1) * a->record_length,
                       a->record.data(), a->record_length);
    record_to_local(in, a);
    if (!ok) {
        msg().D = table_name_for_message(a);
        return file_failure(&a->file, kErrWrite);
    }
    a->record_changed = false;
    return 0;
}

void recompute_count(Instance *in, Area *a) {
    int fd = use_file(in, &a->file);
    if (fd < 0 || a->record_length == 0)
        return;
    int64_t size = platform::file_size(fd);
    if (size < a->header_length)
        a->record_count = 0;
    else
        a->record_count = static_cast<uint32_t>((size - a->header_length) / a->record_length);
}

int16_t update_header(Instance *in, Area *a) {
    if (!a->count_changed)
        return 0;
    if (in->shared)
        recompute_count(in, a);
    // The header never counts more records than the file holds whole: an
    // appended record whose write failed (a full disk) is not counted, or
    // the table would open with a record that was never written.
    uint32_t stored = a->record_count;
    if (int fd = use_file(in, &a->file); fd >= 0 && a->record_length > 0) {
        int64_t size = platform::file_size(fd);
        int64_t whole = size < a->header_length ? 0 : (size - a->header_length) / a->record_length;
        if (whole < static_cast<int64_t>(stored))
            stored = static_cast<uint32_t>(whole);
    }
    unsigned char count[4];
    platform::put32(count, stored);
    if (!write_at(in, &a->file, 4, count, sizeof count)) {
        msg().D = table_name_for_message(a);
        return file_failure(&a->file, kErrWrite);
    }
    a->count_changed = false;
    return 0;
}

void blank_buffers(Area *a) {
    std::memset(a->record.data(), ' ', a->record_length);
    std::memset(a->saved.data(), ' ', a->record_length);
}

}  // namespace tess::engine

using namespace tess::engine;
namespace platform = tess::platform;

namespace {

int16_t use_table(uint16_t engine, Instance *in, const char *name) {
    int16_t n = in->current_area;
    if (n < 0 || n >= in->area_count) {
        msg().L = n;
        report(engine, kErrAreaRange, kFnUse);
        return kErrAreaRange;
    }
    int16_t rc = close_area(in, n);
    if (rc) {
        report(engine, rc, kFnUse);
        return rc;
    }
    if (!name || !*name)
        return 0;

    unsigned mode = TESS_OF_READWRITE;
    if (in->exclusive)
        mode |= TESS_OF_SHARE_EXCLUSIVE;
    else if (in->shared)
        mode |= TESS_OF_SHARE_DENY_NONE;

    auto area = std::make_unique<Area>();
    Area *a = area.get();
    a->instance = engine;
    a->number = n;
    std::string lookup = engine_file_name(engine, name, ".dbf");
    default_alias(lookup, a->alias);
    a->exclusive_at_open = in->exclusive != 0;
    a->file.open_mode = static_cast<uint16_t>(mode);

    int fd = share_open(in, lookup, mode, nullptr, &a->file.name);
    if (fd < 0) {
        msg().D = lookup.substr(0, 64);
        rc = (fd == -platform::kErrAccessDenied || fd == -platform::kErrSharing) ? kErrTableExclusive : kErrTableOpen;
        report(engine, rc, kFnUse);
        return rc;
    }
    a->file.fd = fd;
    stamp(in, &a->file);
    // From here on the area block owns the descriptor: leaving early frees
    // everything and closes the file.
    rc = read_structure(in, a);
    if (!rc) {
        a->record.assign(a->record_length + 1u, ' ');
        a->record[a->record_length] = '\0';
        a->saved.assign(a->record_length, ' ');
        a->work.assign(a->record_length + a->fields.size() + 1u, ' ');
        a->filter = nullptr;
        a->filter_arg = 0;
        a->commit_after_write = in->commit_default;
        a->terminated = in->terminated_default;
        if (a->has_memo) {
            finish_memo_pack(a->file.name);
            rc = open_memo(in, a);
        }
    }
    if (rc) {
        if (rc != kErrMemoOpen)
            msg().D = a->file.name.substr(0, 64);
        close_file(&a->file);
        if (a->memo_fd >= 0)
            platform::file_close(a->memo_fd);
        report(engine, rc, kFnUse);
        return rc;
    }
    in->areas[static_cast<size_t>(n)] = std::move(area);
    return DBTOPDLL(engine);
}

}  // namespace

extern "C" {

TESS_API int16_t DBUSEDLL(uint16_t engine, const char *name) {
    return enter_result(engine, {kFnUse, Needs::InstanceReported},
                        [&](Call &c) { return use_table(engine, c.in, name); });
}

TESS_API int16_t DBCLOSEDLL(uint16_t engine) {
    return enter_result(
        engine, {kFnClose},
        [](Call &c) -> int16_t {
            int16_t last = kOk;
            for (int n = 0; n < c.in->area_count; ++n)
                if (int16_t rc = close_area(c.in, n))
                    last = rc;
            return last;
        },
        kOk);
}

TESS_API int16_t DBNAMEDLL(uint16_t engine, char *name65) {
    return enter<int16_t>(engine, {kFnName, Needs::Nothing, false}, 0, [&](Call &c) -> int16_t {
        if (!name65)
            return 0;
        Area *a = current_area(c.in);
        std::string name = a ? a->file.name.substr(0, 64) : std::string();
        std::memcpy(name65, name.c_str(), name.size() + 1);
        return 0;
    });
}

TESS_API int16_t DBHANDLEDLL(uint16_t engine) {
    return enter<int16_t>(engine, {kFnHandle, Needs::Nothing, false}, -1, [](Call &c) -> int16_t {
        Area *a = current_area(c.in);
        if (!a) {
            c.fail_without_instance(kErrNoTable);
            return -1;
        }
        return static_cast<int16_t>(use_file(c.in, &a->file));
    });
}

TESS_API int16_t DBFIRSTRECDLL(uint16_t engine) {
    return enter<int16_t>(engine, {kFnFirstRec, Needs::Area, false}, 0,
                          [](Call &c) { return static_cast<int16_t>(c.a->header_length); });
}

}  // extern "C"
