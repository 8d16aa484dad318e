// The total run.  Every record of the total table is a leaf of the group
// tree, keyed by the values of all groups on its path (the key region, see
// total_run_table.h), and carries besides its own sums the totals of each
// of its ancestor groups in per-level columns:
//
//   pass 1, building     the main alias walked; for every record the group
//                        tree expanded into leaf keys, and each leaf's sums
//                        merged into its record through an index on the
//                        raw key region (one seek, one insert or update)
//   pass 2, summarizing  one walk in key order: the sums of every open run
//                        of a group collected in the work buffer and written
//                        back into the records of the run when it ends
//   pass 3, shares       one walk in physical order: the grand results, and
//                        the results of share modes turned into percentages
//
// then the relations of the groups and the sort index, and the printing.
#include "app/totals/total_run.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include "app/output/output_job.h"
#include "app/run/run_expression.h"
#include "app/shell/engine_scopes.h"
#include "app/shell/keyboard_pump.h"
#include "app/shell/messages.h"
#include "app/totals/total_print.h"
#include "app/totals/total_run_exec.h"
#include "app/totals/total_run_table.h"
#include "app/utilities/evaluation.h"
#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

// Engine-facing text is kept here so that the key built in prepare() and the names of temporary
// files have one source. The numbers are message ids; message_text() and show_message() look them
// up when needed.
constexpr int kMsgAliasMissing = 119;  // "Alias [%s] missing or not found"
// The %d takes the length of the key region, which starts at the LEVEL1 column. Two groups of
// width 10 and 5 give (10 + 1) + (5 + 1) = 17, so the key is GROUP(LEVEL1,17).
constexpr char kBuildingKey[] = "GROUP(LEVEL1,%d)";
constexpr char kTempExtension[] = ".";  // a period of its own: no default extension
constexpr char kTempIndexExtension[] = ".ntx";
constexpr int kSortNumberExtra = 3;  // NTOS width beyond the expression's width

// Equality without regard to case, used for labels, total names and index keys. The sizes are
// compared first, so equal never reads past the end of b. The casts matter because toupper is
// undefined for a negative char, which an accented letter may be.
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

