#include "app/shell/recovery.h"

#include <cstdio>
#include <exception>
#include <new>

#include "app/shell/messages.h"
#include "tessdb.h"

namespace tess::app {

void reset_parser(AppState &app) {
    if (!app.parser_env)
        return;
    // A failed run leaves the environment locked and its partial stack in
    // place; both must go before anything compiles again.
    DBPARSERRESET(app.parser_env);
}

void recover(AppState &app) {
    app.opening = false;
    if (app.parts.end_design)
        app.parts.end_design(app);
    if (app.parts.close_run)
        app.parts.close_run(app);
    reset_parser(app);
    if (app.parts.release_output)
        app.parts.release_output(app);
    if (app.engine) {
        DBSETDLL(app.engine, TESS_SET_SHOW_ERRORS, 1);
        // A nested point that was left without restoring the previous one
        // must not catch the next failure of the main loop.
        if (app.recovery && DBGETCATCHDLL(app.engine) != app.recovery)
            DBSETCATCHDLL(app.engine, app.recovery);
    }
    app.busy = 0;
}

int run_recovering(AppState &app, const std::function<void()> &work) {
    try {
        work();
        return 0;
    } catch (const TessUnwind &u) {
        // Aimed at the main block, or at a nested one whose owner is gone:
        // either way this is the last place it can be caught.
        recover(app);
        return u.code ? u.code : -1;
    } catch (const std::bad_alloc &) {
        show_message(app, 102, TESS_MB_OK | TESS_MB_ICONASTERISK);
        return 47;
    } catch (const std::exception &e) {
        // A fault of the program, not of the user's data: said where a
        // developer sees it, and the program goes back to a known state.
        std::fprintf(stderr, "tessary: internal error: %s\n", e.what());
        recover(app);
        return -1;
    } catch (...) {
        std::fputs("tessary: internal error\n", stderr);
        recover(app);
        return -1;
    }
}

}  // namespace tess::app
