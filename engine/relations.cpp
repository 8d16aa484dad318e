// Relations between areas.  They are made by the relation operations of
// the filters-and-relations work, which is not in the engine yet: until
// then no area drives another, and these are the points where navigation
// and record changes let the children follow.
#include "engine/relations.h"

namespace tess::engine {

void update_relations(Instance *, Area *a) {
    if (!a->relations)
        return;
}

void clear_relations(Instance *, Area *a) { a->relations = nullptr; }

}  // namespace tess::engine
