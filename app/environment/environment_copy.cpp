// Edit copies, freeing and discarding of the environment's lists.
//
// The records own their texts and arrays as ordinary values, so a copy is
// already deep; what makes it an edit copy is that nothing cached for a
// run survives in it: compiled code belongs to the texts as the run last
// compiled them, and font objects and snapshots to windows of the run.

#include "app/environment/environment_model.h"

#include <utility>

namespace tess::app {

// The old code was compiled from the old text, so both change together; storing a text without
// clearing the code would leave a slot whose code no longer matches it.
void set_text(CompiledText &slot, TextWord text) {
    slot.text = std::move(text);
    slot.code.clear();
}

namespace {

// ----- compiled slots ------------------------------------------------

void clear_code(CompiledText &t) { CompiledSlot().swap(t.code); }

// Each record type has its own overload, which clears its slots and calls the overloads of the
// records nested in it. The slots are listed by hand: a new CompiledText member must be added to
// its record's overload, or its code survives into edit copies.
void clear_code(ColumnEntry &c) {
    clear_code(c.expression);
    clear_code(c.heading);
}

void clear_code(DialogChainEntry &c) { clear_code(c.permission); }

// Reaches down through the columns and the dialog chain, so one call on an entry covers the slots
// of both.
void clear_code(DatabaseEntry &d) {
    clear_code(d.filter);
    for (ColumnEntry &c : d.columns)
        clear_code(c);
    for (DialogChainEntry &c : d.chain)
        clear_code(c);
}

void clear_code(ControlRecord &c) {
    clear_code(c.value_from);
    clear_code(c.validation);
}

void clear_code(DialogRecord &d) {
    clear_code(d.on_entry);
    clear_code(d.on_ok);
    clear_code(d.on_cancel);
    clear_code(d.post_scriptum);
    for (ControlRecord &c : d.controls)
        clear_code(c);
}

void clear_code(FunctionRecord &f) { clear_code(f.text); }

void clear_code(Headline &h) { clear_code(h.text); }

void clear_code(TotalGroup &g) {
    clear_code(g.top);
    clear_code(g.skip);
    clear_code(g.end);
    clear_code(g.group);
    clear_code(g.heading);
    clear_code(g.to_print);
    clear_code(g.filter);
}

void clear_code(TotalExpression &e) {
    clear_code(e.sub1);
    clear_code(e.sub2);
    clear_code(e.result);
    clear_code(e.heading);
    clear_code(e.top);
    clear_code(e.skip);
    clear_code(e.end);
}

// The definition's own top, skip and end are separate slots from those of its groups and
// expressions, so both levels are cleared.
void clear_code(TotalDefinition &t) {
    clear_code(t.top);
    clear_code(t.skip);
    clear_code(t.end);
    for (TotalGroup &g : t.groups)
        clear_code(g);
    for (TotalExpression &e : t.expressions)
        clear_code(e);
    for (Headline &h : t.headlines)
        clear_code(h);
}

void clear_code(ReportGroup &g) {
    clear_code(g.break_expr);
    clear_code(g.to_print);
    clear_code(g.subtotal);
}

void clear_code(ReportExpression &e) {
    clear_code(e.expression);
    clear_code(e.heading);
}

void clear_code(ReportDefinition &r) {
    clear_code(r.top);
    clear_code(r.skip);
    clear_code(r.end);
    for (ReportGroup &g : r.groups)
        clear_code(g);
    for (ReportExpression &e : r.expressions)
        clear_code(e);
    for (Headline &h : r.headlines)
        clear_code(h);
}

// ----- objects of the run: fonts and snapshots -----------------------

void clear_objects(FontSpec &f) {
    f.font_object = 0;
    f.font_in_use = 0;
}

// browse_window is not reset here, so an edit copy keeps it; clear_run_objects zeroes it
// separately.
void clear_objects(DatabaseEntry &d) {
    d.font_object = 0;
    d.snapshot_context = 0;
    d.snapshot_bitmap = 0;
}

// These records have no run objects of their own to clear. The empty overloads let edit_copy make
// the same two calls for every record type it is used with.
void clear_objects(ControlRecord &) {}
void clear_objects(DialogRecord &) {}
void clear_objects(FunctionRecord &) {}
void clear_objects(Headline &h) { clear_objects(h.font); }
void clear_objects(TotalGroup &g) { clear_objects(g.font); }
void clear_objects(TotalExpression &e) { clear_objects(e.font); }
void clear_objects(ReportGroup &g) { clear_objects(g.font); }
void clear_objects(ReportExpression &e) { clear_objects(e.font); }

void clear_objects(TotalDefinition &t) {
    clear_objects(t.font);
    for (TotalGroup &g : t.groups)
        clear_objects(g);
    for (TotalExpression &e : t.expressions)
        clear_objects(e);
    for (Headline &h : t.headlines)
        clear_objects(h);
}

void clear_objects(ReportDefinition &r) {
    clear_objects(r.font);
    for (ReportGroup &g : r.groups)
        clear_objects(g);
    for (ReportExpression &e : r.expressions)
        clear_objects(e);
    for (Headline &h : r.headlines)
        clear_objects(h);
}

// Works on a full copy and clears the caches there, so the source list keeps its code and objects
// and a run can go on using them while the copy is edited. The overloads for Record decide what is
// cleared.
template <typename Record>
std::vector<Record> edit_copy(const std::vector<Record> &list) {
    std::vector<Record> copy = list;
    for (Record &r : copy) {
        clear_code(r);
        clear_objects(r);
    }
    return copy;
}

template <typename Record>
void free_list(std::vector<Record> &list) {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // Pointers and references into the list are invalid afterwards.
    std::vector<Record>().swap(list);
}

}  // namespace

DatabaseList copy_database_list(const DatabaseList &list) { return edit_copy(list); }
DialogList copy_dialog_list(const DialogList &list) { return edit_copy(list); }
TotalList copy_total_list(const TotalList &list) { return edit_copy(list); }
ReportList copy_report_list(const ReportList &list) { return edit_copy(list); }
FunctionList copy_function_list(const FunctionList &list) { return edit_copy(list); }

// These copy the lists nested inside one definition, so a part of it can be edited without copying
// the whole.
std::vector<ControlRecord> copy_controls(const std::vector<ControlRecord> &list) { return edit_copy(list); }
std::vector<TotalGroup> copy_total_groups(const std::vector<TotalGroup> &list) { return edit_copy(list); }
std::vector<TotalExpression> copy_total_expressions(const std::vector<TotalExpression> &list) {
    return edit_copy(list);
}
std::vector<Headline> copy_headlines(const std::vector<Headline> &list) { return edit_copy(list); }
std::vector<ReportGroup> copy_report_groups(const std::vector<ReportGroup> &list) { return edit_copy(list); }
std::vector<ReportExpression> copy_report_expressions(const std::vector<ReportExpression> &list) {
    return edit_copy(list);
}

// Empties the entry but does not remove it from its list, so the indexes of the other databases do
// not shift. Fields not named here, such as the alias, keep their values.
void free_database_entry(DatabaseEntry &entry) {
    free_list(entry.indexes);
    free_list(entry.relations);
    free_list(entry.columns);
    entry.filter = CompiledText();
    entry.font_object = 0;
    free_list(entry.chain);
}

void free_database_list(DatabaseList &list) { free_list(list); }
void free_dialog_list(DialogList &list) { free_list(list); }
void free_total_list(TotalList &list) { free_list(list); }
void free_report_list(ReportList &list) { free_list(list); }
void free_function_list(FunctionList &list) { free_list(list); }

// Drops the compiled code of the definitions and keeps their texts. The databases are left out:
// their slots are handled by clear_run_objects or by the copy that made the list.
void discard_definition_code(Environment &env) {
    for (DialogRecord &d : env.dialogs)
        clear_code(d);
    for (TotalDefinition &t : env.totals)
        clear_code(t);
    for (ReportDefinition &r : env.reports)
        clear_code(r);
    for (FunctionRecord &f : env.functions)
        clear_code(f);
}

// Code in the definitions was compiled while the old list was in place, so it is dropped once the
// new one is in. The new list's own code is not cleared here; one from copy_database_list arrives
// without any.
void install_database_list(Environment &env, DatabaseList list) {
    env.databases = std::move(list);
    discard_definition_code(env);
}

// Returns the environment to its state before a run: the definitions and texts stay, the caches
// go. Dialogs and functions need no clear_objects call, as their overloads are empty.
void clear_run_objects(Environment &env) {
    for (DatabaseEntry &d : env.databases) {
        clear_code(d);
        clear_objects(d);
        d.browse_window = 0;
    }
    discard_definition_code(env);
    for (TotalDefinition &t : env.totals)
        clear_objects(t);
    for (ReportDefinition &r : env.reports)
        clear_objects(r);
}

// Leaves env empty but usable. load_environment calls it after the new file has been decoded in
// full and the run closed, then moves the loaded environment in, so a refused file never gets this
// far.
void discard_environment(Environment &env) {
    free_database_list(env.databases);
    free_dialog_list(env.dialogs);
    free_total_list(env.totals);
    free_report_list(env.reports);
    free_function_list(env.functions);
    env.home.set("");
    env.preface.reset();
    env.wrapup.reset();
}

}  // namespace tess::app
