// Relations: an area (the parent) drives others (its children), which
// follow every change of the parent's current record.
#pragma once

#include "engine/frame.h"

namespace tess::engine {

// Moves every child of a to the record that a's current record names.
void update_relations(Instance *in, Area *a);
// Clears every relation that a drives.
void clear_relations(Instance *in, Area *a);

}  // namespace tess::engine
