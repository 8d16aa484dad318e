// CFIELD and GROUP, which look at a field reference itself rather than at
// its value, and FILE, which asks whether a file can be opened.

#include <algorithm>
#include <cstring>
#include <string>

#include "language/builtins.h"
#include "platform/platform.h"
#include "tessdb.h"

namespace tess::lang {

namespace {

// The field a field reference names; false for any other item.
bool field_of(TessParserEnv *env, const TessValueItem &item, access::FieldDesc *f) {
    return item.origin >= 0 && access::describe_field(env->engine, item.origin, item.index, f);
}

}  // namespace

void bi_cfield(TessParserEnv *env) {
    Held x(pop_item(env));
    access::FieldDesc f;
    if (!field_of(env, *x, &f)) {
        push_empty(env);
        return;
    }
    push_copy(env, 'C', f.name, strnlen(f.name, sizeof f.name));
}

void bi_group(TessParserEnv *env) {
    int32_t n = whole(pop_number(env));
    Held x(pop_item(env));
    access::FieldDesc f;
    if (!field_of(env, *x, &f) || n <= 0) {
        push_empty(env);
        return;
    }
    // The bytes from the field on, in the record the field was read from,
    // and never past that record's end.
    bool image = env->user_buffer && x->origin == env->user_area;
    access::FieldPlace place =
        access::field_place(env->engine, x->origin, x->index, image ? env->user_buffer : nullptr, env->buffer_arg != 0);
    const char *start = place.data;
    size_t available = place.to_end;
    push_copy(env, 'C', start, std::min(static_cast<size_t>(n), available));
}

void bi_file(TessParserEnv *env) {
    Held text = pop_text(env);
    size_t n = text_size(*text);
    // A name longer than a file name buffer names no file that could be
    // opened.
    if (n == 0 || n >= kTableNameBuffer) {
        push_logical(env, false);
        return;
    }
    std::string name(text->data, n);
    name = name.c_str();
    access::upper_in_place(name.data());
    int16_t fd = DBSHAREOPENDLL(env->engine, name.data(), TESS_OF_READ | TESS_OF_SHARE_DENY_NONE, nullptr, 0, 0);
    if (fd >= 0)
        platform::file_close(fd);
    push_logical(env, fd >= 0);
}

}  // namespace tess::lang
