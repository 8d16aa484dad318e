// References: fields, constants of the code, memory variables, names
// resolved at run time, array elements, and the declarations that create
// and delete variables.
//
// An item that refers to a variable or an element holds a lock and a
// reference on the value's block (value_blocks.h); one that refers to a
// field points into the area's record buffer, or into the caller's record
// buffer for the area of an execution given one.

#include <algorithm>
#include <cstring>

#include "language/interpreter.h"
#include "language/recovery.h"
#include "language/value_blocks.h"

namespace tess::lang {

namespace {

// What a logical field that does not hold "T" reads as: "F" and blanks,
// as wide as the widest field a descriptor can give (its length is one
// byte), because the value comes with the field's length and an index key
// takes all of it.  The record buffer itself is left alone: a blank
// logical stays blank in the table unless something is stored into it.
constexpr size_t kWidestField = 255;

char *false_image() {
    static char image[kWidestField + 1] = {};
    if (!image[0]) {
        std::memset(image, ' ', kWidestField);
        image[0] = 'F';
    }
    return image;
}

// A value holds at most 32767 bytes, and so much of a memo is read.
long memo_length(TessParserEnv *env, int area, int field) {
    long n = access::memo_length(env->engine, area, field);
    if (n < 0)
        raise(access::kMemoUnreadable);
    return std::min(n, 32767L);
}

// A logical's value is its first byte: "T", or else false.
char *logical_bytes(char *data) { return data[0] == 'T' ? data : false_image(); }

// The field's description and bytes for this execution (from the
// caller's record image for the area that was current when it began).
access::FieldFound view_field(TessParserEnv *env, int area, int field, access::FieldView *v) {
    bool image = env->user_buffer && area == env->user_area;
    return access::view_field(env->engine, area, field, image ? env->user_buffer : nullptr, env->buffer_arg != 0, v);
}

// The same, or the error an engine call would give.
access::FieldView need_field(TessParserEnv *env, int area, int field) {
    access::FieldView v;
    access::FieldFound found = view_field(env, area, field, &v);
    if (found == access::FieldFound::Yes)
        return v;
    if (found == access::FieldFound::AreaRange) {
        access::set_message_L(static_cast<int16_t>(area));
        raise(engine::kErrAreaRange);
    }
    if (found == access::FieldFound::NoTable) {
        access::set_message_W(static_cast<uint16_t>(area));
        raise(engine::kErrNoTable);
    }
    access::set_message_W(static_cast<uint16_t>(field));
    access::set_message_table(env->engine, area);
    raise(engine::kErrFieldNumber);
}

TessValueItem field_item(TessParserEnv *env, int16_t area, int16_t field, const access::FieldView &f) {
    TessValueItem item{};
    item.origin = area;
    item.index = field;
    item.type = f.type;
    item.data = f.data;
    item.length = static_cast<int16_t>(f.length);
    item.decimals = static_cast<uint8_t>(f.decimals);
    if (f.type == 'L')
        item.data = logical_bytes(item.data);
    if (f.type == 'M')
        item.length = static_cast<int16_t>(memo_length(env, area, field));
    return item;
}

// Where the environment keeps what a name operation found: the slot its
// address picks (the high bits of a multiplicative hash, so that the
// name operations of one code, a few bytes apart, spread).  A slot is only
// where to look; what decides is that it holds the same name, in the
// same area, holding the same table.
ResolvedName &resolved_slot(TessParserEnv *env, const unsigned char *site) {
    uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(site));
    return env->resolved[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kResolvedNameBits)];
}

void adjust_after_delete(TessParserEnv *env, int deleted) {
    // Variables after a deleted one move down a place: the items that
    // refer to them follow, and those that referred to it refer to none.
    for (int i = 0; i < env->stack_count; ++i) {
        TessValueItem &it = env->stack[i];
        if (it.origin != -1 || it.array != 0 || it.index < 0)
            continue;
        if (it.index == deleted)
            it.index = -1;
        else if (it.index > deleted)
            --it.index;
    }
}

}  // namespace

const char *field_bytes(const access::FieldView &f) { return f.type == 'L' ? logical_bytes(f.data) : f.data; }

void push_field(TessParserEnv *env, int16_t area, int16_t field) {
    need_room(env);
    push_item(env, field_item(env, area, field, need_field(env, area, field)));
}

void refresh_field(TessParserEnv *env, TessValueItem &item) {
    // A host function may have closed or reopened the table since the
    // item was pushed: its bytes are looked up again rather than trusted.
    access::FieldView f = need_field(env, item.origin, item.index);
    // A memo's length is the text's, which a store may have changed.
    if (f.type == item.type && f.type != 'M' && f.length == static_cast<uint16_t>(item.length)) {
        item.data = f.type == 'L' ? logical_bytes(f.data) : f.data;
        return;
    }
    item = field_item(env, item.origin, item.index, f);
}

void push_const(TessParserEnv *env, char type, uint8_t length, uint8_t decimals, const unsigned char *data) {
    TessValueItem item{};
    item.origin = -2;
    item.type = type;
    item.data = const_cast<char *>(reinterpret_cast<const char *>(data));
    item.length = length;
    item.decimals = decimals;
    push_item(env, item);
}

int add_variable(TessParserEnv *env, const char *name, const TessValueItem *value) {
    char type = 'C';
    const char *data = nullptr;
    int16_t length = 0;
    uint8_t decimals = 0;
    if (value) {
        type = value->type == 'M' ? 'C' : value->type;
        decimals = value->decimals;
        if (type == 'V') {
            size_t n = 0;
            data = reinterpret_cast<const char *>(elements_of(*value, &n));
            length = static_cast<int16_t>(n);
        } else {
            data = value->data;
            length = value->data ? value->length : 0;
        }
    }
    // Inside an execution the export's errors go on to its recovery point.
    return DBPARSERADDVAR(env, name, type, data, length, decimals);
}

