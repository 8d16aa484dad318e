// TESSARYEXECFILTER: the filter of a database's work area.  The engine
// calls it for every record that navigation and seeks reach in an area
// whose filter is installed, with the database's position in the database
// list as its argument; it hides the record by answering 0.
#pragma once

#include "app/shell/app_state.h"
#include "tessdb.h"

extern "C" int16_t TESSARYEXECFILTER(int32_t database);

namespace tess::app {

// The callback, bound to the program's state, to install with
// DBSETFILTERDLL.
TessFilterFn filter_callback(AppState &app);

// The state goes away: the callback answers 1 (visible) from now on.
void release_filter_callback(AppState &app);

// The filter of entry `database` tested on the current record of its
// area: 1 = visible, 0 = hidden.  The filter is compiled into its slot on
// first use; a filter that does not compile (reported each time, since the
// slot stays empty), that does not run, or whose value is anything but the
// logical false leaves the record visible.  With the abort flag set every
// record is visible.
int16_t test_filter(AppState &app, int32_t database);

// After a filter was installed on the current area, whose current record
// it was not asked about (go-to and the opening of indexes never ask):
// a record the filter hides gives way to the next visible one, so that a
// browse window filling from here shows none it hides.
void leave_hidden_record(AppState &app, int32_t database);

}  // namespace tess::app
