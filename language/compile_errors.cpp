// Compile errors: the message parameters as the error texts use them,
// then the unwind to DBPARSERCOMPILE.

#include <cstring>
#include <string>

#include "engine/record_access.h"
#include "language/compiler.h"
#include "language/recovery.h"

namespace tess::lang {

namespace {

std::string source_from(const char *p) {
    if (!p)
        return std::string();
    return std::string(p, strnlen(p, 64));
}

std::string source_at_token(const TessParserEnv *env) {
    const char *start = env->cs.tok.start;
    // An error at the very end would show nothing: show the whole text.
    if (!start || !*start)
        start = env->cs.source_start;
    return source_from(start);
}

}  // namespace

void fail_at_token(TessParserEnv *env, int16_t code) {
    access::set_message_D(source_at_token(env));
    access::set_message_I({});
    raise(code);
}

void fail_from_start(TessParserEnv *env, int16_t code) {
    access::set_message_D(source_from(env->cs.source_start));
    access::set_message_I({});
    raise(code);
}

void fail_with_name(TessParserEnv *env, int16_t code, const char *name, bool from_start) {
    access::set_message_F(std::string(name, strnlen(name, 16)));
    access::set_message_D(from_start ? source_from(env->cs.source_start) : source_at_token(env));
    access::set_message_I({});
    raise(code);
}

}  // namespace tess::lang