void push_variable_item(TessParserEnv *env, int i) {
    need_room(env);
    Variable &v = env->vars[static_cast<size_t>(i)];
    TessValueItem item{};
    item.origin = -1;
    item.index = static_cast<int16_t>(i);
    item.type = v.type;
    item.data = block_lock(v.memory);
    block_add_ref(v.memory);
    v.data = item.data;
    item.length = static_cast<int16_t>(v.length);
    item.decimals = v.decimals;
    item.memory = v.memory;
    push_item(env, item);
}

void push_variable(TessParserEnv *env, const char *name, bool create) {
    int i = DBPARSERSEEKVAR(env, name);
    if (i < 0) {
        if (!create) {
            access::set_message_F(name);
            raise(engine::kErrVariableNotFound);
        }
        need_room(env);
        i = add_variable(env, name, nullptr);
    }
    push_variable_item(env, i);
}

void push_name(TessParserEnv *env, const char *alias, const char *name, bool create, const unsigned char *site) {
    if (*alias) {
        int area = access::area_of_alias(env->engine, alias);
        if (area < 0) {
            access::set_message_F(alias);
            raise(engine::kErrAlias);
        }
        int field = access::find_field(env->engine, area, name);
        if (field < 0) {
            access::set_message_F(name);
            access::set_message_table(env->engine, area);
            raise(engine::kErrNoSuchField);
        }
        push_field(env, static_cast<int16_t>(area), static_cast<int16_t>(field));
        return;
    }
    // A field of the current area comes before a variable.  Code run on
    // every record finds the same field of the same table each time: the
    // name is compared with the field table once per table, not per run.
    ResolvedName &known = resolved_slot(env, site);
    if (known.area >= 0 && std::strcmp(known.name, name) == 0) {
        access::FieldView f;
        if (view_field(env, known.area, known.field, &f) == access::FieldFound::Yes && f.current_area == known.area &&
            f.table == known.table) {
            need_room(env);
            push_item(env, field_item(env, known.area, known.field, f));
            return;
        }
    }
    int current = access::current_area(env->engine);
    int field = current >= 0 ? access::find_field(env->engine, current, name) : -1;
    if (field >= 0) {
        access::FieldView f = need_field(env, current, field);
        // A name longer than any field's is never one; only what fits is kept.
        if (std::strlen(name) < sizeof known.name) {
            std::strcpy(known.name, name);
            known.area = static_cast<int16_t>(current);
            known.field = static_cast<int16_t>(field);
            known.table = f.table;
        }
        need_room(env);
        push_item(env, field_item(env, static_cast<int16_t>(current), static_cast<int16_t>(field), f));
        return;
    }
    push_variable(env, name, create);
}

Variable *variable_of(TessParserEnv *env, const TessValueItem &item) {
    if (item.origin != -1 || item.array != 0 || item.index < 0 || item.index >= static_cast<int>(env->var_count))
        return nullptr;
    return &env->vars[static_cast<size_t>(item.index)];
}

TessElement *element_of(const TessValueItem &item) {
    if (item.origin != -1 || item.array == 0 || item.index < 0)
        return nullptr;
    ValueBlock *b = block_of(item.array);
    if (!b || !b->array || static_cast<size_t>(item.index) >= b->elements.size())
        return nullptr;
    return &b->elements[static_cast<size_t>(item.index)];
}

void op_index(TessParserEnv *env) {
    Held index(pop_item(env));
    int32_t k = whole(number_of(env, *index));
    Held base(pop_item(env));
    if (base->origin >= 0) {
        // A field indexed by k is the field k - 1 places after it.
        int64_t target = static_cast<int64_t>(base->index) + k - 1;
        if (k < 1 || target >= access::field_count(env->engine, base->origin))
            raise(engine::kErrRange);
        push_field(env, base->origin, static_cast<int16_t>(target));
        return;
    }
    if (base->type != 'V')
        raise(engine::kErrIndirection);
    size_t count = 0;
    TessElement *elements = elements_of(*base, &count);
    if (k < 1 || static_cast<size_t>(k) > count)
        raise(engine::kErrRange);
    const TessElement &e = elements[k - 1];
    TessValueItem item{};
    item.origin = -1;
    item.index = static_cast<int16_t>(k - 1);
    item.array = base->memory;
    item.type = e.type;
    item.data = block_lock(e.memory);
    block_add_ref(e.memory);
    item.length = static_cast<int16_t>(e.length);
    item.decimals = e.decimals;
    item.memory = e.memory;
    // The element of an array that is itself a temporary (ARRAY(1, 2)[2])
    // would go with it: it is copied out before the array is freed.
    if (base->origin != -1)
        own_copy(item);
    push_item(env, item);
}

void op_local(TessParserEnv *env, const char *name) {
    need_room(env);
    add_variable(env, name, nullptr);
    push_empty(env);
}

void op_param(TessParserEnv *env, const char *name) {
    Held value(pop_item(env));
    load_memo(env, *value);
    int i = add_variable(env, name, &*value);
    push_variable_item(env, i);
}

void op_delvar(TessParserEnv *env, const char *name) {
    int i = DBPARSERSEEKVAR(env, name);
    if (i >= 0)
        DBPARSERDELETEVAR(env, static_cast<int16_t>(i));
}

void op_detach(TessParserEnv *env) {
    TessValueItem &top = peek_item(env);
    if (top.origin == -1)
        own_copy(top);
}

void after_variable_deleted(TessParserEnv *env, int index) { adjust_after_delete(env, index); }

}  // namespace tess::lang
