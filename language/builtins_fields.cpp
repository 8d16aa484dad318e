// CFIELD and GROUP, which look at a field reference itself rather than at
// its value, and FILE, which asks whether a file can be opened.

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/charset.h"
#include "engine/frame.h"
#include "language/builtins.h"
#include "platform/platform.h"
#include "tessdb.h"

namespace tess::lang {

namespace {

// The field a field reference names, or null for any other item.
const engine::Field *field_of(TessParserEnv *env, const TessValueItem &item, engine::Area **area) {
    if (item.origin < 0)
        return nullptr;
    engine::Area *a = area_of(env, item.origin);
    if (!a || item.index < 0 || static_cast<size_t>(item.index) >= a->fields.size())
        return nullptr;
    *area = a;
    return &a->fields[static_cast<size_t>(item.index)];
}

constexpr size_t kFileNameBuffer = 256;

}  // namespace

void bi_cfield(TessParserEnv *env) {
    Held x(pop_item(env));
    engine::Area *a = nullptr;
    const engine::Field *f = field_of(env, *x, &a);
    if (!f) {
        push_empty(env);
        return;
    }
    push_copy(env, 'C', f->name, strnlen(f->name, sizeof f->name));
}

void bi_group(TessParserEnv *env) {
    int32_t n = whole(pop_number(env));
    Held x(pop_item(env));
    engine::Area *a = nullptr;
    const engine::Field *f = field_of(env, *x, &a);
    if (!f || n <= 0) {
        push_empty(env);
        return;
    }
    // The bytes from the field on, in the record the field was read from,
    // and never past that record's end.
    const char *start;
    size_t available;
    if (env->user_buffer && x->origin == env->user_area) {
        size_t size = a->record_length + (env->buffer_arg ? a->fields.size() : 0);
        size_t offset = f->offset + (env->buffer_arg ? static_cast<size_t>(x->index) : 0);
        start = env->user_buffer + offset;
        available = size > offset ? size - offset : 0;
    } else {
        start = a->record.data() + f->offset;
        available = a->record_length > f->offset ? a->record_length - f->offset : 0;
    }
    push_copy(env, 'C', start, std::min(static_cast<size_t>(n), available));
}

void bi_file(TessParserEnv *env) {
    Held text = pop_text(env);
    size_t n = text_size(*text);
    // A name longer than a file name buffer names no file that could be
    // opened.
    if (n == 0 || n >= kFileNameBuffer) {
        push_logical(env, false);
        return;
    }
    std::string name(text->data, n);
    name = name.c_str();
    engine::upper_in_place(name.data());
    int16_t fd = DBSHAREOPENDLL(env->engine, name.data(), TESS_OF_READ | TESS_OF_SHARE_DENY_NONE, nullptr, 0, 0);
    if (fd >= 0)
        platform::file_close(fd);
    push_logical(env, fd >= 0);
}

}  // namespace tess::lang
