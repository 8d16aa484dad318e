// The interpreter: the dispatch loop over compiled code, one case per
// operation (opcodes.h draws the code), and the executions around it.
//
// DBPARSEREXECUTE is the recovery point of a run: every error of the
// operations, the built-ins and the host's functions unwinds to it, and
// it restores the execution state it saved before reporting.  DBPARSERRUN
// runs code inside the execution in progress (in-code functions, hosts'
// functions, the conditions of COUNT and SUM) with no point of its own.

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/record_access.h"
#include "language/builtin_table.h"
#include "language/exports.h"
#include "language/interpreter.h"
#include "language/opcodes.h"
#include "language/recovery.h"
#include "language/value_blocks.h"

namespace tess::lang {

namespace {

uint16_t u16_at(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t s16_at(const unsigned char *p) { return static_cast<int16_t>(u16_at(p)); }

// A name operand; *next is the byte after its NUL.  Most alias operands
// are empty.
const char *name_at(const unsigned char *p, const unsigned char **next) {
    const char *name = reinterpret_cast<const char *>(p);
    *next = p + (*p ? std::strlen(name) + 1 : 1);
    return name;
}

// What one run saves and puts back: the instruction pointer, the mark
// of the scratch area, the fewest items it left on the stack, and
// whether it runs inside a call out of the interpreter.
struct RunScope {
    TessParserEnv *env;
    unsigned char *code;
    uint16_t mark;
    int16_t low_water;
    int calls_out;

    explicit RunScope(TessParserEnv *e)
        : env(e), code(e->code), mark(e->scratch_mark), low_water(e->low_water), calls_out(e->calls_out) {
        if (env->run_depth >= kMaxRunDepth) {
            access::set_message_W(kStackItems);
            raise(engine::kErrStackFull);
        }
        ++env->run_depth;
        // Temporaries of this run lie above those of any run in progress.
        env->scratch_mark = env->scratch_used;
        env->low_water = env->stack_count;
        // Its own operations are not inside the call that started it.
        env->calls_out = 0;
    }
    ~RunScope() {
        env->code = code;
        env->scratch_mark = mark;
        env->low_water = std::min(low_water, env->low_water);
        env->calls_out = calls_out;
        --env->run_depth;
    }
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;
};

// A run leaves one value.  A RETURN from inside an expression or a loop
// jumps to the end past operands and loop values still on the stack;
// they go, and the value the run ended with takes their place.
void keep_one_value(TessParserEnv *env, int16_t base) {
    if (env->stack_count <= base + 1)
        return;
    for (int i = base; i < env->stack_count - 1; ++i)
        free_item(env->stack[i]);
    move_item(env, env->stack_count - 1, base);
    for (int i = base + 1; i < env->stack_count; ++i)
        env->stack[i] = TessValueItem{};
    env->stack_count = static_cast<int16_t>(base + 1);
}

void call_builtin(TessParserEnv *env, uint16_t n) {
    if (n >= kBuiltinCount)
        raise(engine::kErrCodeCorrupted);
    CallOut call(env);
    kBuiltins[n].routine(env);
}

void call_host(TessParserEnv *env, uint16_t id) {
    if (!env->execute_callback)
        return;
    int16_t rc;
    {
        CallOut call(env);
        rc = env->execute_callback(env, id);
    }
    if (rc)
        raise(rc);
}

// Where a jump lands: its operand's position plus the offset.
const unsigned char *jump_target(const unsigned char *op) { return op + 1 + s16_at(op + 1); }

}  // namespace

void run_code(TessParserEnv *env, const unsigned char *code) {
    RunScope scope(env);
    const unsigned char *ip = code;
    for (;;) {
        env->code = const_cast<unsigned char *>(ip);
        if (env->step_limit && ++env->steps > env->step_limit)
            raise(engine::kErrCodeCorrupted);
        const unsigned char *next;
        switch (*ip) {
        case kEnd: keep_one_value(env, env->low_water); return;
        case kAdd:
            op_add(env);
            ++ip;
            break;
        case kSub:
            op_sub(env);
            ++ip;
            break;
        case kNeg:
            op_neg(env);
            ++ip;
            break;
        case kMul:
            op_mul(env);
            ++ip;
            break;
        case kDiv:
            op_div(env);
            ++ip;
            break;
        case kMod:
            op_mod(env);
            ++ip;
            break;
        case kPow:
            op_pow(env);
            ++ip;
            break;
        case kAssign:
            op_assign(env);
            ++ip;
            break;
        case kNot:
            op_not(env);
            ++ip;
            break;
        case kCompare:
            op_compare(env, ip[1]);
            ip += 2;
            break;
        case kContains:
            op_contains(env);
            ++ip;
            break;
        case kAnd:
            op_and_or(env, true);
            ++ip;
            break;
        case kOr:
            op_and_or(env, false);
            ++ip;
            break;
        case kPushField:
            push_field(env, s16_at(ip + 1), s16_at(ip + 3));
            ip += 5;
            break;
        case kPushConst:
            // The length byte is taken unsigned, as the code is laid out,
            // so that no constant can claim a negative length.
            push_const(env, static_cast<char>(ip[1]), ip[2], ip[3], ip + 4);
            ip += 4 + ip[2];
            break;
        case kPushVarNew:
        case kPushVar: {
            bool create = *ip == kPushVarNew;
            const char *name = name_at(ip + 1, &next);
            push_variable(env, name, create);
            ip = next;
            break;
        }
        case kCallBuiltin:
            call_builtin(env, u16_at(ip + 1));
            ip += 3;
            break;
        case kCallHost:
            call_host(env, u16_at(ip + 1));
            ip += 3;
            break;
        case kCallFunc:
            // The offset counts from the operation code itself.
            run_code(env, ip + s16_at(ip + 1));
            ip += 3;
            break;
        case kDrop:
            // The last statement's value stays as the result.
            if (ip[1] != kEnd) {
                if (env->stack_count > env->low_water) {
                    Held top(pop_item(env));
                }
                release_scratch(env);
            }
            ++ip;
            break;
        case kIndex:
            op_index(env);
            ++ip;
            break;
        case kJumpFalse: {
            bool go_on;
            {
                Held condition(pop_item(env));
                go_on = logical_of(*condition);
            }
            ip = go_on ? ip + 3 : jump_target(ip);
            break;
        }
        case kJump: ip = jump_target(ip); break;
        case kLoopTest: {
            bool again;
            {
                Held condition(pop_item(env));
                again = logical_of(*condition);
            }
            if (again) {
                // The previous pass's value makes room for this one's.
                Held previous(pop_item(env));
                ip += 3;
            } else {
                ip = jump_target(ip);
            }
            break;
        }
        case kInc:
            op_step(env, 1);
            ++ip;
            break;
        case kDec:
            op_step(env, -1);
            ++ip;
            break;
        case kLocal:
        case kParam: {
            bool param = *ip == kParam;
            const char *name = name_at(ip + 3, &next);
            if (param)
                op_param(env, name);
            else
                op_local(env, name);
            ip = next;
            break;
        }
        case kDelVar: {
            const char *name = name_at(ip + 1, &next);
            op_delvar(env, name);
            ip = next;
            break;
        }
        case kDetach:
            op_detach(env);
            ++ip;
            break;
        case kPushNameNew:
        case kPushName: {
            bool create = *ip == kPushNameNew;
            const char *alias = name_at(ip + 1, &next);
            const char *name = name_at(next, &next);
            push_name(env, alias, name, create, ip);
            ip = next;
            break;
        }
        default: raise(engine::kErrCodeCorrupted);
        }
    }
}

namespace {

// Everything an execution saves on entry and puts back however it ends,
// including an unwind that an error report answered No starts.
struct SavedExecution {
    TessParserEnv *env;
    unsigned char *code;
    uint16_t used, mark;
    int16_t user_area;
    char *user_buffer;
    int16_t buffer_arg;
    int recovery;
    int16_t floor, low_water;

