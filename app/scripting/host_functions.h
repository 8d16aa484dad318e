// The program's own functions of the expression language: the table of
// host functions, the user functions of the environment and the functions
// of plug-in libraries, found by the compile callback and run by the
// execute callback (app/shell/host_callbacks.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"
#include "tessdb.h"

namespace tess::app {

// One row of the host function table: a name with its argument count,
// and the routine that pops the arguments and pushes one result.  It
// returns 0, or an error code the expression raises.
struct HostCall {
    AppState &app;
    TessParserEnv *env;
};
struct HostFunction {
    const char *name;
    int16_t argc;
    int16_t (*run)(HostCall &call);
};

// The table, fixed and in order: a row's position is its identifier.
std::span<const HostFunction> host_function_table();

// The first row of the table (or entry of the list) whose name equals name
// ignoring case and whose count is argc; -1 when there is none.
int find_host_function(std::string_view name, int argc);
int find_user_function(const FunctionList &functions, std::string_view name, int argc);

// Makes app the program the callbacks serve, and releases what they hold
// (the plug-in libraries they loaded) when it goes.
void install_host_functions(AppState &app);
void uninstall_host_functions(AppState &app);

// The callbacks' work: an identifier or -1, and 0 or an error code.
int16_t host_compile(TessParserEnv *env, const char *name, int16_t argc);
int16_t host_execute(TessParserEnv *env, uint16_t id);

// Pushes the empty character value, the result of a function that has
// nothing to return.
void push_empty(TessParserEnv *env);

}  // namespace tess::app
