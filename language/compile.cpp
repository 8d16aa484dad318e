// DBPARSERCOMPILE: one statement of source text into the caller's code
// buffer.  The compile state is saved on entry and put back on every way
// out, so a compile may run while another compile or an execution is in
// progress and leave it undisturbed.

#include <new>

#include "engine/record_access.h"
#include "language/compiler.h"
#include "language/exports.h"
#include "language/recovery.h"

using namespace tess::lang;
namespace engine = tess::engine;

namespace {

// Puts the outer state back however the compile ends, including an unwind
// that a host callback started.
struct SavedCompile {
    TessParserEnv *env;
    CompileState cs;
    unsigned char *code;
    int recovery;
    uint8_t numeric_field;
    bool nested;

    explicit SavedCompile(TessParserEnv *e)
        : env(e),
          cs(e->cs),
          code(e->code),
          recovery(e->recovery),
          numeric_field(e->numeric_field),
          nested(e->cs.active) {}
    ~SavedCompile() {
        env->cs = cs;
        env->code = code;
        env->recovery = recovery;
        // A compile run from inside another one must not change what the
        // outer one has found so far.
        if (nested)
            env->numeric_field = numeric_field;
    }
    SavedCompile(const SavedCompile &) = delete;
    SavedCompile &operator=(const SavedCompile &) = delete;
};

void compile_text(TessParserEnv *env) {
    CompileState &cs = env->cs;
    scan(env);
    // An empty string literal is a token; nothing at all is not.
    if (cs.tok.cls != kTokNone)
        statement(env);
    patch_chain(env, cs.return_chain, code_length(env));
    emit_byte(env, kEnd);
    // An index key is exactly one expression; elsewhere the text after the
    // first statement is ignored.
    if (env->index_mode && !at_end_of_text(env))
        fail_from_start(env, engine::kErrKeyExpression);
}

}  // namespace

extern "C" {

TESS_API int16_t DBPARSERCOMPILE(TessParserEnv *env, const char **source, char *code, uint16_t capacity) {
    access::ExportEntry entry{access::kReportCompile, true, true};
    // The compile arms its own point, so that the source and the lengths
    // are set however it ends.
    return on_env_result(
        env, entry,
        [&]() -> int16_t {
            const char *text = source && *source ? *source : "";
            int16_t error = 0;
            SavedCompile saved(env);
            env->cs = CompileState{};
            CompileState &cs = env->cs;
            cs.active = true;
            cs.code_capacity = code ? capacity : 0;
            cs.source_start = text;
            cs.tok.pos = text;
            cs.tok.start = text;
            env->code = reinterpret_cast<unsigned char *>(code);
            env->numeric_field = 0;
            ++env->recovery;
            try {
                compile_text(env);
            } catch (const LangError &e) {
                error = e.code;
            } catch (const std::bad_alloc &) {
                error = engine::kErrNoMemory;
            }
            if (source && *source)
                *source = cs.tok.start ? cs.tok.start : text;
            env->result_length = static_cast<int16_t>(cs.code_length);
            env->declared_params = cs.param_count;
            return error;
        },
        Point::Own);
}

}  // extern "C"
