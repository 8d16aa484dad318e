// Relations between areas.  A parent's list holds one node per child; on
// every change of the parent's current record each node's expression is
// run on the parent's record and the child follows: to the record number
// it yields, or, for a child that was in key order when related, to the
// keys that match the value (a range on the child's controlling index).
#include "engine/relations.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/convert.h"
#include "engine/navigation.h"
#include "engine/ntx.h"
#include "engine/parser_scope.h"
#include "engine/table.h"
#include "language/key_evaluator.h"

namespace tess::engine {
namespace {

constexpr int kResultSize = 256;

// Relations may form a cycle through several areas (a drives b, b drives
// a).  An area whose relations are being evaluated is in the middle of a
// move of its own, so the chain of updates never moves it again: the
// cycle ends there instead of recursing without end.
struct Busy {
    uint16_t instance;
    int16_t area;
};
std::vector<Busy> g_busy;

bool busy(const Instance *in, int16_t area) {
    for (const Busy &b : g_busy)
        if (b.instance == in->handle && b.area == area)
            return true;
    return false;
}

struct BusyScope {
    explicit BusyScope(const Instance *in, int16_t area) { g_busy.push_back({in->handle, area}); }
    ~BusyScope() { g_busy.pop_back(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

Relation *find_node(Area *parent, int16_t child) {
    for (Relation *r = parent->relations; r; r = r->next)
        if (r->child == child)
            return r;
    return nullptr;
}

void unlink(Area *parent, Relation *r) {
    if (r->previous)
        r->previous->next = r->next;
    else
        parent->relations = r->next;
    if (r->next)
        r->next->previous = r->previous;
    delete r;
}

void append_node(Area *parent, Relation *r) {
    Relation **link = &parent->relations;
    Relation *last = nullptr;
    while (*link) {
        last = *link;
        link = &last->next;
    }
    r->previous = last;
    *link = r;
}

// The child's range as the relation left it goes with the relation.
void release_child(Instance *in, Area *parent, int16_t child) {
    Area *c = area_at(in, child);
    if (c && c->relation_parent == parent->number) {
        set_range(c, nullptr, nullptr, 0);
        c->relation_parent = -1;
    }
    if (Relation *r = find_node(parent, child))
        unlink(parent, r);
}

// The value of a node's expression on the parent's record.
struct RelationValue {
    char type = 'C';
    int length = 0;
    int decimals = 0;
    char bytes[kResultSize] = {};
};

int16_t run_expression(Instance *in, Area *parent, const Relation *r, RelationValue *out) {
    SelectedArea selected(in, parent);
    lang::Evaluation value;
    int16_t rc = lang::evaluate_expression(in->parser_env, r->code, parent->record.data(), false, &value);
    if (rc)
        return rc;
    out->type = value.type;
    out->length = static_cast<int>(std::min(value.bytes.size(), sizeof out->bytes));
    out->decimals = value.decimals;
    std::memcpy(out->bytes, value.bytes.data(), static_cast<size_t>(out->length));
    return 0;
}

int16_t follow_by_number(Instance *in, Area *c, const RelationValue &v) {
    double n = 0;
    if (v.type == 'R') {
        if (v.length >= static_cast<int>(sizeof n))
            std::memcpy(&n, v.bytes, sizeof n);
    } else {
        n = read_long(v.bytes, v.length);
    }
    SelectedArea selected(in, c);
    if (!(n >= 1) || n > static_cast<double>(c->record_count)) {
        // A pending change of the child is written before its buffer is
        // blanked, as any move would.
        int16_t rc = flush(in, c);
        c->eof = c->bof = true;
        c->record_number = c->record_count + 1;
        blank_at_boundary(in, c);
        return rc;
    }
    return DBGOTODLL(in->handle, static_cast<int32_t>(n));
}

int16_t follow_by_key(Instance *in, Area *c, const RelationValue &v) {
    char text[kResultSize];
    int length = v.length;
    if (v.type == 'R') {
        double n = 0;
        if (v.length >= static_cast<int>(sizeof n))
            std::memcpy(&n, v.bytes, sizeof n);
        length = v.decimals ? v.decimals + 11 : 10;
        length = std::min(length, kResultSize);
        write_sortable(n, text, length, v.decimals);
    } else {
        std::memcpy(text, v.bytes, static_cast<size_t>(length));
        if (v.type == 'N')
            sortable_key(text, length);
    }
    SelectedArea selected(in, c);
    int16_t rc = DBSETRANGEDLL(in->handle, text, text, static_cast<int16_t>(length));
    if (rc)
        return rc;
    return DBTOPDLL(in->handle);
}

int16_t evaluate(Instance *in, Area *parent) {
    if (!parent->relations || busy(in, parent->number))
        return 0;
    BusyScope scope(in, parent->number);
    int16_t first = 0;
    for (Relation *r = parent->relations; r; r = r->next) {
        Area *c = area_at(in, r->child);
        if (!c || busy(in, r->child))
            continue;
        RelationValue v;
        int16_t rc = run_expression(in, parent, r, &v);
        if (!rc)
            rc = r->by_number ? follow_by_number(in, c, v) : follow_by_key(in, c, v);
        if (rc && !first)
            first = rc;
    }
    return first;
}

int16_t compile_into(Instance *in, Area *parent, Relation *r, const char *expression) {
    SelectedArea selected(in, parent);
    return lang::compile_expression(in->parser_env, expression, r->code, sizeof r->code);
}

int16_t relate(Instance *in, Area *parent, int16_t child, const char *expression) {
    if (expression && !*expression)
        expression = nullptr;
    if (child == parent->number) {
        msg().D = table_name_for_message(parent);
        return kErrRelationToItself;
    }
    Area *c = area_at(in, child);
    if (!c) {
        msg().W = static_cast<uint16_t>(child);
        return kErrNoTable;
    }
    if (!expression) {
        release_child(in, parent, child);
    } else {
        if (c->relation_parent >= 0 && c->relation_parent != parent->number)
            if (Area *other = area_at(in, c->relation_parent))
                release_child(in, other, child);
        Relation *r = find_node(parent, child);
        if (!r) {
            r = new Relation;
            r->child = child;
            r->by_number = controlling(c) == nullptr;
            append_node(parent, r);
        }
        c->relation_parent = parent->number;
        int16_t rc = compile_into(in, parent, r, expression);
        if (rc) {
            // Code that did not compile must never run: the relation is
            // not made.
            release_child(in, parent, child);
            return rc;
        }
    }
    return evaluate(in, parent);
}

}  // namespace

void update_relations(Instance *in, Area *a) { evaluate(in, a); }

void release_from_parent(Instance *in, Area *a) {
    if (a->relation_parent < 0)
        return;
    if (Area *parent = area_at(in, a->relation_parent))
        release_child(in, parent, a->number);
    a->relation_parent = -1;
}

void clear_relations(Instance *in, Area *a) {
    release_from_parent(in, a);
    while (Relation *r = a->relations) {
        if (Area *c = area_at(in, r->child); c && c->relation_parent == a->number)
            c->relation_parent = -1;
        unlink(a, r);
    }
}

}  // namespace tess::engine

using namespace tess::engine;

extern "C" {

TESS_API int16_t DBRELATIONDLL(uint16_t engine, const char *expression, int16_t child) {
    return enter_result(engine, {kFnRelation, Needs::Area},
                        [&](Call &c) { return relate(c.in, c.a, child, expression); });
}

TESS_API int16_t DBUPDATERELATIONDLL(uint16_t engine) {
    return on_current_area(engine, kFnUpdateRelation,
                           [](Instance *in, Area *a) -> int16_t { return evaluate(in, a); });
}

TESS_API int16_t DBCLEARRELATIONDLL(uint16_t engine) {
    return enter_result(engine, {kFnClearRelation, Needs::Area}, [](Call &call) -> int16_t {
        Area *a = call.a;
        // The children keep the ranges the last evaluation gave them.
        while (Relation *r = a->relations) {
            if (Area *c = area_at(call.in, r->child); c && c->relation_parent == a->number)
                c->relation_parent = -1;
            unlink(a, r);
        }
        return kOk;
    });
}

}  // extern "C"
