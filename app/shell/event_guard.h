// The one guard of the program's Qt event handlers.  Qt's event loop must
// never see an exception: a handler that reaches the engine (painting a
// browse window, a timer, a key or mouse handler, the frame's close and
// menu messages) runs its body through guard_event, which catches what the
// body throws and deals with it as the main recovery point does:
//
//   thrown                      handled
//   -------------------------   ------------------------------------------
//   TessUnwind (an engine       the recovery steps (recover): the run is
//   error answered No)          closed, the environment stays defined
//   std::bad_alloc              string 102, "Low Memory", nothing closed
//   any other exception         reported on stderr, then the recovery steps
//
// The recovery steps may close the window whose handler failed, so the
// program's windows are deleted with deleteLater, never inside a handler
// of their own.  Handlers inside a modal template dialog have the dialog's
// own guard (TemplateDialog::guard), which ends the dialog and carries the
// exception out of its event loop to the command that opened it.
#pragma once

#include <concepts>
#include <functional>
#include <utility>

#include "app/shell/app_state.h"

namespace tess::app {

// Runs the body of an event handler; nothing leaves it.
void guard_event(AppState &app, const std::function<void()> &work) noexcept;

// The same for a handler that answers Qt (a close that may be refused, a
// key that may be taken): the body's answer, or `failed` when it did not
// run through.
template <typename Answer, typename Work>
Answer guard_event(AppState &app, Answer failed, Work &&work) noexcept {
    Answer answer = failed;
    auto body = [&] { answer = work(); };
    // Through a reference: the std::function then allocates nothing, so
    // nothing can be thrown before the guard is in place.
    guard_event(app, std::ref(body));
    return answer;
}

// handler wrapped in the guard, for a signal connection, a timer or a
// table of handlers: QTimer::singleShot(ms, w, guarded(app, [&app] {...})).
template <typename Handler>
auto guarded(AppState &app, Handler handler) {
    return [&app,
            handler = std::move(handler) ](auto &&...args) requires std::invocable<const Handler &, decltype(args)...> {
        auto body = [&] { handler(std::forward<decltype(args)>(args)...); };
        guard_event(app, std::ref(body));
    };
}

}  // namespace tess::app
