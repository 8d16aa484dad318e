// Copying a field's content to an open file and reading it back from one:
// a memo field's text (without its terminator), any other field's stored
// bytes.  The file handle is the platform descriptor the library's other
// file exports give and take, used at its current position.
#include <algorithm>
#include <cstring>

#include "engine/boundary.h"
#include "engine/memo.h"
#include "engine/table.h"
#include "platform/platform.h"

namespace tess::engine {
namespace {

// The field numbered field, or null with 94 (%W, %D) handed to the boundary.
const Field *field_of(Call &c, int16_t field) {
    if (field < 0 || static_cast<size_t>(field) >= c.a->fields.size()) {
        msg().W = static_cast<uint16_t>(field);
        msg().D = table_name_for_message(c.a);
        c.fail(kErrFieldNumber);
        return nullptr;
    }
    return &c.a->fields[static_cast<size_t>(field)];
}

bool holds_memo_text(const Area *a, const Field &f) { return f.type == 'M' && a->memo_fd >= 0; }

// Reads up to length bytes from fd into the field, blanks the rest, and
// then treats the field as DBREPLACEDLL treats a text: a NUL ends it and
// blanks follow.
void read_field(Area *a, const Field &f, int fd, size_t length) {
    char *field = a->record.data() + f.offset;
    size_t want = std::min<size_t>(length, f.length);
    long got = platform::file_read(fd, field, want);
    size_t have = got > 0 ? static_cast<size_t>(got) : 0;
    std::memset(field + have, ' ', f.length - have);
    size_t text = strnlen(field, f.length);
    std::memset(field + text, ' ', f.length - text);
    a->record_changed = true;
}

}  // namespace
}  // namespace tess::engine

using namespace tess::engine;

extern "C" {

TESS_API int32_t DBCOPYFIELDTOFILEDLL(uint16_t engine, int16_t field, int16_t file) {
    return enter<int32_t>(engine, {kFnCopyFieldToFile, Needs::Area}, -1, [&](Call &c) -> int32_t {
        const Field *f = field_of(c, field);
        if (!f)
            return -1;
        if (holds_memo_text(c.a, *f)) {
            int16_t error = 0;
            long n = copy_memo_to_file(c.a, *f, file, &error);
            return n < 0 ? c.fail(error, int32_t{-1}) : static_cast<int32_t>(n);
        }
        if (tess::platform::file_write(file, c.a->record.data() + f->offset, f->length) !=
            static_cast<long>(f->length)) {
            msg().D = table_name_for_message(c.a);
            return c.fail(kErrMemoWrite, int32_t{-1});
        }
        return f->length;
    });
}

TESS_API int16_t DBUPDATEFIELDFROMFILEDLL(uint16_t engine, int16_t field, int16_t file, int32_t length) {
    return enter_result(engine, {kFnUpdateFieldFromFile, Needs::Area}, [&](Call &c) -> int16_t {
        if (!has_active_record(c.a)) {
            msg().D = table_name_for_message(c.a);
            return kErrNoActiveRecord;
        }
        const Field *f = field_of(c, field);
        if (!f)
            return kErrFieldNumber;
        size_t n = length > 0 ? static_cast<size_t>(length) : 0;
        if (holds_memo_text(c.a, *f)) {
            MemoSource source;
            source.fd = file;
            source.length = n;
            if (int16_t rc = set_memo_field(c.in, c.a, *f, source))
                return rc;
        } else {
            read_field(c.a, *f, file, n);
        }
        return after_record_change(c.in, c.a);
    });
}

}  // extern "C"
