// Changing records: in place, through the work buffer or field by field;
// appending, deleting and recalling.  Changes are written lazily, by the
// next move, flush or close, unless shared use or commit after write asks
// for them at once.
#include <algorithm>
#include <cstring>

#include "engine/files.h"
#include "engine/locking.h"
#include "engine/memo.h"
#include "engine/navigation.h"
#include "engine/relations.h"
#include "engine/table.h"

namespace tess::engine {

bool has_active_record(const Area *a) {
    return !a->eof && !a->bof && a->record_number >= 1 && a->record_number <= a->record_count;
}

int16_t after_record_change(Instance *in, Area *a) {
    int16_t rc = 0;
    if (in->shared || a->commit_after_write)
        rc = flush(in, a);
    update_relations(in, a);
    return rc;
}

namespace {

// Copies text into a field of the record buffer: a shorter text is
// blank-padded from its end, a longer one cut.
void store_text(Area *a, const Field &f, const char *text) {
    char *dst = a->record.data() + f.offset;
    size_t n = text ? strnlen(text, f.length) : 0;
    std::memcpy(dst, text, n);
    std::memset(dst + n, ' ', f.length - n);
}

// The work buffer into the record buffer, in either layout.
void copy_from_work(Area *a) {
    if (!a->terminated) {
        std::memcpy(a->record.data(), a->work.data(), a->record_length);
        return;
    }
    a->record[0] = a->work[0];
    for (size_t i = 0; i < a->fields.size(); ++i) {
        const Field &f = a->fields[i];
        store_text(a, f, a->work.data() + f.offset + i);
    }
}

void blank_work(Area *a) {
    if (!a->terminated) {
        std::memset(a->work.data(), ' ', a->record_length);
        return;
    }
    std::memset(a->work.data(), '\0', a->work.size());
    a->work[0] = ' ';
}

enum class AppendSource { Blank, Work, Record };

int16_t append(Instance *in, Area *a, AppendSource source) {
    int16_t rc = flush(in, a);
    if (rc)
        return rc;
    if (in->shared) {
        // Only another program's lock is waited for; a table the lock
        // service cannot lock fails the append.
        if (lock_table(in, a) != platform::LockResult::Granted) {
            msg().D = table_name_for_message(a);
            return file_failure(&a->file, kErrWrite);
        }
        recompute_count(in, a);
    }
    a->record_number = a->record_count + 1;
    a->eof = a->bof = false;
    switch (source) {
    case AppendSource::Blank: std::memset(a->record.data(), ' ', a->record_length); break;
    case AppendSource::Work: copy_from_work(a); break;
    case AppendSource::Record: break;
    }
    std::memcpy(a->saved.data(), a->record.data(), a->record_length);
    ++a->record_count;
    a->count_changed = a->new_record = a->record_changed = true;
    if (in->shared) {
        // The record is written at once, and with it the count the others
        // see in the file size; then the next program may append.
        // A blank record goes in before its keys, which the next write
        // of the record inserts: until then the indexes count it as
        // unfinished.
        if (source == AppendSource::Blank)
            rc = begin_key_changes(in, a, nullptr);
        if (!rc)
            rc = source == AppendSource::Blank ? write_record(in, a) : flush(in, a);
        if (source == AppendSource::Blank && !rc)
            a->record_changed = true;  // its keys go in with the next write
        unlock_table(in, a);
    } else if (a->commit_after_write) {
        rc = flush(in, a);
    }
    update_relations(in, a);
    return rc;
}

// Marks n records from the current one with flag, skipping forward over
// visible records in between.
int16_t mark(uint16_t engine, Instance *in, Area *a, int32_t n, char flag) {
    if (n == 0)
        return 0;
    for (;;) {
        a->record[0] = flag;
        a->record_changed = true;
        if (n == 1)
            break;
        int16_t rc = skip(in, a, 1);
        if (rc)
            return rc;
        if (a->eof)
            break;
        if (n > 0)
            --n;
    }
    (void)engine;
    if (in->shared || a->commit_after_write)
        return flush(in, a);
    return 0;
}

// A change of the current record: the area needs a table and an active
// record (70).  recount: in shared use the others' appends count before
// the record is judged.
template <typename Change>
int16_t change_record(uint16_t engine, int fn, Change &&change, bool recount = false) {
    return enter_result(engine, {fn, Needs::Area}, [&](Call &c) -> int16_t {
        if (recount && c.in->shared)
            recompute_count(c.in, c.a);
        if (!has_active_record(c.a)) {
            msg().D = table_name_for_message(c.a);
            return kErrNoActiveRecord;
        }
        return change(c.in, c.a);
    });
}

// The field numbered field, or null with the parameters of error 94 set.
const Field *field_of(Area *a, int16_t field) {
    if (field < 0 || static_cast<size_t>(field) >= a->fields.size()) {
        msg().W = static_cast<uint16_t>(field);
        msg().D = table_name_for_message(a);
        return nullptr;
    }
    return &a->fields[static_cast<size_t>(field)];
}

}  // namespace
}  // namespace tess::engine