    explicit SavedExecution(TessParserEnv *e)
        : env(e),
          code(e->code),
          used(e->scratch_used),
          mark(e->scratch_mark),
          user_area(e->user_area),
          user_buffer(e->user_buffer),
          buffer_arg(e->buffer_arg),
          recovery(e->recovery),
          floor(e->stack_floor),
          low_water(e->low_water) {}
    ~SavedExecution() {
        env->code = code;
        env->scratch_used = used;
        env->scratch_mark = mark;
        env->user_area = user_area;
        env->user_buffer = user_buffer;
        env->buffer_arg = buffer_arg;
        env->recovery = recovery;
        env->stack_floor = floor;
        env->low_water = low_water;
    }
    SavedExecution(const SavedExecution &) = delete;
    SavedExecution &operator=(const SavedExecution &) = delete;
};

// Where the final value goes: a caller's buffer of size bytes, the whole
// value into a string, or nowhere.  The export has set the result code to
// 0 on its way in already; the engine's own runs have it set here.
struct Delivery {
    char *buffer = nullptr;
    int16_t size = 0;
    std::string *whole = nullptr;
    bool result_cleared = false;
};

void deliver(TessParserEnv *env, const Delivery &to) {
    Held value(pop_result(env));
    TessValueItem &v = *value;
    if (to.buffer || to.whole)
        load_memo(env, v);
    const char *src = v.data;
    long n = v.data && v.length > 0 ? v.length : 0;
    if (v.type == 'V') {
        src = "VECTOR";
        n = 6;
    }
    env->result_type = v.type;
    env->result_decimals = v.decimals;
    if (to.whole) {
        to.whole->assign(src ? src : "", static_cast<size_t>(n));
        env->result_length = static_cast<int16_t>(n);
    } else if (to.buffer) {
        long copied = std::min<long>(n, std::max<int16_t>(to.size, 0));
        if (copied > 0)
            std::memcpy(to.buffer, src, static_cast<size_t>(copied));
        env->result_length = static_cast<int16_t>(copied);
    } else {
        env->result_length = v.type == 'V' ? v.length : static_cast<int16_t>(n);
    }
}

int16_t execute(TessParserEnv *env, const char *code, char *record, int16_t buffer_arg, const Delivery &to) {
    if (!env) {
        access::report_without_instance(access::kReportExecute);
        return engine::kErrNoTable;
    }
    int16_t error = 0;
    {
        SavedExecution saved(env);
        const bool nested = env->run_depth > 0;
        const int16_t entry = env->stack_count;
        env->user_buffer = record;
        env->buffer_arg = buffer_arg;
        int current = access::start_execution(env->engine, !to.result_cleared);
        env->user_area = record ? static_cast<int16_t>(current) : -1;
        env->stack_floor = entry;
        if (!nested)
            env->steps = 0;
        ++env->recovery;
        try {
            if (code)
                run_code(env, reinterpret_cast<const unsigned char *>(code));
            deliver(env, to);
        } catch (const LangError &e) {
            error = e.code;
        } catch (const std::bad_alloc &) {
            error = engine::kErrNoMemory;
        }
        // An execution inside another must not leave its partial stack
        // where the outer one would take it for its own operands.  The
        // outermost leaves it for DBPARSERRESET, as hosts expect.
        if (error && nested)
            while (env->stack_count > entry)
                free_item(env->stack[--env->stack_count]);
    }
    if (error) {
        access::report(env->engine, error, access::kReportExecute);
        return error;
    }
    return 0;
}

// Code that is one field and nothing else (the commonest index key) has
// that field's bytes for its value: taken straight from the record, with
// the result fields and the result code set as a run sets them, whenever
// nothing could make a run of it differ (no bound on its steps, room on
// the stack for the item, a field that is there and no memo).  False when
// the code must run.
bool whole_field(TessParserEnv *env, const unsigned char *code, char *record, int16_t buffer_arg, std::string &out) {
    if (!code || code[0] != kPushField || code[5] != kEnd || env->step_limit || env->stack_count >= kStackItems)
        return false;
    int current = access::start_execution(env->engine, true);
    int16_t area = s16_at(code + 1);
    bool image = record && area == current;
    access::FieldView f;
    if (access::view_field(env->engine, area, s16_at(code + 3), image ? record : nullptr, buffer_arg != 0, &f) !=
            access::FieldFound::Yes ||
        f.type == 'M')
        return false;
    out.assign(field_bytes(f), f.length);
    env->result_type = f.type;
    env->result_decimals = static_cast<uint8_t>(f.decimals);
    env->result_length = static_cast<int16_t>(f.length);
    return true;
}

}  // namespace

int16_t execute_whole(TessParserEnv *env, const char *code, char *record, int16_t buffer_arg, std::string &out) {
    if (env && whole_field(env, reinterpret_cast<const unsigned char *>(code), record, buffer_arg, out))
        return 0;
    Delivery to;
    to.whole = &out;
    return execute(env, code, record, buffer_arg, to);
}

}  // namespace tess::lang

using namespace tess::lang;

extern "C" {

TESS_API int16_t DBPARSEREXECUTE(TessParserEnv *env, const char *code, char *record, int16_t bufferArg, char *result,
                                 int16_t size) {
    // The execution arms its own point and reports its own error.
    access::ExportEntry entry{access::kReportExecute, true, true};
    return on_env_result(
        env, entry,
        [&] {
            Delivery to;
            to.buffer = result;
            to.size = size;
            to.result_cleared = true;
            return execute(env, code, record, bufferArg, to);
        },
        Point::Own);
}

TESS_API void DBPARSERRUN(TessParserEnv *env, const char *code) {
    on_env_void(env, kOnEnv, [&] {
        if (!code)
            raise(tess::engine::kErrStackEmpty);
        run_code(env, reinterpret_cast<const unsigned char *>(code));
    });
}

TESS_API void DBPARSERRESET(uint16_t handle) {
    TessParserEnv *env = env_of(handle);
    on_env_void(env, kOnEnv, [&] {
        for (int i = 0; i < env->stack_count && i < kStackItems; ++i)
            free_item(env->stack[i]);
        env->stack_count = 0;
        env->stack_floor = 0;
        env->low_water = 0;
        env->scratch_used = 0;
        env->scratch_mark = 0;
        // Items a failed host function had popped are gone with the run;
        // the locks and references they held go with them.
        for (uint16_t i = 0; i < env->var_count; ++i)
            block_release_all(env->vars[i].memory);
        purge_orphans();
        while (env->locks > 0)
            DBPARSERUNLOCKENV(handle);
    });
}

}  // extern "C"
