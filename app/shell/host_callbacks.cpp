/*
 * Forwards the expression language's compile and execute callbacks, under C linkage, to
 * host_compile and host_execute.
 */
#include "app/shell/host_callbacks.h"

#include "app/scripting/host_functions.h"

extern "C" {

int16_t TESSARYMYCOMPILE(TessParserEnv *env, const char *name, int16_t argc) {
    return tess::app::host_compile(env, name, argc);
}

int16_t TESSARYMYEXECUTE(TessParserEnv *env, uint16_t id) { return tess::app::host_execute(env, id); }
}
