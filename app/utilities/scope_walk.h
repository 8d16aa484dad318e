// The scope of a record-set command: where the walk starts, in which
// direction it goes and how many records it takes, and the walk itself
// over the records of one work area.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

// The Scope dialog's radio buttons name the choices.
enum ScopeChoice : int16_t {
    kScopeTop = 2750,
    kScopeCurrent = 2751,
    kScopeBottom = 2752,
    kScopeForward = 2753,
    kScopeBackward = 2754,
};

// One for each of Count, Sum, Locate and Scan, kept while the program
// runs; New and Open put them back to the top, forwards, no limit.
struct ScopeRecord {
    FixedText<33> alias;        // the table walked
    int16_t area = 0;           // its work area, set when the walk starts
    int16_t start = kScopeTop;  // kScopeTop, kScopeCurrent or kScopeBottom
    int16_t direction = kScopeForward;
    int32_t limit = 0;          // records to walk; 0 = no limit
    int32_t walked = 0;         // records walked so far
    int32_t return_record = 0;  // record to go back to after the walk; 0 = none
    int16_t step = 1;           // +1 forwards, -1 backwards
    bool operator==(const ScopeRecord &) const = default;
};

// The engine side of a walk; each call selects the area first, since an
// expression run on a record may have selected another one.
//
// Start: the area, the record to go back to (0 at end or beginning of
// file), the first record (top, bottom or where the table stands), the
// step, and nothing walked yet.
void begin_walk(uint16_t engine, ScopeRecord &scope, int16_t area);
// Before each record: the walk is done at end or beginning of file, or
// once the records walked exceed the limit.
bool walk_done(uint16_t engine, ScopeRecord &scope);
// After each record: one step in the walk's direction.
void walk_step(uint16_t engine, ScopeRecord &scope);
// The table back on the record it stood on before the walk (when it stood
// on one).
void return_from_walk(uint16_t engine, const ScopeRecord &scope);

enum class WalkEnd {
    Completed,  // the scope ran out
    Stopped,    // the record's work asked to stop
    Aborted,    // Esc was pressed
};

// The whole walk as the program runs it: the library's progress window
// counts the records, pending input is let through now and then so that
// Esc can set the abort flag (every other key and click is held back
// until the walk is over), and each record is handed to visit, which
// returns false to stop.  The table is left where the walk ended.
WalkEnd walk_scope(AppState &app, ScopeRecord &scope, int16_t area, const std::string &message,
                   const std::function<bool()> &visit);

}  // namespace tess::app
