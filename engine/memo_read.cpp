// Reading memo texts.
#include <cstring>

#include "engine/memo.h"
#include "engine/table.h"
#include "platform/platform.h"

namespace tess::engine {

uint32_t memo_block(const Area *a, const Field &f) {
    uint32_t block = 0;
    const char *p = a->record.data() + f.offset;
    for (uint16_t i = 0; i < f.length; ++i) {
        char c = p[i];
        if (c >= '0' && c <= '9') {
            if (block > (UINT32_MAX - 9) / 10)
                return 0;  // no memo file has that many blocks
            block = block * 10 + static_cast<uint32_t>(c - '0');
        }
    }
    return block;
}

long read_memo_text(Instance *, Area *a, const Field &f, char *out, size_t size) {
    out[0] = '\0';
    uint32_t block = memo_block(a, f);
    if (block == 0 || size == 0)
        return 0;
    if (platform::file_seek(a->memo_fd, static_cast<int64_t>(block) * kMemoBlock, SEEK_SET) < 0)
        return 0;
    size_t delivered = 0;
    char chunk[kMemoBlock];
    for (;;) {
        long got = platform::file_read(a->memo_fd, chunk, sizeof chunk);
        if (got <= 0)
            break;
        const char *end = static_cast<const char *>(std::memchr(chunk, 0x1A, static_cast<size_t>(got)));
        size_t part = end ? static_cast<size_t>(end - chunk) : static_cast<size_t>(got);
        size_t room = size - 1 - delivered;
        if (part > room)
            part = room;
        std::memcpy(out + delivered, chunk, part);
        delivered += part;
        if (end || got < static_cast<long>(sizeof chunk) || delivered == size - 1)
            break;
    }
    out[delivered] = '\0';
    return static_cast<long>(delivered);
}

}  // namespace tess::engine
