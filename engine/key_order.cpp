// The points where navigation and record writes meet the indexes.  Index
// files are attached by the index operations; an area without them keeps
// natural order and has no keys to maintain.
#include "engine/index.h"
#include "engine/navigation.h"

namespace tess::engine {

int16_t write_keys(Instance *, Area *a) {
    if (a->indexes.empty())
        return 0;
    return 0;
}

int16_t reposition_order(Instance *, Area *a) {
    if (!a->order_active)
        return 0;
    return 0;
}

}  // namespace tess::engine
