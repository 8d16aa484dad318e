// The scanner: one token per request, from the environment's scanning
// position.  Names and literals are copied into the 128-byte token text,
// so anything longer is refused here, before it is copied.

#include <cstring>

#include "language/compiler.h"
#include "language/recovery.h"

namespace tess::lang {

namespace {

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// What ends a name or a number.  "#", "$", ".", "'" and '"' do not, so
// A#B is one name.
bool is_delimiter(unsigned char c) {
    // The zero byte counts as a delimiter, so run_length stops at the end of the text.
    if (c == 0 || c == '\t' || c == '\n' || c == '\r')
        return true;
    return std::strchr(" +-/*%^=()!<>,:;[]{}", c) != nullptr;
}

// Letters of the ANSI character set: the Latin ones, and the accented
// ones of code page 1252, which users' field names may contain.
bool is_letter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented
    // letters of the code page.
    if (c >= 0xC0)
        return c != 0xD7 && c != 0xF7;
    return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

const unsigned char *skip_space(const unsigned char *p) {
    while (is_space(*p))
        ++p;
    return p;
}

// Copies n upper-cased bytes into the token text; the caller has checked
// that n fits.
void copy_upper(char *to, const unsigned char *from, size_t n) {
    // Writes n + 1 bytes, so n may be at most kTokenBytes - 1; the callers refuse n >=
    // kTokenBytes.
    for (size_t i = 0; i < n; ++i)
        to[i] = static_cast<char>(access::upper(from[i]));
    to[n] = 0;
}

// Counts the bytes up to the next delimiter: 3 for "A#B+1", 0 when p already stands on a delimiter
// or at the end of the text.
size_t run_length(const unsigned char *p) {
    size_t n = 0;
    while (!is_delimiter(p[n]))
        ++n;
    return n;
}

// An operator token carries its code in text[0], where is_op reads it back. The mask matters for
// kOpCompare: it combines kGreater, kLess and kEqual, so one code covers every comparison.
void set_operator(Token &t, uint8_t op, int16_t mask = 0) {
    t.cls = kTokOperator;
    t.text[0] = static_cast<char>(op);
    t.text[1] = 0;
    t.value = mask;
}

// Turns the token into a field reference by area and field number. The name stays in t.text, and
// t.alias is left to the caller.
void bind_field(TessParserEnv *env, Token &t, int area, int field) {
    access::FieldDesc f;
    access::describe_field(env->engine, area, field, &f);
    t.cls = kTokField;
    t.area = static_cast<int16_t>(area);
    t.value = static_cast<int16_t>(field);
    t.field_type = f.type;
}

// alias->name: the name after the arrow decides what the whole is.
void scan_alias_reference(TessParserEnv *env, const unsigned char *after_arrow) {
    Token &t = env->cs.tok;
    // The alias is still in t.text, where scan_identifier put it. It must be checked and moved out
    // before the field name is copied over it, and its terminating zero has to fit as well.
    if (std::strlen(t.text) >= static_cast<size_t>(kAliasBytes))
        fail_at_token(env, engine::kErrKeyExpression);
    std::strcpy(t.alias, t.text);
    const unsigned char *p = skip_space(after_arrow);
    size_t n = run_length(p);
    // Zero means the arrow is followed by a delimiter or by the end of the text, as in "A->+1".
    if (n == 0 || n >= static_cast<size_t>(kTokenBytes))
        fail_at_token(env, engine::kErrKeyExpression);
    copy_upper(t.text, p, n);
    t.pos = reinterpret_cast<const char *>(p + n);
    // Tested before the search for an area, so M-> means a memory variable even if a table has the
    // alias M. The text is already upper-cased, so m-> works too.
    if (std::strcmp(t.alias, "M") == 0) {
        t.cls = kTokMemVar;
        t.alias[0] = 0;
        return;
    }
    int area = access::area_of_alias(env->engine, t.alias);
    if (area < 0) {
        // Not open now: looked up again by name at every run.
        t.cls = kTokName;
        return;
    }
    // The alias names an open table, so a missing field is an error at once, unlike an alias that
    // is not open.
    int field = access::find_field(env->engine, area, t.text);
    if (field < 0) {
        access::set_message_F(std::string(t.text).substr(0, 16));
        access::set_message_table(env->engine, area);
        raise(engine::kErrNoSuchField);
    }
    // The area number now says which table is meant. This binding is made outside index mode too,
    // because the alias fixes the table whichever one is current.
    t.alias[0] = 0;
    bind_field(env, t, area, field);
}

void scan_identifier(TessParserEnv *env, const unsigned char *p) {
    Token &t = env->cs.tok;
    size_t n = run_length(p);
    if (n >= static_cast<size_t>(kTokenBytes))
        fail_at_token(env, engine::kErrKeyExpression);
    copy_upper(t.text, p, n);
    // "-" is a delimiter, so for "A->B" the run is just "A" and the arrow is found here. Spaces
    // may stand before the arrow, but not inside it.
    const unsigned char *after = skip_space(p + n);
    t.pos = reinterpret_cast<const char *>(after);
    if (after[0] == '-' && after[1] == '>') {
        scan_alias_reference(env, after + 2);
        return;
    }
    // Reserved words are tested after the arrow and before the "(": NOT->X is an alias reference,
    // while NOT(X) is the operator and not a call.
    const char *w = t.text;
    if (!std::strcmp(w, "NOT"))
        return set_operator(t, kOpNot);
    if (!std::strcmp(w, "AND"))
        return set_operator(t, kOpAnd);
    if (!std::strcmp(w, "OR"))
        return set_operator(t, kOpOr);
    if (!std::strcmp(w, "TRUE") || !std::strcmp(w, "FALSE")) {
        t.cls = kTokLogical;
        // Cuts the word to "T" or "F", the same form scan_dotted gives .T. and .F.
        t.text[1] = 0;
        return;
    }
    if (!std::strcmp(w, "BREAK")) {
        t.cls = kTokBreak;
        return;
    }
    if (!std::strcmp(w, "CONTINUE")) {
        t.cls = kTokContinue;
        return;
    }
    if (!std::strcmp(w, "RETURN")) {
        t.cls = kTokReturn;
        return;
    }
    // The "(" is not consumed; it comes back as the next token.
    if (*after == '(') {
        t.cls = kTokCall;
        return;
    }
    t.cls = kTokName;
    // Only an index key binds a bare name now: everywhere else the same
    // code must follow whichever table is current when it runs.
    if (env->index_mode) {
        int area = access::current_area(env->engine);
        // With no current area, or no such field in it, the token stays a plain name and no error
        // is raised.
        int field = area >= 0 ? access::find_field(env->engine, area, t.text) : -1;
        if (field >= 0)
            bind_field(env, t, area, field);
    }
}

void scan_dotted(TessParserEnv *env, const unsigned char *p) {
    Token &t = env->cs.tok;
    size_t n = run_length(p);
    if (n >= static_cast<size_t>(kTokenBytes))
        fail_at_token(env, engine::kErrKeyExpression);
    copy_upper(t.text, p, n);
    t.pos = reinterpret_cast<const char *>(p + n);
    const char *w = t.text;
    if (!std::strcmp(w, ".T.") || !std::strcmp(w, ".F.")) {
        t.cls = kTokLogical;
        // w points into t.text, so the letter must be taken from w[1] before the zero is written
        // over it.
        t.text[0] = w[1];
        t.text[1] = 0;
    } else if (!std::strcmp(w, ".NOT.")) {
        set_operator(t, kOpNot);
    } else if (!std::strcmp(w, ".AND.")) {
        set_operator(t, kOpAnd);
    } else if (!std::strcmp(w, ".OR.")) {
        set_operator(t, kOpOr);
    } else {
        // Only the text is kept, such as "1.5"; its numeric value is not worked out here.
        t.cls = kTokNumber;
    }
}

}  // namespace

void scan(TessParserEnv *env) {
    Token &t = env->cs.tok;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(t.pos);
    for (;;) {
        p = skip_space(p);
        if (p[0] == '/' && p[1] == '*') {
            const char *end = std::strstr(reinterpret_cast<const char *>(p + 2), "*/");
            // A comment with no end runs to the end of the text.
            p = end ? reinterpret_cast<const unsigned char *>(end + 2)
                    : p + std::strlen(reinterpret_cast<const char *>(p));
            continue;
        }
        break;
    }
    t.start = reinterpret_cast<const char *>(p);
    // Until a token is recognised, t.pos stays on its first character. take_comma and
    // at_end_of_text rely on this to see what stopped the scan.
    t.pos = t.start;
    t.cls = kTokNone;
    t.area = 0;
    t.value = 0;
    t.field_type = 0;
    t.text[0] = 0;
    t.alias[0] = 0;
    unsigned char c = *p;
    if (c == 0)
        return;
    if (c == '"' || c == '\'') {
        // The literal ends at the same kind of quote that opened it, so 'a"b' holds a double
        // quote. There is no escape character, and the bytes keep their case.
        const unsigned char *q = p + 1;
        while (*q && *q != c)
            ++q;
        if (!*q)
            fail_from_start(env, engine::kErrUnterminatedString);
        // Leaves out both quotes: for "abc", q - p is 4 and n is 3. An empty literal gives 0 and
        // is still a string token.
        size_t n = static_cast<size_t>(q - p - 1);
        // The constant's length is one byte read as a signed value.
        if (n >= static_cast<size_t>(kTokenBytes))
            fail_at_token(env, engine::kErrKeyExpression);
        std::memcpy(t.text, p + 1, n);
        t.text[n] = 0;
        t.cls = kTokString;
        t.pos = reinterpret_cast<const char *>(q + 1);
        return;
    }
    // c is not zero, so p[1] is at worst the terminating zero.
    const unsigned char next = p[1];
    size_t used = 1;
    switch (c) {
    // The longer operator wins: "A--1" reads as A, kOpDec, 1, while "A- -1" gives two kOpMinus.
    case '+':
        if (next == '+') {
            set_operator(t, kOpInc);
            used = 2;
        } else {
            set_operator(t, kOpPlus);
        }
        break;
    case '-':
        if (next == '-') {
            set_operator(t, kOpDec);
            used = 2;
        } else {
            set_operator(t, kOpMinus);
        }
        break;
    case '*':
        if (next == '*') {
            set_operator(t, kOpPower);
            used = 2;
        } else {
            set_operator(t, kOpTimes);
        }
        break;
    case '/':
    // For these characters the operator code is the character itself.
    case '%':
    case '^':
    case '(':
    case ')':
    case '[':
    case ']':
    case ';':
    case '}': set_operator(t, c); break;
    // "#", "<>" and "!=" all give the same mask, greater or less, meaning not equal.
    case '#': set_operator(t, kOpCompare, kGreater | kLess); break;
    case '$': set_operator(t, kOpContains); break;
    case '{': t.cls = kTokBlock; break;
    case '>':
        if (next == '=') {
            set_operator(t, kOpCompare, kGreater | kEqual);
            used = 2;
        } else {
            set_operator(t, kOpCompare, kGreater);
        }
        break;
    case '<':
        if (next == '=') {
            set_operator(t, kOpCompare, kLess | kEqual);
            used = 2;
        } else if (next == '>') {
            set_operator(t, kOpCompare, kGreater | kLess);
            used = 2;
        } else {
            set_operator(t, kOpCompare, kLess);
        }
        break;
    case '=':
        set_operator(t, kOpCompare, kEqual);
        if (next == '=')
            used = 2;
        break;
    case '!':
        if (next == '=') {
            set_operator(t, kOpCompare, kGreater | kLess);
            used = 2;
        } else {
            set_operator(t, kOpNot);
        }
        break;
    case ':':
        if (next == '=') {
            set_operator(t, kOpAssign);
            used = 2;
        } else {
            set_operator(t, kOpColon);
        }
        break;
    default:
        // Both helpers set t.pos themselves, so this branch returns without reaching the common
        // advance below.
        if (is_letter(c) || c == '_') {
            scan_identifier(env, p);
        } else if (is_digit(c) || c == '.') {
            scan_dotted(env, p);
        }
        // Anything else (",") is no token and stays where it is: argument
        // and declaration lists look for their "," in the text itself.
        return;
    }
    t.pos = reinterpret_cast<const char *>(p + used);
}

bool is_op(const TessParserEnv *env, uint8_t op) {
    const Token &t = env->cs.tok;
    // The class is checked first because a string token may begin with the same byte. The cast
    // keeps codes above 127 equal where char is signed.
    return t.cls == kTokOperator && static_cast<uint8_t>(t.text[0]) == op;
}

bool take_comma(TessParserEnv *env) {
    Token &t = env->cs.tok;
    // A comma leaves kTokNone with t.pos on it. If it is not there, nothing changes; if it is, the
    // token after it becomes the current one.
    if (t.cls != kTokNone || *t.pos != ',')
        return false;
    ++t.pos;
    scan(env);
    return true;
}

bool at_end_of_text(const TessParserEnv *env) {
    const Token &t = env->cs.tok;
    // kTokNone alone is not enough, since a comma or an unknown character gives it too.
    return t.cls == kTokNone && *t.pos == 0;
}

bool is_word(const TessParserEnv *env) {
    const Token &t = env->cs.tok;
    // A name that still has its alias is a reference to a table not open now, so it does not count
    // as a word.
    return (t.cls == kTokName && !t.alias[0]) || t.cls == kTokField || t.cls == kTokCall;
}

bool abbreviates(const char *full, const char *written) {
    size_t n = std::strlen(written);
    // Fewer than four letters must match exactly: for "FUNCTION", "FUNC" is accepted but "FUN" is
    // not. Case matters here, which suits the upper-cased token text.
    if (n < 4)
        return std::strcmp(full, written) == 0;
    return n <= std::strlen(full) && std::strncmp(full, written, n) == 0;
}

}  // namespace tess::lang
