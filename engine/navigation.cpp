// Navigation: top, bottom, skip and go-to, in natural order or in key
// order through the controlling index, the flush before every move, the
// end-of-file and beginning-of-file states and commits.
#include "engine/navigation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/files.h"
#include "engine/ntx.h"
#include "engine/relations.h"
#include "engine/table.h"
#include "platform/platform.h"

namespace tess::engine {

int16_t flush(Instance *in, Area *a) {
    if (!a->record_changed)
        return 0;
    // The indexes learn that they lag before the record is in the file.
    KeyChanges plan;
    plan_key_changes(in, a, &plan);
    int16_t marked = begin_key_changes(in, a, &plan);
    std::vector<char> before;
    if (in->local_numbers && !a->indexes.empty())
        before.assign(a->record.begin(), a->record.end());
    int16_t rc = write_record(in, a);
    if (rc)
        return rc;
    // Numbers in local form come back from the stored form as the file
    // has them: the keys are those of the record as written.
    if (!before.empty() && !std::equal(before.begin(), before.end(), a->record.begin())) {
        plan_key_changes(in, a, &plan);
        if (int16_t more = begin_key_changes(in, a, &plan); more && !marked)
            marked = more;
    }
    // A key-maintenance failure does not undo the write; it becomes the
    // result all the same.
    int16_t keys = write_keys(in, a, plan);
    if (!keys)
        keys = marked ? marked : end_key_changes(in, a);
    a->new_record = false;
    std::memcpy(a->saved.data(), a->record.data(), a->record_length);
    if (a->commit_after_write) {
        rc = commit_area(in, a);
        if (rc)
            return rc;
    }
    return keys;
}

bool visible(Instance *in, Area *a) {
    if (in->skip_deleted && a->record[0] == '*')
        return false;
    return !a->filter || a->filter(a->filter_arg) != 0;
}

int16_t commit_area(Instance *in, Area *a) {
    int16_t rc = flush(in, a);
    if (rc)
        return rc;
    int fd = use_file(in, &a->file);
    if (fd < 0) {
        msg().D = table_name_for_message(a);
        return file_failure(&a->file, kErrTableOpen);
    }
    rc = update_header(in, a);
    if (rc)
        return rc;
    if (!platform::file_commit(fd)) {
        msg().D = table_name_for_message(a);
        return kErrWrite;
    }
    for (auto &index : a->indexes) {
        if (!index)
            continue;
        rc = flush_index(in, index.get());
        if (rc)
            return rc;
        int ifd = use_file(in, &index->file);
        if (ifd >= 0 && !platform::file_commit(ifd)) {
            msg().I = index_name_for_message(index.get());
            return kErrIndexWrite;
        }
        // Every key of every written record is on disk: the index no
        // longer lags its table.
        if ((rc = end_unfinished(in, index.get())) != 0)
            return rc;
    }
    if (a->memo_fd >= 0 && !platform::file_commit(a->memo_fd)) {
        msg().D = table_name_for_message(a);
        return kErrMemoWrite;
    }
    return 0;
}

// A move ended outside the records: fields of the missing record read as
// blanks.
void blank_at_boundary(Instance *in, Area *a) {
    blank_buffers(a);
    update_relations(in, a);
}

namespace {

void set_eof(Instance *in, Area *a) {
    a->eof = true;
    if (a->record_count == 0)
        a->bof = true;
    blank_at_boundary(in, a);
}

// The end reached in key order: the index position is used up, so that a
// further skip in either direction finds no key.
int16_t key_end(Instance *in, Area *a, Index *x, bool eof, bool bof) {
    x->depth = 0;
    a->eof = a->eof || eof;
    a->bof = a->bof || bof;
    blank_at_boundary(in, a);
    return 0;
}

using Walk = int16_t (*)(Instance *, Index *, uint32_t *, unsigned char *);

// From the entry a walk has reached, on in the walk's direction to the
// first visible record.  at_end: the flags set when no key is left, the
// record cannot be read or (with check_range) its key is out of range.
int16_t key_visible(Instance *in, Area *a, Index *x, Walk walk, uint32_t record, const unsigned char *first_key,
                    bool check_range, bool eof, bool bof) {
    unsigned char key[kNtxMaxKeySize];
    std::memcpy(key, first_key, x->key_size);
    for (;;) {
        if (record == 0 || read_record(in, a, record, false) || (check_range && !in_range(x, key)))
            return key_end(in, a, x, eof, bof);
        if (visible(in, a))
            return 0;
        int16_t rc = walk(in, x, &record, key);
        if (rc)
            return rc;
    }
}

// The first (top) or last visible record in key order.  With a range, the
// seek to its low or high bound.  Nothing visible sets end of file, and
// beginning of file too: always from the bottom, from the top only when
// the index or the table is empty, as in natural order.
int16_t key_edge(Instance *in, Area *a, Index *x, bool top) {
    if (x->range_length)
        return top ? seek(in, a, x->low.data(), x->range_length, SeekKind::GreaterOrEqual)
                   : seek(in, a, x->high.data(), x->range_length, SeekKind::LessOrEqual);
    IndexOp op(in, x);
    int16_t rc = op.start();
    if (rc)
        return rc;
    unsigned char key[kNtxMaxKeySize];
    uint32_t record = 0;
    if ((rc = top ? walk_first(in, x, &record, key) : walk_last(in, x, &record, key)) != 0)
        return rc;
    bool bof = !top || record == 0 || a->record_count == 0;
    return key_visible(in, a, x, top ? walk_next : walk_previous, record, key, false, true, bof);
}

int16_t key_skip(Instance *in, Area *a, Index *x, int32_t count) {
    IndexOp op(in, x);
    int16_t rc = op.start();
    if (rc)
        return rc;
    bool forward = count > 0;
    Walk walk = forward ? walk_next : walk_previous;
    int64_t wanted = forward ? static_cast<int64_t>(count) : -static_cast<int64_t>(count);
    unsigned char key[kNtxMaxKeySize];
    for (int64_t counted = 0; counted < wanted;) {
        uint32_t record = 0;
        if ((rc = walk(in, x, &record, key)) != 0)
            return rc;
        if (record == 0 || read_record(in, a, record, false) || !in_range(x, key))
            return key_end(in, a, x, forward, !forward);
        if (visible(in, a))
            ++counted;
    }
    return 0;
}

}  // namespace

int16_t go_top(Instance *in, Area *a) {
    int16_t rc = flush(in, a);
    if (rc)
        return rc;
    a->eof = a->bof = false;
    if (Index *x = controlling(a))
        return key_edge(in, a, x, true);
    if (in->shared)
        recompute_count(in, a);
    for (uint32_t n = 1;; ++n) {
        if (n > a->record_count) {
            set_eof(in, a);
            return 0;
        }
        rc = read_record(in, a, n, false);
        if (rc)
            return rc;
        if (visible(in, a))
            return 0;
    }
}

int16_t go_bottom(Instance *in, Area *a) {
    int16_t rc = flush(in, a);
    if (rc)
        return rc;
    a->eof = a->bof = false;
    if (Index *x = controlling(a))
        return key_edge(in, a, x, false);
    if (in->shared)
        recompute_count(in, a);
    for (uint32_t n = a->record_count;; --n) {
        if (n == 0) {
            a->eof = a->bof = true;
            blank_at_boundary(in, a);
            return 0;
        }
        rc = read_record(in, a, n, false);
        if (rc)
            return rc;
        if (visible(in, a))
            return 0;
    }
}

int16_t skip(Instance *in, Area *a, int32_t count) {
    int16_t rc = flush(in, a);
    if (rc || count == 0)
        return rc;
    a->eof = a->bof = false;
    if (Index *x = controlling(a))
        return key_skip(in, a, x, count);
    if (in->shared)
        recompute_count(in, a);
    if (a->record_number > a->record_count) {
        a->record_number = a->record_count + 1;
        a->eof = true;
        blank_at_boundary(in, a);
        return 0;
    }
    if (a->record_number == 0) {
        a->bof = true;
        blank_at_boundary(in, a);
        return 0;
    }
    int64_t counted = 0;
    int64_t wanted = count > 0 ? static_cast<int64_t>(count) : -static_cast<int64_t>(count);
    while (counted < wanted) {
        if (count > 0) {
            if (a->record_number >= a->record_count) {
                a->record_number = a->record_count + 1;
                a->eof = true;
                blank_at_boundary(in, a);
                return 0;
            }
            rc = read_record(in, a, a->record_number + 1, false);
        } else {
            if (a->record_number <= 1) {
                a->record_number = 0;
                a->bof = true;
                blank_at_boundary(in, a);
                return 0;
            }
            rc = read_record(in, a, a->record_number - 1, false);
        }
        if (rc)
            return rc;
        if (visible(in, a))
            ++counted;
    }
    return 0;
}

int16_t go_to(Instance *in, Area *a, int32_t record) {
    int16_t rc = flush(in, a);
    if (rc)
        return rc;
    if (record < 1) {
        msg().D = table_name_for_message(a);
        return kErrRead;
    }
    rc = read_record(in, a, static_cast<uint32_t>(record), true);
    if (rc)
        return rc;
    a->eof = a->bof = false;
    // Filter, deletion flag and range do not apply: the record is current
    // even when the index turns out not to hold it.
    return reposition_order(in, a);
}

}  // namespace tess::engine

