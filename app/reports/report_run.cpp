#include "app/reports/report_run.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs/columns_measure.h"
#include "app/output/output_job.h"
#include "app/reports/report_run_rules.h"
#include "app/run/run_expression.h"
#include "app/shell/engine_scopes.h"
#include "app/shell/messages.h"
#include "platform/qt/charset.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

constexpr int kStrNoExpression = 144;  // "Total [%s] does not have any expression information"
constexpr int kStrAliasMissing = 119;  // "Alias [%s] missing or not found"
constexpr int kStrSubTotal = 169;      // "*** Sub-Total *** "
constexpr int kStrTotal = 170;         // "*** Total ***"

// The longest texts a run takes of its values.
constexpr size_t kHeadingText = 132;  // headlines, column headings, group headers
constexpr size_t kLineText = 128;     // record lines and the labels of total lines
// Break values are stored and compared at one length, so that a value
// longer than a record line still compares equal to itself.
constexpr size_t kBreakText = 512;

constexpr int16_t kValueCapacity = 32767;  // the longest value of the language
constexpr int kBorderFraction = 4;         // a border's advance: a quarter of a line
constexpr int16_t kNumberText = 64;        // FLOATTOSTR's widest total
constexpr OutputPen kBorderPen{};          // a solid line, one unit wide

// Executions of the REPORT function in progress (see InsideScript).
int scripts_running = 0;

QString message(const AppState &app, int n) {
    const auto it = app.messages.find(n);
    return it != app.messages.end() ? it->second : platform::qt::load_string(n);
}

bool has_text(const TextWord &text) { return present(text).has_value(); }
bool has_text(const CompiledText &slot) { return has_text(slot.text); }

// What a value is worth for a run: its text as the program shows values,
// and its decimals.
struct Value {
    std::string text;
    int decimals = 0;
    bool is_false = false;
};

// One run of one report: the definition, the area it walks, the job it
// prints to, and what the walk keeps between records.
struct ReportRun {
    AppState &app;
    ReportDefinition &report;
    int16_t area = -1;
    TessParserEnv *env = nullptr;
    OutputJob *job = nullptr;
    std::vector<char> buffer;

    ColumnLayout layout;
    std::vector<bool> permitted;                     // per expression
    std::vector<std::optional<Accumulator>> sums;    // per expression that sums its column
    std::vector<std::optional<std::string>> breaks;  // per group: its value for the current member
    bool any_sum = false;

    ReportRun(AppState &a, ReportDefinition &r) : app(a), report(r) {}

    int group_count() const { return int(report.groups.size()); }
    int lines() const { return std::max<int>(1, report.lines_per_record); }

    // --- The language ------------------------------------------------

    // A failed execution leaves its stack behind when it is the outermost
    // one; the run takes its lock on the environment back after the reset.
    // Inside a script's execution the failed one has cleaned up itself,
    // and a reset would take the caller's stack away.
    void discard_failed_execution() {
        if (scripts_running > 0)
            return;
        DBPARSERRESET(app.parser_env);
        env = DBPARSERLOCKENV(app.parser_env);
    }

    bool compile(CompiledText &slot) {
        if (!has_text(slot) || !slot.code.empty())
            return true;
        return compile_slot(env, slot);
    }

    // Runs a compiled slot on the current record; none when there is no
    // code or the run failed (the interpreter has reported why).
    std::optional<Value> execute(const CompiledText &slot) {
        if (slot.code.empty())
            return std::nullopt;
        buffer.resize(size_t(kValueCapacity));
        if (DBPARSEREXECUTE(env, reinterpret_cast<const char *>(slot.code.data()), nullptr, 0, buffer.data(),
                            kValueCapacity) != 0) {
            discard_failed_execution();
            return std::nullopt;
        }
        const int16_t length = std::clamp<int16_t>(DBPARSERRESULTLENGTH(env), 0, kValueCapacity);
        Value v;
        v.decimals = DBPARSERRESULTDECIMALS(env);
        v.is_false = shows_false(app, env, buffer.data(), length);
        v.text = result_text(app, DBPARSERRESULTTYPE(env), v.decimals, std::string_view(buffer.data(), size_t(length)));
        return v;
    }

    std::optional<std::string> execute_to_text(const CompiledText &slot, size_t max) {
        std::optional<Value> v = execute(slot);
        if (!v)
            return std::nullopt;
        if (v->text.size() > max)
            v->text.resize(max);
        return v->text;
    }

