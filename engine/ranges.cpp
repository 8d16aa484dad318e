// Ranges: the controlling index limited to keys whose first bytes lie
// between two bounds.  Navigation and the seeks test keys against them
// (in_range); here they are set and read back.
#include <cstring>

#include "engine/ntx.h"
#include "engine/relations.h"
#include "engine/table.h"

namespace tess::engine {

int16_t set_range(Area *a, const unsigned char *low, const unsigned char *high, int length) {
    Index *x = controlling(a);
    if (!x)
        return 0;
    if (length <= 0) {
        x->range_length = 0;
        std::vector<unsigned char>().swap(x->low);
        std::vector<unsigned char>().swap(x->high);
        return 0;
    }
    const size_t size = x->key_size;
    // The blocks keep room for a terminating NUL, as the bounds are handed
    // out NUL-terminated.
    if (x->low.size() < size + 1)
        x->low.assign(size + 1, 0);
    if (x->high.size() < size + 1)
        x->high.assign(size + 1, 0);
    const size_t m = std::min<size_t>(static_cast<size_t>(length), size);
    x->range_length = static_cast<uint16_t>(m);
    if (low)
        std::memcpy(x->low.data(), low, m);
    else
        std::memset(x->low.data(), 0x00, size);
    if (high)
        std::memcpy(x->high.data(), high, m);
    else
        std::memset(x->high.data(), 0xFF, size);
    return 0;
}

}  // namespace tess::engine

using namespace tess::engine;

extern "C" {

TESS_API int16_t DBSETRANGEDLL(uint16_t engine, const char *low, const char *high, int16_t length) {
    return on_current_area(engine, kFnSetRange, [&](Instance *, Area *a) -> int16_t {
        return set_range(a, reinterpret_cast<const unsigned char *>(low), reinterpret_cast<const unsigned char *>(high),
                         length);
    });
}

TESS_API int16_t DBWRKSETRANGEDLL(uint16_t engine) {
    return on_current_area(engine, kFnWrkSetRange, [&](Instance *in, Area *a) -> int16_t {
        Index *x = controlling(a);
        if (!x)
            return 0;
        unsigned char key[kNtxMaxKeySize];
        int16_t rc = build_key(in, a, x, a->work.data(), a->terminated != 0, key);
        if (rc)
            return rc;
        int length = x->key_size;
        // Trimmed, a text key matches every key that begins with what was
        // typed, not only the ones padded to the same length.
        if (in->range_trimming)
            while (length > 0 && key[length - 1] == ' ')
                --length;
        return set_range(a, key, key, length);
    });
}

TESS_API int16_t DBGETRANGEDLL(uint16_t engine, char *low, char *high) {
    if (low)
        low[0] = '\0';
    if (high)
        high[0] = '\0';
    return enter<int16_t>(engine, {kFnGetRange, Needs::Area}, 0, [&](Call &c) -> int16_t {
        Index *x = controlling(c.a);
        if (!x || x->range_length == 0)
            return 0;
        const size_t m = x->range_length;
        if (low) {
            std::memcpy(low, x->low.data(), m);
            low[m] = '\0';
        }
        if (high) {
            std::memcpy(high, x->high.data(), m);
            high[m] = '\0';
        }
        return static_cast<int16_t>(m);
    });
}

}  // extern "C"
