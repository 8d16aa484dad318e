// Describing the fields of a table and handing out addresses into the
// three record buffers of an area.
#include <cstdio>
#include <cstring>

#include "engine/charset.h"
#include "engine/memo.h"
#include "engine/table.h"
#include "platform/platform.h"

using namespace tess::engine;

namespace {

// The field of the current area, or null after reporting 64 or 94.
const Field *need_field(uint16_t engine, Instance *, Area *a, int16_t field, int fn) {
    if (!a)
        return nullptr;
    if (field < 0 || static_cast<size_t>(field) >= a->fields.size()) {
        msg().W = static_cast<uint16_t>(field);
        msg().D = table_name_for_message(a);
        report(engine, 94, fn);
        return nullptr;
    }
    return &a->fields[static_cast<size_t>(field)];
}

const Field *current_field(uint16_t engine, int16_t field, int fn, Area **area = nullptr) {
    Instance *in = instance_of(engine);
    if (in)
        in->result = 0;
    Area *a = need_current_area(engine, in, fn);
    if (area)
        *area = a;
    return need_field(engine, in, a, field, fn);
}

// An explicitly named area: 68 when out of range, 64 when empty.
Area *named_area(uint16_t engine, Instance *in, int16_t area, int fn) {
    if (!in) {
        report_without_instance(fn);
        return nullptr;
    }
    in->result = 0;
    if (area < 0 || area >= in->area_count) {
        msg().L = area;
        report(engine, 68, fn);
        return nullptr;
    }
    Area *a = area_at(in, area);
    if (!a) {
        msg().W = static_cast<uint16_t>(area);
        report(engine, 64, fn);
    }
    return a;
}

const Field *named_field(uint16_t engine, int16_t area, int16_t field, int fn, Area **out) {
    Instance *in = instance_of(engine);
    Area *a = named_area(engine, in, area, fn);
    *out = a;
    return need_field(engine, in, a, field, fn);
}

// Address of a field in a buffer with the record layout, or with a NUL
// after every field.
char *field_address(char *buffer, const Field &f, int16_t field, bool terminated) {
    return buffer + f.offset + (terminated ? field : 0);
}

// Copies the record buffer into the work buffer.
void copy_to_work(Area *a) {
    if (!a->terminated) {
        std::memcpy(a->work.data(), a->record.data(), a->record_length);
        return;
    }
    char *w = a->work.data();
    *w++ = a->record[0];
    for (const Field &f : a->fields) {
        std::memcpy(w, a->record.data() + f.offset, f.length);
        w += f.length;
        *w++ = '\0';
    }
    *w = '\0';
}

}  // namespace

extern "C" {

TESS_API int16_t DBFIELDCOUNTDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    Area *a = need_current_area(engine, in, kFnFieldCount);
    return a ? static_cast<int16_t>(a->fields.size()) : 0;
}

TESS_API int16_t DBRECSIZEDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    Area *a = need_current_area(engine, in, kFnRecSize);
    return a ? static_cast<int16_t>(a->record_length) : 0;
}

TESS_API int16_t DBFIELDNAMEDLL(uint16_t engine, int16_t field, char *name11) {
    const Field *f = current_field(engine, field, kFnFieldName);
    if (name11)
        std::snprintf(name11, 11, "%s", f ? f->name : "");
    return f ? 0 : -1;
}

TESS_API char DBTYPEDLL(uint16_t engine, int16_t field) {
    const Field *f = current_field(engine, field, kFnType);
    return f ? f->type : 0;
}

TESS_API int16_t DBLDLL(uint16_t engine, int16_t field) {
    const Field *f = current_field(engine, field, kFnL);
    return f ? static_cast<int16_t>(f->length) : 0;
}

TESS_API int16_t DBDECDLL(uint16_t engine, int16_t field) {
    const Field *f = current_field(engine, field, kFnDec);
    return f ? static_cast<int16_t>(f->decimals) : 0;
}

