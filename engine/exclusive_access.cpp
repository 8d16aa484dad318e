// Taking a table for exclusive use and giving it back (exclusive_access.h).
#include "engine/exclusive_access.h"

#include "engine/files.h"
#include "engine/table.h"
#include "platform/platform.h"

namespace tess::engine {
namespace {

constexpr unsigned kExclusiveMode = TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE;

bool opened_exclusively(const Area *a) { return (a->file.open_mode & kShareModeBits) == TESS_OF_SHARE_EXCLUSIVE; }

}  // namespace

ExclusiveAccess::~ExclusiveAccess() {
    if (held_ && a_)
        restore();
}

int16_t ExclusiveAccess::acquire() {
    if (opened_exclusively(a_)) {
        // Make sure the descriptor is there: the whole work reads it.
        if (use_file(in_, &a_->file) < 0) {
            msg().D = table_name_for_message(a_);
            return kErrNeedsExclusive;
        }
        held_ = true;
        return 0;
    }
    // Closing the shared descriptor gives up its record locks: the file is
    // rewritten whole and every record lock would be stale afterwards.
    close_file(&a_->file);
    a_->record_locks = 0;
    int fd = share_open(in_, a_->file.name, kExclusiveMode, nullptr, nullptr);
    if (fd < 0) {
        // Back to the area's own mode; its next access reopens the file.
        msg().D = table_name_for_message(a_);
        return kErrNeedsExclusive;
    }
    a_->file.fd = fd;
    stamp(in_, &a_->file);
    held_ = true;
    return 0;
}

void ExclusiveAccess::adopt(int fd) {
    close_file(&a_->file);
    a_->file.fd = fd;
    stamp(in_, &a_->file);
}

int16_t ExclusiveAccess::restore() {
    held_ = false;
    if (opened_exclusively(a_) && a_->file.fd >= 0)
        return 0;
    // Closed first: the exclusive open would refuse the area's own shared
    // one.  use_file opens it again with the area's mode.
    close_file(&a_->file);
    if (use_file(in_, &a_->file) < 0) {
        msg().D = table_name_for_message(a_);
        return a_->file.reopen_refused ? kErrTableExclusive : kErrTableOpen;
    }
    return 0;
}

}  // namespace tess::engine
