// Freeing an index block where its layout is known.
#include "engine/index.h"

namespace tess::engine {

void IndexDeleter::operator()(Index *index) const { delete index; }

}  // namespace tess::engine