    // A text of the definition that has no compiled slot (preface,
    // permission, wrap-up), compiled and run once.
    std::optional<Value> evaluate_once(const TextWord &text) {
        CompiledText slot{text, {}};
        if (!compile_slot(env, slot))
            return std::nullopt;
        return execute(slot);
    }

    // --- The walk ----------------------------------------------------

    void go_top() {
        if (has_text(report.top))
            execute(report.top);
        else
            DBTOPDLL(app.engine);
    }

    // Without an end expression the walk ends at the end of the file;
    // with one it goes on while that yields the logical false.
    bool goes_on() {
        if (!has_text(report.end))
            return DBEOFDLL(app.engine) == 0;
        const std::optional<Value> v = execute(report.end);
        return v && v->is_false;
    }

    void next() {
        if (has_text(report.skip))
            execute(report.skip);
        else
            DBSKIPDLL(app.engine, 1);
    }

    bool aborted() const { return output_aborted(*job); }

    // --- Preparing ---------------------------------------------------

    enum class Prepared { Ready, HeldBack, Failed };

    // HeldBack when the preface yields false, Failed when a text does not
    // compile (the compiler has reported it).
    Prepared prepare() {
        if (has_text(report.preface)) {
            const std::optional<Value> v = evaluate_once(report.preface);
            if (v && v->is_false)
                return Prepared::HeldBack;
        }
        if (!compile_all())
            return Prepared::Failed;
        permitted.assign(report.expressions.size(), true);
        for (size_t i = 0; i < report.expressions.size(); ++i) {
            ReportExpression &e = report.expressions[i];
            if (has_text(e.permission)) {
                const std::optional<Value> v = evaluate_once(e.permission);
                permitted[i] = v && !v->is_false;
            }
            e.permitted = permitted[i] ? 1 : 0;
        }
        return Prepared::Ready;
    }

    bool compile_all() {
        if (!compile(report.top) || !compile(report.skip) || !compile(report.end))
            return false;
        for (ReportGroup &g : report.groups)
            if (!compile(g.break_expr) || !compile(g.to_print) || !compile(g.subtotal))
                return false;
        for (ReportExpression &e : report.expressions)
            if (!compile(e.expression) || !compile(e.heading))
                return false;
        for (Headline &h : report.headlines)
            if (!compile(h.text))
                return false;
        return compile_total_label();
    }

    // The grand total's label has no slot of its own in the definition:
    // its code is kept for the run.
    CompiledText total_label;
    bool compile_total_label() {
        total_label = CompiledText{report.total_label, {}};
        return compile(total_label);
    }

    // --- Layout ------------------------------------------------------

    void lay_out() {
        FontSpec &base = report.font;
        realize_font(*job, base, nullptr);
        for (ReportGroup &g : report.groups)
            realize_font(*job, g.font, &base);
        std::vector<ColumnInput> inputs;
        for (size_t i = 0; i < report.expressions.size(); ++i) {
            ReportExpression &e = report.expressions[i];
            if (permitted[i])
                realize_font(*job, e.font, &base);
            inputs.push_back({int(e.at_line), int(e.offset), int(e.width), e.font.char_width, bool(permitted[i])});
        }
        for (Headline &h : report.headlines)
            realize_font(*job, h.font, &base);

        layout = place_columns(inputs, base.char_width);
        base.left = 0;
        base.column_width = int16_t(layout.report_width);
        SpanSources sources;
        sources.report_width = layout.report_width;
        for (ReportGroup &g : report.groups) {
            g.font.left = int16_t(g.indent * base.char_width);
            g.font.column_width = int16_t(std::max(0, layout.report_width - g.font.left));
            sources.groups.push_back({g.label.str(), {g.font.left, g.font.column_width}, true});
        }
        for (size_t i = 0; i < report.expressions.size(); ++i) {
            ReportExpression &e = report.expressions[i];
            e.font.left = int16_t(layout.columns[i].left);
            e.font.column_width = int16_t(layout.columns[i].width);
            sources.columns.push_back({e.label.str(), layout.columns[i], bool(permitted[i])});
        }
        for (Headline &h : report.headlines) {
            const Span span = headline_span(h.from_label.str(), h.to_label.str(), sources);
            h.font.left = int16_t(span.left);
            h.font.column_width = int16_t(std::max(0, span.right - span.left));
        }
        set_default_font(*job, &base);
    }

