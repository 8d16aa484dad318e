// ASSIGN: a value into a variable, an array element or a field, and the
// target pushed back showing what was stored.  INC and DEC store their
// numbers through the same routes.
//
// A field is changed in the area's record buffer and the engine is told
// with DBUPDATEBUFFERDLL, so that the record is written, its keys are
// replaced and the related areas follow as for any other change; in the
// caller's record buffer of an execution the bytes are simply stored.

#include <algorithm>
#include <cstring>
#include <string>

#include "language/interpreter.h"
#include "language/recovery.h"
#include "language/value_blocks.h"

namespace tess::lang {

namespace {

bool is_text_type(char t) { return t == 'C' || t == 'M'; }
bool is_number_type(char t) { return t == 'N' || t == 'R'; }

void write_field(TessParserEnv *env, int16_t area, int16_t field, const access::FieldDesc &f,
                 const std::string &bytes) {
    if (env->user_buffer && area == env->user_area) {
        char *to = access::field_place(env->engine, area, field, env->user_buffer, env->buffer_arg != 0).data;
        std::memcpy(to, bytes.data(), f.length);
        return;
    }
    // Without a current record the engine reports it (70) and nothing is
    // changed.
    CallOut call(env);
    access::write_field(env->engine, area, field, bytes.data());
}

// A memo text goes to the memo file and its block number into the field.
// A record image given to the execution has no memo file of its own to
// receive a text: refused rather than written for a record that may never
// be stored.
void write_memo(TessParserEnv *env, int16_t area, int16_t field, const TessValueItem &text) {
    if (env->user_buffer && area == env->user_area)
        raise(engine::kErrTypeMismatch);
    CallOut call(env);
    access::write_memo(env->engine, area, field, text.data, text.data && text.length > 0 ? text.length : 0);
}

// The bytes a field of type ft and length n gets for value v.
std::string field_image(TessParserEnv *env, const access::FieldDesc &f, const TessValueItem &v) {
    std::string bytes(f.length, ' ');
    switch (f.type) {
    case 'N': access::write_field_number(env->engine, number_of(env, v), bytes.data(), f.length, f.decimals); break;
    case 'R': {
        double d = number_of(env, v);
        std::memcpy(bytes.data(), &d, std::min<size_t>(sizeof d, bytes.size()));
        break;
    }
    default:
        if (v.data && v.length > 0)
            std::memcpy(bytes.data(), v.data, std::min<size_t>(static_cast<size_t>(v.length), bytes.size()));
        break;
    }
    return bytes;
}

void store_field(TessParserEnv *env, TessValueItem &target, const TessValueItem &value) {
    access::FieldDesc f;
    if (!access::describe_field(env->engine, target.origin, target.index, &f)) {
        access::set_message_W(static_cast<uint16_t>(target.index));
        access::set_message_table(env->engine, target.origin);
        raise(engine::kErrFieldNumber);
    }
    char ft = f.type, vt = value.type;
    bool fits = ft == vt || (is_text_type(ft) && is_text_type(vt)) || (is_number_type(ft) && is_number_type(vt));
    if (!fits || vt == 'V')
        raise(engine::kErrTypeMismatch);
    if (ft == 'M')
        write_memo(env, target.origin, target.index, value);
    else
        write_field(env, target.origin, target.index, f, field_image(env, f, value));
    refresh_field(env, target);
}

// After a variable or element got a new value, the target item refers to
// its block: one lock and one reference, as every such item holds.
void retarget(TessValueItem &target, uint16_t before, uint16_t after) {
    bool fresh = after != before;  // update_value left the new block locked
    if (target.memory != after) {
        if (target.memory) {
            block_unlock(target.memory);
            block_release_ref(target.memory);
        }
        if (after) {
            if (!fresh)
                block_lock(after);
            block_add_ref(after);
        }
    } else if (fresh && after) {
        block_unlock(after);
    }
    target.memory = after;
    target.data = block_data(after);
}

void store_reference(TessParserEnv *env, TessValueItem &target, char type, const char *data, int16_t length,
                     uint8_t decimals) {
    uint16_t before = 0, after = 0;
    if (target.array == 0) {
        Variable *v = variable_of(env, target);
        if (!v) {
            // Deleted while the reference was on the stack.
            access::set_message_F({});
            raise(engine::kErrVariableNotFound);
        }
        before = v->memory;
        update_value(*v, type, data, length, decimals);
        after = v->memory;
        v->data = block_data(after);
    } else {
        TessElement *e = element_of(target);
        if (!e)
            raise(engine::kErrRange);
        before = e->memory;
        update_value(*e, type, data, length, decimals);
        after = e->memory;
    }
    retarget(target, before, after);
    target.type = type == 'M' ? 'C' : type;
    target.length = length;
    target.decimals = decimals;
}

}  // namespace

void op_assign(TessParserEnv *env) {
    Held value(pop_item(env));
    Held target(pop_item(env));
    load_memo(env, *value);
    if (target->origin >= 0) {
        store_field(env, *target, *value);
    } else if (target->origin == -1) {
        const TessValueItem &v = *value;
        if (v.type == 'V') {
            size_t n = 0;
            TessElement *e = elements_of(v, &n);
            store_reference(env, *target, 'V', reinterpret_cast<const char *>(e), static_cast<int16_t>(n), 0);
        } else {
            store_reference(env, *target, v.type, v.data, v.data ? v.length : 0, v.decimals);
        }
    } else {
        // A constant or a temporary is nothing to store into.
        raise(engine::kErrTypeMismatch);
    }
    push_item(env, target.release());
}

void store_number(TessParserEnv *env, TessValueItem &target, double value, int decimals) {
    uint8_t dec = static_cast<uint8_t>(std::clamp(decimals, 0, 255));
    if (target.origin >= 0) {
        TessValueItem number{};
        number.origin = -3;
        number.type = 'R';
        number.data = reinterpret_cast<char *>(&value);
        number.length = 8;
        number.decimals = dec;
        store_field(env, target, number);
        return;
    }
    store_reference(env, target, 'R', reinterpret_cast<const char *>(&value), 8, dec);
}

}  // namespace tess::lang
