// The two callbacks through which the expression language asks the
// program for its own functions.  The program's function table is not
// built yet: every name is unknown to it, so the compiler reports the
// function as invalid.
#pragma once

#include "tessdb.h"

extern "C" {
int16_t TESSARYMYCOMPILE(TessParserEnv *env, const char *name, int16_t argc);
int16_t TESSARYMYEXECUTE(TessParserEnv *env, uint16_t id);
}