using namespace tess::engine;

extern "C" {

TESS_API int16_t DBREPLACEDLL(uint16_t engine, int16_t field, const char *text) {
    return change_record(engine, kFnReplace, [&](Instance *in, Area *a) -> int16_t {
        const Field *f = field_of(a, field);
        if (!f)
            return kErrFieldNumber;
        store_text(a, *f, text);
        a->record_changed = true;
        return after_record_change(in, a);
    });
}

TESS_API int16_t DBSETMEMFIELDDLL(uint16_t engine, int16_t field, const char *data, int32_t length) {
    return change_record(engine, kFnSetField, [&](Instance *in, Area *a) -> int16_t {
        const Field *f = field_of(a, field);
        if (!f)
            return kErrFieldNumber;
        if (f->type != 'M' || a->memo_fd < 0) {
            store_text(a, *f, data);
            a->record_changed = true;
            return after_record_change(in, a);
        }
        MemoSource source;
        source.text = data;
        source.length = data && length > 0 ? static_cast<size_t>(length) : 0;
        int16_t rc = set_memo_field(in, a, *f, source);
        return rc ? rc : after_record_change(in, a);
    });
}

TESS_API int16_t DBSETFIELDDLL(uint16_t engine, int16_t field, const char *text) {
    return DBSETMEMFIELDDLL(engine, field, text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

TESS_API int16_t DBUPDATEBUFFERDLL(uint16_t engine) {
    return change_record(engine, kFnUpdateBuffer, [](Instance *in, Area *a) {
        a->record_changed = true;
        return after_record_change(in, a);
    });
}

TESS_API int16_t DBUPDATEFROMWRKDLL(uint16_t engine) {
    return change_record(engine, kFnUpdateFromWrk, [](Instance *in, Area *a) {
        copy_from_work(a);
        a->eof = a->bof = false;
        a->record_changed = true;
        return after_record_change(in, a);
    });
}

TESS_API int16_t DBBLANKDLL(uint16_t engine) {
    return on_current_area(engine, kFnBlank, [](Instance *in, Area *a) -> int16_t {
        // A pending change belongs to the current record: it is written
        // before the buffer is blanked for a new one, or the next write
        // would store the new record's contents over it.
        if (int16_t rc = flush(in, a))
            return rc;
        blank_buffers(a);
        update_relations(in, a);
        return 0;
    });
}

TESS_API int16_t DBWRKBLANKDLL(uint16_t engine) {
    return on_current_area(engine, kFnWrkBlank, [](Instance *, Area *a) -> int16_t {
        blank_work(a);
        return 0;
    });
}

TESS_API int16_t DBAPPENDDLL(uint16_t engine) {
    return on_current_area(engine, kFnAppend, [](Instance *in, Area *a) { return append(in, a, AppendSource::Blank); });
}

TESS_API int16_t DBINSERTDLL(uint16_t engine) {
    return on_current_area(engine, kFnInsert, [](Instance *in, Area *a) { return append(in, a, AppendSource::Work); });
}

TESS_API int16_t DBINSERTRECORDDLL(uint16_t engine) {
    return on_current_area(engine, kFnInsertRecord,
                           [](Instance *in, Area *a) { return append(in, a, AppendSource::Record); });
}

TESS_API int16_t DBDELETEDLL(uint16_t engine, int32_t count) {
    return change_record(
        engine, kFnDelete, [&](Instance *in, Area *a) { return mark(engine, in, a, count, '*'); }, true);
}

TESS_API int16_t DBRECALLDLL(uint16_t engine, int32_t count) {
    return change_record(
        engine, kFnRecall, [&](Instance *in, Area *a) { return mark(engine, in, a, count, ' '); }, true);
}

TESS_API int16_t DBDELETEDDLL(uint16_t engine) {
    return enter<int16_t>(engine, {kFnDeleted, Needs::Area, false}, 0,
                          [](Call &c) -> int16_t { return c.a->record[0] == '*' ? 1 : 0; });
}

}  // extern "C"
