#include "app/run/open_databases.h"

#include <string>

#include "app/run/alias_variables.h"
#include "app/run/filter_callback.h"
#include "app/run/run_expression.h"
#include "app/shell/messages.h"
#include "platform/qt/charset.h"
#include "tessdb.h"

namespace tess::app {
namespace {

// The engine's results of opening a table that get a message of their own.
constexpr int16_t kResultTableNotFound = 56;
constexpr int16_t kResultTableInUse = 57;

constexpr int kIndexKeyBuffer = 257;

// Engine setting 2 (show errors) off for the length of a scope: the
// failure is the caller's to tell.  ShownErrors puts the setting as it was
// back in the middle of such a scope.
class QuietErrors {
public:
    explicit QuietErrors(uint16_t engine) : engine_(engine), saved_(DBSETDLL(engine, TESS_SET_SHOW_ERRORS, 0)) {}
    ~QuietErrors() { DBSETDLL(engine_, TESS_SET_SHOW_ERRORS, saved_); }
    QuietErrors(const QuietErrors &) = delete;
    QuietErrors &operator=(const QuietErrors &) = delete;
    int16_t saved() const { return saved_; }

private:
    uint16_t engine_;
    int16_t saved_;
};

class ShownErrors {
public:
    ShownErrors(uint16_t engine, const QuietErrors &quiet) : engine_(engine) {
        DBSETDLL(engine, TESS_SET_SHOW_ERRORS, quiet.saved());
    }
    ~ShownErrors() {
        if (engine_)
            DBSETDLL(engine_, TESS_SET_SHOW_ERRORS, 0);
    }
    ShownErrors(const ShownErrors &) = delete;
    ShownErrors &operator=(const ShownErrors &) = delete;

private:
    uint16_t engine_;
};

bool open_table(AppState &app, DatabaseEntry &db) {
    const std::string table = db.table.str();
    int16_t result = 0;
    {
        QuietErrors quiet(app.engine);
        result = DBUSEDLL(app.engine, table.c_str());
    }
    if (result == 0)
        return true;
    show_message(app, open_failure_message(result), TESS_MB_OK | TESS_MB_ICONASTERISK, platform::qt::from_ansi(table));
    return false;
}

void name_area(AppState &app, DatabaseEntry &db) {
    if (!db.alias.empty())
        DBSETALIASDLL(app.engine, db.alias.str().c_str());
    LockedEnvironment env(app.parser_env);
    if (env.get())
        add_alias_variable(app.engine, env.get(), db.area);
}

// The first database of the list whose alias is `alias`, compared exactly.
int16_t database_of_alias(const DatabaseList &list, const std::string &alias) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].alias.str() == alias)
            return int16_t(i);
    return -1;
}

bool link_relations(AppState &app, DatabaseEntry &db) {
    for (RelationEntry &r : db.relations) {
        if (r.disabled)
            continue;
        const std::string alias = r.target_alias.str();
        int16_t target = -1;
        {
            QuietErrors quiet(app.engine);
            target = DBSEARCHALIASDLL(app.engine, alias.c_str());
        }
        if (target < 0) {
            show_message(app, kMsgAliasMissing, TESS_MB_OK | TESS_MB_ICONASTERISK, platform::qt::from_ansi(alias));
            return false;
        }
        DBSELECTDLL(app.engine, db.area);
        if (DBRELATIONDLL(app.engine, r.expression.str().c_str(), target) != 0)
            return false;
        r.target_database = database_of_alias(app.env.databases, alias);
    }
    return true;
}

// One index file opened alone; a file that does not open is created from
// its key, and one whose stored key is another (case aside) is rebuilt.
bool open_or_build_index(AppState &app, const IndexEntry &x, QuietErrors &quiet) {
    const std::string file = x.file_name.str();
    const std::string key = x.key.str();
    while (DBUSEINDEXDLL(app.engine, file.c_str()) != 0) {
        int16_t created = 0;
        {
            ShownErrors shown(app.engine, quiet);
            created = DBINDEXDLL(app.engine, file.c_str(), key.c_str());
        }
        if (created == 0) {
            // Built: a file that still does not open would be built again
            // for ever, so it ends the run instead.
            if (DBUSEINDEXDLL(app.engine, file.c_str()) != 0)
                return false;
            break;
        }
        // The user answered Yes to the report of the failed creation: try
        // again (a No has unwound).  With reports off nobody was asked.
        if (quiet.saved() == 0)
            return false;
    }
    char stored[kIndexKeyBuffer] = {};
    DBINDEXEXPRDLL(app.engine, 0, stored);
    stored[kIndexKeyBuffer - 1] = '\0';
    if (_LSTRICMP(stored, key.c_str()) != 0) {
        ShownErrors shown(app.engine, quiet);
        if (DBINDEXDLL(app.engine, file.c_str(), key.c_str()) != 0)
            return false;
    }
    return true;
}

bool open_indexes(AppState &app, DatabaseEntry &db) {
    if (db.indexes.empty())
        return true;
    std::string all;
    {
        QuietErrors quiet(app.engine);
        for (const IndexEntry &x : db.indexes) {
            if (!open_or_build_index(app, x, quiet))
                return false;
            all += x.file_name.str() + " ";
        }
    }
    // Together, the first one the controlling order, on its first record.
    return DBUSEINDEXDLL(app.engine, all.c_str()) == 0;
}

void go_to_start(AppState &app, const DatabaseEntry &db) {
    DBSELECTDLL(app.engine, db.area);
    const int32_t start = db.rows[0];
    if (start >= 1 && start <= DBRECCOUNTDLL(app.engine))
        DBGOTODLL(app.engine, start);
}

void install_filter(AppState &app, const DatabaseEntry &db, int position) {
    if (!present(db.filter.text))
        return;
    const TessFilterFn callback = filter_callback(app);
    DBSETFILTERARGDLL(app.engine, int32_t(position));
    DBSETFILTERDLL(app.engine, callback);
    leave_hidden_record(app, position);
}

}  // namespace

int open_failure_message(int16_t result) {
    switch (result) {
    case kResultTableInUse: return kMsgTableInUse;
    case kResultTableNotFound: return kMsgTableNotFound;
    default: return kMsgNotATable;
    }
}

bool open_database(AppState &app, int position) {
    DatabaseEntry &db = app.env.databases[size_t(position)];
    db.area = DBFREEDLL(app.engine);
    if (db.area < 0)
        return false;
    DBSELECTDLL(app.engine, db.area);
    if (!open_table(app, db))
        return false;
    if (db.main)
        ++app.running;
    name_area(app, db);
    if (!link_relations(app, db))
        return false;
    if (!open_indexes(app, db))
        return false;
    go_to_start(app, db);
    install_filter(app, db, position);
    return true;
}

}  // namespace tess::app