TESS_API int16_t DBFIELDDLL(uint16_t engine, const char *name) {
    Instance *in = instance_of(engine);
    Area *a = need_current_area(engine, in, kFnField);
    if (!a)
        return -1;
    in->result = 0;
    for (size_t i = 0; name && i < a->fields.size(); ++i)
        if (equal_ignoring_case(a->fields[i].name, name))
            return static_cast<int16_t>(i);
    // Callers probe names with show errors off; only a caller that wants
    // the message gets it and its result code.
    if (in->show_errors) {
        msg().F = name ? std::string(name).substr(0, 64) : std::string();
        msg().D = table_name_for_message(a);
        report(engine, 66, kFnField);
    }
    return -1;
}

TESS_API int16_t DBFIELDDEFDLL(uint16_t engine, char *text, int16_t area, int16_t field) {
    Instance *in = instance_of(engine);
    if (!in || !text)
        return area;
    int16_t previous = DBSELECTDLL(engine, area);
    if (in->current_area == area) {
        Area *a = area_at(in, area);
        if (const Field *f = need_field(engine, in, a, field, kFnField)) {
            char piece[32];
            switch (f->type) {
            case 'N': std::snprintf(piece, sizeof piece, "%s %c %3u %3u ", f->name, f->type, f->length, f->decimals); break;
            case 'D':
            case 'L':
            case 'M':
            case 'R': std::snprintf(piece, sizeof piece, "%s %c ", f->name, f->type); break;
            default: std::snprintf(piece, sizeof piece, "%s %c %3u ", f->name, f->type, f->length); break;
            }
            std::strcat(text, piece);
        } else if (!a) {
            msg().W = static_cast<uint16_t>(area);
            report(engine, 64, kFnField);
        }
    }
    DBSELECTDLL(engine, previous);
    return area;
}

TESS_API char DBSELTYPEDLL(uint16_t engine, int16_t area, int16_t field) {
    Area *a;
    const Field *f = named_field(engine, area, field, kFnType, &a);
    return f ? f->type : 0;
}

TESS_API int16_t DBSELLDLL(uint16_t engine, int16_t area, int16_t field) {
    Area *a;
    const Field *f = named_field(engine, area, field, kFnSelL, &a);
    return f ? static_cast<int16_t>(f->length) : 0;
}

TESS_API int16_t DBSELDECDLL(uint16_t engine, int16_t area, int16_t field) {
    Area *a;
    const Field *f = named_field(engine, area, field, kFnSelDec, &a);
    return f ? static_cast<int16_t>(f->decimals) : 0;
}

TESS_API char *DBSELADLL(uint16_t engine, int16_t area, int16_t field) {
    Area *a;
    const Field *f = named_field(engine, area, field, kFnSelA, &a);
    if (!f)
        return nullptr;
    return field_address(a->record.data(), *f, field, false);
}

TESS_API char *DBSELWRKADLL(uint16_t engine, int16_t area, int16_t field) {
    Area *a;
    const Field *f = named_field(engine, area, field, kFnSelWrkA, &a);
    if (!f)
        return nullptr;
    return field_address(a->work.data(), *f, field, a->terminated != 0);
}

TESS_API char *DBSELUSRADLL(uint16_t engine, char *user, int16_t terminated, int16_t area, int16_t field) {
    Area *a;
    const Field *f = named_field(engine, area, field, kFnSelUsrA, &a);
    if (!f || !user)
        return nullptr;
    return field_address(user, *f, field, terminated != 0);
}

TESS_API char *DBADLL(uint16_t engine, int16_t field) {
    Area *a;
    const Field *f = current_field(engine, field, kFnA, &a);
    if (!f)
        return nullptr;
    return field_address(a->record.data(), *f, field, false);
}

TESS_API char *DBWRKADLL(uint16_t engine, int16_t field) {
    Area *a;
    const Field *f = current_field(engine, field, kFnWrkA, &a);
    if (!f)
        return nullptr;
    return field_address(a->work.data(), *f, field, a->terminated != 0);
}