    void apply_margins() {
        const FontSpec &base = report.font;
        set_margins(*job, report.left_margin * base.char_width, report.top_margin * base.line_height,
                    report.right_margin * base.char_width, report.bottom_margin * base.line_height);
        set_right_edge(*job, layout.report_width);
    }

    // --- Printing ----------------------------------------------------

    // The tallest font of the permitted expressions on line, else the
    // report font's.
    int row_height(int line) const {
        int height = 0;
        for (size_t i = 0; i < report.expressions.size(); ++i)
            if (permitted[i] && report.expressions[i].at_line == line)
                height = std::max<int>(height, report.expressions[i].font.line_height);
        return height > 0 ? height : report.font.line_height;
    }

    void border_rule() {
        const int y = current_y(*job);
        rule(*job, 0, y, layout.report_width, y, kBorderPen);
        advance(*job, report.font.line_height / kBorderFraction, false);
    }

    // At the top of every page: the headlines, the column headings and a
    // rule under them.
    void page_heading() {
        SelectedArea in_report(app.engine, area);
        for (int line = 1; line <= int(report.headline_lines); ++line) {
            int height = 0;
            for (const Headline &h : report.headlines)
                if (h.at_line == line)
                    height = std::max<int>(height, h.font.line_height);
            if (height == 0)
                height = report.font.line_height;
            for (const Headline &h : report.headlines)
                if (h.at_line == line)
                    if (const std::optional<std::string> text = execute_to_text(h.text, kHeadingText))
                        text_cell(*job, h.font, align_of(h.align), *text, 0, height);
            advance(*job, height, true);
        }
        for (int line = 1; line <= lines(); ++line) {
            const int height = row_height(line);
            for (size_t i = 0; i < report.expressions.size(); ++i) {
                const ReportExpression &e = report.expressions[i];
                if (!permitted[i] || e.at_line != line)
                    continue;
                const std::optional<std::string> text = execute_to_text(e.heading, kHeadingText);
                text_cell(*job, e.font, align_of(e.align), text.value_or(std::string()), 0, height);
            }
            advance(*job, height, true);
        }
        const int y = current_y(*job);
        rule(*job, 0, y, layout.report_width, y, kBorderPen);
        advance(*job, report.font.line_height, false);
    }

    static char align_of(char align) { return align == 'C' || align == 'R' ? align : 'L'; }

    void allocate_sums() {
        sums.assign(report.expressions.size(), std::nullopt);
        any_sum = false;
        for (size_t i = 0; i < report.expressions.size(); ++i)
            if (permitted[i] && report.expressions[i].print_total) {
                sums[i].emplace(group_count());
                any_sum = true;
            }
        report.any_sum = any_sum ? 1 : 0;
    }

    // The break values of the groups from first on, for the current record.
    void store_breaks(int first) {
        for (int g = first; g < group_count(); ++g)
            breaks[size_t(g)] = break_value(size_t(g));
    }

    // A group's break text now; none without a break expression, and
    // empty when its run fails.
    std::optional<std::string> break_value(size_t g) {
        const ReportGroup &group = report.groups[g];
        if (!has_text(group.break_expr))
            return std::nullopt;
        return execute_to_text(group.break_expr, kBreakText).value_or(std::string());
    }

    void group_headers(int first) {
        const int line = report.font.line_height;
        for (int g = first; g < group_count(); ++g) {
            const ReportGroup &group = report.groups[size_t(g)];
            int height = 0;
            if (has_text(group.to_print))
                if (const std::optional<std::string> text = execute_to_text(group.to_print, kHeadingText))
                    height = text_cell(*job, group.font, 'L', *text, 0, 0);
            advance(*job, height + group.blank_above * line, height > 0);
            for (std::optional<Accumulator> &sum : sums)
                if (sum)
                    sum->clear(g + 1);
        }
    }

    void print_record() {
        const bool listing = !report.summary_only;
        for (int line = 1; line <= lines(); ++line) {
            const int height = row_height(line);
            for (size_t i = 0; i < report.expressions.size(); ++i) {
                ReportExpression &e = report.expressions[i];
                if (!permitted[i] || e.at_line != line)
                    continue;
                std::optional<Value> v = execute(e.expression);
                if (v) {
                    if (v->text.size() > kLineText)
                        v->text.resize(kLineText);
                    e.last_decimals = uint16_t(std::max(0, v->decimals));
                }
                if (listing)
                    text_cell(*job, e.font, align_of(e.align), v ? v->text : std::string(), 0, height);
                if (v && sums[i])
                    sums[i]->add(STRTOFLOAT(v->text.c_str(), int16_t(v->text.size())));
            }
            if (listing)
                advance(*job, height, true);
        }
        if (report.border && listing)
            border_rule();
    }

