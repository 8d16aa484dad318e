// Seeks through the controlling index: exact, greater-or-equal and
// less-or-equal, with a key given, built from the work buffer or made
// from a number; and the search of any attached index that leaves the
// current record where it is.
#include <algorithm>
#include <cstring>

#include "engine/convert.h"
#include "engine/files.h"
#include "engine/navigation.h"
#include "engine/ntx.h"
#include "engine/table.h"

namespace tess::engine {

namespace {

// Each entry point turns its input into key bytes, a match length and a direction, and hands them
// to seek, which flushes the area, fits the key to any range set on the index, and passes it to
// forward or backward. Those two walk the index from the entry search lands on until a record is
// visible. A miss is not an error: the boundary flags are set, the index's path depth is zeroed
// and 0 is returned. DBSEARCHKEYDLL bypasses seek, calling search and walk_next itself and then
// restoring the index's position.
int16_t set_eof(Instance *in, Area *a, Index *x) {
    a->eof = true;
    x->depth = 0;
    blank_at_boundary(in, a);
    return 0;
}

// A less-or-equal seek that finds nothing raises both flags, where the other kinds raise eof
// alone.
int16_t set_both(Instance *in, Area *a, Index *x) {
    a->eof = a->bof = true;
    x->depth = 0;
    blank_at_boundary(in, a);
    return 0;
}

// Record number 0 sorts ahead of every real one, so search lands on the first of several entries
// with equal keys.
int16_t forward(Instance *in, Area *a, Index *x, const unsigned char *k, int m, bool exact) {
    unsigned char key[kNtxMaxKeySize];
    uint32_t record = 0;
    int16_t rc = search(in, x, k, m, 0, &record, key);
    for (;;) {
        if (rc)
            return rc;
        // An exact seek compares only the m bytes given, so "SM" with m = 2 finds "SMITH". With m
        // = 0 the comparison always succeeds.
        if (record == 0 || (exact && std::memcmp(key, k, static_cast<size_t>(m)) != 0))
            return set_eof(in, a, x);
        if (read_record(in, a, record, false) || !in_range(x, key))
            return set_eof(in, a, x);
        if (visible(in, a))
            return 0;
        // The tests above run again for each entry, so an exact seek passes over hidden duplicates
        // but ends once the key prefix changes.
        rc = walk_next(in, x, &record, key);
    }
}

// The highest record number makes search go past the entries equal to k, so that the last of them
// is the one taken.
int16_t backward(Instance *in, Area *a, Index *x, const unsigned char *k, int m) {
    unsigned char key[kNtxMaxKeySize];
    uint32_t record = 0;
    int16_t rc = search(in, x, k, m, 0x7FFFFFFF, &record, key);
    // Record 0 means that no entry lies beyond k, so the last entry of the index is the candidate.
    if (!rc && record == 0)
        rc = walk_last(in, x, &record, key);
    // Otherwise search may have stopped on a greater key. With keys 10, 20 and 30, a seek for 25
    // lands on 30 and steps back to 20.
    if (!rc && record != 0 && std::memcmp(key, k, static_cast<size_t>(m)) > 0)
        rc = walk_previous(in, x, &record, key);
    // No comparison with k is needed from here on, since walking back only reaches lower entries.
    for (;;) {
        if (rc)
            return rc;
        if (record == 0 || read_record(in, a, record, false) || !in_range(x, key))
            return set_both(in, a, x);
        if (visible(in, a))
            return 0;
        rc = walk_previous(in, x, &record, key);
    }
}

}  // namespace

// Returns 0 for a hit and for a miss alike; the caller tells them apart by the area's eof and bof
// flags.
int16_t seek(Instance *in, Area *a, const unsigned char *given, int length, SeekKind kind) {
    int16_t rc = flush(in, a);
    if (rc)
        return rc;
    a->eof = a->bof = false;
    Index *x = controlling(a);
    if (!x) {
        a->eof = true;
        blank_at_boundary(in, a);
        msg().D = table_name_for_message(a);
        return kErrNotIndexed;
    }
    // A negative length counts as 0 and an overlong one is cut to the key size, which also keeps
    // the copy below within k.
    int m = std::clamp(length, 0, static_cast<int>(x->key_size));
    unsigned char k[kNtxMaxKeySize] = {};
    if (given && m)
        std::memcpy(k, given, static_cast<size_t>(m));
    IndexOp op(in, x);
    if ((rc = op.start()) != 0)
        return rc;
    // A range length of 0 means no range is set. Otherwise only the bytes that both the key and
    // the limits have are compared: with m = 2 and h = 5, two bytes.
    if (int h = x->range_length) {
        size_t cm = static_cast<size_t>(std::min(m, h));
        bool below = std::memcmp(k, x->low.data(), cm) < 0;
        if (kind == SeekKind::LessOrEqual) {
            if (below)
                return set_both(in, a, x);
            // A key above the range starts from its upper limit instead: in a range of 100 to 200,
            // a less-or-equal seek for 250 becomes one for 200.
            if (std::memcmp(k, x->high.data(), cm) > 0) {
                std::memcpy(k, x->high.data(), static_cast<size_t>(h));
                m = h;
            }
        } else {
            if (below) {
                // Nothing below the range can match exactly, but a greater-or-equal seek moves up
                // to the lower limit: 050 becomes 100 in a range of 100 to 200.
                if (kind == SeekKind::Exact)
                    return set_eof(in, a, x);
                std::memcpy(k, x->low.data(), static_cast<size_t>(h));
                m = h;
                // The key is now the whole lower limit, so the next test covers all h bytes and
                // reports end of file if the lower limit exceeds the upper.
                cm = static_cast<size_t>(h);
            }
            if (std::memcmp(k, x->high.data(), cm) > 0)
                return set_eof(in, a, x);
        }
    }
    if (kind == SeekKind::LessOrEqual)
        return backward(in, a, x, k, m);
    return forward(in, a, x, k, m, kind == SeekKind::Exact);
}

}  // namespace tess::engine

