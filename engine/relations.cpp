// Relations between areas.  A parent's list holds one node per child; on
// every change of the parent's current record each node's expression is
// run on the parent's record and the child follows: to the record number
// it yields, or, for a child that was in key order when related, to the
// keys that match the value (a range on the child's controlling index).
#include "engine/relations.h"

#include <algorithm>
#include <cmath>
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
bool busy(const Instance *in, int16_t area) {
    return std::find(in->relating.begin(), in->relating.end(), area) != in->relating.end();
}

struct BusyScope {
    BusyScope(Instance *in, int16_t area) : in(in) { in->relating.push_back(area); }
    ~BusyScope() { in->relating.pop_back(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
    Instance *in;
};

std::vector<RelationPtr>::iterator find_node(Area *parent, int16_t child) {
    return std::find_if(parent->relations.begin(), parent->relations.end(),
                        [child](const RelationPtr &r) { return r->child == child; });
}

// The child's range as the relation left it goes with the relation.
void release_child(Instance *in, Area *parent, int16_t child) {
    Area *c = area_at(in, child);
    if (c && c->relation_parent == parent->number) {
        set_range(c, nullptr, nullptr, 0);
        c->relation_parent = -1;
    }
    if (auto r = find_node(parent, child); r != parent->relations.end())
        parent->relations.erase(r);
}

// Removes every relation that a drives; the children keep the ranges the
// last evaluation gave them.
void release_children(Instance *in, Area *a) {
    for (const RelationPtr &r : a->relations)
        if (Area *c = area_at(in, r->child); c && c->relation_parent == a->number)
            c->relation_parent = -1;
    a->relations.clear();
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
        // A computed number names the record of its whole part: 8.5 is
        // record 8, also in a child of eight records.
        n = std::trunc(n);
    } else {
        n = read_long(v.bytes, v.length);
    }
    SelectedArea selected(in, c);
    if (!(n >= 1) || n > static_cast<double>(c->record_count)) {
        // A pending change of the child is written before its buffer is
        // blanked, as any move would; when it cannot be, the child stays
        // on its record with the change, as after any move whose write
        // failed, instead of blanking what the next write would store.
        if (int16_t rc = flush(in, c))
            return rc;
        c->eof = c->bof = true;
        c->record_number = c->record_count + 1;
        blank_at_boundary(in, c);
        return 0;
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
    if (parent->relations.empty() || busy(in, parent->number))
        return 0;
    BusyScope scope(in, parent->number);
    int16_t first = 0;
    for (size_t i = 0; i < parent->relations.size(); ++i) {
        const Relation *r = parent->relations[i].get();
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
        auto found = find_node(parent, child);
        if (found == parent->relations.end()) {
            RelationPtr made(new Relation);
            made->child = child;
            made->by_number = controlling(c) == nullptr;
            parent->relations.push_back(std::move(made));
            found = parent->relations.end() - 1;
        }
        Relation *r = found->get();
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

void RelationDeleter::operator()(Relation *relation) const { delete relation; }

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
    release_children(in, a);
}

}  // namespace tess::engine

using namespace tess::engine;

extern "C" {

TESS_API int16_t DBRELATIONDLL(uint16_t engine, const char *expression, int16_t child) {
    return enter_result(engine, {kFnRelation, Needs::Area},
                        [&](Call &c) { return relate(c.in, c.a, child, expression); });
}

TESS_API int16_t DBUPDATERELATIONDLL(uint16_t engine) {
    return on_current_area(engine, kFnUpdateRelation, [](Instance *in, Area *a) -> int16_t { return evaluate(in, a); });
}

TESS_API int16_t DBCLEARRELATIONDLL(uint16_t engine) {
    return enter_result(engine, {kFnClearRelation, Needs::Area}, [](Call &call) -> int16_t {
        // The children keep the ranges the last evaluation gave them.
        release_children(call.in, call.a);
        return kOk;
    });
}

}  // extern "C"
