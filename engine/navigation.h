// Moving the current record: flush, visibility, and the natural-order
// walks.  Key order goes through the controlling index.
#pragma once

#include <vector>

#include "engine/frame.h"
#include "engine/index.h"

namespace tess::engine {

// Writes a pending change of the record buffer (with its index keys) and
// commits when the area asks for it.  Returns 0 or the error (unreported).
int16_t flush(Instance *in, Area *a);

// Whether the record in the buffer passes skip deleted and the filter.
bool visible(Instance *in, Area *a);

// Commits the area to disk: pending record, header, table, indexes and
// memo.  Returns 0 or the first error (unreported).
int16_t commit_area(Instance *in, Area *a);

// The walks of the current area, unreported: 0 or an error code.
int16_t go_top(Instance *in, Area *a);
int16_t go_bottom(Instance *in, Area *a);
int16_t skip(Instance *in, Area *a, int32_t count);
int16_t go_to(Instance *in, Area *a, int32_t record);

}  // namespace tess::engine

namespace tess::engine {

// The keys a record write changes, for each attached index in order:
// built once, for the index's count of unfinished updates before the
// write and for its maintenance after it.
struct KeyChange {
    int16_t rc = 0;       // a key could not be built (the language reported it)
    bool changes = true;  // the index needs the record's entry replaced or inserted
    unsigned char fresh[kNtxMaxKeySize] = {};
    unsigned char old[kNtxMaxKeySize] = {};
};
using KeyChanges = std::vector<KeyChange>;

// The keys of the record buffer, and of the saved record unless the
// record is new, for every attached index.
void plan_key_changes(Instance *in, Area *a, KeyChanges *plan);

// Before the record buffer is written: each index the plan changes (with
// no plan, every attached index) counts itself unfinished in its header,
// once until it is finished again, so that a program killed before the
// record's keys are in leaves the lag for the next opener and `tess
// check` to see.
int16_t begin_key_changes(Instance *in, Area *a, const KeyChanges *plan);
// After write_keys: in shared use every key and page is in the file now,
// and each index takes its count back.  Outside shared use the changed
// pages may wait in the cache; commit and close take it back.
int16_t end_key_changes(Instance *in, Area *a);

// Key maintenance of a record write: replaces the record's keys in every
// attached index the plan changes (inserts them for a new record) and
// positions the controlling index on the record again.  0 or the first
// error.
int16_t write_keys(Instance *in, Area *a, const KeyChanges &plan);

// In key order, positions the controlling index on the current record
// again (error 80 when its entry is missing).  0 in natural order.
int16_t reposition_order(Instance *in, Area *a);

}  // namespace tess::engine
