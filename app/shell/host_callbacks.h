// The two callbacks through which the expression language asks the
// program for its own functions: the host function table, the user
// functions of the environment and the plug-in libraries
// (app/scripting/host_functions.h).
#pragma once

#include "tessdb.h"

extern "C" {
int16_t TESSARYMYCOMPILE(TessParserEnv *env, const char *name, int16_t argc);
int16_t TESSARYMYEXECUTE(TessParserEnv *env, uint16_t id);
}
