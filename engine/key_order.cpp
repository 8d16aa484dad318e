// The points where record writes and locks meet the indexes: the keys of
// a written record replaced in every attached index, and the controlling
// index positioned on the current record again.
#include <cstring>

#include "engine/navigation.h"
#include "engine/ntx.h"

namespace tess::engine {

void plan_key_changes(Instance *in, Area *a, KeyChanges *plan) {
    plan->assign(a->indexes.size(), KeyChange{});
    for (size_t i = 0; i < a->indexes.size(); ++i) {
        Index *x = a->indexes[i].get();
        KeyChange &k = (*plan)[i];
        k.rc = build_key(in, a, x, a->record.data(), false, k.fresh);
        if (!k.rc && !a->new_record) {
            k.rc = build_key(in, a, x, a->saved.data(), false, k.old);
            k.changes = k.rc || std::memcmp(k.old, k.fresh, x->key_size) != 0;
        }
    }
}

int16_t begin_key_changes(Instance *in, Area *a, const KeyChanges *plan) {
    int16_t first = 0;
    for (size_t i = 0; i < a->indexes.size(); ++i) {
        if (plan && !(*plan)[i].changes)
            continue;
        int16_t rc = begin_unfinished(in, a->indexes[i].get());
        if (rc && !first)
            first = rc;
    }
    return first;
}

int16_t end_key_changes(Instance *in, Area *a) {
    if (!in->shared)
        return 0;
    int16_t first = 0;
    for (auto &index : a->indexes) {
        int16_t rc = end_unfinished(in, index.get());
        if (rc && !first)
            first = rc;
    }
    return first;
}

int16_t write_keys(Instance *in, Area *a, const KeyChanges &plan) {
    if (a->indexes.empty())
        return 0;
    int16_t first = 0;
    bool reposition = a->new_record;
    unsigned char controlling_key[kNtxMaxKeySize];
    Index *order = controlling(a);
    for (size_t i = 0; i < a->indexes.size(); ++i) {
        Index *x = a->indexes[i].get();
        const KeyChange &k = plan[i];
        int16_t rc = k.rc;
        if (!rc && !k.changes) {
            if (x == order)
                std::memcpy(controlling_key, k.fresh, x->key_size);
            continue;
        }
        if (!rc && !a->new_record)
            rc = delete_key(in, x, k.old, a->record_number);
        // The new key goes in even when the old one was missing: the index
        // then holds the record at least once.
        if (rc == 0 || rc == kErrKeyToExcludeMissing) {
            // In shared use the record's keys are then all in the file.
            int16_t ic = insert_key(in, x, k.fresh, a->record_number, in->shared != 0);
            if (!rc)
                rc = ic;
        }
        if (rc && !first)
            first = rc;
        if (x == order) {
            reposition = true;
            std::memcpy(controlling_key, k.fresh, x->key_size);
        }
    }
    if (first || !order || !reposition)
        return first;
    IndexOp op(in, order);
    int16_t rc = op.start();
    if (!rc)
        rc = position_on(in, a, order, controlling_key, a->record_number);
    return rc;
}

int16_t reposition_order(Instance *in, Area *a) {
    Index *x = controlling(a);
    if (!x)
        return 0;
    unsigned char key[kNtxMaxKeySize];
    int16_t rc = build_key(in, a, x, a->record.data(), false, key);
    if (rc)
        return rc;
    IndexOp op(in, x);
    rc = op.start();
    if (!rc)
        rc = position_on(in, a, x, key, a->record_number);
    return rc;
}

}  // namespace tess::engine
