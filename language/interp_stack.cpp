// The value stack and the temporaries of a run.
//
// A temporary of up to what is left of the 256-byte scratch area is taken
// from it (origin -3); anything longer gets a block of its own (origin
// -4).  The scratch area is released wholesale at each statement end, so
// ordinary expressions allocate nothing.

#include <algorithm>
#include <cstring>

#include "engine/record_access.h"
#include "language/interpreter.h"
#include "language/recovery.h"
#include "language/value_blocks.h"

namespace tess::lang {

void need_room(TessParserEnv *env, int n) {
    if (env->stack_count + n > kStackItems) {
        access::set_message_W(kStackItems);
        raise(engine::kErrStackFull);
    }
}

namespace {

// A field item pushed by the operations of the run in progress, with no
// call out of the interpreter since, still points where its table keeps
// the field: nothing that could close a table has run.  Every other field
// item (pushed before a call, by a host or a built-in, or handled outside
// a run) is looked up again.
bool pushed_since_no_call(const TessParserEnv *env, int slot) {
    return env->calls_out == 0 && env->pushed_after[slot] == env->calls_made;
}

bool still_placed(const TessParserEnv *env, int slot) { return env->run_depth > 0 && pushed_since_no_call(env, slot); }

TessValueItem take_top(TessParserEnv *env, bool placed) {
    // The items below the floor are an outer execution's.
    if (env->stack_count <= env->stack_floor || env->stack_count <= 0)
        raise(engine::kErrStackEmpty);
    TessValueItem item = env->stack[--env->stack_count];
    env->stack[env->stack_count] = TessValueItem{};
    env->low_water = std::min(env->low_water, env->stack_count);
    if (item.origin >= 0 && !placed)
        refresh_field(env, item);
    return item;
}

}  // namespace

void push_item(TessParserEnv *env, const TessValueItem &item) {
    need_room(env);
    env->pushed_after[env->stack_count] = env->calls_made;
    env->stack[env->stack_count++] = item;
}

TessValueItem pop_item(TessParserEnv *env) {
    bool placed = env->stack_count > 0 && still_placed(env, env->stack_count - 1);
    return take_top(env, placed);
}

TessValueItem pop_result(TessParserEnv *env) {
    bool placed = env->stack_count > 0 && pushed_since_no_call(env, env->stack_count - 1);
    return take_top(env, placed);
}

TessValueItem &peek_item(TessParserEnv *env, int n) {
    if (n < 1 || env->stack_count - n < env->stack_floor || env->stack_count - n < 0)
        raise(engine::kErrStackEmpty);
    TessValueItem &item = env->stack[env->stack_count - n];
    if (item.origin >= 0 && !still_placed(env, env->stack_count - n))
        refresh_field(env, item);
    return item;
}

void move_item(TessParserEnv *env, int from, int to) {
    env->stack[to] = env->stack[from];
    env->pushed_after[to] = env->pushed_after[from];
}

void free_item(TessValueItem &item) {
    if (item.origin == -4) {
        block_free(item.memory);
    } else if (item.origin == -1 && item.memory) {
        block_unlock(item.memory);
        block_release_ref(item.memory);
    }
    // What it owned or held is gone; its type, length and decimals stay
    // readable, and freeing it again does nothing.
    item.origin = -3;
    item.index = 0;
    item.array = 0;
    item.data = nullptr;
    item.memory = 0;
}

Temp new_temp(TessParserEnv *env, size_t n) {
    if (n > 32767)
        raise(engine::kErrStringTooLong);
    if (env->scratch_used + n <= static_cast<size_t>(kScratchBytes)) {
        char *p = reinterpret_cast<char *>(env->scratch) + env->scratch_used;
        env->scratch_used = static_cast<uint16_t>(env->scratch_used + n);
        return Temp{p, -3, 0};
    }
    uint16_t h = block_new(n);
    return Temp{block_data(h), -4, h};
}

void push_copy(TessParserEnv *env, char type, const char *data, size_t n, uint8_t decimals) {
    // Room first: a temporary with a block of its own would be lost when
    // the push failed.
    need_room(env);
    Temp t = new_temp(env, n);
    if (n && data)
        std::memmove(t.data, data, n);
    TessValueItem item{};
    item.origin = t.origin;
    item.type = type;
    item.data = t.data;
    item.length = static_cast<int16_t>(n);
    item.decimals = decimals;
    item.memory = t.memory;
    push_item(env, item);
}

void push_number(TessParserEnv *env, double value, int decimals) {
    decimals = std::clamp(decimals, 0, 255);
    push_copy(env, 'R', reinterpret_cast<const char *>(&value), sizeof value, static_cast<uint8_t>(decimals));
}

void push_logical(TessParserEnv *env, bool value) {
    const char letter = value ? 'T' : 'F';
    push_copy(env, 'L', &letter, 1);
}

void push_empty(TessParserEnv *env) {
    TessValueItem item{};
    item.origin = -3;
    item.type = 'C';
    push_item(env, item);
}

void release_scratch(TessParserEnv *env) {
    // A block that is itself an operand (STR(1) + {A; B}) ends statements
    // while the operands before it are still on the stack: their bytes
    // must not be handed out again.
    const char *base = reinterpret_cast<const char *>(env->scratch);
    size_t keep = env->scratch_mark;
    for (int i = 0; i < env->stack_count; ++i) {
        const TessValueItem &it = env->stack[i];
        if (!it.data || it.data < base || it.data >= base + kScratchBytes)
            continue;
        size_t end = static_cast<size_t>(it.data - base) + static_cast<size_t>(std::max<int16_t>(it.length, 0));
        keep = std::max(keep, std::min<size_t>(end, kScratchBytes));
    }
    if (keep < env->scratch_used)
        env->scratch_used = static_cast<uint16_t>(keep);
}

}  // namespace tess::lang