TESS_API char *DBUSRADLL(uint16_t engine, char *user, int16_t field) {
    const Field *f = current_field(engine, field, kFnUsrA);
    if (!f || !user)
        return nullptr;
    return field_address(user, *f, field, false);
}

TESS_API char *DBBUFFERADLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    Area *a = need_current_area(engine, in, kFnBufferA);
    if (!a)
        return nullptr;
    return a->record.data();
}

TESS_API char *DBWRKBUFFERADLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    Area *a = need_current_area(engine, in, kFnWrkBufferA);
    if (!a)
        return nullptr;
    return a->work.data();
}

// The buffers of an area never move while it is open, so pinning has
// nothing to do beyond checking the area.
TESS_API int16_t DBLOCKBUFFERSDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    Area *a = need_current_area(engine, in, kFnLockBuffers);
    if (!a)
        return 64;
    return 0;
}

TESS_API int16_t DBUNLOCKBUFFERSDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    Area *a = need_current_area(engine, in, kFnUnlockBuffers);
    if (!a)
        return 64;
    return 0;
}

TESS_API int16_t DBSELLOCKBUFFERSDLL(uint16_t engine, int16_t area) {
    Area *a = named_area(engine, instance_of(engine), area, kFnSelLockBuffers);
    if (!a)
        return instance_of(engine) ? instance_of(engine)->result : 64;
    return 0;
}

TESS_API int16_t DBSELUNLOCKBUFFERSDLL(uint16_t engine, int16_t area) {
    Area *a = named_area(engine, instance_of(engine), area, kFnSelUnlockBuffers);
    if (!a)
        return instance_of(engine) ? instance_of(engine)->result : 64;
    return 0;
}

TESS_API int16_t DBGETFIELDDLL(uint16_t engine, int16_t field, char *out, int16_t size) {
    Area *a;
    const Field *f = current_field(engine, field, kFnGetField, &a);
    if (!f || !out || size <= 0)
        return 0;
    if (f->type == 'M' && a->memo_fd >= 0) {
        Instance *in = instance_of(engine);
        long n = read_memo_text(in, a, *f, out, static_cast<size_t>(size));
        if (n < 0) {
            report(engine, in->result ? in->result : 36, kFnGetField);
            return 0;
        }
        return static_cast<int16_t>(n);
    }
    size_t n = std::min<size_t>(f->length, static_cast<size_t>(size - 1));
    std::memcpy(out, a->record.data() + f->offset, n);
    out[n] = '\0';
    return static_cast<int16_t>(n);
}

TESS_API int16_t DBCOPYTOWRKDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    Area *a = need_current_area(engine, in, kFnCopyToWrk);
    if (!a)
        return 64;
    copy_to_work(a);
    return 0;
}

TESS_API uint16_t DBSAVEWRKDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    Area *a = need_current_area(engine, in, kFnSaveWrk);
    if (!a)
        return 0;
    return guarded<uint16_t>(engine, kFnSaveWrk, 0, [&]() -> uint16_t {
        auto *copy = new std::vector<char>(a->work);
        uint16_t h = tess::platform::handle_new(tess::platform::HandleKind::WorkCopy, copy);
        if (!h) {
            delete copy;
            report(engine, 47, kFnSaveWrk);
        }
        return h;
    });
}

TESS_API int16_t DBRESTOREWRKDLL(uint16_t engine, uint16_t block) {
    auto *copy = tess::platform::handle_as<std::vector<char>>(block, tess::platform::HandleKind::WorkCopy);
    if (!copy)
        return 0;
    Instance *in = instance_of(engine);
    Area *a = need_current_area(engine, in, kFnRestoreWrk);
    if (a)
        std::memcpy(a->work.data(), copy->data(), std::min(copy->size(), a->work.size()));
    tess::platform::handle_release(block);
    delete copy;
    return a ? 0 : 64;
}

}  // extern "C"
