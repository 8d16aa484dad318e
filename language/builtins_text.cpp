// The text functions: LEN, SUBSTR, DESCEND, CHR, TRIM, SPACE, LTRIM, ASC,
// LEFT, RIGHT, LOWER, UPPER, AT, REPLICATE and FIRSTUP.
//
// Functions that return a part of their argument (SUBSTR, the trims, LEFT
// and RIGHT) share its storage instead of copying it.  Whatever the
// numbers given, a result never reaches outside the argument's bytes.

#include <algorithm>
#include <cstring>

#include "engine/record_access.h"
#include "language/builtins.h"
#include "language/value_blocks.h"

namespace tess::lang {

namespace {

// Letters of code page 1252, as names are scanned.
bool is_letter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    // From 0xC0 up the code page holds letters, except the multiplication sign (0xD7) and the
    // division sign (0xF7).
    if (c >= 0xC0)
        return c != 0xD7 && c != 0xF7;
    return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

bool is_letter_or_digit(unsigned char c) { return is_letter(c) || (c >= '0' && c <= '9'); }

// A count argument: truncated toward zero and kept to [0, limit].
size_t clamped_count(double value, size_t limit) {
    // Against a text of 5 bytes, 2.9 gives 2, 9 gives 5 and -3 gives 0. Testing the sign first
    // keeps a negative count from becoming a huge size_t.
    int32_t n = whole(value);
    if (n <= 0)
        return 0;
    return std::min(static_cast<size_t>(n), limit);
}

}  // namespace

// Pushes a text of n bytes and returns its storage, which the caller must fill: the item is on the
// stack before its bytes are set. A negative n counts as 0.
char *push_new_text(TessParserEnv *env, long n) {
    if (n > kLongestText)
        raise(engine::kErrStringTooLong);
    // Room on the stack is asked for before storage is taken, so a full stack leaves no storage
    // without an item to own it.
    need_room(env);
    Temp t = new_temp(env, static_cast<size_t>(std::max(n, 0L)));
    TessValueItem item{};
    item.origin = t.origin;
    item.type = 'C';
    item.data = t.data;
    item.length = static_cast<int16_t>(std::max(n, 0L));
    item.memory = t.memory;
    push_item(env, item);
    return t.data;
}

// Callers hand the decimals on to their result; decimals may be null when they are not wanted.
double pop_number(TessParserEnv *env, int *decimals) {
    Held x(pop_item(env));
    double v = number_of(env, *x);
    if (decimals)
        *decimals = x->decimals;
    return v;
}

// The caller must have checked that offset + n stays within the text, as nothing is checked here.
// Unless the text is a field reference, its item is taken out of the Held, which must not be used
// for the text afterwards.
void push_piece(TessParserEnv *env, Held &text, size_t offset, size_t n) {
    // A field's text is copied, and its own item stays with the caller's Held.
    if (text->origin >= 0) {
        push_copy(env, 'C', text->data + offset, n);
        return;
    }
    // Only data and length change; memory still names the whole block, so it can be freed as
    // before. For SUBSTR("ABCDEF", 3, 2) data moves on by 2 and length becomes 2.
    TessValueItem piece = text.release();
    piece.data = piece.data ? piece.data + offset : nullptr;
    piece.length = static_cast<int16_t>(n);
    if (piece.origin == -1) {
        // Still holds the variable's block, but is no longer the variable:
        // nothing can be stored through it.
        piece.index = -1;
        piece.array = 0;
    }
    push_item(env, piece);
}

// The result has exactly 8 characters, so callers may read fixed positions in it: a missing value
// gives blanks, a short one is padded and a longer one cut.
std::string date_text(const TessValueItem &item) {
    std::string d(8, ' ');
    if (item.data && item.length > 0)
        std::memcpy(d.data(), item.data, std::min<size_t>(8, static_cast<size_t>(item.length)));
    return d;
}

void bi_len(TessParserEnv *env) {
    Held x(pop_item(env));
    long n = 0;
    switch (x->type) {
    case 'C': n = static_cast<long>(text_size(*x)); break;
    // A memo is measured by the length its item carries; its text is not loaded here.
    case 'M': n = std::max<int16_t>(x->length, 0); break;
    case 'V': {
        size_t count = 0;
        elements_of(*x, &count);
        n = static_cast<long>(count);
        break;
    }
    default: raise(engine::kErrTypeMismatch);
    }
    push_number(env, static_cast<double>(n), 0);
}

void bi_substr2(TessParserEnv *env) {
    int64_t start = whole(pop_number(env));
    Held text = pop_text(env);
    int64_t length = static_cast<int64_t>(text_size(*text));
    // A start just past the end is allowed and gives an empty text: with "ABC", 4 yields nothing
    // and 5 raises.
    if (start > length + 1)
        raise(engine::kErrOutOfString);
    if (start < 1)
        raise(engine::kErrRange);
    push_piece(env, text, static_cast<size_t>(start - 1), static_cast<size_t>(length - start + 1));
}

void bi_substr3(TessParserEnv *env) {
    int64_t count = whole(pop_number(env));
    int64_t start = whole(pop_number(env));
    Held text = pop_text(env);
    int64_t length = static_cast<int64_t>(text_size(*text));
    if (start < 1 || count < 0)
        raise(engine::kErrRange);
    // Unlike LEFT, a count that runs past the end raises instead of being cut: in "ABCDE" from 4,
    // a count of 2 passes (3 + 2 = 5) and 3 does not. The 64-bit sum cannot overflow for two
    // 32-bit arguments.
    if (start - 1 + count > length)
        raise(engine::kErrOutOfString);
    push_piece(env, text, static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

void bi_descend(TessParserEnv *env) {
    Held x(pop_item(env));
    switch (x->type) {
    case 'C': {
        size_t n = text_size(*x);
        char *out = push_new_text(env, static_cast<long>(n));
        // Negating each byte modulo 256 turns the byte order round: 'A' (65) becomes 191 and 'B'
        // (66) becomes 190. A zero byte stays zero.
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<char>(-static_cast<unsigned char>(x->data[i]));
        return;
    }
    case 'L': push_logical(env, !logical_of(*x)); return;
    case 'N':
    case 'R': push_number(env, -number_of(env, *x), x->decimals); return;
    // Dates have no descending form here and raise like the remaining types.
    default: raise(engine::kErrTypeMismatch);
    }
}

void bi_chr(TessParserEnv *env) {
    // Codes outside 0 to 255 keep their low byte.
    const char c = static_cast<char>(whole(pop_number(env)) & 0xFF);
    push_copy(env, 'C', &c, 1);
}

void bi_trim(TessParserEnv *env) {
    Held text = pop_text(env);
    size_t n = text_size(*text);
    // Only blanks are trimmed, not tabs. Testing n first stops an all-blank text at length 0
    // before a byte ahead of it is read.
    while (n > 0 && text->data[n - 1] == ' ')
        --n;
    push_piece(env, text, 0, n);
}

void bi_space(TessParserEnv *env) {
    int32_t n = whole(pop_number(env));
    // A count that is too large raises here, before memset runs.
    char *out = push_new_text(env, std::max(n, 0));
    std::memset(out, ' ', static_cast<size_t>(std::max(n, 0)));
}

void bi_ltrim(TessParserEnv *env) {
    Held text = pop_text(env);
    size_t n = text_size(*text), skip = 0;
    while (skip < n && text->data[skip] == ' ')
        ++skip;
    // For an all-blank text skip equals n, which leaves an empty piece at its end.
    push_piece(env, text, skip, n - skip);
}

void bi_asc(TessParserEnv *env) {
    Held text = pop_text(env);
    // An empty text has no first byte: 0.
    int code = text_size(*text) ? static_cast<unsigned char>(text->data[0]) : 0;
    push_number(env, code, 0);
}

void bi_left(TessParserEnv *env) {
    // The count is kept as a double because its limit, the text's length, is known only once the
    // text below it is popped.
    double count = pop_number(env);
    Held text = pop_text(env);
    push_piece(env, text, 0, clamped_count(count, text_size(*text)));
}

void bi_right(TessParserEnv *env) {
    double count = pop_number(env);
    Held text = pop_text(env);
    size_t length = text_size(*text);
    size_t n = clamped_count(count, length);
    // RIGHT("ABCDE", 2) starts at offset 3; a count beyond the length gives the whole text from
    // offset 0.
    push_piece(env, text, length - n, n);
}

void bi_lower(TessParserEnv *env) {
    Held text = pop_text(env);
    size_t n = text_size(*text);
    // The letters go to a new text because the argument's bytes may still belong to a variable or
    // a field.
    char *out = push_new_text(env, static_cast<long>(n));
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(access::lower(static_cast<unsigned char>(text->data[i])));
}

void bi_upper(TessParserEnv *env) {
    Held text = pop_text(env);
    size_t n = text_size(*text);
    char *out = push_new_text(env, static_cast<long>(n));
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(access::upper(static_cast<unsigned char>(text->data[i])));
}

void bi_at(TessParserEnv *env) {
    // The text searched is the second argument and comes off first: AT("CD", "ABCD") is 3.
    Held hay = pop_text(env);
    Held needle = pop_text(env);
    size_t n = text_size(*needle), h = text_size(*hay);
    long position = 0;
    // An empty needle is found at 1, even in an empty text; 0 means not found.
    if (n == 0) {
        position = 1;
    } else if (n <= h) {
        const char *found = std::search(hay->data, hay->data + h, needle->data, needle->data + n);
        if (found != hay->data + h)
            position = static_cast<long>(found - hay->data) + 1;
    }
    push_number(env, static_cast<double>(position), 0);
}

// Only the first character is repeated: REPLICATE("AB", 3) gives "AAA".
void bi_replicate(TessParserEnv *env) {
    int32_t count = whole(pop_number(env));
    Held text = pop_text(env);
    // Without a first character there is nothing to repeat.
    long n = text_size(*text) ? std::max(count, 0) : 0;
    char fill = n ? text->data[0] : ' ';
    char *out = push_new_text(env, n);
    std::memset(out, fill, static_cast<size_t>(n));
}

void bi_firstup(TessParserEnv *env) {
    Held text = pop_text(env);
    size_t n = text_size(*text);
    char *out = push_new_text(env, static_cast<long>(n));
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(text->data[i]);
        // A character is lowered when a letter or digit stands before it, so any other character
        // starts a new word: "o'brien 2ND" becomes "O'Brien 2nd". Looking back into out works
        // because changing case leaves a letter a letter.
        bool lower = i > 0 && is_letter_or_digit(static_cast<unsigned char>(out[i - 1]));
        out[i] = static_cast<char>(lower ? access::lower(c) : access::upper(c));
    }
}

}  // namespace tess::lang
