// CREATEVAR and DELETEVAR: variables made and removed by name from a
// script.  Names are copied into a buffer of 32 bytes, as they always
// were; a variable keeps 10 characters of its name in any case.

#include <string>

#include "language/builtins.h"

namespace tess::lang {

namespace {

constexpr size_t kNameBuffer = 32;

// The name argument, cut to what the buffer holds and at a NUL.
std::string pop_name(TessParserEnv *env) {
    Held text = pop_text(env);
    std::string name(text->data ? text->data : "", text_size(*text));
    name.resize(std::min(name.size(), kNameBuffer - 1));
    return std::string(name.c_str());
}

}  // namespace

void bi_createvar(TessParserEnv *env) {
    std::string name = pop_name(env);
    // Always a new variable, also when one of the name exists.
    if (!name.empty())
        add_variable(env, name.c_str(), nullptr);
    push_empty(env);
}

void bi_deletevar(TessParserEnv *env) {
    std::string name = pop_name(env);
    int i = name.empty() ? -1 : DBPARSERSEEKVAR(env, name.c_str());
    if (i >= 0)
        DBPARSERDELETEVAR(env, static_cast<int16_t>(i));
    push_logical(env, i >= 0);
}

}  // namespace tess::lang
