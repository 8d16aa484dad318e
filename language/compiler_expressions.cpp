// The grammar levels from the statement down to the operand, loosest
// binding first; each level calls the next.
//
//   statement   target ":=" statement | or        (a lone ";" is empty)
//   or          and {OR and}
//   and         comparison {AND comparison}
//   comparison  sum {(> < = == >= <= <> # != $) sum}
//   sum         product {(+ -) product}
//   product     power {(* / %) power}
//   power       unary [(^ **) power]               right-associative
//   unary       [++ -- - ! NOT] primary            one prefix at most
//   primary     "(" statement ")" | operand
//
// A prefix operator binds tighter than every binary one: NOT A = B
// negates A, and -X^2 is (-X)^2.

#include <cstring>

#include "language/compiler.h"

namespace tess::lang {

namespace {

// The flag is only ever set here, so one numeric field anywhere in the compiled text leaves it on.
void note_field(TessParserEnv *env, const Token &t) {
    if (t.field_type == 'N')
        env->numeric_field = 1;
}

void emit_push_field(TessParserEnv *env, const Token &t) {
    note_field(env, t);
    emit_byte(env, kPushField);
    emit_u16(env, static_cast<uint16_t>(t.area));
    emit_u16(env, static_cast<uint16_t>(t.value));
}

// The target of an assignment: the variable forms create what is missing.
void emit_target(TessParserEnv *env, const Token &t) {
    switch (t.cls) {
    case kTokField: emit_push_field(env, t); break;
    case kTokMemVar:
        emit_byte(env, kPushVarNew);
        emit_name(env, t.text);
        break;
    default:
        emit_byte(env, kPushNameNew);
        emit_name(env, t.alias);
        emit_name(env, t.text);
        break;
    }
}

// The tokens that may stand left of ":="; statement reads ahead only for these.
bool is_reference(const Token &t) { return t.cls == kTokField || t.cls == kTokMemVar || t.cls == kTokName; }

void primary(TessParserEnv *env);

// Handles ":=" after an index, or after a reference deeper in an expression, where the reference
// was already pushed in its plain, non-creating form. The right side is a whole or_expression, so
// 1 + X := 2 + 3 adds 1 to the result of X := 5.
void postfix(TessParserEnv *env) {
    postfix_index(env);
    if (is_op(env, kOpAssign)) {
        scan(env);
        or_expression(env);
        emit_byte(env, kAssign);
    }
}

void operand(TessParserEnv *env) {
    // This refers to the live token, which scan replaces, so each case must emit what it needs
    // from t before scanning on.
    Token &t = env->cs.tok;
    switch (t.cls) {
    case kTokField:
        emit_push_field(env, t);
        scan(env);
        postfix(env);
        return;
    case kTokMemVar:
        emit_byte(env, kPushVar);
        emit_name(env, t.text);
        scan(env);
        postfix(env);
        return;
    case kTokName:
        emit_byte(env, kPushName);
        emit_name(env, t.alias);
        emit_name(env, t.text);
        scan(env);
        postfix(env);
        return;
    case kTokString:
        DBPARSEROBJECTSTRING(env, t.text, static_cast<int16_t>(std::strlen(t.text)));
        scan(env);
        return;
    case kTokLogical: {
        char letter[2] = {t.text[0], 0};
        DBPARSEROBJECTLOGICAL(env, letter);
        scan(env);
        return;
    }
    case kTokNumber: {
        double value = 0;
        uint8_t decimals = 0;
        STRTOFLOATPOINTLP(t.text, static_cast<int16_t>(std::strlen(t.text)), &value, &decimals);
        // The decimals travel with the constant because results derive theirs from the operands: a
        // sum takes the larger count, a product adds them.
        DBPARSEROBJECTNUMBER(env, value, decimals);
        scan(env);
        return;
    }
    // These five get the current token unscanned and must move past it themselves.
    case kTokCall: call_name(env); return;
    case kTokBlock: block(env); return;
    case kTokBreak: break_statement(env); return;
    case kTokContinue: continue_statement(env); return;
    case kTokReturn: return_statement(env); return;
    default: fail_at_token(env, engine::kErrKeyExpression);
    }
}

void primary(TessParserEnv *env) {
    DepthGuard depth(env);
    if (is_op(env, kOpOpen)) {
        scan(env);
        // Parentheses hold a full statement, so (X := 2) works as an operand. They emit no code;
        // grouping shows only in the order of what is emitted.
        required_statement(env);
        if (!is_op(env, kOpClose))
            fail_at_token(env, engine::kErrParenthesis);
        scan(env);
        return;
    }
    operand(env);
}

void unary(TessParserEnv *env) {
    // Zero means no prefix, so no opcode chosen below may be 0.
    uint8_t op = 0;
    if (is_op(env, kOpInc))
        op = kInc;
    else if (is_op(env, kOpDec))
        op = kDec;
    else if (is_op(env, kOpMinus))
        op = kNeg;
    else if (is_op(env, kOpNot))
        op = kNot;
    if (op)
        scan(env);
    // Calling primary rather than unary is what limits prefixes to one: a second one reaches
    // operand, which has no case for it.
    primary(env);
    if (op)
        emit_byte(env, op);
}

void power(TessParserEnv *env) {
    DepthGuard depth(env);
    unary(env);
    if (is_op(env, kOpPower)) {
        scan(env);
        // Recursing before emitting groups to the right: 2^3^2 emits 2, 3, 2, kPow, kPow, giving
        // 2^9 = 512 and not 8^2 = 64.
        power(env);
        emit_byte(env, kPow);
    }
}

void product(TessParserEnv *env) {
    power(env);
    // Emitting inside the loop groups to the left: 24 / 4 / 2 divides 24 by 4 first and gives 3.
    for (;;) {
        uint8_t op = is_op(env, kOpTimes) ? kMul : is_op(env, kOpSlash) ? kDiv : is_op(env, kOpPercent) ? kMod : 0;
        if (!op)
            return;
        scan(env);
        power(env);
        emit_byte(env, op);
    }
}

void sum(TessParserEnv *env) {
    product(env);
    for (;;) {
        uint8_t op = is_op(env, kOpPlus) ? kAdd : is_op(env, kOpMinus) ? kSub : 0;
        if (!op)
            return;
        scan(env);
        product(env);
        emit_byte(env, op);
    }
}

void comparison(TessParserEnv *env) {
    sum(env);
    for (;;) {
        if (is_op(env, kOpCompare)) {
            // The mask must be read before scan replaces the token. For 3 <= 5 the relation is 4
            // (less) and the mask 6, so 4 & 6 is non-zero and the result is true.
            uint8_t mask = static_cast<uint8_t>(env->cs.tok.value);
            scan(env);
            sum(env);
            emit_byte(env, kCompare);
            emit_byte(env, mask);
        } else if (is_op(env, kOpContains)) {
            // Operand order matters: op_contains looks for the left text within the right one.
            scan(env);
            sum(env);
            emit_byte(env, kContains);
        } else {
            return;
        }
    }
}

void and_expression(TessParserEnv *env) {
    comparison(env);
    // No jump is emitted, so the right side is evaluated even when the left is already false; the
    // same holds for OR.
    while (is_op(env, kOpAnd)) {
        scan(env);
        comparison(env);
        emit_byte(env, kAnd);
    }
}

}  // namespace

void or_expression(TessParserEnv *env) {
    and_expression(env);
    while (is_op(env, kOpOr)) {
        scan(env);
        and_expression(env);
        emit_byte(env, kOr);
    }
}

void postfix_index(TessParserEnv *env) {
    while (is_op(env, kOpBracket)) {
        scan(env);
        // Any statement may be an index, and the loop applies each further bracket to the element
        // the previous one gave.
        required_statement(env);
        if (!is_op(env, kOpBracketClose))
            fail_at_token(env, engine::kErrParenthesis);
        emit_byte(env, kIndex);
        scan(env);
    }
}

void statement(TessParserEnv *env) {
    DepthGuard depth(env);
    // The semicolon stays unread and nothing is emitted; value_statement relies on that to notice
    // an empty statement.
    if (is_op(env, kOpSemicolon))
        return;
    if (is_reference(env->cs.tok)) {
        // Read one token ahead for ":=", and put the scanner back when it
        // is not there.
        Token saved = env->cs.tok;
        // Nothing may be emitted before this look ahead, since a target and a plain read need
        // different push opcodes.
        scan(env);
        if (is_op(env, kOpAssign)) {
            // The target goes first because op_assign pops the value and then the target. It
            // pushes the target back, which lets X := Y := 5 hand 5 on to X.
            emit_target(env, saved);
            scan(env);
            required_statement(env);
            emit_byte(env, kAssign);
            return;
        }
        env->cs.tok = saved;
    }
    or_expression(env);
}

void required_statement(TessParserEnv *env) {
    if (is_op(env, kOpSemicolon))
        fail_at_token(env, engine::kErrKeyExpression);
    statement(env);
}

void value_statement(TessParserEnv *env) {
    // An unchanged code length means the statement was empty; emit_empty then supplies the code a
    // caller expecting a value needs.
    uint16_t start = code_length(env);
    statement(env);
    if (code_length(env) == start)
        emit_empty(env);
}

}  // namespace tess::lang
