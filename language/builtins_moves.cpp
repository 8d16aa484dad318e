// The table commands that move in a table or ask where it stands: TOP,
// SKIP, BOTTOM, GOTO, BOF, EOF, the seeks, SETRELATION, SETRANGE, RECNO,
// RECCOUNT, FIELDCOUNT and SEARCHKEY.  Those with an area argument work in
// that area and select back the one that was current.
//
// Keys (pop_key): a text's bytes, a date's 8 characters, a logical's
// letter.  The seeks take a number too and search for it as the index
// stores numbers, in the sortable form of the controlling index's width
// and decimals (DBFLOATSEEKDLL and its kin); a range and a key search
// compare key bytes over a length, which a number has none of (507).

#include <algorithm>
#include <string>

#include "language/builtins.h"
#include "tessdb.h"

namespace tess::lang {

namespace {

enum class Seek { Exact, GreaterOrEqual, LessOrEqual };

int16_t length_of(const std::string &bytes) { return static_cast<int16_t>(std::min<size_t>(bytes.size(), INT16_MAX)); }

// Seeks the key in the current area's controlling index and tells the
// end-of-file state after it.  An area without a table has nothing that
// could have been found: true, after the engine's report.
bool seek_here(TessParserEnv *env, const Key &k, Seek kind) {
    const uint16_t engine = env->engine;
    if (k.is_number) {
        switch (kind) {
        case Seek::Exact: DBFLOATSEEKDLL(engine, k.number); break;
        case Seek::GreaterOrEqual: DBFLOATGTESEEKDLL(engine, k.number); break;
        case Seek::LessOrEqual: DBFLOATLTESEEKDLL(engine, k.number); break;
        }
    } else {
        const char *bytes = k.bytes.data();
        int16_t n = length_of(k.bytes);
        switch (kind) {
        case Seek::Exact: DBMEMSEEKDLL(engine, bytes, n); break;
        case Seek::GreaterOrEqual: DBMEMGTESEEKDLL(engine, bytes, n); break;
        case Seek::LessOrEqual: DBMEMLTESEEKDLL(engine, bytes, n); break;
        }
    }
    if (!access::area_open(engine, access::current_area(engine)))
        return true;
    return DBEOFDLL(engine) != 0;
}

void seek_current(TessParserEnv *env, Seek kind) {
    Key k = pop_key(env, true);
    push_logical(env, seek_here(env, k, kind));
}

void seek_in_area(TessParserEnv *env, Seek kind) {
    Key k = pop_key(env, true);
    InArea in(env, pop_number(env));
    push_logical(env, !in.selected() || seek_here(env, k, kind));
}

// The range from low to high over the shorter of the two keys; two empty
// keys remove it.
void set_range(TessParserEnv *env, const Key &low, const Key &high) {
    int16_t n = std::min(length_of(low.bytes), length_of(high.bytes));
    DBSETRANGEDLL(env->engine, low.bytes.data(), high.bytes.data(), n);
}

// The first record whose key in index ndx (from 1) begins with the key,
// 0 for none and for an empty key.
double search_key(TessParserEnv *env, double ndx, const Key &k) {
    if (k.bytes.empty())
        return 0;
    return DBSEARCHKEYDLL(env->engine, zero_based(ndx), k.bytes.data(), length_of(k.bytes));
}

}  // namespace

void bi_top(TessParserEnv *env) {
    DBTOPDLL(env->engine);
    push_empty(env);
}

void bi_skip(TessParserEnv *env) {
    int32_t n = whole(pop_number(env));
    DBSKIPDLL(env->engine, n);
    push_empty(env);
}

void bi_bottom(TessParserEnv *env) {
    DBBOTTOMDLL(env->engine);
    push_empty(env);
}

void bi_bof(TessParserEnv *env) { push_logical(env, DBBOFDLL(env->engine) != 0); }

void bi_eof0(TessParserEnv *env) { push_logical(env, DBEOFDLL(env->engine) != 0); }

// With no such area there is no record either: true.
void bi_eof1(TessParserEnv *env) {
    InArea in(env, pop_number(env));
    push_logical(env, !in.selected() || DBEOFDLL(env->engine) != 0);
}

void bi_goto(TessParserEnv *env) {
    int32_t n = whole(pop_number(env));
    DBGOTODLL(env->engine, n);
    push_empty(env);
}

void bi_seek1(TessParserEnv *env) { seek_current(env, Seek::Exact); }
void bi_seek2(TessParserEnv *env) { seek_in_area(env, Seek::Exact); }
void bi_gteseek1(TessParserEnv *env) { seek_current(env, Seek::GreaterOrEqual); }
void bi_gteseek2(TessParserEnv *env) { seek_in_area(env, Seek::GreaterOrEqual); }
void bi_lteseek1(TessParserEnv *env) { seek_current(env, Seek::LessOrEqual); }
void bi_lteseek2(TessParserEnv *env) { seek_in_area(env, Seek::LessOrEqual); }

// The expression is the engine's to judge and to keep; an empty one
// removes the relation to area k.
void bi_setrelation(TessParserEnv *env) {
    int16_t child = zero_based(pop_number(env));
    Held text = pop_text(env);
    std::string expression = name_text(*text);
    DBRELATIONDLL(env->engine, expression.c_str(), child);
    push_empty(env);
}

void bi_setrange2(TessParserEnv *env) {
    Key high = pop_key(env, false);
    Key low = pop_key(env, false);
    set_range(env, low, high);
    push_empty(env);
}

void bi_setrange3(TessParserEnv *env) {
    Key high = pop_key(env, false);
    Key low = pop_key(env, false);
    InArea in(env, pop_number(env));
    if (in.selected())
        set_range(env, low, high);
    push_empty(env);
}

void bi_recno(TessParserEnv *env) { push_number(env, DBRECNODLL(env->engine), 0); }

void bi_reccount(TessParserEnv *env) { push_number(env, DBRECCOUNTDLL(env->engine), 0); }

void bi_fieldcount(TessParserEnv *env) { push_number(env, DBFIELDCOUNTDLL(env->engine), 0); }

void bi_searchkey2(TessParserEnv *env) {
    Key k = pop_key(env, false);
    double ndx = pop_number(env);
    push_number(env, search_key(env, ndx, k), 0);
}

void bi_searchkey3(TessParserEnv *env) {
    Key k = pop_key(env, false);
    double ndx = pop_number(env);
    InArea in(env, pop_number(env));
    push_number(env, in.selected() ? search_key(env, ndx, k) : 0, 0);
}

}  // namespace tess::lang