    // The line of sums of level (0 the grand total, else the group at that
    // position counted from 1), under its label.
    void total_line(int level, const std::string &label) {
        const FontSpec &font = level == 0 ? report.font : report.groups[size_t(level) - 1].font;
        const int height = text_cell(*job, font, 'L', label, 0, 0);
        advance(*job, height, true);
        for (int line = 1; line <= lines(); ++line) {
            const int row = row_height(line);
            bool printed = false;
            for (size_t i = 0; i < report.expressions.size(); ++i) {
                const ReportExpression &e = report.expressions[i];
                if (!sums[i] || e.at_line != line)
                    continue;
                const double sum = sums[i]->close(level);
                char text[kNumberText + 1] = {};
                const int16_t width = int16_t(std::clamp<int>(e.width, 1, kNumberText));
                FLOATTOSTR(sum, text, width, int16_t(e.last_decimals));
                text_cell(*job, e.font, align_of(e.align), std::string(text, size_t(width)), 0, row);
                printed = true;
            }
            if (printed)
                advance(*job, row, true);
        }
        if (level > 0)
            advance(*job, report.groups[size_t(level) - 1].blank_below * report.font.line_height, false);
        if (report.border)
            border_rule();
    }

    std::string label_of(const CompiledText &slot, int fallback) {
        if (has_text(slot))
            if (const std::optional<std::string> text = execute_to_text(slot, kLineText))
                return *text;
        return platform::qt::to_ansi(message(app, fallback));
    }

    // Closes the levels from the innermost out to the broken group.
    void close_levels(int broken) {
        int blank_below = 0;
        bool eject_after = false;
        for (int g = group_count() - 1; g >= broken && g >= 0; --g) {
            const ReportGroup &group = report.groups[size_t(g)];
            const std::string label = label_of(group.subtotal, kStrSubTotal);
            if (any_sum)
                total_line(g + 1, label);
            blank_below = std::max<int>(blank_below, group.blank_below);
            eject_after = eject_after || group.eject;
        }
        if (broken < 0 || broken >= group_count())
            return;
        if (!any_sum)
            advance(*job, blank_below * report.groups[size_t(broken)].font.line_height, false);
        if (eject_after)
            eject(*job);
    }

    void body() {
        allocate_sums();
        breaks.assign(report.groups.size(), std::nullopt);
        go_top();
        int first = 0;
        while (!aborted() && goes_on()) {
            store_breaks(first);
            group_headers(first);
            int broken = 0;
            bool ended = false;
            int32_t last = 0;
            int32_t found = 0;
            for (;;) {
                print_record();
                last = DBRECNODLL(app.engine);
                next();
                if (aborted() || !goes_on()) {
                    broken = 0;
                    ended = true;
                    break;
                }
                std::vector<std::optional<std::string>> now(report.groups.size());
                for (size_t g = 0; g < report.groups.size(); ++g)
                    if (breaks[g])
                        now[g] = break_value(g);
                broken = first_broken_group(breaks, now);
                if (broken >= 0)
                    break;
            }
            found = DBRECNODLL(app.engine);
            DBGOTODLL(app.engine, last);
            close_levels(broken);
            if (ended)
                break;
            DBGOTODLL(app.engine, found);
            first = broken;
        }
        if (report.print_total && any_sum)
            total_line(0, label_of(total_label, kStrTotal));
    }

    void release_fonts() {
        release_font(report.font);
        for (ReportGroup &g : report.groups)
            release_font(g.font);
        for (ReportExpression &e : report.expressions)
            release_font(e.font);
        for (Headline &h : report.headlines)
            release_font(h.font);
    }

    // The run fields of the definition, set back as a stored record has them.
    void clear_run_fields() {
        report.any_sum = 0;
        for (ReportGroup &g : report.groups)
            g.break_value = g.broke = 0;
        for (ReportExpression &e : report.expressions)
            e.permitted = e.accumulators = e.last_decimals = 0;
    }

    OutputOptions options(QWidget *owner, bool to_printer) const {
        OutputOptions o;
        o.owner = owner;
        o.owner_record = &report;
        o.page_range = report.page_range == 'F' ? 'F' : 'A';
        o.from_page = report.from_page;
        o.to_page = report.to_page;
        o.copies = std::max<int>(1, report.copies);
        o.clipboard = !to_printer && report.clipboard;
        o.preview = !to_printer && report.preview;
        o.draft = report.draft;
        o.title = report.name.str();
        return o;
    }