using namespace tess::engine;

extern "C" {

TESS_API int16_t DBTOPDLL(uint16_t engine) {
    return on_current_area(engine, kFnTop, [](Instance *in, Area *a) { return go_top(in, a); });
}

TESS_API int16_t DBBOTTOMDLL(uint16_t engine) {
    return on_current_area(engine, kFnBottom, [](Instance *in, Area *a) { return go_bottom(in, a); });
}

TESS_API int16_t DBSKIPDLL(uint16_t engine, int32_t count) {
    return on_current_area(engine, kFnSkip, [count](Instance *in, Area *a) { return skip(in, a, count); });
}

TESS_API int16_t DBGOTODLL(uint16_t engine, int32_t record) {
    return on_current_area(engine, kFnGoto, [record](Instance *in, Area *a) { return go_to(in, a, record); });
}

TESS_API int16_t DBBOFDLL(uint16_t engine) {
    return enter<int16_t>(engine, kInquiry, 0, [](Call &c) -> int16_t {
        Area *a = current_area(c.in);
        return a ? a->bof : 0;
    });
}

TESS_API int16_t DBEOFDLL(uint16_t engine) {
    return enter<int16_t>(engine, kInquiry, 0, [](Call &c) -> int16_t {
        Area *a = current_area(c.in);
        return a ? a->eof : 0;
    });
}

TESS_API int32_t DBRECNODLL(uint16_t engine) {
    return enter<int32_t>(engine, {kFnRecNo, Needs::Area, false}, 0,
                          [](Call &c) { return static_cast<int32_t>(c.a->record_number); });
}

TESS_API int32_t DBRECCOUNTDLL(uint16_t engine) {
    return enter<int32_t>(engine, {kFnRecCount, Needs::Area}, 0, [](Call &c) -> int32_t {
        if (int16_t rc = flush(c.in, c.a))
            return c.fail(rc, int32_t{0});
        if (c.in->shared)
            recompute_count(c.in, c.a);
        return static_cast<int32_t>(c.a->record_count);
    });
}

TESS_API int16_t DBRESETDLL(uint16_t engine) {
    return on_current_area(engine, kFnReset, [](Instance *in, Area *a) { return commit_area(in, a); });
}

TESS_API int16_t DBRESETALLDLL(uint16_t engine) {
    // Without an instance there is nothing to write: 64, not reported.
    return enter_result(engine, {kFnReset}, [](Call &c) -> int16_t {
        for (int n = 0; n < c.in->area_count; ++n) {
            Area *a = area_at(c.in, n);
            if (!a)
                continue;
            if (int16_t rc = commit_area(c.in, a))
                return rc;
        }
        return c.in->result;
    });
}

TESS_API TessFilterFn DBSETFILTERDLL(uint16_t engine, TessFilterFn filter) {
    return enter<TessFilterFn>(engine, {kFnSetFilter, Needs::Area, false}, nullptr, [&](Call &c) {
        TessFilterFn old = c.a->filter;
        c.a->filter = filter;
        return old;
    });
}

TESS_API TessFilterFn DBGETFILTERDLL(uint16_t engine) {
    return enter<TessFilterFn>(engine, {kFnGetFilter, Needs::Area, false}, nullptr,
                               [](Call &c) { return c.a->filter; });
}

TESS_API int32_t DBSETFILTERARGDLL(uint16_t engine, int32_t arg) {
    return enter<int32_t>(engine, {kFnSetFilterArg, Needs::Area, false}, 0, [&](Call &c) {
        int32_t old = c.a->filter_arg;
        c.a->filter_arg = arg;
        return old;
    });
}

TESS_API int32_t DBGETFILTERARGDLL(uint16_t engine) {
    return enter<int32_t>(engine, {kFnGetFilterArg, Needs::Area, false}, 0, [](Call &c) { return c.a->filter_arg; });
}

}  // extern "C"
