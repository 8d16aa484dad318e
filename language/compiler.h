// The compiler's internal interface: the scanner, the emitter and the
// grammar levels, one function per level in the manner of a recursive
// descent parser.  Every error leaves through the environment's recovery
// point (LangError) with the message parameters filled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/record_access.h"
#include "language/opcodes.h"
#include "language/parser_env.h"

namespace tess::lang {

// ---- scanner.cpp ----------------------------------------------------
// Reads the next token into env->cs.tok, starting at tok.pos.
void scan(TessParserEnv *env);
bool is_op(const TessParserEnv *env, uint8_t op);
// The current token is a "," that the scanner left in place: consumes it.
bool take_comma(TessParserEnv *env);
// Nothing is left but white space and comments.
bool at_end_of_text(const TessParserEnv *env);
// A name that is compared as a word: an unresolved name, a bound field or
// a call name (ELSE, FUNCTION).
bool is_word(const TessParserEnv *env);
// The written name is the full name or, with at least four letters, a
// prefix of it.
bool abbreviates(const char *full, const char *written);

// ---- compile_errors.cpp ---------------------------------------------
// %D from the current token (from the source start when the token is at
// the end of the text).
[[noreturn]] void fail_at_token(TessParserEnv *env, int16_t code);
// %D from the start of the source.
[[noreturn]] void fail_from_start(TessParserEnv *env, int16_t code);
// %F = name; %D as fail_at_token, or from the start when from_start.
[[noreturn]] void fail_with_name(TessParserEnv *env, int16_t code, const char *name, bool from_start = false);

// ---- code_emit.cpp ----------------------------------------------------
void emit_byte(TessParserEnv *env, uint8_t b);
void emit_u16(TessParserEnv *env, uint16_t v);
void emit_name(TessParserEnv *env, const char *name);
uint16_t read_u16(const TessParserEnv *env, uint16_t pos);
// Emits op with a 16-bit operand holding link; returns the operand's
// position, so that it can be patched or threaded into a chain.
uint16_t emit_jump(TessParserEnv *env, uint8_t op, uint16_t link);
// Writes target - operand position into the jump operand at pos.
void patch_jump(TessParserEnv *env, uint16_t pos, uint16_t target);
// Patches every jump of a chain to target.
void patch_chain(TessParserEnv *env, uint16_t chain, uint16_t target);
void emit_constant(TessParserEnv *env, char type, uint8_t length, uint8_t decimals, const void *data);
void emit_number(TessParserEnv *env, double value, int decimals);
void emit_string(TessParserEnv *env, const char *text, int length);
void emit_logical(TessParserEnv *env, char letter);
void emit_empty(TessParserEnv *env);
// LOCAL or PARAM for each name, last first, DROP between, each linked
// into the local chain.
void emit_declarations(TessParserEnv *env, uint8_t op, const std::vector<std::string> &names);
// DELVAR for every declaration of the local chain newer than stop.
void emit_delvars(TessParserEnv *env, uint16_t stop);

inline uint16_t code_length(const TessParserEnv *env) { return env->cs.code_length; }

// ---- compiler_expressions.cpp ----------------------------------------
void statement(TessParserEnv *env);
// A statement that must yield a value: a lone ";" is an error here.
void required_statement(TessParserEnv *env);
// A statement whose value is the construct's: empty gives "".
void value_statement(TessParserEnv *env);
void or_expression(TessParserEnv *env);
// "[" index "]" after a reference or a call result.
void postfix_index(TessParserEnv *env);

// ---- compiler_constructs.cpp ----------------------------------------
void call_name(TessParserEnv *env);
void block(TessParserEnv *env);
void break_statement(TessParserEnv *env);
void continue_statement(TessParserEnv *env);
void return_statement(TessParserEnv *env);

// ---- compiler_calls.cpp ----------------------------------------------
void function_call(TessParserEnv *env);

// Bounds the grammar's recursion, so that deeply nested text ends in a
// compile error instead of exhausting the machine stack.
constexpr int kMaxDepth = 600;
struct DepthGuard {
    TessParserEnv *env;
    explicit DepthGuard(TessParserEnv *e) : env(e) {
        if (++env->cs.depth > kMaxDepth) {
            --env->cs.depth;
            fail_at_token(env, engine::kErrKeyExpression);
        }
    }
    ~DepthGuard() { --env->cs.depth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;
};

}  // namespace tess::lang