    // The printing, again to the printer as long as a preview is left
    // with its "Print" button.  False when no job could be opened.
    bool print(QWidget *owner) {
        bool to_printer = false;
        for (;;) {
            OutputOptions o = options(owner, to_printer);
            o.heading = [this](OutputJob &) { page_heading(); };
            job = open_output(app, o);
            if (!job)
                return false;
            lay_out();
            apply_margins();
            body();
            OutputJob *done = job;
            job = nullptr;
            const bool again = close_output(done);
            release_fonts();
            if (!again)
                return true;
            to_printer = true;
        }
    }

    // Everything after the alias was found; false when no job opened.
    bool run(QWidget *owner);
};

// The run's lock on the parser environment, taken back however the run
// ends.  A reset after a failed execution releases every lock, and the run
// takes its own again at once, so one unlock always balances it.
class EnvironmentLock {
public:
    explicit EnvironmentLock(ReportRun &run) : run_(run) { run_.env = DBPARSERLOCKENV(run_.app.parser_env); }
    ~EnvironmentLock() {
        if (run_.env)
            DBPARSERUNLOCKENV(run_.app.parser_env);
        run_.env = nullptr;
    }
    EnvironmentLock(const EnvironmentLock &) = delete;
    EnvironmentLock &operator=(const EnvironmentLock &) = delete;

private:
    ReportRun &run_;
};

// Everything after the alias was found; false when no job opened.
bool ReportRun::run(QWidget *owner) {
    SelectedArea in_report(app.engine, area);
    EnvironmentLock locked(*this);
    if (!env)
        return false;
    const Prepared prepared = prepare();
    if (prepared == Prepared::Ready && !print(owner))
        return false;
    if (has_text(report.wrapup))
        evaluate_once(report.wrapup);
    return prepared != Prepared::Failed;
}

// The reports being run, so that a report whose own expressions ask for
// it again is not run inside itself.
std::vector<const ReportDefinition *> &running_reports() {
    static std::vector<const ReportDefinition *> list;
    return list;
}

}  // namespace

InsideScript::InsideScript() { ++scripts_running; }
InsideScript::~InsideScript() { --scripts_running; }

int find_report(const ReportList &reports, std::string_view name) {
    for (size_t i = 0; i < reports.size(); ++i) {
        const std::string own = reports[i].name.str();
        if (own.size() == name.size() && std::equal(own.begin(), own.end(), name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            }))
            return int(i);
    }
    return -1;
}

bool run_report(AppState &app, QWidget *owner, int index) {
    if (!app.engine || index < 0 || size_t(index) >= app.env.reports.size())
        return false;
    ReportDefinition &report = app.env.reports[size_t(index)];
    auto &running = running_reports();
    if (std::find(running.begin(), running.end(), &report) != running.end())
        return false;
    if (!owner)
        owner = app.frame;

    const QString name = platform::qt::from_ansi(report.name.str());
    if (report.expressions.empty()) {
        show_message(app, kStrNoExpression, TESS_MB_OK | TESS_MB_ICONEXCLAMATION, name);
        return false;
    }
    const int16_t area = DBSEARCHALIASDLL(app.engine, report.alias.str().c_str());
    if (area < 0) {
        show_message(app, kStrAliasMissing, TESS_MB_OK | TESS_MB_ICONEXCLAMATION,
                     platform::qt::from_ansi(report.alias.str()));
        return false;
    }

    running.push_back(&report);
    const int16_t remembered = DBAREADLL(app.engine);
    ReportRun run(app, report);
    run.area = area;
    bool ok = false;
    {
        NestedRecoveryPoint point(app.engine);
        const auto work = [&] { ok = run.run(owner); };
        if (!point.block()) {
            work();
        } else if (TessCatch(point.block(), work) != 0) {
            // An error answered No ends the run here: what the failed
            // execution left goes, the job is closed without waiting for
            // its preview, and errors are shown again.
            if (scripts_running == 0)
                DBPARSERRESET(app.parser_env);
            if (run.job)
                release_output(app);
            DBSETDLL(app.engine, TESS_SET_SHOW_ERRORS, 1);
            ok = false;
        }
    }
    run.release_fonts();
    run.clear_run_fields();
    DBSELECTDLL(app.engine, remembered);
    running.erase(std::find(running.begin(), running.end(), &report));
    return ok;
}

}  // namespace tess::app
