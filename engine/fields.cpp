// Describing the fields of a table and handing out addresses into the
// three record buffers of an area.
#include <cstdio>
#include <cstring>

#include "engine/boundary.h"
#include "engine/charset.h"
#include "engine/memo.h"
#include "engine/table.h"
#include "platform/platform.h"

using namespace tess::engine;

namespace {

// Field number field of area a, or null with 94 handed to the boundary.
const Field *need_field(Call &c, Area *a, int16_t field) {
    // need_named_area has then already handed over its own code, 68 or 64, and a second failure
    // here must not replace it.
    if (!a)
        return nullptr;
    // Fields count from 0, so the last valid number is one less than the field count.
    if (field < 0 || static_cast<size_t>(field) >= a->fields.size()) {
        msg().W = static_cast<uint16_t>(field);
        msg().D = table_name_for_message(a);
        c.fail(kErrFieldNumber);
        return nullptr;
    }
    return &a->fields[static_cast<size_t>(field)];
}

// An explicitly named area: 68 when out of range, 64 when empty.
Area *need_named_area(Call &c, int16_t area) {
    // Areas also count from 0. The range is checked before area_at is asked, so that a bad number
    // gets 68 and an area without a table gets 64.
    if (area < 0 || area >= c.in->area_count) {
        msg().L = area;
        c.fail(kErrAreaRange);
        return nullptr;
    }
    // Placing the area in the call lets the exports use c.a after the lookup. The instance's
    // current area is left as it was.
    c.a = area_at(c.in, area);
    if (!c.a) {
        msg().W = static_cast<uint16_t>(area);
        c.fail(kErrNoTable);
    }
    return c.a;
}

// Checks the area first and then the field, so a call with both wrong reports the area. On null
// the failure is already recorded and the caller just returns its own empty value.
const Field *need_named_field(Call &c, int16_t area, int16_t field) {
    return need_field(c, need_named_area(c, area), field);
}

// The entries of the exports on a field of the current area, and on a
// field or the buffers of a named area.
constexpr Needs kOnNamedArea = Needs::InstanceReported;

// Address of a field in a buffer with the record layout, or with a NUL
// after every field.
char *field_address(char *buffer, const Field &f, int16_t field, bool terminated) {
    // With NULs, field number n has n of them ahead of it, one for each earlier field. For lengths
    // 5 and 3 the offsets are 1 and 6, and field 1 then starts at 6 + 1 = 7. This must match the
    // layout copy_to_work writes.
    return buffer + f.offset + (terminated ? field : 0);
}

// Copies the record buffer into the work buffer.
void copy_to_work(Area *a) {
    // Without terminators both buffers have the same layout and one block copy is enough.
    if (!a->terminated) {
        std::memcpy(a->work.data(), a->record.data(), a->record_length);
        return;
    }
    // Byte 0 lies ahead of the first field and gets no NUL of its own. The work buffer must hold
    // that byte, each field with its NUL, and one closing NUL: for lengths 5 and 3 that is 1 + 6 +
    // 4 + 1 = 12 bytes.
    char *w = a->work.data();
    *w++ = a->record[0];
    for (const Field &f : a->fields) {
        // The source position comes from the field's offset, while w moves on by itself because
        // the terminators push the two layouts apart.
        std::memcpy(w, a->record.data() + f.offset, f.length);
        w += f.length;
        *w++ = '\0';
    }
    *w = '\0';
}

}  // namespace

