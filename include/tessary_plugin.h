/* Plug-in libraries of the Tessary program.
 *
 * A plug-in is a shared library named in the program's profile (section
 * "Tessary", key "Library" the number n of libraries, keys "Library1" to
 * "Library<n>" their file names).  The program loads it with dlopen the
 * first time an expression names a function it does not know itself, and
 * finds exactly two exports by the fixed names below.
 *
 * TESSARY_PLUGIN_COMPILE (environment, name, argument count) answers
 *   whether the library has a function of that name (upper case, at most
 *   31 characters) taking that many arguments: its own function number,
 *   0 to 255, or a negative value when it has none.
 * TESSARY_PLUGIN_EXECUTE (environment, function number) runs the function
 *   a compile answer named.  The arguments are on the value stack, the
 *   first deepest: pop them last first with DBPARSERPOP / DBPARSERPOPTYPE,
 *   free each popped item with DBPARSERFREETEMP, push exactly one result
 *   (DBPARSERPUSHNUMBER, DBPARSERPUSHLOGICAL, DBPARSERPUSHTEMP, or the
 *   empty character value: DBPARSERPUSHITEM 'C', null, 0, 0, -3, 0, 0, 0).
 *   Return 0, or an error code that the expression raises.
 *
 * Both run inside a compile or an execution of the library tessdb, with
 * the environment locked; use only the stack routines and DBPARSERRUN.
 * A library that lacks either export is not used, and the program says so.
 */
#ifndef TESSARY_PLUGIN_H
#define TESSARY_PLUGIN_H

#include "tessdb.h"

#define TESSARY_PLUGIN_COMPILE_NAME "TESSARY_PLUGIN_COMPILE"
#define TESSARY_PLUGIN_EXECUTE_NAME "TESSARY_PLUGIN_EXECUTE"

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t (*TessaryPluginCompile)(TessParserEnv *env, const char *name, int16_t argc);
typedef int16_t (*TessaryPluginExecute)(TessParserEnv *env, uint16_t number);

/* Declarations a plug-in defines (and exports with default visibility). */
int16_t TESSARY_PLUGIN_COMPILE(TessParserEnv *env, const char *name, int16_t argc);
int16_t TESSARY_PLUGIN_EXECUTE(TessParserEnv *env, uint16_t number);

#ifdef __cplusplus
}
#endif

#endif
