// Function calls: the argument list, then resolution in three steps: the
// functions defined in the text itself (newest first, exact name and
// count), the host's compile callback, and the built-in table, where a
// name of four letters or more reaches the first entry it abbreviates
// whose count fits.

#include <cstring>

#include "language/builtin_table.h"
#include "language/compiler.h"

namespace tess::lang {

namespace {

bool resolve_in_code(TessParserEnv *env, const char *name, int argc) {
    for (uint16_t p = env->cs.function_chain; p; p = read_u16(env, p)) {
        const char *fname = reinterpret_cast<const char *>(env->code + p + 3);
        if (env->code[p + 2] != argc || std::strcmp(fname, name) != 0)
            continue;
        uint16_t target = static_cast<uint16_t>(p + 3 + std::strlen(fname) + 1);
        uint16_t at = code_length(env);
        emit_byte(env, kCallFunc);
        // The offset counts from the operation code, not the operand.
        emit_u16(env, 0);
        int offset = static_cast<int>(target) - static_cast<int>(at);
        uint16_t operand = static_cast<uint16_t>(at + 1);
        env->code[operand] = static_cast<unsigned char>(offset & 0xFF);
        env->code[operand + 1] = static_cast<unsigned char>((offset >> 8) & 0xFF);
        return true;
    }
    return false;
}

bool resolve_host(TessParserEnv *env, const char *name, int argc) {
    if (!env->compile_callback)
        return false;
    // The host gets its own copy: it may compile other text meanwhile.
    char copy[kFunctionNameChars + 1];
    std::strcpy(copy, name);
    int16_t id = env->compile_callback(env, copy, static_cast<int16_t>(argc));
    if (id < 0)
        return false;
    emit_byte(env, kCallHost);
    emit_u16(env, static_cast<uint16_t>(id));
    return true;
}

void resolve_builtin(TessParserEnv *env, const char *name, int argc) {
    int last = -1;
    for (int i = 0; i < kBuiltinCount; ++i) {
        const Builtin &b = kBuiltins[i];
        if (!abbreviates(b.name, name))
            continue;
        last = i;
        if (b.argc != argc && b.argc != kVariadic)
            continue;
        if (b.argc == kVariadic)
            emit_number(env, argc, 0);
        emit_byte(env, kCallBuiltin);
        emit_u16(env, static_cast<uint16_t>(i));
        return;
    }
    if (last >= 0)
        fail_with_name(env, argc < kBuiltins[last].argc ? engine::kErrTooFewArguments : engine::kErrTooManyArguments,
                       name);
    fail_with_name(env, engine::kErrFunction, name, true);
}

}  // namespace

void function_call(TessParserEnv *env) {
    char name[kTokenBytes];
    std::strcpy(name, env->cs.tok.text);
    scan(env);  // "("
    scan(env);
    int argc = 0;
    if (!is_op(env, kOpClose)) {
        for (;;) {
            required_statement(env);
            ++argc;
            if (take_comma(env))
                continue;
            if (!is_op(env, kOpClose))
                fail_at_token(env, engine::kErrKeyExpression);
            break;
        }
    }
    // No function has a longer name, and the host is promised at most 31
    // characters.
    if (std::strlen(name) > static_cast<size_t>(kFunctionNameChars))
        fail_with_name(env, engine::kErrFunction, name, true);
    if (!resolve_in_code(env, name, argc) && !resolve_host(env, name, argc))
        resolve_builtin(env, name, argc);
    scan(env);
    // A call's value may be an array, and indexing it is as natural as
    // indexing a variable.
    postfix_index(env);
}

}  // namespace tess::lang
