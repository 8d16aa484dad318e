// The default total: offered when Run Total finds no total, made from the
// first database of the environment and the fields of its table.

#include <vector>

#include "app/dialogs/scratch_area.h"
#include "app/shell/engine_scopes.h"
#include "app/shell/messages.h"
#include "app/totals/total_definitions.h"
#include "app/totals/total_dialogs.h"
#include "app/totals/total_controls.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

constexpr size_t kFieldNameBytes = 11;

// The fields of the table in the current work area.
std::vector<TableField> current_fields(uint16_t engine) {
    std::vector<TableField> fields;
    for (int16_t i = 0, n = DBFIELDCOUNTDLL(engine); i < n; ++i) {
        char name[kFieldNameBytes] = {};
        DBFIELDNAMEDLL(engine, i, name);
        fields.push_back({name, DBTYPEDLL(engine, i), uint16_t(DBLDLL(engine, i)), uint16_t(DBDECDLL(engine, i))});
    }
    return fields;
}

// The fields of a database's table: in its work area while the
// environment runs, else opened on the side.  None when it does not open.
std::vector<TableField> database_fields(AppState &app, const DatabaseEntry &db) {
    if (!app.engine)
        return {};
    if (app.running > 0 && db.area >= 0) {
        SelectedArea area(app.engine, db.area);
        return current_fields(app.engine);
    }
    ScratchArea area(app.engine, {{TESS_SET_SHOW_ERRORS, 0}});
    if (!area.ready() || area.use(db.table.str().c_str()) != 0)
        return {};
    return current_fields(app.engine);
}

}  // namespace

bool offer_default_total(AppState &app) {
    if (show_message(app, kMsgNoTotalDefined, TESS_MB_YESNO | TESS_MB_ICONQUESTION) != TESS_IDYES)
        return false;
    if (app.env.databases.empty())
        return false;
    const DatabaseEntry &db = app.env.databases.front();
    TotalDefinition t = default_total(db.alias.str(), database_fields(app, db),
                                      platform::qt::to_ansi(platform::qt::load_string(kMsgTotalOfFile)));
    free_total_list(app.env.totals);
    app.env.totals.push_back(std::move(t));
    app.dirty = true;
    return true;
}

}  // namespace tess::app
