// SQLite's interface for the module's sources: the library's own header
// when they are linked with SQLite, the extension's header (every call
// through the routines the loading program hands over) when they are
// built as the loadable extension.
#pragma once

#ifdef TESS_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif
