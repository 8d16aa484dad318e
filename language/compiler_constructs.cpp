// The keyword constructs: IF, WHILE, FOR, LOCAL and PARAMETERS, blocks
// with their FUNCTION sections, and BREAK, CONTINUE and RETURN.
//
// Jumps whose target is not known yet are threaded into chains through
// their own operands (each holds the position of the previous member's
// operand, 0 ending it) and patched when the target is reached.

#include <cstring>
#include <string>
#include <vector>

#include "language/compiler.h"
#include "language/recovery.h"

namespace tess::lang {

namespace {

// The loop context that WHILE and FOR replace and put back.
struct LoopContext {
    int16_t in_loop;
    uint16_t break_chain, continue_chain, loop_local_chain;
};

LoopContext enter_loop(TessParserEnv *env) {
    CompileState &cs = env->cs;
    LoopContext saved{cs.in_loop, cs.break_chain, cs.continue_chain, cs.loop_local_chain};
    cs.in_loop = 1;
    cs.break_chain = 0;
    cs.continue_chain = 0;
    cs.loop_local_chain = cs.local_chain;
    return saved;
}

void leave_loop(TessParserEnv *env, const LoopContext &saved, uint16_t exit, uint16_t again) {
    CompileState &cs = env->cs;
    patch_chain(env, cs.break_chain, exit);
    patch_chain(env, cs.continue_chain, again);
    cs.in_loop = saved.in_loop;
    cs.break_chain = saved.break_chain;
    cs.continue_chain = saved.continue_chain;
    cs.loop_local_chain = saved.loop_local_chain;
}

// After a call name the scanner stands on "(": step over it.
void open_paren(TessParserEnv *env) {
    scan(env);
    scan(env);
}

void close_paren(TessParserEnv *env) {
    if (!is_op(env, kOpClose))
        fail_at_token(env, engine::kErrParenthesis);
}

// An optional "(" value ")" after BREAK or RETURN; "" when there is none.
void optional_value(TessParserEnv *env) {
    scan(env);
    if (!is_op(env, kOpOpen)) {
        emit_empty(env);
        return;
    }
    scan(env);
    if (is_op(env, kOpClose)) {
        emit_empty(env);
    } else {
        required_statement(env);
        close_paren(env);
    }
    scan(env);
}

// The names of a LOCAL, PARAMETERS or FUNCTION header list up to ")",
// each cut to the length a variable keeps.  The scanner stands on the
// first token after "(".
std::vector<std::string> name_list(TessParserEnv *env) {
    std::vector<std::string> names;
    if (is_op(env, kOpClose))
        return names;
    for (;;) {
        const Token &t = env->cs.tok;
        if (t.cls != kTokField && t.cls != kTokMemVar && t.cls != kTokName)
            fail_at_token(env, engine::kErrParenthesis);
        names.emplace_back(t.text, strnlen(t.text, kVarNameChars));
        scan(env);
        if (take_comma(env))
            continue;
        close_paren(env);
        return names;
    }
}

void if_construct(TessParserEnv *env) {
    open_paren(env);
    required_statement(env);
    close_paren(env);
    uint16_t to_else = emit_jump(env, kJumpFalse, 0);
    scan(env);
    value_statement(env);
    if (is_op(env, kOpSemicolon))
        scan(env);
    uint16_t to_end = emit_jump(env, kJump, 0);
    patch_jump(env, to_else, code_length(env));
    // ELSE is matched exactly; any other word stays for whoever is next.
    if (is_word(env) && std::strcmp(env->cs.tok.text, "ELSE") == 0) {
        scan(env);
        value_statement(env);
    } else {
        emit_empty(env);
    }
    patch_jump(env, to_end, code_length(env));
}

void while_construct(TessParserEnv *env) {
    LoopContext saved = enter_loop(env);
    open_paren(env);
    emit_empty(env);  // the value of a loop that never runs
    uint16_t head = code_length(env);
    required_statement(env);
    close_paren(env);
    uint16_t test = emit_jump(env, kLoopTest, 0);
    scan(env);
    value_statement(env);
    patch_jump(env, emit_jump(env, kJump, 0), head);
    uint16_t exit = code_length(env);
    patch_jump(env, test, exit);
    leave_loop(env, saved, exit, head);
}

// Expressions separated by "," with DROP between; "" when the list is
// empty, that is when the scanner stands on end.
void expression_list(TessParserEnv *env, uint8_t end) {
    if (is_op(env, end)) {
        emit_empty(env);
        return;
    }
    required_statement(env);
    while (take_comma(env)) {
        emit_byte(env, kDrop);
        required_statement(env);
    }
}

void for_construct(TessParserEnv *env) {
    LoopContext saved = enter_loop(env);
    open_paren(env);
    expression_list(env, kOpSemicolon);
    if (!is_op(env, kOpSemicolon))
        fail_at_token(env, engine::kErrParenthesis);
    scan(env);
    uint16_t condition = code_length(env);
    if (is_op(env, kOpSemicolon))
        emit_logical(env, 'T');
    else
        required_statement(env);
    if (!is_op(env, kOpSemicolon))
        fail_at_token(env, engine::kErrParenthesis);
    uint16_t test = emit_jump(env, kLoopTest, 0);
    uint16_t to_body = emit_jump(env, kJump, 0);
    uint16_t step = code_length(env);
    emit_byte(env, kDrop);
    scan(env);
    expression_list(env, kOpClose);
    close_paren(env);
    patch_jump(env, emit_jump(env, kJump, 0), condition);
    patch_jump(env, to_body, code_length(env));
    scan(env);
    value_statement(env);
    patch_jump(env, emit_jump(env, kJump, 0), step);
    uint16_t exit = code_length(env);
    patch_jump(env, test, exit);
    leave_loop(env, saved, exit, step);
}

void declaration(TessParserEnv *env, bool parameters) {
    CompileState &cs = env->cs;
    const char *keyword = parameters ? "PARAMETERS" : "LOCAL";
    if (!cs.in_block || (parameters && cs.in_function_body))
        fail_at_token(env, engine::kErrMisplacedDeclaration);
    open_paren(env);
    std::vector<std::string> names = name_list(env);
    if (names.empty())
        fail_with_name(env, engine::kErrTooFewArguments, keyword);
    emit_declarations(env, parameters ? kParam : kLocal, names);
    if (parameters)
        cs.param_count = static_cast<int16_t>(cs.param_count + names.size());
    scan(env);
}

bool at_function_word(const TessParserEnv *env) {
    return is_word(env) && env->cs.tok.cls != kTokCall && abbreviates("FUNCTION", env->cs.tok.text);
}

// One FUNCTION name(parameters) body, laid down as its record and code.
void function_definition(TessParserEnv *env) {
    CompileState &cs = env->cs;
    scan(env);
    if (cs.tok.cls != kTokCall || std::strlen(cs.tok.text) > static_cast<size_t>(kFunctionNameChars))
        fail_at_token(env, engine::kErrKeyExpression);
    char name[kFunctionNameChars + 1];
    std::strcpy(name, cs.tok.text);
    // Made the chain head before its body, so that it can call itself.
    uint16_t record = code_length(env);
    emit_u16(env, cs.function_chain);
    cs.function_chain = record;
    uint16_t count_at = code_length(env);
    emit_byte(env, 0);
    emit_name(env, name);
    open_paren(env);
    std::vector<std::string> params = name_list(env);
    if (params.size() > 255)
        fail_with_name(env, engine::kErrTooManyArguments, name);

    CompileState outer = cs;
    cs.local_chain = 0;
    cs.return_chain = 0;
    if (params.empty())
        emit_empty(env);
    else
        emit_declarations(env, kParam, params);
    emit_byte(env, kDrop);
    env->code[count_at] = static_cast<unsigned char>(params.size());
    // The body is a function of its own: no block around it, and no loop
    // for a BREAK to leave, wherever the function is called from.
    cs.in_block = 0;
    cs.in_loop = 0;
    cs.break_chain = 0;
    cs.continue_chain = 0;
    cs.loop_local_chain = 0;
    cs.in_function_body = true;
    scan(env);
    uint16_t body = code_length(env);
    value_statement(env);
    bool body_is_block = cs.last_block_start == body && cs.last_block_end == code_length(env);
    if (!body_is_block)
        emit_byte(env, kDetach);
    emit_delvars(env, 0);
    patch_chain(env, cs.return_chain, code_length(env));
    emit_byte(env, kEnd);

    cs.local_chain = outer.local_chain;
    cs.return_chain = outer.return_chain;
    cs.in_block = outer.in_block;
    cs.in_loop = outer.in_loop;
    cs.break_chain = outer.break_chain;
    cs.continue_chain = outer.continue_chain;
    cs.loop_local_chain = outer.loop_local_chain;
    cs.in_function_body = outer.in_function_body;
    cs.param_count = outer.param_count;
}

void function_section(TessParserEnv *env) {
    uint16_t over = emit_jump(env, kJump, 0);
    do {
        function_definition(env);
        while (is_op(env, kOpSemicolon))
            scan(env);
    } while (at_function_word(env));
    patch_jump(env, over, code_length(env));
}

// The DELVARs that leaving a loop early owes: whatever was declared since
// the loop began would otherwise stay behind, one more on every pass.
void leave_loop_scope(TessParserEnv *env, bool detach) {
    CompileState &cs = env->cs;
    if (cs.local_chain == cs.loop_local_chain)
        return;
    if (detach)
        emit_byte(env, kDetach);
    emit_delvars(env, cs.loop_local_chain);
}

}  // namespace

void call_name(TessParserEnv *env) {
    const char *name = env->cs.tok.text;
    if (!std::strcmp(name, "IF"))
        return if_construct(env);
    if (!std::strcmp(name, "FOR"))
        return for_construct(env);
    if (abbreviates("WHILE", name))
        return while_construct(env);
    if (abbreviates("LOCAL", name))
        return declaration(env, false);
    if (abbreviates("PARAMETERS", name))
        return declaration(env, true);
    function_call(env);
}

void block(TessParserEnv *env) {
    CompileState &cs = env->cs;
    uint16_t start = code_length(env);
    uint16_t saved_local = cs.local_chain;
    int16_t saved_in_block = cs.in_block;
    uint16_t saved_functions = cs.function_chain;
    scan(env);
    if (at_function_word(env))
        function_section(env);
    cs.in_block = 1;
    uint16_t statements = code_length(env);
    if (!is_op(env, kOpBlockClose)) {
        if (at_end_of_text(env))
            fail_at_token(env, engine::kErrParenthesis);
        statement(env);
        for (;;) {
            while (is_op(env, kOpSemicolon))
                scan(env);
            if (is_op(env, kOpBlockClose))
                break;
            if (at_end_of_text(env))
                fail_at_token(env, engine::kErrParenthesis);
            // Only between two values: a first statement that was a lone
            // ";" left nothing to drop.
            if (code_length(env) != statements)
                emit_byte(env, kDrop);
            statement(env);
        }
    }
    if (code_length(env) == statements)
        emit_empty(env);
    emit_byte(env, kDetach);
    emit_delvars(env, saved_local);
    cs.local_chain = saved_local;
    cs.in_block = saved_in_block;
    cs.function_chain = saved_functions;
    cs.last_block_start = start;
    cs.last_block_end = code_length(env);
    scan(env);
}

void break_statement(TessParserEnv *env) {
    if (!env->cs.in_loop)
        fail_at_token(env, engine::kErrMisplacedBreak);
    optional_value(env);
    leave_loop_scope(env, true);
    env->cs.break_chain = emit_jump(env, kJump, env->cs.break_chain);
}

void continue_statement(TessParserEnv *env) {
    if (!env->cs.in_loop)
        fail_at_token(env, engine::kErrMisplacedBreak);
    scan(env);
    if (is_op(env, kOpOpen)) {
        scan(env);
        close_paren(env);
        scan(env);
    }
    emit_empty(env);
    leave_loop_scope(env, false);
    env->cs.continue_chain = emit_jump(env, kJump, env->cs.continue_chain);
}

void return_statement(TessParserEnv *env) {
    optional_value(env);
    emit_byte(env, kDetach);
    emit_delvars(env, 0);
    env->cs.return_chain = emit_jump(env, kJump, env->cs.return_chain);
}

}  // namespace tess::lang
