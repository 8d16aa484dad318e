// Relations: an area (the parent) drives others (its children), which
// follow every change of the parent's current record.  Ranges live here
// too, as the key relations restrict their children through them.
#pragma once

#include <cstdint>

#include "engine/frame.h"

namespace tess::engine {

// One child driven by an area, in the parent's list in the order the
// relations were made.
struct Relation {
    char code[256] = {};     // the compiled relation expression
    int16_t child = 0;       // the child's area number
    bool by_number = false;  // the child had no controlling order when related
};

// Moves every child of a to the record that a's current record names.
void update_relations(Instance *in, Area *a);
// Before a's indexes are detached: the relation that drives a is removed,
// through its parent, with the range it set.
void release_from_parent(Instance *in, Area *a);
// Before a closes: the relation that drives a and every relation that a
// drives are removed.
void clear_relations(Instance *in, Area *a);

// The range of a's controlling index: length bytes of low and high (null:
// lowest and highest keys), length 0 removes it.  Nothing happens in
// natural order.  0 or 47.
int16_t set_range(Area *a, const unsigned char *low, const unsigned char *high, int length);

}  // namespace tess::engine
