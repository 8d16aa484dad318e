// The memory-variable table: add, seek, delete, read and update, and the
// copying of values into blocks of their own.  The table is filled from
// the front and searched from the back, so the newest variable of a name
// hides older ones until it is deleted; LOCAL and PARAMETERS rely on that.

#include <algorithm>
#include <cstring>

#include "engine/record_access.h"
#include "language/exports.h"
#include "language/interpreter.h"
#include "language/parser_env.h"
#include "language/recovery.h"
#include "language/value_blocks.h"

namespace tess::lang {

namespace {

// Variables keep 10 characters of their name.  A seek compares the same
// 10, so a longer name written in a script still finds the variable it
// made.
bool same_name(const char *stored, const char *given) {
    for (int i = 0; i < kVarNameChars; ++i) {
        unsigned char a = access::upper(static_cast<unsigned char>(stored[i]));
        unsigned char b = access::upper(static_cast<unsigned char>(given[i]));
        if (a != b)
            return false;
        if (!a)
            return true;
    }
    return true;
}

// Both variable records and element records are updated the same way.
template <typename Record>
char *update_record(Record &rec, char type, const char *data, int16_t length, uint8_t decimals) {
    if (type == 'M')
        type = 'C';
    if (length < 0)
        length = 0;
    if (rec.type == 'V' || type == 'V' || rec.length != static_cast<uint16_t>(length)) {
        // Copy before freeing: the new value may live inside the old one
        // (X := SUBSTR(X, 2)).
        uint16_t fresh = value_dup(type, length, data, 0);
        block_free(rec.memory);
        rec.memory = fresh;
        rec.length = static_cast<uint16_t>(length);
        rec.data = block_lock(fresh);
    } else {
        rec.data = block_data(rec.memory);
        if (length > 0 && data && rec.data)
            std::memmove(rec.data, data, static_cast<size_t>(length));
    }
    rec.type = type;
    rec.decimals = decimals;
    return rec.data;
}

}  // namespace

char *update_value(Variable &rec, char type, const char *data, int16_t length, uint8_t decimals) {
    return update_record(rec, type, data, length, decimals);
}

char *update_value(TessElement &rec, char type, const char *data, int16_t length, uint8_t decimals) {
    return update_record(rec, type, data, length, decimals);
}

}  // namespace tess::lang

using namespace tess::lang;
namespace engine = tess::engine;

extern "C" {

TESS_API int16_t DBPARSERVARCOUNT(TessParserEnv *env) {
    return on_env(env, kOnEnv, int16_t{0}, [&] { return static_cast<int16_t>(env->var_count); });
}

TESS_API int16_t DBPARSERADDVAR(TessParserEnv *env, const char *name, char type, const char *data, int16_t length,
                                uint8_t decimals) {
    return on_env(env, kOnEnv, static_cast<int16_t>(-1), [&]() -> int16_t {
        const char *given = name ? name : "";
        if (env->var_capacity == 0) {
            // Without a variable table a name can only have been a field.
            access::set_message_F(given);
            access::set_message_table(env->engine, access::current_area(env->engine));
            raise(engine::kErrNoSuchField);
        }
        if (env->var_count >= env->var_capacity) {
            access::set_message_W(env->var_count);
            raise(engine::kErrVariableTableFull);
        }
        Variable v;
        std::strncpy(v.name, given, kVarNameChars);
        v.type = type == 'M' ? 'C' : type;
        v.decimals = decimals;
        v.length = static_cast<uint16_t>(std::max<int16_t>(length, 0));
        v.memory = value_dup(v.type, v.length, data, 0);
        v.data = nullptr;
        int16_t index = static_cast<int16_t>(env->var_count);
        env->vars[env->var_count++] = v;
        return index;
    });
}

TESS_API int16_t DBPARSERSEEKVAR(TessParserEnv *env, const char *name) {
    return on_env(env, kOnEnv, int16_t{-1}, [&]() -> int16_t {
        for (int i = env->var_count - 1; name && i >= 0; --i)
            if (same_name(env->vars[static_cast<size_t>(i)].name, name))
                return static_cast<int16_t>(i);
        return -1;
    });
}

TESS_API void DBPARSERDELETEVAR(TessParserEnv *env, int16_t index) {
    on_env_void(env, kOnEnv, [&] {
        if (index < 0 || index >= static_cast<int>(env->var_count))
            return;
        auto &vars = env->vars;
        block_free(vars[static_cast<size_t>(index)].memory);
        std::move(vars.begin() + index + 1, vars.begin() + env->var_count, vars.begin() + index);
        --env->var_count;
        vars[env->var_count] = Variable{};
        after_variable_deleted(env, index);
    });
}

TESS_API int16_t DBPARSERGETVAR(TessParserEnv *env, int16_t index, char *buffer, int16_t size) {
    return on_env(env, kOnEnv, int16_t{0}, [&]() -> int16_t {
        if (!buffer || size < 0 || index < 0 || index >= static_cast<int>(env->var_count))
            return 0;
        const Variable &v = env->vars[static_cast<size_t>(index)];
        // An array has no bytes to hand out; it reads as its name, as an
        // execution's result does.
        const char *src = v.type == 'V' ? "VECTOR" : block_data(v.memory);
        int n = v.type == 'V' ? 6 : (src ? v.length : 0);
        if (n == 0) {
            if (size > 0)
                buffer[0] = 0;
            return 0;
        }
        n = std::min<int>(n, size);
        std::memcpy(buffer, src, static_cast<size_t>(n));
        return static_cast<int16_t>(n);
    });
}

TESS_API char *DBPARSERUPDATEVAR(TessParserEnv *env, int32_t index, char type, const char *data, int16_t length,
                                 uint8_t decimals, uint16_t *memory) {
    return on_env(env, kOnEnv, static_cast<char *>(nullptr), [&]() -> char * {
        uint16_t array = static_cast<uint16_t>(static_cast<uint32_t>(index) >> 16);
        uint16_t number = static_cast<uint16_t>(index & 0xFFFF);
        char *out = nullptr;
        uint16_t handle = 0;
        if (array == 0) {
            if (number >= env->var_count)
                return nullptr;
            Variable &v = env->vars[number];
            out = update_record(v, type, data, length, decimals);
            handle = v.memory;
        } else {
            ValueBlock *b = block_of(array);
            if (!b || !b->array || number >= b->elements.size())
                return nullptr;
            TessElement &e = b->elements[number];
            out = update_record(e, type, data, length, decimals);
            handle = e.memory;
        }
        if (memory)
            *memory = handle;
        return out;
    });
}

TESS_API uint16_t DBPARSERDUPVAR(TessParserEnv *env, char type, int16_t length, const char *data, uint16_t memory) {
    return on_env(env, kOnEnv, uint16_t{0}, [&]() -> uint16_t { return value_dup(type, length, data, memory); });
}

}  // extern "C"
