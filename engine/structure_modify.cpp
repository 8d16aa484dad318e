// DBMODIFYSTRUCTDLL: the current table rewritten with a new structure,
// every record kept in its place and every field that keeps its name
// converted, then opened again in its area with its indexes rebuilt.
//
// The new table is written whole into a work table beside the old one
// ("$TXXXXXX." with an empty extension, so that its memo file is
// "$TXXXXXX.dbt"), committed to disk and renamed over the table.  The
// memo file is put in place so that every state a crash can leave opens
// with whole data:
//   - both structures have memo fields: the memo file stays as it is (the
//     copied memo fields keep their block numbers);
//   - only the new one: the new empty memo file is renamed to the table's
//     memo name first (the old table does not read it), then the table;
//   - only the old one: the table is renamed first (the new table does
//     not read the memo file), then the old memo file is deleted.
// The indexes are built again from their keys for the new records and
// attached in their old order.
// A failure before the table's rename removes the work files and leaves
// the table as it was, open in its area.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/boundary.h"
#include "engine/charset.h"
#include "engine/exclusive_access.h"
#include "engine/files.h"
#include "engine/navigation.h"
#include "engine/ntx.h"
#include "engine/ntx_build.h"
#include "engine/progress.h"
#include "engine/structure.h"
#include "engine/table.h"
#include "platform/byte_order.h"
#include "platform/platform.h"

