// An open index file of a work area.  The page layout, the cache and the
// key operations live with the index files; the frame only needs to find
// the file for the least-recently-used list.
#pragma once

#include <string>

#include "engine/frame.h"

namespace tess::engine {

struct Index {
    OpenFile file;  // the index file; its name is also the %I of messages
};

}  // namespace tess::engine
