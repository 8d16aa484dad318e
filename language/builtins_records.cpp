// The table commands that change the current record: INSERTRECORD,
// UPDATERECORD, DELETERECORD, RECALLRECORD and BLANKRECORD.  The engine
// reports a change it cannot make (no table, no active record ...).

#include "language/builtins.h"
#include "tessdb.h"

namespace tess::lang {

namespace {

// DBDELETEDLL and DBRECALLDLL mark this many records from the current one.
constexpr int32_t kCurrentRecordOnly = 1;

}  // namespace

void bi_insertrecord(TessParserEnv *env) {
    DBINSERTRECORDDLL(env->engine);
    push_empty(env);
}

void bi_updaterecord(TessParserEnv *env) {
    DBUPDATEBUFFERDLL(env->engine);
    push_empty(env);
}

void bi_deleterecord(TessParserEnv *env) {
    DBDELETEDLL(env->engine, kCurrentRecordOnly);
    push_empty(env);
}

void bi_recallrecord(TessParserEnv *env) {
    DBRECALLDLL(env->engine, kCurrentRecordOnly);
    push_empty(env);
}

void bi_blankrecord(TessParserEnv *env) {
    DBBLANKDLL(env->engine);
    push_empty(env);
}

}  // namespace tess::lang
