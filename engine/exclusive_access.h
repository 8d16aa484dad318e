// Exclusive use of a table for the operations that rewrite it whole
// (pack, zap, restructure, memo packing).
//
// A table opened for shared use (deny-none or the default mode) is closed
// and opened again for exclusive read/write, so that no other program can
// read or change it while it is rewritten; when another program has it
// open that is refused, and the operation fails with 204 (%D = the
// table's name) with the area as it was.  When the work is over, the
// table's file (by then perhaps a new file under the same name) is opened
// again with the mode the area had before.
#pragma once

#include <cstdint>

#include "engine/frame.h"

namespace tess::engine {

class ExclusiveAccess {
public:
    ExclusiveAccess(Instance *in, Area *a) : in_(in), a_(a) {}
    // Opens the file again with the area's own mode when it is still held.
    ~ExclusiveAccess();
    ExclusiveAccess(const ExclusiveAccess &) = delete;
    ExclusiveAccess &operator=(const ExclusiveAccess &) = delete;

    // Takes the table for exclusive read/write.  Returns 0 or 204; after
    // 204 the area keeps its file in its own mode.
    int16_t acquire();

    // Puts fd, the table's new file (opened exclusively), in place of the
    // area's descriptor; the old descriptor is closed.
    void adopt(int fd);

    // Opens the table's file again with the area's own mode.  Returns 0,
    // or 57 / 56 (%D set) when it cannot be opened again; the area then
    // has no descriptor and its next access fails.
    int16_t restore();

    // Forgets the area (it has been closed by the caller).
    void release() { a_ = nullptr; }

private:
    Instance *in_;
    Area *a_;
    bool held_ = false;
};

}  // namespace tess::engine
