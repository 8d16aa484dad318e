// Writing memo texts.  A text replaces the old one in place when the old
// one's blocks can hold it; otherwise it goes to the end of the file and
// the old blocks stay unused until the memo file is packed.
#include <cstring>
#include <vector>

#include "engine/locking.h"
#include "engine/memo.h"
#include "engine/table.h"
#include "platform/byte_order.h"
#include "platform/platform.h"

namespace tess::engine {
namespace {

uint32_t blocks_for(size_t length) { return static_cast<uint32_t>((length + 1 + kMemoBlock - 1) / kMemoBlock); }

bool read_next_free(Area *a) {
    unsigned char b[4];
    if (platform::file_seek(a->memo_fd, 0, SEEK_SET) != 0 || platform::file_read(a->memo_fd, b, 4) != 4)
        return false;
    a->memo_next_free = platform::get32(b);
    return true;
}

bool write_next_free(Area *a) {
    unsigned char b[4];
    platform::put32(b, a->memo_next_free);
    return platform::file_seek(a->memo_fd, 0, SEEK_SET) == 0 && platform::file_write(a->memo_fd, b, 4) == 4;
}

}  // namespace

int16_t write_memo_text(Instance *in, Area *a, uint32_t target, const char *text, size_t length, uint32_t *written) {
    *written = 0;
    if (!text || length == 0)
        return 0;
    msg().D = table_name_for_message(a);
    if (in->shared && !lock_with_attempts(in, a->memo_fd, a->file.name))
        return kErrMemoLockRefused;
    int16_t rc = 0;
    uint32_t block = target;
    if (block == 0 && !read_next_free(a))
        rc = kErrMemoWrite;
    if (!rc && block == 0)
        block = a->memo_next_free ? a->memo_next_free : 1;
    if (!rc) {
        std::vector<char> bytes(text, text + length);
        bytes.push_back(0x1A);
        if (platform::file_seek(a->memo_fd, static_cast<int64_t>(block) * kMemoBlock, SEEK_SET) < 0 ||
            platform::file_write(a->memo_fd, bytes.data(), bytes.size()) != static_cast<long>(bytes.size()))
            rc = kErrMemoWrite;
    }
    if (!rc && target == 0) {
        a->memo_next_free = block + blocks_for(length);
        if (!write_next_free(a))
            rc = kErrMemoWrite;
    }
    if (in->shared)
        platform::file_unlock(a->memo_fd, kLockBase, 1);
    if (!rc)
        *written = block;
    return rc;
}

}  // namespace tess::engine
