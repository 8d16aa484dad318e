// The area whose fields an expression reads while the language runs on
// behalf of the engine (keys, relations) or stores a field through the
// record access.
#pragma once

#include "engine/frame.h"

namespace tess::engine {

// Makes a the current area for the life of the object: an expression
// reads the fields of its own table, whichever area the caller has
// selected.  An error report answered No unwinds through here, so the old
// area comes back in the destructor.
struct SelectedArea {
    Instance *in;
    int16_t saved;
    SelectedArea(Instance *instance, const Area *a) : in(instance), saved(instance->current_area) {
        in->current_area = a->number;
    }
    ~SelectedArea() { in->current_area = saved; }
    SelectedArea(const SelectedArea &) = delete;
    SelectedArea &operator=(const SelectedArea &) = delete;
};

}  // namespace tess::engine