extern "C" {

TESS_API int16_t DBFIELDCOUNTDLL(uint16_t engine) {
    return enter<int16_t>(engine, {kFnFieldCount, Needs::Area, false}, 0,
                          [](Call &c) { return static_cast<int16_t>(c.a->fields.size()); });
}

TESS_API int16_t DBRECSIZEDLL(uint16_t engine) {
    return enter<int16_t>(engine, {kFnRecSize, Needs::Area, false}, 0,
                          [](Call &c) { return static_cast<int16_t>(c.a->record_length); });
}

TESS_API int16_t DBFIELDNAMEDLL(uint16_t engine, int16_t field, char *name11) {
    // Cleared before the checks in enter, so a failed call leaves an empty name and not the
    // caller's old bytes.
    if (name11)
        name11[0] = '\0';
    return enter<int16_t>(engine, {kFnFieldName, Needs::Area}, -1, [&](Call &c) -> int16_t {
        const Field *f = need_field(c, c.a, field);
        if (!f)
            return -1;
        // The caller's buffer must have 11 bytes: up to 10 characters of the name and the NUL.
        if (name11)
            std::snprintf(name11, 11, "%s", f->name);
        return 0;
    });
}

TESS_API char DBTYPEDLL(uint16_t engine, int16_t field) {
    return enter<char>(engine, {kFnType, Needs::Area}, 0, [&](Call &c) -> char {
        const Field *f = need_field(c, c.a, field);
        return f ? f->type : 0;
    });
}

TESS_API int16_t DBLDLL(uint16_t engine, int16_t field) {
    return enter<int16_t>(engine, {kFnL, Needs::Area}, 0, [&](Call &c) -> int16_t {
        const Field *f = need_field(c, c.a, field);
        return f ? static_cast<int16_t>(f->length) : 0;
    });
}

// 0 is also the normal answer for a field without decimals, so the return value alone does not
// show a failure.
TESS_API int16_t DBDECDLL(uint16_t engine, int16_t field) {
    return enter<int16_t>(engine, {kFnDec, Needs::Area}, 0, [&](Call &c) -> int16_t {
        const Field *f = need_field(c, c.a, field);
        return f ? static_cast<int16_t>(f->decimals) : 0;
    });
}

// Searches in field order and returns the first match, counted from 0, or -1. A null name matches
// nothing.
TESS_API int16_t DBFIELDDLL(uint16_t engine, const char *name) {
    return enter<int16_t>(engine, {kFnField, Needs::Area}, -1, [&](Call &c) -> int16_t {
        for (size_t i = 0; name && i < c.a->fields.size(); ++i)
            if (equal_ignoring_case(c.a->fields[i].name, name))
                return static_cast<int16_t>(i);
        // Callers probe names with show errors off; only a caller that
        // wants the message gets it and its result code.
        if (c.in->show_errors) {
            msg().F = name ? std::string(name).substr(0, 64) : std::string();
            msg().D = table_name_for_message(c.a);
            c.fail(kErrNoSuchField);
        }
        return -1;
    });
}

// Appends one field's description to text, which must already be a NUL-terminated string with room
// for up to 31 more characters and the NUL. Successive calls build up a list. The return value is
// the area number given, whether or not anything was appended.
TESS_API int16_t DBFIELDDEFDLL(uint16_t engine, char *text, int16_t area, int16_t field) {
    return enter<int16_t>(engine, {kFnField, Needs::Instance, false}, area, [&](Call &c) -> int16_t {
        if (!text)
            return area;
        // The area is selected for the time of the description, and the previous selection is kept
        // to be put back at the end.
        int16_t previous = DBSELECTDLL(engine, area);
        // If the selection did not take effect, nothing is appended here.
        if (c.in->current_area == area) {
            Area *a = area_at(c.in, area);
            if (!a) {
                msg().W = static_cast<uint16_t>(area);
                c.fail(kErrNoTable);
            } else if (const Field *f = need_field(c, a, field)) {
                char piece[32];
                switch (f->type) {
                case 'N':
                    // A field PRICE of length 8 with 2 decimals gives "PRICE N   8   2 ". The
                    // closing blank separates it from the next description.
                    std::snprintf(piece, sizeof piece, "%s %c %3u %3u ", f->name, f->type, f->length, f->decimals);
                    break;
                // These four types are described by name and letter alone, without a length.
                case 'D':
                case 'L':
                case 'M':
                case 'R': std::snprintf(piece, sizeof piece, "%s %c ", f->name, f->type); break;
                default: std::snprintf(piece, sizeof piece, "%s %c %3u ", f->name, f->type, f->length); break;
                }
                std::strcat(text, piece);
            }
        }
        // Runs on the failing branches too, so a missing table or a bad field number does not
        // leave the caller in another area.
        DBSELECTDLL(engine, previous);
        return area;
    });
}

TESS_API char DBSELTYPEDLL(uint16_t engine, int16_t area, int16_t field) {
    return enter<char>(engine, {kFnType, kOnNamedArea}, 0, [&](Call &c) -> char {
        const Field *f = need_named_field(c, area, field);
        return f ? f->type : 0;
    });
}

TESS_API int16_t DBSELLDLL(uint16_t engine, int16_t area, int16_t field) {
    return enter<int16_t>(engine, {kFnSelL, kOnNamedArea}, 0, [&](Call &c) -> int16_t {
        const Field *f = need_named_field(c, area, field);
        return f ? static_cast<int16_t>(f->length) : 0;
    });
}

TESS_API int16_t DBSELDECDLL(uint16_t engine, int16_t area, int16_t field) {
    return enter<int16_t>(engine, {kFnSelDec, kOnNamedArea}, 0, [&](Call &c) -> int16_t {
        const Field *f = need_named_field(c, area, field);
        return f ? static_cast<int16_t>(f->decimals) : 0;
    });
}

// Points straight into the record buffer, so writing through the address changes the record there.
// No NUL follows the field; its length has to come from DBSELLDLL.
TESS_API char *DBSELADLL(uint16_t engine, int16_t area, int16_t field) {
    return enter<char *>(engine, {kFnSelA, kOnNamedArea}, nullptr, [&](Call &c) -> char * {
        const Field *f = need_named_field(c, area, field);
        if (!f)
            return nullptr;
        return field_address(c.a->record.data(), *f, field, false);
    });
}

// The area's own terminated setting decides the shift, as it does in copy_to_work, so the address
// fits the layout that copy produces.
TESS_API char *DBSELWRKADLL(uint16_t engine, int16_t area, int16_t field) {
    return enter<char *>(engine, {kFnSelWrkA, kOnNamedArea}, nullptr, [&](Call &c) -> char * {
        const Field *f = need_named_field(c, area, field);
        if (!f)
            return nullptr;
        return field_address(c.a->work.data(), *f, field, c.a->terminated != 0);
    });
}

// Only computes a place in the caller's buffer, which is neither read nor written. The layout
// follows the terminated argument and not the area's setting. A null buffer gives null without
// recording a failure.
TESS_API char *DBSELUSRADLL(uint16_t engine, char *user, int16_t terminated, int16_t area, int16_t field) {
    return enter<char *>(engine, {kFnSelUsrA, kOnNamedArea}, nullptr, [&](Call &c) -> char * {
        const Field *f = need_named_field(c, area, field);
        if (!f || !user)
            return nullptr;
        return field_address(user, *f, field, terminated != 0);
    });
}

TESS_API char *DBADLL(uint16_t engine, int16_t field) {
    return enter<char *>(engine, {kFnA, Needs::Area}, nullptr, [&](Call &c) -> char * {
        const Field *f = need_field(c, c.a, field);
        if (!f)
            return nullptr;
        return field_address(c.a->record.data(), *f, field, false);
    });
}

TESS_API char *DBWRKADLL(uint16_t engine, int16_t field) {
    return enter<char *>(engine, {kFnWrkA, Needs::Area}, nullptr, [&](Call &c) -> char * {
        const Field *f = need_field(c, c.a, field);
        if (!f)
            return nullptr;
        return field_address(c.a->work.data(), *f, field, c.a->terminated != 0);
    });
}

// Always uses the plain record layout, even when the area's work buffer has terminators;
// DBSELUSRADLL is the one that takes the choice as an argument.
TESS_API char *DBUSRADLL(uint16_t engine, char *user, int16_t field) {
    return enter<char *>(engine, {kFnUsrA, Needs::Area}, nullptr, [&](Call &c) -> char * {
        const Field *f = need_field(c, c.a, field);
        if (!f || !user)
            return nullptr;
        return field_address(user, *f, field, false);
    });
}

TESS_API char *DBBUFFERADLL(uint16_t engine) {
    return enter<char *>(engine, {kFnBufferA, Needs::Area, false}, nullptr, [](Call &c) { return c.a->record.data(); });
}

// What the caller finds here depends on the area: the plain record layout, or a NUL after every
// field when the area is terminated.
TESS_API char *DBWRKBUFFERADLL(uint16_t engine) {
    return enter<char *>(engine, {kFnWrkBufferA, Needs::Area, false}, nullptr,
                         [](Call &c) { return c.a->work.data(); });
}

// The buffers of an area never move while it is open, so pinning has
// nothing to do beyond checking the area.
TESS_API int16_t DBLOCKBUFFERSDLL(uint16_t engine) {
    return enter_result(engine, {kFnLockBuffers, Needs::Area, false}, [](Call &) -> int16_t { return kOk; });
}

TESS_API int16_t DBUNLOCKBUFFERSDLL(uint16_t engine) {
    return enter_result(engine, {kFnUnlockBuffers, Needs::Area, false}, [](Call &) -> int16_t { return kOk; });
}

TESS_API int16_t DBSELLOCKBUFFERSDLL(uint16_t engine, int16_t area) {
    return enter_result(engine, {kFnSelLockBuffers, kOnNamedArea}, [&](Call &c) -> int16_t {
        Area *a = need_named_area(c, area);
        // On null, c.failure holds the 68 or 64 that need_named_area has just recorded.
        return a ? int16_t{kOk} : c.failure;
    });
}

TESS_API int16_t DBSELUNLOCKBUFFERSDLL(uint16_t engine, int16_t area) {
    return enter_result(engine, {kFnSelUnlockBuffers, kOnNamedArea}, [&](Call &c) -> int16_t {
        Area *a = need_named_area(c, area);
        return a ? int16_t{kOk} : c.failure;
    });
}

// Copies a field as text and returns the number of characters without the NUL. The size counts the
// NUL, and a null buffer or a size below 1 returns 0 with nothing written.
TESS_API int16_t DBGETFIELDDLL(uint16_t engine, int16_t field, char *out, int16_t size) {
    return enter<int16_t>(engine, {kFnGetField, Needs::Area}, 0, [&](Call &c) -> int16_t {
        Area *a = c.a;
        const Field *f = need_field(c, a, field);
        if (!f || !out || size <= 0)
            return 0;
        // A memo field has its text in the memo file. When that file is not open, the field's raw
        // bytes in the record are copied like those of other types.
        if (f->type == 'M' && a->memo_fd >= 0) {
            long n = read_memo_text(c.in, a, *f, out, static_cast<size_t>(size));
            // A result code already set on the instance is kept as the more exact cause; 36 stands
            // in when there is none.
            if (n < 0)
                return c.fail(c.in->result ? c.in->result : int16_t{kErrRead}, int16_t{0});
            return static_cast<int16_t>(n);
        }
        // Cuts the field to leave room for the NUL: length 10 with size 6 copies 5 characters.
        // Padding blanks are copied too.
        size_t n = std::min<size_t>(f->length, static_cast<size_t>(size - 1));
        std::memcpy(out, a->record.data() + f->offset, n);
        out[n] = '\0';
        return static_cast<int16_t>(n);
    });
}

TESS_API int16_t DBCOPYTOWRKDLL(uint16_t engine) {
    return enter_result(engine, {kFnCopyToWrk, Needs::Area, false}, [](Call &c) -> int16_t {
        copy_to_work(c.a);
        return kOk;
    });
}

// Saves a copy of the work buffer and returns a handle to it, or 0 on failure. The copy lives
// until DBRESTOREWRKDLL is called with that handle, so each save needs its restore.
TESS_API uint16_t DBSAVEWRKDLL(uint16_t engine) {
    return enter<uint16_t>(engine, {kFnSaveWrk, Needs::Area, false}, 0, [](Call &c) -> uint16_t {
        auto copy = std::make_unique<std::vector<char>>(c.a->work);
        uint16_t h = tess::platform::handle_new(tess::platform::HandleKind::WorkCopy, copy.get());
        // The unique_ptr still owns the copy here, so it is freed when no handle could be made.
        // Ownership passes to the handle only at the release below.
        if (!h)
            return c.fail(kErrNoMemory, uint16_t{0});
        copy.release();
        return h;
    });
}

TESS_API int16_t DBRESTOREWRKDLL(uint16_t engine, uint16_t block) {
    // The saved copy is used up even when there is no table to take it.
    return enter_result(engine, {kFnRestoreWrk, Needs::Nothing, false}, [&](Call &c) -> int16_t {
        auto *copy = tess::platform::handle_as<std::vector<char>>(block, tess::platform::HandleKind::WorkCopy);
        // A handle that is not a saved work copy is ignored and counts as success.
        if (!copy)
            return kOk;
        Area *a = c.need_area();
        // The area may differ from the one that was saved, so the smaller size limits the copy:
        // 120 saved bytes into a buffer of 80 copy 80. When the saved copy is shorter, the rest of
        // the work buffer stays as it was.
        if (a)
            std::memcpy(a->work.data(), copy->data(), std::min(copy->size(), a->work.size()));
        // The handle goes first, so that it never refers to a deleted copy.
        tess::platform::handle_release(block);
        delete copy;
        if (!a)
            return c.failure;
        return kOk;
    });
}

}  // extern "C"
