// Writing memo texts.  A text replaces the old one in place when the old
// one's blocks can hold it; otherwise it goes to the end of the file and
// the old blocks stay unused until the memo file is packed.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/locking.h"
#include "engine/memo.h"
#include "engine/table.h"
#include "platform/byte_order.h"
#include "platform/platform.h"

namespace tess::engine {
namespace {

constexpr int kNextFreeSize = 4;  // the header's next free block number

bool read_next_free(Area *a) {
    unsigned char b[kNextFreeSize];
    if (platform::file_seek(a->memo_fd, 0, SEEK_SET) != 0 ||
        platform::file_read(a->memo_fd, b, sizeof b) != static_cast<long>(sizeof b))
        return false;
    a->memo_next_free = platform::get32(b);
    return true;
}

bool write_next_free(Area *a) {
    unsigned char b[kNextFreeSize];
    platform::put32(b, a->memo_next_free);
    return platform::file_seek(a->memo_fd, 0, SEEK_SET) == 0 &&
           platform::file_write(a->memo_fd, b, sizeof b) == static_cast<long>(sizeof b);
}

bool write_all(int fd, const char *p, size_t n) { return platform::file_write(fd, p, n) == static_cast<long>(n); }

// Writes the text and its two-byte terminator at the memo file's position; the
// characters written go to *length.  False on a short write.
bool write_text(Area *a, const MemoSource &source, size_t *length) {
    if (source.text) {
        *length = source.length;
        return write_all(a->memo_fd, source.text, source.length) &&
               write_all(a->memo_fd, kMemoTerminator, sizeof kMemoTerminator);
    }
    // From a file: chunk by chunk until the length is reached or the
    // source ends (a source that cannot be read any further ends too).
    char chunk[kMemoBlock];
    size_t copied = 0;
    while (copied < source.length) {
        size_t want = std::min(sizeof chunk, source.length - copied);
        long got = platform::file_read(source.fd, chunk, want);
        if (got <= 0)
            break;
        if (!write_all(a->memo_fd, chunk, static_cast<size_t>(got)))
            return false;
        copied += static_cast<size_t>(got);
        if (static_cast<size_t>(got) < want)
            break;
    }
    *length = copied;
    return write_all(a->memo_fd, kMemoTerminator, sizeof kMemoTerminator);
}

}  // namespace

int16_t write_memo_text(Instance *in, Area *a, uint32_t target, const MemoSource &source, uint32_t *written) {
    *written = 0;
    if ((!source.text && source.fd < 0) || source.length == 0)
        return 0;
    msg().D = table_name_for_message(a);
    if (in->shared) {
        platform::LockResult got = lock_with_attempts(in, a->memo_fd, a->file.name);
        // A memo file the lock service cannot lock cannot be written safely.
        if (got == platform::LockResult::Failed)
            return kErrMemoWrite;
        if (got == platform::LockResult::Refused)
            return kErrMemoLockRefused;
    }
    int16_t rc = 0;
    uint32_t block = target;
    // Appending: the next free block as the file says now, which another
    // program may have moved on.
    if (block == 0 && !read_next_free(a))
        rc = kErrMemoWrite;
    if (!rc && block == 0)
        block = a->memo_next_free ? a->memo_next_free : 1;
    size_t length = 0;
    if (!rc && (platform::file_seek(a->memo_fd, static_cast<int64_t>(block) * kMemoBlock, SEEK_SET) < 0 ||
                !write_text(a, source, &length)))
        rc = kErrMemoWrite;
    // A source that ended before its first byte is an empty text: the
    // field is blanked and the free block stays free.
    if (!rc && length == 0)
        block = 0;
    if (!rc && block && target == 0) {
        a->memo_next_free = block + memo_blocks_for(length);
        if (!write_next_free(a))
            rc = kErrMemoWrite;
    }
    if (in->shared)
        platform::file_unlock(a->memo_fd, kLockBase, 1);
    if (!rc)
        *written = block;
    return rc;
}

int16_t set_memo_field(Instance *in, Area *a, const Field &f, const MemoSource &source) {
    // The old blocks are reused when they can hold the new text.
    uint32_t old = memo_block(a, f);
    long old_length = memo_text_length(a, old);
    if (old_length < 0)
        return kErrMemoUnreadable;
    uint32_t target = 0;
    if (old && memo_blocks_owned(static_cast<size_t>(old_length)) >= memo_blocks_for(source.length))
        target = old;
    uint32_t block = 0;
    if (int16_t rc = write_memo_text(in, a, target, source, &block))
        return rc;
    // The block number right-aligned in the field, or a blank field.
    char *field = a->record.data() + f.offset;
    std::memset(field, ' ', f.length);
    if (block) {
        char number[16];
        int n = std::snprintf(number, sizeof number, "%u", block);
        size_t digits = std::min<size_t>(static_cast<size_t>(n), f.length);
        std::memcpy(field + f.length - digits, number + (static_cast<size_t>(n) - digits), digits);
    }
    a->record_changed = true;
    return 0;
}

}  // namespace tess::engine
