// Alias variables: while a table is open, the parser environment holds a
// memory variable named like its area's alias, of type 'R' with no
// decimals, whose value is the area's number + 1 - the convention of the
// language's USE, so that scripts name areas by alias.
#pragma once

#include <cstdint>

#include "app/shell/app_state.h"
#include "tessdb.h"

namespace tess::app {

// The alias variable of the current area, replacing a variable of that
// name.
void add_alias_variable(uint16_t engine, TessParserEnv *env, int16_t area);

// Deletes the alias variable of every area that holds a table, then closes
// every table.
void close_all_tables(AppState &app);

}  // namespace tess::app