using namespace tess::engine;

namespace {

// A null key is sought with length 0, whatever length the caller passed.
int16_t text_seek(uint16_t engine, const char *key, int length, SeekKind kind, int fn) {
    return on_current_area(engine, fn, [&](Instance *in, Area *a) {
        return seek(in, a, reinterpret_cast<const unsigned char *>(key), key ? length : 0, kind);
    });
}

// The key is built from the work buffer by the controlling index's own expression and compared
// over the full key size, so no partial match occurs.
int16_t work_seek(uint16_t engine, SeekKind kind, int fn) {
    return on_current_area(engine, fn, [&](Instance *in, Area *a) -> int16_t {
        Index *x = controlling(a);
        if (!x)
            return seek(in, a, nullptr, 0, kind);  // ends in error 82
        unsigned char key[kNtxMaxKeySize];
        int16_t rc = build_key(in, a, x, a->work.data(), a->terminated != 0, key);
        if (rc)
            return rc;
        return seek(in, a, key, x->key_size, kind);
    });
}

int16_t number_seek(uint16_t engine, double value, SeekKind kind) {
    return on_current_area(engine, kFnFloatSeek, [&](Instance *in, Area *a) -> int16_t {
        Index *x = controlling(a);
        if (!x)
            return seek(in, a, nullptr, 0, kind);
        // A number can only be sought in an index of type N or R. For others the area is still
        // flushed and left at both boundaries, with its record blanked, before the error is
        // returned.
        if (x->key_type != 'N' && x->key_type != 'R') {
            int16_t rc = flush(in, a);
            if (rc)
                return rc;
            a->eof = a->bof = true;
            x->depth = 0;
            blank_at_boundary(in, a);
            return kErrTypeMismatch;
        }
        char key[kNtxMaxKeySize];
        // The number takes the index's own width and decimals, because the seek then compares it
        // byte by byte with the stored keys.
        write_sortable(value, key, x->key_size, x->decimals);
        return seek(in, a, reinterpret_cast<unsigned char *>(key), x->key_size, kind);
    });
}

}  // namespace