std::string upper(std::string s) {
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Covers both an absent text and an empty one, so callers need no separate null test before they
// use the text.
bool has_text(const TextWord &t) { return t && !t->empty(); }

// An engine setting changed for the length of a scope.
class Setting {
public:
    Setting(uint16_t engine, int16_t setting, int16_t value)
        : engine_(engine), setting_(setting), saved_(DBGETDLL(engine, setting)) {
        DBSETDLL(engine, setting, value);
    }
    ~Setting() { DBSETDLL(engine_, setting_, saved_); }
    Setting(const Setting &) = delete;
    Setting &operator=(const Setting &) = delete;

private:
    uint16_t engine_;
    int16_t setting_;
    int16_t saved_;
};

// A text held in app.messages takes precedence over the string table. The result is converted to
// the ANSI character set because it goes to engine calls that take plain char strings.
std::string message_text(const AppState &app, int n) {
    const auto it = app.messages.find(n);
    return platform::qt::to_ansi(it != app.messages.end() ? it->second : platform::qt::load_string(n));
}

// The library's progress window over the passes: made once, reset for
// each pass with its count and text.
class Progress {
public:
    Progress(AppState &app) : app_(app) {}
    ~Progress() { destroy(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void start(int32_t total, const std::string &source, const std::string &target, const std::string &text) {
        const uint16_t engine = app_.engine;
        // A step of zero or less turns the window off: handle_ stays 0 for the whole run.
        const int16_t step = DBGETDLL(engine, TESS_SET_ODOMETER_STEP);
        if (step <= 0)
            return;
        char caption[65] = {};
        DBGETCAPTIONDLL(engine, caption);
        handle_ = CREATERUNNING(uint16_t(DBGETDLL(engine, TESS_SET_OWNER_WINDOW)), total, step, caption, source.c_str(),
                                target.c_str(), text.c_str());
    }
    void reset(int32_t total, const std::string &text) {
        if (handle_)
            RESETRUNNING(handle_, total, text.c_str());
    }
    void step() {
        if (handle_)
            GORUNNING(handle_);
    }
    // May be called repeatedly, since the handle is cleared after use. build(), body(), cleanup()
    // and the destructor all rely on this, whichever of them comes first.
    void destroy() {
        if (!handle_)
            return;
        ENDRUNNING(handle_);
        DESTROYRUNNING(handle_);
        handle_ = 0;
    }

private:
    AppState &app_;
    uint16_t handle_ = 0;
};

// One run of one total, used once. run() guards body() with a recovery point and then cleans up;
// body() goes through prepare(), compile(), build() or sort_index(), and the printing. The
// definition t_ is also working storage: field numbers, areas, leaf flags and run_start are
// written into it, and the helpers read them back, so the order of these steps matters.
class TotalRun {
public:
    TotalRun(AppState &app, QWidget *owner, TotalDefinition &t, bool nested)
        : app_(app), owner_(owner), t_(t), nested_(nested), engine_(app.engine), progress_(app) {}

    bool run();

private:
    // Stopped means the user broke off, Failed that the sort index could not be made. body()
    // treats both alike and returns false.
    enum class Step { Done, Stopped, Failed };

    bool body();
    bool prepare(TotalExecutor &x);
    bool compile(TotalExecutor &x);
    bool look_up_alias(const FixedText<33> &alias, int16_t &area);
    Step build(TotalExecutor &x);
    bool walk(TotalExecutor &x, int16_t area, const CompiledText &top, const CompiledText &skip,
              const CompiledText &end, const std::function<bool()> &visit);
    bool expand(TotalExecutor &x, size_t g);
    bool accumulate_leaf(TotalExecutor &x);
    void summarize(TotalExecutor &x);
    void start_runs(size_t from);
    void detect_breaks(TotalExecutor &x, bool at_end);
    void flush(TotalExecutor &x, size_t g, int32_t break_record);
    void shares(TotalExecutor &x);
    bool sort_index(bool building);
    bool aborted();
    void cleanup();

    AppState &app_;
    QWidget *owner_;
    TotalDefinition &t_;
    bool nested_;
    uint16_t engine_;
    Progress progress_;
    // Holds the field numbers, the byte offsets and pointers to the engine's record and work
    // buffers. The pointers are valid while the table is open; cleanup() clears them.
    TotalTable table_;
    int16_t main_area_ = -1;
    std::string table_name_, index_name_;
    // Set when the definition names no output. It makes cleanup() delete both files.
    bool temporary_ = false;
    bool build_ = false;
    bool print_ = false;
    // Tells cleanup() whether the area holds an open table, since a run can end before or after
    // that point.
    bool opened_ = false;
    bool reserved_ = false;
    bool stopped_ = false;  // Esc
};

// Polls the keyboard and latches the result in stopped_, so that once a pass has seen the abort,
// build() can still tell after the pass has returned.
bool TotalRun::aborted() {
    let_keyboard_through(app_);
    if (app_.abort)
        stopped_ = true;
    return stopped_;
}

bool TotalRun::run() {
    const QString name = platform::qt::from_ansi(t_.name.str());
    if (t_.groups.empty()) {
        show_message(app_, kMsgTotalNoGroups, TESS_MB_OK | TESS_MB_ICONASTERISK, name);
        return false;
    }
    if (t_.expressions.empty()) {
        show_message(app_, kMsgTotalNoExpressions, TESS_MB_OK | TESS_MB_ICONASTERISK, name);
        return false;
    }
    // The selected area is remembered because nearly every step below selects another; the caller
    // gets its own back at the end.
    const int16_t remembered = DBAREADLL(engine_);
    bool ok = false;
    int16_t code = 0;
    {
        NestedRecovery point(app_);
        // Nothing has been opened yet at this point, so returning without cleanup() leaves nothing
        // behind.
        if (!point.armed())
            return false;
        app_.abort = false;
        // An unwind out of body() arrives here as a nonzero code instead of leaving run(), so the
        // cleanup below is reached in that case too.
        code = point.run([&] { ok = body(); });
    }
    if (code != 0) {
        // The parser was reset where the unwind was caught.
        if (current_output())
            release_output(app_);
        // After an unwind the error display is switched on outright, whatever value it had when
        // the unwind began.
        DBSETDLL(engine_, TESS_SET_SHOW_ERRORS, 1);
        ok = false;
    }
    // Comes after the recovery point has gone out of scope and before the caller's area is
    // selected again, because cleanup() selects the total table's area itself.
    cleanup();
    DBSELECTDLL(engine_, remembered);
    app_.abort = false;
    return ok;
}

bool TotalRun::body() {
    {
        Setting quiet(engine_, TESS_SET_SHOW_ERRORS, 0);
        // Looked up with the engine's own error display off, so a missing alias produces just the
        // message below.
        main_area_ = DBSEARCHALIASDLL(engine_, t_.alias.str().c_str());
    }
    if (t_.alias.empty() || main_area_ < 0) {
        show_message(app_, kMsgAliasMissing, TESS_MB_OK | TESS_MB_ICONASTERISK,
                     platform::qt::from_ansi(t_.alias.str()));
        return false;
    }
    t_.area = main_area_;
    LockedEnvironment lock(app_.parser_env);
    if (!lock.get())
        return false;
    TotalExecutor x(app_, lock.get(), nested_);
    if (!prepare(x))
        return false;
    // A text that does not compile stops the run before building, but the
    // wrap-up still runs.
    const bool compiled = compile(x);
    if (compiled) {
        // The grand buffer has the size of a record, so the same field numbers and offsets address
        // it as address the record and work buffers. It has to wait for prepare(), which sets
        // record_size.
        table_.grand.assign(size_t(table_.record_size), '\0');
        if (build_) {
            const Step s = build(x);
            progress_.destroy();
            // A build that was broken off or failed leaves here, so the wrap-up text is not run
            // for it.
            if (s != Step::Done)
                return false;
        } else if (!sort_index(false)) {
            return false;
        }
        DBSELECTDLL(engine_, table_.area);
        // An empty table is not printed and does not count as a failure; the run goes on to the
        // wrap-up.
        if (print_ && DBRECCOUNTDLL(engine_) > 0) {
            bool preview = t_.preview != 0, clipboard = t_.clipboard != 0;
            for (;;) {
                DBSELECTDLL(engine_, table_.area);
                const TotalPrintEnd end = print_total(app_, owner_, t_, table_, x, preview, clipboard);
                if (end == TotalPrintEnd::NotOpened)
                    return false;
                if (end != TotalPrintEnd::PrintAgain)
                    break;
                // Leaving the preview by its "Print" button prints the same table once more, now
                // to the real output: both options are dropped for the next round. The total is
                // not built again.
                preview = clipboard = false;
            }
        }
    }
    // Evaluated with the main alias selected, as the preface was, and its value is ignored. It
    // cannot change what the run returns.
    if (has_text(t_.wrapup)) {
        DBSELECTDLL(engine_, main_area_);
        RunValue v;
        x.execute_text(t_.wrapup, v);
    }
    return compiled;
}

// The total table's names, its fields, the permissions, and the table
// created (or found) and opened under the alias TMP.
bool TotalRun::prepare(TotalExecutor &x) {
    DBSELECTDLL(engine_, main_area_);
    // The preface can veto the run by giving false. A preface that fails to execute does not veto:
    // the test needs both a successful execution and a false value.
    if (has_text(t_.preface)) {
        RunValue v;
        if (x.execute_text(t_.preface, v) && value_is_false(app_, v))
            return false;
    }
    const std::string output = t_.output.str();
    temporary_ = output.empty();
    if (temporary_) {
        // A temporary table cannot be reused: it is always built, and
        // always printed.
        build_ = print_ = true;
        // Creating the file reserves a name. The descriptor is closed at once because the engine
        // works with the name, not with the descriptor. The index gets a reserved name of its own
        // in the same way.
        const int table_fd = platform::temp_file("", table_name_, kTempExtension);
        if (table_fd < 0)
            return false;
        platform::file_close(table_fd);
        reserved_ = true;
        const int index_fd = platform::temp_file("", index_name_, kTempIndexExtension);
        if (index_fd < 0)
            return false;
        platform::file_close(index_fd);
    } else {
        build_ = t_.build_file != 0;
        print_ = t_.print != 0;
        table_name_ = output;
        index_name_ = total_index_name(output);
    }

    // The layout covers every expression, permitted or not, and so does the table's structure.
    // Field numbers therefore do not depend on who runs the total, and a table built by one user
    // fits another.
    table_ = lay_out_total_table(t_);
    for (size_t e = 0; e < t_.expressions.size(); ++e) {
        TotalExpression &ex = t_.expressions[e];
        // No permission text means permitted; a text that fails to execute or gives false means
        // not permitted. The result is kept twice, in the definition for total_sort_key() and in
        // table_ for the passes, so both must be set before either is used.
        bool permitted = true;
        if (has_text(ex.permission)) {
            DBSELECTDLL(engine_, main_area_);
            RunValue v;
            permitted = x.execute_text(ex.permission, v) && !value_is_false(app_, v);
        }
        ex.permitted = permitted ? 1 : 0;
        TotalTable::Expression &f = table_.expressions[e];
        f.permitted = permitted;
        // The field numbers are copied into the definition, with -1 for a column that is absent or
        // not permitted.
        ex.sub1_field = permitted ? f.sub[0] : int16_t(-1);
        ex.sub2_field = permitted ? f.sub[1] : int16_t(-1);
        ex.result_field = permitted ? f.result : int16_t(-1);
    }
    uint16_t key_length = 0;
    for (size_t g = 0; g < t_.groups.size(); ++g) {
        t_.groups[g].label_field = table_.groups[g].label_field;
        // One byte for the group's level mark plus the width of its label, the same sum that
        // lay_out_total_table() forms.
        key_length = uint16_t(key_length + t_.groups[g].width + 1);
    }
    t_.key_length = key_length;

    table_.engine = engine_;
    table_.area = DBFREEDLL(engine_);
    if (table_.area < 0)
        return false;
    t_.total_area = table_.area;
    DBSELECTDLL(engine_, table_.area);
    // A table that is to be built is created first and then opened by the same call that opens an
    // existing one.
    if (build_ && DBCREATEDLL(engine_, table_name_.c_str(), total_table_structure(t_).c_str()) != 0)
        return false;
    if (DBUSEDLL(engine_, table_name_.c_str()) != 0)
        return false;
    opened_ = true;
    DBSETDLL(engine_, TESS_SET_TERMINATED, 0);
    if (!build_) {
        // A reused table must have the group labels and the stored results at the field numbers of
        // the present layout, because the code below addresses columns by number. Extra fields at
        // the end are accepted. The lookups run quietly, since a name that is not found is an
        // expected outcome here.
        bool matches = DBFIELDCOUNTDLL(engine_) >= table_.field_count;
        {
            Setting quiet(engine_, TESS_SET_SHOW_ERRORS, 0);
            for (size_t g = 0; matches && g < t_.groups.size(); ++g)
                matches = DBFIELDDLL(engine_, t_.groups[g].label.str().c_str()) == table_.groups[g].label_field;
            for (size_t e = 0; matches && e < t_.expressions.size(); ++e) {
                const TotalTable::Expression &f = table_.expressions[e];
                if (f.permitted && f.stored)
                    matches = DBFIELDDLL(engine_, t_.expressions[e].label.str().c_str()) == f.result;
            }
        }
        if (!matches) {
            show_message(app_, kMsgTotalCorrupt, TESS_MB_OK | TESS_MB_ICONHAND, platform::qt::from_ansi(table_name_));
            return false;
        }
    }
    DBSETALIASDLL(engine_, message_text(app_, kMsgTotalAlias).c_str());

    // Both buffers belong to the engine: record mirrors the current record, work is a second one
    // of the same shape. Much of the run consists of moving values between them.
    table_.record = DBBUFFERADLL(engine_);
    table_.work = DBWRKBUFFERADLL(engine_);
    table_.record_size = DBRECSIZEDLL(engine_);
    const int16_t fields = DBFIELDCOUNTDLL(engine_);
    // Offsets are taken relative to the record buffer rather than kept as addresses, so one table
    // of them serves the record, the work buffer and the grand buffer.
    table_.offsets.assign(size_t(fields), 0);
    for (int16_t f = 0; f < fields; ++f)
        table_.offsets[size_t(f)] = int(DBADLL(engine_, f) - table_.record);
    table_.key_length = key_length;

    // Made while the table is still empty, so that it grows with the inserts. accumulate_leaf()
    // seeks in it, and summarize() depends on its order to find the records of a run side by side.
    if (build_) {
        char key[32];
        std::snprintf(key, sizeof key, kBuildingKey, int(key_length));
        if (DBINDEXDLL(engine_, index_name_.c_str(), key) != 0)
            return false;
    }
    return true;
}

// An empty alias is no error: area stays -1, which later means "use the record at hand" instead of
// walking. False is returned just for a name that cannot be found, after the message has been
// shown.
bool TotalRun::look_up_alias(const FixedText<33> &alias, int16_t &area) {
    area = -1;
    if (alias.empty())
        return true;
    {
        Setting quiet(engine_, TESS_SET_SHOW_ERRORS, 0);
        area = DBSEARCHALIASDLL(engine_, alias.str().c_str());
    }
    if (area >= 0)
        return true;
    show_message(app_, kMsgAliasMissing, TESS_MB_OK | TESS_MB_ICONASTERISK, platform::qt::from_ansi(alias.str()));
    return false;
}

// Every text of the total compiled into its slot, with the total table's
// area selected: a bare field name names a field of the total table.
bool TotalRun::compile(TotalExecutor &x) {
    DBSELECTDLL(engine_, table_.area);
    for (CompiledText *s : {&t_.top, &t_.skip, &t_.end})
        if (!x.compile(*s))
            return false;
    for (size_t g = 0; g < t_.groups.size(); ++g) {
        TotalGroup &gr = t_.groups[g];
        for (CompiledText *s : {&gr.top, &gr.skip, &gr.end, &gr.group, &gr.heading, &gr.filter})
            if (!x.compile(*s))
                return false;
        // The text that decides what to print is compiled just for groups that do not print the
        // result itself.
        if (!gr.print_result && !x.compile(gr.to_print))
            return false;
        // The leaf flag is set here for the passes: expand() uses it to end its descent,
        // summarize() and shares() to choose the groups that carry grand totals.
        gr.leaf = group_is_leaf(t_.groups, g) ? 1 : 0;
        if (!look_up_alias(gr.alias, gr.area))
            return false;
    }
    for (TotalExpression &e : t_.expressions) {
        for (CompiledText *s : {&e.top, &e.skip, &e.end, &e.sub1, &e.sub2, &e.result, &e.heading})
            if (!x.compile(*s))
                return false;
        if (!look_up_alias(e.alias, e.area))
            return false;
    }
    for (Headline &h : t_.headlines)
        if (!x.compile(h.text))
            return false;
    return true;
}

// The walk of an alias: positioned by its top expression (or at the first
// record), going on while its end expression gives false (or, without
// one, to the end of file), advanced by its skip expression (or one
// record).  The end of file ends it in any case: at the end a skip moves
// no more, and a walk would not end.  False when visit stopped it.
bool TotalRun::walk(TotalExecutor &x, int16_t area, const CompiledText &top, const CompiledText &skip,
                    const CompiledText &end, const std::function<bool()> &visit) {
    // The area is selected again before each step of the loop, because the visitor and the
    // compiled texts may leave another one selected.
    DBSELECTDLL(engine_, area);
    if (!top.code.empty()) {
        RunValue v;
        x.execute(top, v);
    } else {
        DBTOPDLL(engine_);
    }
    for (;;) {
        DBSELECTDLL(engine_, area);
        if (DBEOFDLL(engine_))
            return true;
        // Tested before the visit, so the first record can already end the walk and the visitor
        // may not be called at all. The text must give something other than false to end it.
        if (!end.code.empty() && !x.gives_false(end))
            return true;
        if (!visit())
            return false;
        DBSELECTDLL(engine_, area);
        if (!skip.code.empty()) {
            RunValue v;
            x.execute(skip, v);
        } else {
            DBSKIPDLL(engine_, 1);
        }
    }
}

TotalRun::Step TotalRun::build(TotalExecutor &x) {
    DBSELECTDLL(engine_, main_area_);
    char main_name[65] = {};
    DBNAMEDLL(engine_, main_name);
    progress_.start(DBRECCOUNTDLL(engine_), main_name, t_.name.str(), message_text(app_, kMsgTotalBuilding));
    // Esc is polled here, once per record of the main alias. The inner walks of groups and
    // expressions do not poll, so a long one is finished before the run stops.
    const bool walked = walk(x, main_area_, t_.top, t_.skip, t_.end, [&] {
        progress_.step();
        if (aborted())
            return false;
        table_.work[0] = ' ';
        // The whole key region starts as off the path. A group that the expansion does not enter
        // then holds the same bytes in each leaf key, and equal paths give equal keys.
        std::memset(table_.key(table_.work), kOffPath, size_t(table_.key_length));
        return expand(x, 0);
    });
    if (!walked)
        return Step::Stopped;
    DBSELECTDLL(engine_, table_.area);
    const int32_t records = DBRECCOUNTDLL(engine_);
    // Without records there is nothing to sum, and no sort index is made; body() skips the
    // printing for an empty table, so none is missed.
    if (records == 0)
        return Step::Done;
    // The two remaining passes count the records of the total table, not those of the main alias.
    progress_.reset(records, message_text(app_, kMsgTotalSummarizing));
    summarize(x);
    if (stopped_)
        return Step::Stopped;
    progress_.reset(records, message_text(app_, kMsgTotalShares));
    shares(x);
    progress_.destroy();
    if (stopped_)
        return Step::Stopped;
    // The sort index comes last because its key may contain the T columns, which get their final
    // values in shares().
    return sort_index(true) ? Step::Done : Step::Failed;
}

// Group g and its siblings, each with every key its alias walk (or the
// record at hand) gives, down to the leaves.
bool TotalRun::expand(TotalExecutor &x, size_t g) {
    for (int s = int(g); s >= 0; s = next_sibling(t_.groups, size_t(s))) {
        TotalGroup &gr = t_.groups[size_t(s)];
        const TotalTable::Group &f = table_.groups[size_t(s)];
        char *level = table_.at(table_.work, f.level_field);
        char *label = table_.at(table_.work, f.label_field);
        *level = kOnPath;
        // Makes one member: the label is blanked first so that a shorter key is padded and no rest
        // of the previous one remains. text() is asked for no more than the width of the field,
        // which the copy relies on. Groups are listed parent before child, so s + 1 is the first
        // child.
        auto one = [&] {
            std::memset(label, ' ', size_t(f.width));
            const std::string key = x.text(gr.group, size_t(f.width));
            std::memcpy(label, key.data(), key.size());
            return gr.leaf ? accumulate_leaf(x) : expand(x, size_t(s) + 1);
        };
        // Without an alias of its own the group contributes one key from the record at hand; with
        // one it contributes a key for each record its walk visits.
        const bool went_on = gr.area < 0 ? one() : walk(x, gr.area, gr.top, gr.skip, gr.end, one);
        // The marks are taken back before the next sibling is tried, and also when the walk
        // stopped, so that a sibling's key does not carry this group's label.
        std::memset(label, kOffPath, size_t(f.width));
        *level = kOffPath;
        if (!went_on)
            return false;
    }
    return true;
}

// One leaf: its sums in the work buffer, merged into the record with its
// key, or inserted as a new one.
bool TotalRun::accumulate_leaf(TotalExecutor &x) {
    // Clears the sums of the previous leaf, so the buffer holds this leaf's share alone when it is
    // merged or inserted.
    table_.zero_values(table_.work);
    for (size_t e = 0; e < t_.expressions.size(); ++e) {
        const TotalTable::Expression &f = table_.expressions[e];
        if (!f.permitted || !f.stored)
            continue;
        TotalExpression &ex = t_.expressions[e];
        // Gathers sums and no results. A result is computed from finished sums in flush(), since
        // results of parts cannot in general be added. It returns true so that it can also serve
        // as the visitor of a walk.
        auto add = [&] {
            if (f.sub[0] >= 0)
                table_.add(table_.work, f.sub[0], x.number(ex.sub1));
            if (f.sub[1] >= 0)
                table_.add(table_.work, f.sub[1], x.number(ex.sub2));
            return true;
        };
        // An expression with an alias sums over the records of its own walk, started anew for each
        // leaf; one without takes a single value from the record at hand.
        if (ex.area < 0)
            add();
        else
            walk(x, ex.area, ex.top, ex.skip, ex.end, add);
    }
    DBSELECTDLL(engine_, table_.area);
    // Looks for the key held in the work buffer. End of file means this path is new, and the work
    // buffer, key and sums together, becomes the record.
    DBWRKSEEKDLL(engine_);
    if (DBEOFDLL(engine_)) {
        DBINSERTDLL(engine_);
        return true;
    }
    for (const TotalTable::Expression &f : table_.expressions) {
        if (!f.permitted || !f.stored)
            continue;
        // Adds to the sums already there: a stored 5 and a leaf's 3 give 8. The key columns are
        // untouched, so the record keeps its place in the building index.
        for (int16_t sub : f.sub)
            table_.add(table_.record, sub, table_.get(table_.work, sub));
    }
    DBUPDATEBUFFERDLL(engine_);
    return true;
}

// Pass 2: the records in key order; the sums of each group's open run are
// gathered in the work buffer's level columns (and, for leaf groups, in
// the grand-total buffer) and written into the run's records when it
// ends.
void TotalRun::summarize(TotalExecutor &x) {
    DBSELECTDLL(engine_, table_.area);
    DBTOPDLL(engine_);
    table_.zero_values(table_.work);
    // Opens the runs of the first record. build() calls this pass just when the table has records,
    // so there is one to read.
    start_runs(0);
    while (!DBEOFDLL(engine_)) {
        progress_.step();
        if (aborted())
            return;
        // Must come before the sums are added: if this record begins a new member, the old runs
        // have to be written and cleared first, or its values would land in the wrong run.
        detect_breaks(x, false);
        for (const TotalTable::Expression &f : table_.expressions) {
            if (!f.permitted || !f.stored)
                continue;
            for (int16_t sub : f.sub) {
                if (sub < 0)
                    continue;
                const double v = table_.get(table_.record, sub);
                for (size_t k = 0; k < t_.groups.size(); ++k) {
                    // A run_start of 0 marks a group that is not on the present path, which must
                    // not collect anything.
                    if (t_.groups[k].run_start == 0)
                        continue;
                    table_.add(table_.work, TotalTable::level_of(sub, k), v);
                    // A record's path ends in one leaf group, so its value enters the grand totals
                    // once. Each leaf group thereby gets its own grand total; adding them together
                    // would count the data once for each alternative breakdown.
                    if (t_.groups[k].leaf)
                        table_.add(table_.grand.data(), TotalTable::level_of(sub, k), v);
                }
            }
        }
        DBSELECTDLL(engine_, table_.area);
        DBSKIPDLL(engine_, 1);
    }
    table_.work[0] = ' ';
    std::memset(table_.key(table_.work), kOffPath, size_t(table_.key_length));
    // The last runs have no record after them to end them, so they are closed here explicitly.
    detect_breaks(x, true);
}

// Copies the key of the current record into the work buffer for the groups from this one on; that
// copy is what detect_breaks() compares with. Earlier groups keep their open runs. Off-path groups
// get 0 as run_start, which no record number uses.
void TotalRun::start_runs(size_t from) {
    const int32_t record = DBRECNODLL(engine_);
    for (size_t g = from; g < t_.groups.size(); ++g) {
        const TotalTable::Group &f = table_.groups[g];
        *table_.at(table_.work, f.level_field) = *table_.at(table_.record, f.level_field);
        std::memcpy(table_.at(table_.work, f.label_field), table_.at(table_.record, f.label_field), size_t(f.width));
        t_.groups[g].run_start = *table_.at(table_.record, f.level_field) == kOnPath ? record : 0;
    }
}

// The first open group whose member ends at this record: its label
// changed, or the path below it took another shape.  Every open run from
// the last group up to it is flushed.
void TotalRun::detect_breaks(TotalExecutor &x, bool at_end) {
    const size_t n = t_.groups.size();
    int b = -1;
    for (size_t g = 0; g < n && b < 0; ++g) {
        if (t_.groups[g].run_start == 0)
            continue;
        const TotalTable::Group &f = table_.groups[g];
        if (at_end || std::memcmp(table_.at(table_.record, f.label_field), table_.at(table_.work, f.label_field),
                                  size_t(f.width)) != 0) {
            b = int(g);
            break;
        }
        // Looks at the nearest deeper group that was on the path. If it is now off, the member
        // goes on under a sibling breakdown and its run must end though its label is the same.
        // With levels 1, 2, 2 and member A, children 4 and 6 under the second group and 10 under
        // the third give A the total 10 in both runs; one common run would give 20.
        for (size_t h = g + 1; h < n; ++h) {
            const int16_t level = table_.groups[h].level_field;
            if (*table_.at(table_.work, level) != kOnPath)
                continue;
            if (*table_.at(table_.record, level) != kOnPath)
                b = int(g);
            break;
        }
    }
    if (b < 0)
        return;
    // The number is kept because flush() moves the record pointer. At the end it is 0, which
    // matches no record, so flush() then writes up to the end of file.
    const int32_t break_record = at_end ? 0 : DBRECNODLL(engine_);
    // Deeper runs end with the outer one even if their labels agree: going from A/x to B/x closes
    // both groups, since x under B is another member.
    for (size_t g = n; g-- > size_t(b);)
        if (t_.groups[g].run_start != 0)
            flush(x, g, break_record);
    if (at_end)
        return;
    DBSELECTDLL(engine_, table_.area);
    // Back to the record that caused the break. It has not been added yet; summarize() does that
    // next, into the runs opened here.
    DBGOTODLL(engine_, break_record);
    start_runs(size_t(b));
}

// The run of group g ends: its sums and result go into every record of
// the run.
void TotalRun::flush(TotalExecutor &x, size_t g, int32_t break_record) {
    DBSELECTDLL(engine_, table_.area);
    DBGOTODLL(engine_, t_.groups[g].run_start);
    for (size_t e = 0; e < t_.expressions.size(); ++e) {
        const TotalTable::Expression &f = table_.expressions[e];
        if (!f.permitted || !f.stored)
            continue;
        // The result text reads plain field names of the total table, so the sums of the run are
        // placed in the record's own columns before it is evaluated. The walk has already added
        // this record to the open runs, so overwriting its own sums changes no later total.
        for (int16_t sub : f.sub)
            table_.put(table_.record, sub, table_.get(table_.work, TotalTable::level_of(sub, g)));
        if (f.result >= 0) {
            // Computed once for the whole run from its sums. If the result is the first sum
            // divided by the second, parts with 10 / 2 and 20 / 3 give 30 / 5 = 6, not the sum or
            // average of their quotients.
            const double v = x.number(t_.expressions[e].result);
            table_.put(table_.work, TotalTable::level_of(f.result, g), v);
            table_.put(table_.record, f.result, v);
        }
    }
    DBSELECTDLL(engine_, table_.area);
    // Goes from the run's first record to the one that broke it, in key order. Just value columns
    // are written, not the key, so the updates do not disturb the order being walked.
    while (!DBEOFDLL(engine_) && DBRECNODLL(engine_) != break_record) {
        for (const TotalTable::Expression &f : table_.expressions) {
            if (!f.permitted || !f.stored)
                continue;
            for (int16_t field : {f.sub[0], f.sub[1], f.result}) {
                const int16_t level = TotalTable::level_of(field, g);
                table_.put(table_.record, level, table_.get(table_.work, level));
            }
        }
        DBUPDATEBUFFERDLL(engine_);
        DBSKIPDLL(engine_, 1);
    }
    for (const TotalTable::Expression &f : table_.expressions) {
        if (!f.permitted || !f.stored)
            continue;
        // Clears this level's sums for the next run of the group. The result column needs no
        // clearing, as it is assigned rather than added to.
        for (int16_t sub : f.sub)
            table_.put(table_.work, TotalTable::level_of(sub, g), 0.0);
    }
    t_.groups[g].run_start = 0;
}

// Pass 3: the grand results, then every record in physical order with the
// results of share modes as percentages of the enclosing level (or of all
// data), and the other results as the grand result of its first group.
void TotalRun::shares(TotalExecutor &x) {
    const size_t n = t_.groups.size();
    char *grand = table_.grand.data();
    DBSELECTDLL(engine_, table_.area);
    // This pass visits every record by itself and compares no neighbours, so the building index is
    // not needed. Its file name is used again for the sort index afterwards.
    DBUSEINDEXDLL(engine_, "");
    DBTOPDLL(engine_);
    for (size_t l = n; l-- > 0;) {
        if (!t_.groups[l].leaf)
            continue;
        for (size_t e = 0; e < t_.expressions.size(); ++e) {
            const TotalTable::Expression &f = table_.expressions[e];
            if (!f.permitted || !f.stored)
                continue;
            // The record buffer serves as scratch space, as in flush(): the grand sums are placed
            // in the record's own columns so that the result text can read them.
            for (int16_t sub : f.sub)
                table_.put(table_.record, sub, table_.get(grand, TotalTable::level_of(sub, l)));
            if (f.result >= 0) {
                const double v = x.number(t_.expressions[e].result);
                table_.put(table_.record, f.result, v);
                table_.put(grand, TotalTable::level_of(f.result, l), v);
            }
        }
        for (const TotalTable::Expression &f : table_.expressions) {
            if (!f.permitted || !f.stored || f.result < 0)
                continue;
            // Hands the leaf's grand result to the groups before it until another leaf is met.
            // With levels 1, 2, 2 the leaves are 1 and 2: leaf 2 stops at once at leaf 1, and leaf
            // 1 gives its result to group 0. Each group then has a divisor.
            for (size_t g = l; g-- > 0 && !t_.groups[g].leaf;)
                table_.put(grand, TotalTable::level_of(f.result, g),
                           table_.get(grand, TotalTable::level_of(f.result, l)));
        }
    }
    DBSELECTDLL(engine_, table_.area);
    while (!DBEOFDLL(engine_)) {
        progress_.step();
        if (aborted())
            return;
        for (size_t e = 0; e < t_.expressions.size(); ++e) {
            const TotalTable::Expression &f = table_.expressions[e];
            if (!f.permitted || !f.stored || f.result < 0)
                continue;
            const char mode = t_.expressions[e].print_mode;
            auto on_path = [&](size_t k) { return *table_.at(table_.record, table_.groups[k].level_field) == kOnPath; };
            if (mode == 'L' || mode == 'D') {
                // The record's own result column stands for the whole in these modes, hence 100.
                table_.put(table_.record, f.result, 100.0);
                // Runs from the deepest group outwards because the divisor of mode L is the
                // enclosing group's result in this same record, which must not have become a
                // percentage yet. With x = 50 in A = 200 and a grand result of 400, x becomes 50 /
                // 200 = 25 percent first, then A becomes 200 / 400 = 50. In mode D, x is 50 / 400
                // = 12.5.
                for (size_t k = n; k-- > 0;) {
                    if (!on_path(k))
                        continue;
                    const int p = enclosing_group(t_.groups, k);
                    const double divisor = mode == 'D' || t_.groups[k].level == 1 || p < 0
                                               ? table_.get(grand, TotalTable::level_of(f.result, k))
                                               : table_.get(table_.record, TotalTable::level_of(f.result, size_t(p)));
                    const int16_t field = TotalTable::level_of(f.result, k);
                    // A zero divisor gives a share of 0 instead of a division by zero.
                    table_.put(table_.record, field,
                               divisor == 0.0 ? 0.0 : table_.get(table_.record, field) / divisor * 100.0);
                }
            } else {
                // The level columns keep their values in the other modes; just the own result
                // column is replaced.
                for (size_t k = 0; k < n; ++k) {
                    if (!on_path(k))
                        continue;
                    table_.put(table_.record, f.result, table_.get(grand, TotalTable::level_of(f.result, k)));
                    break;
                }
            }
        }
        DBUPDATEBUFFERDLL(engine_);
        DBSKIPDLL(engine_, 1);
    }
}

// The relations of the groups from the total table, and the sort index:
// built anew, or, for a table that is reused, opened and built again only
// when it is missing or has another key.
bool TotalRun::sort_index(bool building) {
    DBSELECTDLL(engine_, table_.area);
    // Done for a new and for a reused table alike. An empty relation alias is refused even if the
    // quiet lookup returned an area for it.
    for (const TotalGroup &g : t_.groups) {
        if (!has_text(g.relation))
            continue;
        int16_t child = -1;
        {
            Setting quiet(engine_, TESS_SET_SHOW_ERRORS, 0);
            child = DBSEARCHALIASDLL(engine_, g.relation_alias.str().c_str());
        }
        if (g.relation_alias.empty() || child < 0) {
            show_message(app_, kMsgAliasMissing, TESS_MB_OK | TESS_MB_ICONASTERISK,
                         platform::qt::from_ansi(g.relation_alias.str()));
            return false;
        }
        DBSELECTDLL(engine_, table_.area);
        if (DBRELATIONDLL(engine_, g.relation->c_str(), child) != 0)
            return false;
    }
    // Depends on the permissions set in prepare(), because an expression that is not permitted is
    // replaced in the key. Two users may therefore need different keys for the same table.
    const std::string key = total_sort_key(t_);
    DBSELECTDLL(engine_, table_.area);
    // Takes the place of the building index under the same file name; from here on the table is
    // read in printing order.
    if (building)
        return DBINDEXDLL(engine_, index_name_.c_str(), key.c_str()) == 0;
    bool opened = false;
    char existing[257] = {};
    {
        Setting quiet(engine_, TESS_SET_SHOW_ERRORS, 0);
        opened = DBUSEINDEXDLL(engine_, index_name_.c_str()) == 0 && DBINDEXEXPRDLL(engine_, 0, existing) == 0;
    }
    // Catches a table whose groups were given another order since it was built: the index opens,
    // but its key differs, and it is made again below. Case is ignored in the comparison.
    if (opened && same_text(existing, key))
        return true;
    return DBINDEXDLL(engine_, index_name_.c_str(), key.c_str()) == 0;
}

// Runs after success, failure and unwind alike, so it asks the flags and names how far the run
// got. The table is closed before its files are deleted. Files of a named output are kept, so that
// a later run can print them without building.
void TotalRun::cleanup() {
    progress_.destroy();
    if (opened_) {
        DBSELECTDLL(engine_, table_.area);
        DBUSEDLL(engine_, "");
        opened_ = false;
    }
    release_total_fonts(t_);
    if (temporary_) {
        if (!table_name_.empty())
            _LDELETE(table_name_.c_str());
        if (!index_name_.empty())
            _LDELETE(index_name_.c_str());
    }
    table_.record = table_.work = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------
// Rules
// ---------------------------------------------------------------------

bool group_is_leaf(const std::vector<TotalGroup> &groups, size_t g) {
    return g + 1 >= groups.size() || groups[g + 1].level <= groups[g].level;
}

// Skips deeper groups and gives up at a shallower one, where the parent's range ends. With levels
// 1, 2, 3, 2 the sibling of group 1 is group 3, and group 2 has none.
int next_sibling(const std::vector<TotalGroup> &groups, size_t g) {
    for (size_t s = g + 1; s < groups.size(); ++s) {
        if (groups[s].level < groups[g].level)
            return -1;
        if (groups[s].level == groups[g].level)
            return int(s);
    }
    return -1;
}

// The nearest group before g with a smaller level; siblings and their children are passed over.
// With levels 1, 2, 3, 2 group 3 belongs to group 0. A top group gives -1.
int enclosing_group(const std::vector<TotalGroup> &groups, size_t g) {
    for (size_t p = g; p-- > 0;)
        if (groups[p].level < groups[g].level)
            return int(p);
    return -1;
}

// Numbers the columns in the order total_table_structure() writes them; the two must change
// together. Two groups take fields 0 to 3. An expression with a first sum and a result then has
// the sum at 4 with its level columns 5 and 6, and the result at 7 with 8 and 9, so field_count is
// 10.
TotalTable lay_out_total_table(const TotalDefinition &t) {
    TotalTable table;
    int16_t field = 0;
    int key = 0;
    for (const TotalGroup &g : t.groups) {
        TotalTable::Group f;
        f.level_field = field++;
        f.label_field = field++;
        f.width = g.width;
        key += g.width + 1;
        table.groups.push_back(f);
    }
    const auto n = int16_t(t.groups.size());
    for (const TotalExpression &e : t.expressions) {
        TotalTable::Expression f;
        // A raw value has no columns, but an entry is still added for it, so that the indexes into
        // table.expressions and t.expressions stay the same.
        f.stored = e.print_mode != 'V';
        f.permitted = true;
        if (f.stored) {
            if (has_text(e.sub1.text)) {
                f.sub[0] = field;
                field = int16_t(field + 1 + n);
            }
            if (has_text(e.sub2.text)) {
                f.sub[1] = field;
                field = int16_t(field + 1 + n);
            }
            if (has_text(e.result.text)) {
                f.result = field;
                field = int16_t(field + 1 + n);
            }
        }
        table.expressions.push_back(f);
    }
    table.key_length = key;
    table.field_count = field;
    return table;
}

// The level marks and labels come first and without a gap, which the building key needs as it
// spans them all. A group CITY of width 20 and an expression SALES with a first sum and a result
// give: LEVEL1 C 1 CITY C 20 SALES1 R A1_1 R SALES R T1_1 R. The number after the letter is the
// expression's place in the full list, raw values included.
std::string total_table_structure(const TotalDefinition &t) {
    std::string out;
    char item[64];
    for (size_t k = 0; k < t.groups.size(); ++k) {
        std::snprintf(item, sizeof item, "LEVEL%d C 1 %s C %d ", int(k + 1), t.groups[k].label.str().c_str(),
                      int(t.groups[k].width));
        out += item;
    }
    const size_t n = t.groups.size();
    for (size_t e = 0; e < t.expressions.size(); ++e) {
        const TotalExpression &ex = t.expressions[e];
        if (ex.print_mode == 'V')
            continue;
        const std::string label = ex.label.str();
        auto columns = [&](const char *own, char letter) {
            out += own;
            for (size_t k = 0; k < n; ++k) {
                std::snprintf(item, sizeof item, "%c%d_%d R ", letter, int(e + 1), int(k + 1));
                out += item;
            }
        };
        if (has_text(ex.sub1.text)) {
            std::snprintf(item, sizeof item, "%s%d R ", label.c_str(), 1);
            columns(item, 'A');
        }
        if (has_text(ex.sub2.text)) {
            std::snprintf(item, sizeof item, "%s%d R ", label.c_str(), 2);
            columns(item, 'B');
        }
        if (has_text(ex.result.text)) {
            std::snprintf(item, sizeof item, "%s R ", label.c_str());
            columns(item, 'T');
        }
    }
    return out;
}

// One term per group, outermost first. If CITY, which has a subgroup, sorts descending by the
// result SALES, the first expression, with width 10 and 2 decimals, its term is
// LEVEL1+DESCEND(NTOS(T1_1,13,2))+CITY. A subgroup NAME without a sort text adds LEVEL2+NAME. The
// level mark leads each term, so alternative breakdowns stay apart.
std::string total_sort_key(const TotalDefinition &t) {
    std::string key;
    for (size_t k = 0; k < t.groups.size(); ++k) {
        const TotalGroup &g = t.groups[k];
        const std::string label = upper(g.label.str());
        const bool descending = g.sort == 'D';
        // Any other sort letter ignores the sort text and orders the group by its label.
        const bool sorts = g.sort == 'A' || descending;
        std::string part = "LEVEL" + std::to_string(k + 1) + "+";
        if (descending)
            part += "DESCEND(";
        if (sorts && has_text(g.sort_by)) {
            const std::string &by = *g.sort_by;
            // The expression with that label, or, when it is not permitted,
            // the nearest permitted one before it.  A raw value has no
            // column to sort by: the text itself is then the term.
            int chosen = -1;
            for (size_t e = 0; e < t.expressions.size(); ++e) {
                if (!same_text(t.expressions[e].label.str(), by))
                    continue;
                for (int p = int(e); p >= 0; --p)
                    if (t.expressions[size_t(p)].permitted) {
                        chosen = p;
                        break;
                    }
                break;
            }
            // A T column exists just for a stored expression with a result text, so both are
            // checked before its name is put into the key.
            if (chosen >= 0 && t.expressions[size_t(chosen)].print_mode != 'V' &&
                has_text(t.expressions[size_t(chosen)].result.text)) {
                const TotalExpression &e = t.expressions[size_t(chosen)];
                part += "NTOS(T" + std::to_string(chosen + 1) + "_" + std::to_string(k + 1) + "," +
                        std::to_string(e.width + kSortNumberExtra) + "," + std::to_string(e.decimals) + ")";
            } else {
                part += by;
            }
            if (descending)
                part += ")";
            // Members with equal results would otherwise have their records mixed, and their
            // groups would fall apart in print. The label stands outside DESCEND, so ties come in
            // ascending order. A leaf has no records below it to keep together.
            if (!same_text(by, g.label.str()) && !group_is_leaf(t.groups, k))
                part += "+" + label;
        } else {
            part += label;
            if (descending)
                part += ")";
        }
        if (!key.empty())
            key += " + ";
        key += part;
    }
    return key;
}

// The dot counts just within the base name: data/sales.dbf gives data/sales.NTX, while
// my.dir/sales has its dot in the directory and comes back unchanged.
std::string total_index_name(std::string_view output) {
    const std::string name(output);
    const size_t base = platform::base_name_start(name);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < base)
        return name;
    return name.substr(0, dot) + ".NTX";
}

// The first match wins if two totals differ only in case; -1 means there is none.
int find_total(const TotalList &totals, std::string_view name) {
    for (size_t i = 0; i < totals.size(); ++i)
        if (same_text(totals[i].name.str(), name))
            return int(i);
    return -1;
}

// The run works on the definition inside app.env.totals by reference, so that list must not be
// resized while it lasts. An index outside the list, such as the -1 of find_total(), gives false
// without a message.
bool run_total(AppState &app, QWidget *owner, int index, bool nested) {
    if (index < 0 || size_t(index) >= app.env.totals.size())
        return false;
    TotalRun run(app, owner, app.env.totals[size_t(index)], nested);
    return run.run();
}

}  // namespace tess::app
