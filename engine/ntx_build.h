// Building an index file from a table: the bottom-up tree that the sorted
// items are poured into, and the whole build that DBINDEXDLL and
// DBREINDEXDLL run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/index.h"
#include "engine/ntx.h"

namespace tess::engine {

// ---- ntx_build.cpp: the tree, built at its right edge -----------------

struct TreeBuild {
    Instance *in = nullptr;
    Index *x = nullptr;
    std::vector<PageRef> levels;  // the current page of each level; 0 is the leaves
    uint32_t placed = 0;          // items placed so far
    int64_t even_from = 1;        // items from this number on split evenly
};

// The number of the first item placed in even mode, for count items and
// pages of half keys at least: the last pages of every level are split
// evenly, so that the right edge of the tree is never left nearly empty.
int64_t even_mode_from(uint32_t count, int half);

// Starts at the empty root page of x, which becomes the first leaf.
int16_t tree_start(TreeBuild *t, Instance *in, Index *x, uint32_t count);
// Appends one sort item (child, record, key) at the right edge.
int16_t tree_add(TreeBuild *t, const unsigned char *item);
// Marks the pages of the right edge changed and lets them go.
int16_t tree_finish(TreeBuild *t);

// ---- index_build.cpp: the build -----------------------------------------

// Builds the index file name (extension and path list applied already)
// for the key expression over every record of area a: 0 or the error,
// with the message parameters set.  The new index is written whole into a
// work file beside it, committed to disk and renamed over it.  A key that
// does not compile leaves no file and an existing one as it was; any later
// failure removes the work file and leaves an existing index as it was.
int16_t build_index(Instance *in, Area *a, const std::string &name, const std::string &expression,
                    std::string *qualified);

}  // namespace tess::engine