extern "C" {

TESS_API int16_t DBSEEKDLL(uint16_t engine, const char *key) {
    return text_seek(engine, key, key ? static_cast<int>(std::strlen(key)) : 0, SeekKind::Exact, kFnMemSeek);
}

// The explicit length allows keys containing zero bytes, which the strlen variants would cut
// short.
TESS_API int16_t DBMEMSEEKDLL(uint16_t engine, const char *key, int16_t length) {
    return text_seek(engine, key, length, SeekKind::Exact, kFnMemSeek);
}

TESS_API int16_t DBGTESEEKDLL(uint16_t engine, const char *key) {
    return text_seek(engine, key, key ? static_cast<int>(std::strlen(key)) : 0, SeekKind::GreaterOrEqual,
                     kFnMemGteSeek);
}

TESS_API int16_t DBMEMGTESEEKDLL(uint16_t engine, const char *key, int16_t length) {
    return text_seek(engine, key, length, SeekKind::GreaterOrEqual, kFnMemGteSeek);
}

TESS_API int16_t DBLTESEEKDLL(uint16_t engine, const char *key) {
    return text_seek(engine, key, key ? static_cast<int>(std::strlen(key)) : 0, SeekKind::LessOrEqual, kFnMemLteSeek);
}

TESS_API int16_t DBMEMLTESEEKDLL(uint16_t engine, const char *key, int16_t length) {
    return text_seek(engine, key, length, SeekKind::LessOrEqual, kFnMemLteSeek);
}

TESS_API int16_t DBWRKSEEKDLL(uint16_t engine) { return work_seek(engine, SeekKind::Exact, kFnWrkSeek); }

TESS_API int16_t DBWRKGTESEEKDLL(uint16_t engine) { return work_seek(engine, SeekKind::GreaterOrEqual, kFnWrkGteSeek); }

TESS_API int16_t DBWRKLTESEEKDLL(uint16_t engine) { return work_seek(engine, SeekKind::LessOrEqual, kFnWrkLteSeek); }

TESS_API int16_t DBFLOATSEEKDLL(uint16_t engine, double value) { return number_seek(engine, value, SeekKind::Exact); }

TESS_API int16_t DBFLOATGTESEEKDLL(uint16_t engine, double value) {
    return number_seek(engine, value, SeekKind::GreaterOrEqual);
}

TESS_API int16_t DBFLOATLTESEEKDLL(uint16_t engine, double value) {
    return number_seek(engine, value, SeekKind::LessOrEqual);
}

// The index is chosen by its zero-based position in the area's list. The result is a record
// number, or 0 for no match, an index out of range or a failure; neither the range nor visible is
// consulted.
TESS_API int32_t DBSEARCHKEYDLL(uint16_t engine, int16_t index, const char *key, int16_t length) {
    return enter<int32_t>(engine, {kFnSearchKey, Needs::Area}, 0, [&](Call &c) -> int32_t {
        Instance *in = c.in;
        Area *a = c.a;
        if (index < 0 || static_cast<size_t>(index) >= a->indexes.size())
            return 0;
        Index *x = a->indexes[static_cast<size_t>(index)].get();
        // Navigation goes on from the controlling index's path: the
        // search must leave it as it was.
        uint16_t depth = x->depth;
        uint16_t path_counter = x->path_counter;
        uint32_t last_record = x->last_record;
        PathLevel path[kNtxPathLevels];
        unsigned char last_key[kNtxMaxKeySize];
        std::copy(std::begin(x->path), std::end(x->path), path);
        std::memcpy(last_key, x->last_key, sizeof last_key);
        int m = std::clamp<int>(length, 0, x->key_size);
        const auto *k = reinterpret_cast<const unsigned char *>(key ? key : "");
        if (!key)
            m = 0;
        unsigned char found[kNtxMaxKeySize];
        uint32_t record = 0;
        int16_t rc = 0;
        {
            // The inner block ends the IndexOp before the saved path is put back.
            IndexOp op(in, x);
            rc = op.start();
            if (!rc)
                rc = search(in, x, k, m, 0, &record, found);
            while (!rc && record != 0 && std::memcmp(found, k, static_cast<size_t>(m)) == 0) {
                if (!in->skip_deleted)
                    break;
                char flag = ' ';
                // Only the deletion flag, the record's first byte, is read, straight from the
                // file, so the area's current record is not replaced. With a header of 130 bytes
                // and records of 50, record 3 starts at 130 + 2 * 50 = 230. The cast makes the
                // product 64-bit.
                if (!read_at(in, &a->file, a->header_length + static_cast<int64_t>(record - 1) * a->record_length,
                             &flag, 1)) {
                    msg().D = table_name_for_message(a);
                    rc = kErrRead;
                    break;
                }
                if (flag != '*')
                    break;
                rc = walk_next(in, x, &record, found);
            }
            // The loop also ends on the first entry that no longer matches, whose record number
            // must not be returned as a hit.
            if (!rc && (record == 0 || std::memcmp(found, k, static_cast<size_t>(m)) != 0))
                record = 0;
        }
        // The position is restored before rc is examined, so a failed search leaves it unchanged
        // too.
        x->depth = depth;
        x->path_counter = path_counter;
        x->last_record = last_record;
        std::copy(std::begin(path), std::end(path), x->path);
        std::memcpy(x->last_key, last_key, sizeof last_key);
        if (rc)
            return c.fail(rc, int32_t{0});
        return static_cast<int32_t>(record);
    });
}

}  // extern "C"
