// The "tessary" virtual-table module: dBASE tables through libtessdb's
// exported interface, as SQLite tables.
//
//   CREATE VIRTUAL TABLE c USING tessary('CUSTOMER.DBF', 'CUSTNO.NTX', ...
//                                        [, 'deleted=1'])
//
// The first argument is the table, the others its index files (every one
// of them kept up to date by the changes) and options.  Columns are the
// fields, typed as sql/columns.h says, and a hidden column _deleted (1 for
// a record marked deleted).  Records marked deleted are left out unless
// 'deleted=1' is given.  The rowid is the record number.
//
// An index whose key is a plain C, N or D field serves equality and range
// constraints on that field (a seek, then the walk in key order up to the
// upper bound); the rowid serves equality.  INSERT appends a record
// (its rowid cannot be chosen), UPDATE changes one in place (not its
// rowid), DELETE marks it deleted; in shared use each change holds the
// record's lock while it is made, as every program sharing the table does.
// Changes are written at once: SQLite's transactions do not roll them
// back.
//
// One engine instance serves one database connection; its areas hold the
// connection's tables, and an engine error becomes the statement's error
// with the engine's message.
#pragma once

#include <cstdint>
#include <string>

#include "sql/sqlite_api.h"

namespace tess::sql {

struct ModuleOptions {
    bool shared = true;      // shared use, with the engine's locks
    bool exclusive = false;  // the tables opened for exclusive use
};

// Registers the module on db; SQLITE_OK or the failure, said in *error.
int register_module(sqlite3 *db, const ModuleOptions &options, std::string *error);

// The records the module's cursors have been positioned on since the
// process started (deleted ones included), for seeing a plan's cost.
uint64_t records_visited();

}  // namespace tess::sql
