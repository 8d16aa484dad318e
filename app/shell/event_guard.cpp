#include "app/shell/event_guard.h"

#include <cstdio>

#include "app/shell/recovery.h"

namespace tess::app {

void guard_event(AppState &app, const std::function<void()> &work) noexcept {
    try {
        run_recovering(app, work);
    } catch (...) {
        // The recovery steps failed in turn (a part's close reporting an
        // engine error that was answered No, no memory for the message):
        // the handler is abandoned all the same, the loop goes on.
        std::fputs("tessary: the recovery after an error failed\n", stderr);
    }
}

}  // namespace tess::app
