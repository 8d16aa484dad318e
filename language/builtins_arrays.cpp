// ARRAY, CELLS and IIF.  An array value is a block of element records,
// each element's value in a block of its own; arrays are always copied
// deep, so no two values ever share an element.

#include <cstring>

#include "language/builtins.h"
#include "language/value_blocks.h"

namespace tess::lang {

namespace {

void push_array(TessParserEnv *env, uint16_t block, size_t count) {
    TessValueItem item{};
    item.type = 'V';
    item.length = static_cast<int16_t>(count);
    item.origin = block ? -4 : -3;
    item.memory = block;
    item.data = block_data(block);
    push_item(env, item);
}

}  // namespace

void bi_array(TessParserEnv *env) {
    // The compiler pushes the number of arguments after them.
    int32_t k = whole(pop_number(env));
    if (k < 0 || k > env->stack_count - env->stack_floor)
        raise(engine::kErrStackEmpty);
    if (k == 0) {
        push_array(env, 0, 0);
        return;
    }
    uint16_t block = block_new_array(static_cast<size_t>(k));
    try {
        for (int32_t i = 0; i < k; ++i) {
            TessValueItem &arg = env->stack[env->stack_count - k + i];
            if (arg.origin >= 0)
                refresh_field(env, arg);
            // An element holds text, never a memo field.
            load_memo(env, arg);
            TessElement e{};
            e.type = arg.type == 'M' ? 'C' : arg.type;
            e.decimals = arg.decimals;
            e.memory = copy_value(arg);
            e.data = block_data(e.memory);
            if (e.type == 'V') {
                size_t n = 0;
                elements_of(arg, &n);
                e.length = static_cast<uint16_t>(e.memory ? n : 0);
            } else {
                e.length = static_cast<uint16_t>(e.memory ? arg.length : 0);
            }
            block_of(block)->elements[static_cast<size_t>(i)] = e;
        }
    } catch (...) {
        block_free(block);
        throw;
    }
    for (int32_t i = 0; i < k; ++i) {
        TessValueItem arg = pop_item(env);
        free_item(arg);
    }
    push_array(env, block, static_cast<size_t>(k));
}

void bi_cells(TessParserEnv *env) {
    int32_t n = whole(pop_number(env));
    if (n <= 0) {
        push_array(env, 0, 0);
        return;
    }
    // An item counts its elements in 16 bits.
    if (n > 32767)
        raise(engine::kErrNoMemory);
    need_room(env);
    push_array(env, block_new_array(static_cast<size_t>(n)), static_cast<size_t>(n));
}

void bi_iif(TessParserEnv *env) {
    Held otherwise(pop_item(env));
    Held then(pop_item(env));
    Held condition(pop_item(env));
    // Both branches were evaluated; the one not taken is freed.
    push_item(env, logical_of(*condition) ? then.release() : otherwise.release());
}

}  // namespace tess::lang
