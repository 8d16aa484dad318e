// Freeing an index block where its layout is known.  A block freed
// without being closed first (an area block dropped whole) must leave no
// page of it in the instance's cache, or a later index would be handed
// pages that belong to nobody.
#include "engine/files.h"
#include "engine/ntx.h"

namespace tess::engine {

void IndexDeleter::operator()(Index *index) const {
    if (!index)
        return;
    forget_pages(instance_of(index->engine), index);
    close_file(&index->file);
    delete index;
}

}  // namespace tess::engine
