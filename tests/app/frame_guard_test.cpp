// Errors inside the program's Qt event handlers: whatever the handler
// throws is caught by the event guard and handled as the main recovery
// point handles it, and Qt's event loop goes on as if nothing happened.
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "app/shell/event_guard.h"
#include "app/shell/menu_rules.h"
#include "platform/qt/mdi_frame.h"
#include "support/running_program.h"
#include "tessdb.h"

namespace tess::test {
namespace {

using GuardFixture = RunningProgram;

// An engine error answered No unwinds out of the frame's own handlers,
// reached through Qt's event delivery: the close box and the opening of
// a menu.  Neither unwind may leave the handler.
TEST_F(GuardFixture, EngineErrorInAFrameHandlerIsRecoveredInsideIt) {
    // The close box: the design being ended fails in the engine.
    QWidget design;
    p.app().design_window = &design;
    int ends = 0;
    p.app().parts.end_design = [&](app::AppState &a) {
        if (++ends == 1)
            DBSELECTDLL(a.engine, -1);
        a.design_window = nullptr;
    };
    p.answer({TESS_IDNO});
    p.app().frame->close();
    p.pump();
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_TRUE(p.boxes()[0].text.contains(QStringLiteral("Continue running the program")));
    expect_recovered(1);
    // A close that failed keeps the frame and the message loop.
    EXPECT_TRUE(p.app().frame->isVisible());
    EXPECT_FALSE(p.quit_posted());

    // The menu bar opening: a fact of the enabling rules fails.
    p.app().running = 1;
    p.app().parts.current_has_index = [](app::AppState &a) {
        DBSELECTDLL(a.engine, -1);
        return true;
    };
    QMenu *search = p.app().frame->popup(QStringLiteral("Sear&ch"));
    ASSERT_NE(search, nullptr);
    p.answer({TESS_IDNO});
    emit search->aboutToShow();
    p.pump();
    EXPECT_EQ(p.boxes().size(), 2u);
    expect_recovered(2);
    EXPECT_EQ(p.unexpected_boxes(), 0);
}

// What a handler throws, and what the guard makes of it, for the handlers
// of later windows (timers here) that use guarded().
TEST_F(GuardFixture, EachKindOfFailureIsHandledAsTheRecoveryPointDoes) {
    struct Case {
        const char *name;
        std::function<void(app::AppState &)> body;
        std::initializer_list<int> answers;
        bool goes_on;         // the handler's body ran to its end
        int closes;           // runs closed by the recovery steps
        const char *message;  // the box shown, or null for none
    };
    const Case cases[] = {
        {"engine error answered No",
         [](app::AppState &a) { DBSELECTDLL(a.engine, -1); },
         {TESS_IDNO},
         false,
         1,
         "Continue running the program"},
        {"engine error answered Yes",
         [](app::AppState &a) { DBSELECTDLL(a.engine, -1); },
         {TESS_IDYES},
         true,
         0,
         "Continue running the program"},
        {"out of memory", [](app::AppState &) { throw std::bad_alloc(); }, {TESS_IDOK}, false, 0, "Low Memory"},
        {"another exception", [](app::AppState &) { throw std::logic_error("broken"); }, {}, false, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closed = 0;
        p.app().running = 1;
        p.app().busy = 2;
        const size_t boxes = p.boxes().size();
        int after = 0;
        p.answer(c.answers);
        QTimer::singleShot(0, p.app().frame, app::guarded(p.app(), [&] {
                               c.body(p.app());
                               ++after;
                           }));
        p.pump();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(after, c.goes_on ? 1 : 0);
        if (c.message) {
            ASSERT_EQ(p.boxes().size(), boxes + 1);
            EXPECT_TRUE(p.boxes().back().text.contains(QString::fromLatin1(c.message)));
        } else {
            EXPECT_EQ(p.boxes().size(), boxes);
        }
        if (c.closes)
            expect_recovered(c.closes);
    }
    EXPECT_EQ(p.unexpected_boxes(), 0);

    // A handler that answers Qt gives its fallback when it failed.
    EXPECT_FALSE(app::guard_event(p.app(), false, [&]() -> bool { throw std::runtime_error("no"); }));
    EXPECT_TRUE(app::guard_event(p.app(), false, [] { return true; }));
}

}  // namespace
}  // namespace tess::test
