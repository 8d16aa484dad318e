// Reading memo texts.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/memo.h"
#include "engine/table.h"
#include "platform/platform.h"

namespace tess::engine {

uint32_t memo_block(const Area *a, const Field &f) { return memo_block_in(a->record.data() + f.offset, f.length); }

uint32_t memo_block_in(const char *p, uint16_t length) {
    uint32_t block = 0;
    for (uint16_t i = 0; i < length; ++i) {
        char c = p[i];
        if (c >= '0' && c <= '9') {
            if (block > (UINT32_MAX - 9) / 10)
                return 0;  // no memo file has that many blocks
            block = block * 10 + static_cast<uint32_t>(c - '0');
        }
    }
    return block;
}

namespace {

// The memo file could not be read: error 36 naming the memo file.
long unreadable(const Area *a) {
    // The name as found on disk, which may differ in case from the derived one.
    msg().D = platform::native_name(memo_file_name(a->file.name)).substr(0, 64);
    return -1;
}

constexpr long kUnreadable = -1;
constexpr long kNotDelivered = -2;

// Reads the text at block, at most max characters, and hands it to
// deliver part by part (deliver returns false when it could not take a
// part).  The text ends at its first 0x1A or at the end of the file.
// Returns the characters delivered; kUnreadable (%D set) when the memo
// file cannot be read, kNotDelivered when deliver refused a part.
template <typename Deliver>
long read_memo(Area *a, uint32_t block, size_t max, Deliver &&deliver) {
    if (block == 0 || a->memo_fd < 0)
        return 0;
    if (platform::file_seek(a->memo_fd, static_cast<int64_t>(block) * kMemoBlock, SEEK_SET) < 0)
        return unreadable(a);
    size_t delivered = 0;
    char chunk[kMemoBlock];
    while (delivered < max) {
        long got = platform::file_read(a->memo_fd, chunk, sizeof chunk);
        if (got < 0)
            return unreadable(a);
        if (got == 0)
            break;
        const char *end = static_cast<const char *>(std::memchr(chunk, kMemoEnd, static_cast<size_t>(got)));
        size_t part = std::min(end ? static_cast<size_t>(end - chunk) : static_cast<size_t>(got), max - delivered);
        if (part && !deliver(chunk, part, delivered))
            return kNotDelivered;
        delivered += part;
        if (end || got < static_cast<long>(sizeof chunk))
            break;
    }
    return static_cast<long>(delivered);
}

}  // namespace

long read_memo_text(Instance *in, Area *a, const Field &f, char *out, size_t size) {
    if (size == 0)
        return 0;
    long n = read_memo(a, memo_block(a, f), size - 1, [out](const char *part, size_t n, size_t at) {
        std::memcpy(out + at, part, n);
        return true;
    });
    out[n < 0 ? 0 : n] = '\0';
    if (n < 0 && in)
        in->result = kErrMemoUnreadable;
    return n;
}

long memo_text_length(Area *a, uint32_t block) {
    return read_memo(a, block, static_cast<size_t>(LONG_MAX), [](const char *, size_t, size_t) { return true; });
}

long copy_memo_to_file(Area *a, const Field &f, int fd, int16_t *error) {
    long n = read_memo(a, memo_block(a, f), static_cast<size_t>(LONG_MAX), [fd](const char *part, size_t n, size_t) {
        return platform::file_write(fd, part, n) == static_cast<long>(n);
    });
    if (n == kUnreadable)
        *error = kErrMemoUnreadable;
    if (n == kNotDelivered) {
        msg().D = table_name_for_message(a);
        *error = kErrMemoWrite;
    }
    return n < 0 ? -1 : n;
}

}  // namespace tess::engine
