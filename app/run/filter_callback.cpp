/*
 * Links the engine's filter callback, which receives only a database position, to the program's
 * state through bound_state. Callbacks made before binding or after release report the record as
 * visible.
 */
#include "app/run/filter_callback.h"

#include <vector>

#include "app/run/run_expression.h"
#include "app/shell/keyboard_pump.h"

namespace tess::app {
namespace {

constexpr int16_t kVisible = 1;
constexpr int16_t kHidden = 0;
constexpr int16_t kFilterValue = 32;  // a logical needs one byte; the rest is not looked at

// The program has one state; the engine's callback has only its argument.
AppState *bound_state = nullptr;

}  // namespace

TessFilterFn filter_callback(AppState &app) {
    bound_state = &app;
    return &TESSARYEXECFILTER;
}

void release_filter_callback(AppState &app) {
    if (bound_state == &app)
        bound_state = nullptr;
}

int16_t test_filter(AppState &app, int32_t database) {
    // Handling events here can set app.abort, so the flag is tested afterwards.
    let_keyboard_through(app);
    if (app.abort)
        return kVisible;
    if (database < 0 || size_t(database) >= app.env.databases.size())
        return kVisible;
    DatabaseEntry &db = app.env.databases[size_t(database)];
    LockedEnvironment env(app.parser_env);
    if (!env.get())
        return kVisible;
    // Code that compiled stays in the slot for later records; clearing it after a failure keeps
    // partial code from being executed next time.
    if (db.filter.code.empty() && !compile_slot(env.get(), db.filter)) {
        db.filter.code.clear();
        return kVisible;
    }
    std::vector<char> value(size_t(kFilterValue), '\0');
    if (DBPARSEREXECUTE(env.get(), reinterpret_cast<const char *>(db.filter.code.data()), nullptr, 0, value.data(),
                        kFilterValue) != 0)
        return kVisible;
    return shows_false(app, env.get(), value.data(), kFilterValue) ? kHidden : kVisible;
}

void leave_hidden_record(AppState &app, int32_t database) {
    // One skip is enough, since navigation itself asks the filter about the records it reaches.
    // The first two tests keep the filter off a position with no record.
    if (!DBEOFDLL(app.engine) && DBRECNODLL(app.engine) > 0 && test_filter(app, database) == 0)
        DBSKIPDLL(app.engine, 1);
}

}  // namespace tess::app

extern "C" int16_t TESSARYEXECFILTER(int32_t database) {
    tess::app::AppState *app = tess::app::bound_state;
    return app ? tess::app::test_filter(*app, database) : 1;
}
