/*
 * Steps one work area's table through a range of records and calls a function on each. walk_scope
 * is the loop: begin_walk positions the table, then each round polls for input when it is due,
 * asks walk_done, runs visit and calls walk_step. Progress is kept in the ScopeRecord, so one
 * record cannot serve two walks at once. Esc reaches the loop through app.abort. Going back to the
 * old record is left to the caller, through return_from_walk.
 */
#include "app/utilities/scope_walk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

#include "tessdb.h"

namespace tess::app {
namespace {

// How often pending input is let through during a walk.
constexpr qint64 kPollMilliseconds = 50;

// While pending input is let through: Esc sets the abort flag, and every
// other key, click or close is held back, so that nothing starts a second
// command inside the walk.  Installed only around the polling itself, so
// that a message box the walk shows (an error report) takes its answers.
class EscapeOnly : public QObject {
public:
    explicit EscapeOnly(AppState &app) : app_(app) { QCoreApplication::instance()->installEventFilter(this); }
    ~EscapeOnly() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    // True swallows the event, false lets it through, so painting and timers still work while the
    // keys are held back.
    bool eventFilter(QObject *, QEvent *e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
                app_.abort = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Close: return true;
        default: return false;
        }
    }

private:
    AppState &app_;
};

void let_input_through(AppState &app) {
    EscapeOnly filter(app);
    QCoreApplication::processEvents();
}

// The library's progress window for the length of a walk, when the
// odometer is on.
class Odometer {
public:
    Odometer(uint16_t engine, int32_t total, const std::string &message) {
        const int16_t step = DBGETDLL(engine, TESS_SET_ODOMETER_STEP);
        if (step <= 0 || total <= 0)
            return;
        char caption[65] = {};
        DBGETCAPTIONDLL(engine, caption);
        char table[65] = {};
        DBNAMEDLL(engine, table);
        char alias[33] = {};
        DBGETALIASDLL(engine, alias);
        handle_ = CREATERUNNING(uint16_t(DBGETDLL(engine, TESS_SET_OWNER_WINDOW)), total, step, caption, table, alias,
                                message.c_str());
    }
    ~Odometer() {
        if (!handle_)
            return;
        ENDRUNNING(handle_);
        DESTROYRUNNING(handle_);
    }
    Odometer(const Odometer &) = delete;
    Odometer &operator=(const Odometer &) = delete;
    void advance() {
        if (handle_)
            GORUNNING(handle_);
    }

private:
    uint16_t handle_ = 0;
};

}  // namespace

void begin_walk(uint16_t engine, ScopeRecord &scope, int16_t area) {
    scope.area = area;
    DBSELECTDLL(engine, area);
    // Read before the move below, or the record to return to would be the first one of the walk.
    scope.return_record = DBEOFDLL(engine) || DBBOFDLL(engine) ? 0 : DBRECNODLL(engine);
    if (scope.start == kScopeTop)
        DBTOPDLL(engine);
    else if (scope.start == kScopeBottom)
        DBBOTTOMDLL(engine);
    scope.step = scope.direction == kScopeBackward ? -1 : 1;
    scope.walked = 0;
}

bool walk_done(uint16_t engine, ScopeRecord &scope) {
    DBSELECTDLL(engine, scope.area);
    if (DBEOFDLL(engine) || DBBOFDLL(engine))
        return true;
    // This call also counts, so it must be made once per record. With limit 3 the first three
    // calls bring walked to 1, 2 and 3 and go on; the fourth makes it 4 and ends the walk. A
    // negative limit ends it before the first record.
    if (scope.limit != 0) {
        ++scope.walked;
        return scope.walked > scope.limit;
    }
    return false;
}

void walk_step(uint16_t engine, ScopeRecord &scope) {
    DBSELECTDLL(engine, scope.area);
    DBSKIPDLL(engine, scope.step);
}

void return_from_walk(uint16_t engine, const ScopeRecord &scope) {
    if (scope.return_record == 0)
        return;
    DBSELECTDLL(engine, scope.area);
    DBGOTODLL(engine, scope.return_record);
}

WalkEnd walk_scope(AppState &app, ScopeRecord &scope, int16_t area, const std::string &message,
                   const std::function<bool()> &visit) {
    const uint16_t engine = app.engine;
    begin_walk(engine, scope, area);
    const int32_t records = DBRECCOUNTDLL(engine);
    // Built after begin_walk, because the table's name and alias are asked of the selected area. A
    // limit of 10 on a table of 4 records gives a total of 4.
    Odometer odometer(engine, scope.limit > 0 ? std::min(scope.limit, records) : records, message);
    app.abort = false;
    QElapsedTimer since_poll;
    bool polled = false;
    WalkEnd end = WalkEnd::Completed;
    for (;;) {
        // The first round polls without asking elapsed, since the timer has not been started yet.
        if (!polled || since_poll.elapsed() >= kPollMilliseconds) {
            let_input_through(app);
            since_poll.start();
            polled = true;
        }
        if (app.abort) {
            end = WalkEnd::Aborted;
            break;
        }
        if (walk_done(engine, scope))
            break;
        odometer.advance();
        // Leaves before walk_step, so the walk does not move the table off the record that made
        // visit stop.
        if (!visit()) {
            end = WalkEnd::Stopped;
            break;
        }
        walk_step(engine, scope);
    }
    // An Esc meant for this walk must not remain set for whatever checks the flag next.
    app.abort = false;
    DBSELECTDLL(engine, scope.area);
    return end;
}

}  // namespace tess::app