namespace tess::engine {

Conversion choose_conversion(const FieldDef &to, const FieldDef *from) {
    if (!from)
        return Conversion::None;
    if (from->type == to.type && from->length == to.length && from->decimals == to.decimals)
        return Conversion::Copy;
    switch (to.type) {
    case 'M': return Conversion::None;
    case 'R': return Conversion::TextToReal;
    case 'N': return from->type == 'R' ? Conversion::RealToText : Conversion::TextToNumber;
    case 'C': return from->type == 'R' ? Conversion::RealToText : Conversion::Copy;
    default: return Conversion::Copy;  // D and L
    }
}

void convert_field(const FieldPlan &plan, const char *old_record, char *new_record) {
    const char *from = old_record + plan.old_offset;
    char *to = new_record + plan.new_offset;
    auto width = static_cast<int16_t>(plan.new_length);
    auto decimals = static_cast<int16_t>(plan.new_decimals);
    switch (plan.conversion) {
    case Conversion::None: break;
    case Conversion::Copy: std::memcpy(to, from, plan.copy); break;
    case Conversion::RealToText: {
        double v = 0;
        if (plan.old_length >= sizeof v)
            v = std::bit_cast<double>(platform::get_le<uint64_t>(reinterpret_cast<const unsigned char *>(from)));
        FLOATPOINTTOSTR(v, to, width, decimals);
        break;
    }
    case Conversion::TextToNumber: {
        double v = 0;
        uint8_t found = 0;
        STRTOFLOATPOINTLP(from, static_cast<int16_t>(plan.old_length), &v, &found);
        FLOATPOINTTOSTR(v, to, width, decimals);
        break;
    }
    case Conversion::TextToReal: {
        double v = 0;
        uint8_t found = 0;
        STRTOFLOATPOINTLP(from, static_cast<int16_t>(plan.old_length), &v, &found);
        if (plan.new_length >= sizeof v)
            platform::put_le<uint64_t>(reinterpret_cast<unsigned char *>(to), std::bit_cast<uint64_t>(v));
        break;
    }
    }
}

namespace {

// A work file, removed unless it has been put in place.
struct WorkName {
    std::string name;
    bool keep = false;
    ~WorkName() {
        if (!keep && !name.empty())
            platform::file_remove(name);
    }
};

struct WorkDescriptor {
    int fd = -1;
    ~WorkDescriptor() { platform::file_close(fd); }
};

// The open modes the area's table had, as the instance's settings for the
// reopening, and the instance's own settings again afterwards.
struct ReopenMode {
    Instance *in;
    int16_t exclusive;
    int16_t shared;
    ReopenMode(Instance *instance, unsigned open_mode)
        : in(instance), exclusive(instance->exclusive), shared(instance->shared) {
        unsigned share = open_mode & kShareModeBits;
        in->exclusive = share == TESS_OF_SHARE_EXCLUSIVE;
        in->shared = share == TESS_OF_SHARE_DENY_NONE;
    }
    ~ReopenMode() {
        in->exclusive = exclusive;
        in->shared = shared;
    }
    ReopenMode(const ReopenMode &) = delete;
    ReopenMode &operator=(const ReopenMode &) = delete;
};

FieldDef def_of(const Field &f) { return FieldDef{f.name, f.type, f.length, f.decimals}; }

std::vector<FieldPlan> plan_fields(const Area *a, const std::vector<FieldDef> &fields) {
    std::vector<FieldPlan> plans;
    uint16_t offset = 1;
    for (const FieldDef &to : fields) {
        FieldPlan p;
        p.new_offset = offset;
        p.new_length = to.length;
        p.new_decimals = to.decimals;
        offset = static_cast<uint16_t>(offset + to.length);
        auto old = std::find_if(a->fields.begin(), a->fields.end(),
                                [&](const Field &f) { return equal_ignoring_case(f.name, to.name.c_str()); });
        if (old == a->fields.end())
            continue;
        FieldDef from = def_of(*old);
        p.conversion = choose_conversion(to, &from);
        if (p.conversion == Conversion::None)
            continue;
        p.old_offset = old->offset;
        p.old_length = old->length;
        p.copy = std::min(old->length, to.length);
        plans.push_back(p);
    }
    return plans;
}

bool write_all(int fd, const void *data, size_t n) { return platform::file_write(fd, data, n) == static_cast<long>(n); }

// Every record of a converted into the work table after its header.
int16_t convert_records(Instance *in, Area *a, const std::vector<FieldPlan> &plans, uint16_t new_length,
                        const std::string &work_name, int fd) {
    size_t old_length = a->record_length;
    size_t old_per_chunk = kRecordBufferBytes / old_length;
    size_t new_per_chunk = kRecordBufferBytes / new_length;
    if (old_per_chunk == 0 || new_per_chunk == 0)
        return kErrNoMemory;
    std::vector<char> old_buffer;
    std::vector<char> new_buffer;
    try {
        old_buffer.resize(old_per_chunk * old_length);
        new_buffer.resize(new_per_chunk * new_length);
    } catch (const std::bad_alloc &) {
        return kErrNoMemory;
    }
    Odometer progress;
    progress.open(in, a->record_count, table_name_for_message(a), work_name, "Modifying Structure...");
    size_t filled = 0;
    auto write_new = [&]() -> bool {
        bool ok = write_all(fd, new_buffer.data(), filled * new_length);
        filled = 0;
        return ok;
    };
    uint32_t done = 0;
    while (done < a->record_count) {
        size_t records = std::min<uint64_t>(old_per_chunk, a->record_count - done);
        int64_t offset = a->header_length + static_cast<int64_t>(done) * static_cast<int64_t>(old_length);
        if (!read_at(in, &a->file, offset, old_buffer.data(), records * old_length)) {
            msg().D = table_name_for_message(a);
            return file_failure(&a->file, kErrRead);
        }
        for (size_t i = 0; i < records; ++i) {
            progress.tick();
            char *record = new_buffer.data() + filled * new_length;
            std::memset(record, ' ', new_length);
            for (const FieldPlan &p : plans)
                convert_field(p, old_buffer.data() + i * old_length, record);
            if (++filled == new_per_chunk && !write_new()) {
                msg().D = work_name.substr(0, 64);
                return kErrWrite;
            }
        }
        done += static_cast<uint32_t>(records);
    }
    if (!write_new()) {
        msg().D = work_name.substr(0, 64);
        return kErrWrite;
    }
    progress.end();
    return 0;
}

bool has_memo_field(const std::vector<FieldDef> &fields) {
    return std::any_of(fields.begin(), fields.end(), [](const FieldDef &f) { return f.type == 'M'; });
}

int16_t modify_structure(uint16_t engine, Instance *in, Area *a, const char *description) {
    platform::WaitCursor waiting;  // for the whole call
    if (int16_t rc = flush(in, a))
        return rc;
    ExclusiveAccess ex(in, a);
    if (int16_t rc = ex.acquire())
        return rc;
    if (in->shared)
        recompute_count(in, a);

    ParsedStructure parsed = parse_structure(description);
    if (parsed.error) {
        set_parse_message(parsed);
        msg().D = table_name_for_message(a);
        return parsed.error;
    }
    if (std::none_of(in->areas.begin(), in->areas.end(), [](const auto &slot) { return !slot; }))
        return kErrNoFreeArea;

    // The indexes by name and key, to be built again for the new records.
    std::string list;
    std::vector<std::pair<std::string, std::string>> keys;
    for (const IndexPtr &x : a->indexes) {
        const char *text = reinterpret_cast<const char *>(x->header + 22);
        keys.emplace_back(x->file.name, std::string(text, strnlen(text, kNtxExprSize - 1)));
        list += (list.empty() ? "" : " ") + x->file.name;
    }

    const std::string table = a->file.name;
    const std::string memo = memo_file_name(table);
    const bool old_memo = a->has_memo;
    const bool new_memo = has_memo_field(parsed.fields);
    WorkName work;
    WorkName work_memo;
    WorkDescriptor out;
    out.fd = platform::temp_file(table.substr(0, platform::base_name_start(table)), work.name, ".");
    if (out.fd < 0) {
        msg().D = table_name_for_message(a);
        return kErrTableCreate;
    }
    std::vector<unsigned char> header = new_table_header(parsed.fields);
    platform::put32(header.data() + 4, a->record_count);
    uint16_t new_length = platform::get16(header.data() + 10);
    if (!write_all(out.fd, header.data(), header.size())) {
        msg().D = work.name.substr(0, 64);
        return kErrWrite;
    }
    int16_t rc = 0;
    if (a->record_count > 0 &&
        (rc = convert_records(in, a, plan_fields(a, parsed.fields), new_length, work.name, out.fd)) != 0)
        return rc;
    if (!write_all(out.fd, &kTableEnd, 1) || !platform::file_commit(out.fd)) {
        msg().D = work.name.substr(0, 64);
        return kErrWrite;
    }
    // Its exclusive open would refuse the area's own when it is the table.
    platform::file_close(std::exchange(out.fd, -1));
    if (new_memo && !old_memo) {
        work_memo.name = memo_file_name(work.name);
        if ((rc = create_empty_memo(in, work_memo.name)) != 0)
            return rc;
        if (!platform::file_rename(work_memo.name, memo)) {
            msg().D = memo.substr(0, 64);
            return kErrMemoCreate;
        }
        work_memo.keep = true;
    }
    if (!platform::file_rename(work.name, table)) {
        msg().D = table_name_for_message(a);
        return kErrWrite;
    }
    work.keep = true;
    if (old_memo && !new_memo)
        platform::file_remove(memo);

    // The table in place is the new one: the area opens it again.
    unsigned mode = a->file.open_mode;
    a->count_changed = false;
    ex.release();
    close_area(in, a->number);
    {
        ReopenMode reopen(in, mode);
        if ((rc = DBUSEDLL(engine, table.c_str())) != 0)
            return rc;
    }
    if (list.empty())
        return 0;
    // Built before they are attached: a key whose field changed its length
    // would not match the old file's key size.
    Area *reopened = current_area(in);
    for (const auto &[name, expression] : keys)
        if ((rc = build_index(in, reopened, name, expression, nullptr)) != 0)
            return rc;
    if ((rc = DBUSEINDEXDLL(engine, list.c_str())) != 0)
        return rc;
    return DBTOPDLL(engine);
}

}  // namespace
}  // namespace tess::engine

using namespace tess::engine;

extern "C" TESS_API int16_t DBMODIFYSTRUCTDLL(uint16_t engine, const char *description) {
    return on_current_area(engine, kFnModifyStruct,
                           [&](Instance *in, Area *a) { return modify_structure(engine, in, a, description); });
}
