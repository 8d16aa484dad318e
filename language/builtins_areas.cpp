// The table commands on work areas and their tables: SELECT, USE with its
// alias variable, INDEX, USEINDEX, PACK, PACKMEMO, ZAP, REINDEX, LOCK,
// UNLOCK and EXCLUSIVE; and what every table command shares (the area
// argument, names and keys).
//
// USE names the area it opened by a variable of the area's alias holding
// the area's number, so that SELECT(CLIENT) returns to it.  A second table
// under an alias whose variable exists already is error 529.
//
// Names for the engine: a table's name and an index list fit 256 bytes,
// the name of an index to build 64 (see fit_name: refused when longer, not
// cut).  An alias is passed as it is: the engine keeps 32 characters of it.

#include <algorithm>
#include <cstring>
#include <string>

#include "language/builtins.h"
#include "tessdb.h"

namespace tess::lang {

// ---- shared by the table commands -------------------------------------

int16_t zero_based(double k) {
    int64_t n = static_cast<int64_t>(whole(k)) - 1;
    return static_cast<int16_t>(std::clamp<int64_t>(n, INT16_MIN, INT16_MAX));
}

InArea::InArea(TessParserEnv *env, double k) : engine_(env->engine), previous_(DBAREADLL(env->engine)) {
    int16_t target = zero_based(k);
    if (target == previous_) {
        selected_ = true;
        return;
    }
    DBSELECTDLL(engine_, target);
    selected_ = DBAREADLL(engine_) == target;
}

InArea::~InArea() {
    if (DBAREADLL(engine_) == previous_)
        return;
    // Selecting is an operation of its own that clears the result code;
    // the caller is to see the outcome of the work done in the area.
    int16_t result = DBGETRESULTDLL(engine_);
    DBSELECTDLL(engine_, previous_);
    DBSETRESULTDLL(engine_, result);
}

std::string name_text(const TessValueItem &item) {
    std::string text(item.data ? item.data : "", text_size(item));
    return std::string(text.c_str());
}

bool fit_name(TessParserEnv *env, std::string &name, size_t buffer, int16_t code) {
    if (name.size() < buffer) {
        access::upper_in_place(name.data());
        return true;
    }
    constexpr size_t kShown = 64;
    access::set_message_D(name.substr(0, kShown));
    access::set_message_I(name.substr(0, kShown));
    access::report(env->engine, code, access::kReportExecute);
    return false;
}

Key pop_key(TessParserEnv *env, bool numbers) {
    Held x(pop_item(env));
    Key k;
    switch (x->type) {
    case 'M': load_memo(env, *x); [[fallthrough]];
    case 'C': k.bytes.assign(x->data ? x->data : "", text_size(*x)); break;
    case 'D': k.bytes = date_text(*x); break;
    case 'L': k.bytes = logical_of(*x) ? "T" : "F"; break;
    case 'N':
    case 'R':
        if (!numbers)
            raise(engine::kErrTypeMismatch);
        k.is_number = true;
        k.number = number_of(env, *x);
        break;
    default: raise(engine::kErrTypeMismatch);
    }
    return k;
}

namespace {

// ---- USE ----------------------------------------------------------------

constexpr size_t kAliasBuffer = 33;

std::string current_alias(uint16_t engine) {
    char alias[kAliasBuffer] = {};
    DBGETALIASDLL(engine, alias);
    return alias;
}

// The variable that named the current area's alias goes with its table.
void forget_alias(TessParserEnv *env) {
    std::string alias = current_alias(env->engine);
    if (alias.empty())
        return;
    int16_t i = DBPARSERSEEKVAR(env, alias.c_str());
    if (i >= 0)
        DBPARSERDELETEVAR(env, i);
}

void use_table(TessParserEnv *env, std::string file, const std::string &alias, std::string list) {
    const uint16_t engine = env->engine;
    if (!fit_name(env, file, kTableNameBuffer, engine::kErrTableOpen) ||
        !fit_name(env, list, kTableNameBuffer, engine::kErrIndexOpen)) {
        push_empty(env);
        return;
    }
    double area = DBAREADLL(engine) + 1;
    forget_alias(env);
    if (file.empty()) {
        DBUSEDLL(engine, nullptr);
        push_empty(env);
        return;
    }
    // A table that does not open leaves the area empty, with no alias to
    // name it.
    if (DBUSEDLL(engine, file.c_str()) != 0) {
        push_empty(env);
        return;
    }
    if (!alias.empty())
        DBSETALIASDLL(engine, alias.c_str());
    if (!list.empty())
        DBUSEINDEXDLL(engine, list.c_str());
    std::string name = current_alias(engine);
    if (!name.empty()) {
        if (DBPARSERSEEKVAR(env, name.c_str()) >= 0) {
            access::set_message_F(name);
            raise(engine::kErrAliasInUse);
        }
        TessValueItem number{};
        number.type = 'R';
        number.data = reinterpret_cast<char *>(&area);
        number.length = sizeof area;
        add_variable(env, name.c_str(), &number);
    }
    push_empty(env);
}

std::string pop_name(TessParserEnv *env) {
    Held text = pop_text(env);
    return name_text(*text);
}

}  // namespace

// ---- the routines ---------------------------------------------------------

void bi_select0(TessParserEnv *env) { push_number(env, DBAREADLL(env->engine) + 1, 0); }

void bi_select1(TessParserEnv *env) {
    double k = pop_number(env);
    const uint16_t engine = env->engine;
    if (whole(k) < 1) {
        int16_t free = DBFREEDLL(engine);
        if (free >= 0)
            DBSELECTDLL(engine, free);
        push_number(env, free + 1, 0);
        return;
    }
    push_number(env, DBSELECTDLL(engine, zero_based(k)) + 1, 0);
}

void bi_use0(TessParserEnv *env) { use_table(env, {}, {}, {}); }

void bi_use1(TessParserEnv *env) { use_table(env, pop_name(env), {}, {}); }

void bi_use2(TessParserEnv *env) {
    std::string alias = pop_name(env);
    use_table(env, pop_name(env), alias, {});
}

void bi_use3(TessParserEnv *env) {
    std::string list = pop_name(env);
    std::string alias = pop_name(env);
    use_table(env, pop_name(env), alias, list);
}

void bi_index(TessParserEnv *env) {
    std::string key = pop_name(env);
    std::string file = pop_name(env);
    if (fit_name(env, file, kIndexNameBuffer, engine::kErrIndexCreate))
        DBINDEXDLL(env->engine, file.c_str(), key.c_str());
    push_empty(env);
}

void bi_useindex0(TessParserEnv *env) {
    DBUSEINDEXDLL(env->engine, nullptr);
    push_empty(env);
}

void bi_useindex1(TessParserEnv *env) {
    std::string list = pop_name(env);
    if (fit_name(env, list, kTableNameBuffer, engine::kErrIndexOpen))
        DBUSEINDEXDLL(env->engine, list.c_str());
    push_empty(env);
}

void bi_pack(TessParserEnv *env) {
    DBPACKDLL(env->engine);
    push_empty(env);
}

void bi_packmemo(TessParserEnv *env) {
    DBPACKMEMODLL(env->engine);
    push_empty(env);
}

void bi_zap(TessParserEnv *env) {
    DBZAPDLL(env->engine);
    push_empty(env);
}

void bi_reindex(TessParserEnv *env) {
    DBREINDEXDLL(env->engine);
    push_empty(env);
}

void bi_lock(TessParserEnv *env) { push_logical(env, DBLOCKDLL(env->engine) == 0); }

void bi_unlock(TessParserEnv *env) {
    DBUNLOCKDLL(env->engine);
    push_empty(env);
}

void bi_exclusive(TessParserEnv *env) {
    Held flag(pop_item(env));
    bool on = logical_of(*flag);
    push_logical(env, DBSETDLL(env->engine, TESS_SET_EXCLUSIVE, on ? 1 : 0) != 0);
}

}  // namespace tess::lang
