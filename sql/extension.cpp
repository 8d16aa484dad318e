// The module as a loadable SQLite extension: ".load tessary" in the
// sqlite3 shell, sqlite3_load_extension in any client.  The tables are
// opened for shared use, so that other programs may keep them open.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <string>

#include "sql/vtab.h"

extern "C" __attribute__((visibility("default"))) int sqlite3_tessary_init(sqlite3 *db, char **error,
                                                                           const sqlite3_api_routines *api) {
    SQLITE_EXTENSION_INIT2(api);
    std::string message;
    int rc = tess::sql::register_module(db, tess::sql::ModuleOptions{}, &message);
    if (rc != SQLITE_OK && error)
        *error = sqlite3_mprintf("%s", message.c_str());
    return rc;
}
