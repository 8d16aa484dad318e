// "COUNT" (Count Records) and "SUM" (Sum Expressions): a list of lines
// edited with "&Set" and "Cl&ear", each line with its result beside it in
// a second list, and "&Run" walking the scope once for all the lines.
// Both lists end with an empty line, before which "&Set" inserts when
// nothing else is selected.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/dialogs/dialog_text.h"
#include "app/shell/modal_dialog.h"
#include "app/utilities/record_set.h"
#include "app/utilities/record_set_common.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

constexpr int kTextLength = 255;
constexpr int kCountWidth = 11;
constexpr char kAlways[] = ".t.";  // what an empty condition counts
constexpr char kOne[] = "1";       // what an empty sum expression sums
constexpr char kSumSeparator[] = " | ";

// One compiled text of a line.
struct Code {
    std::vector<char> bytes;
};

// The lines of a list above its empty line.
int line_count(const TemplateDialog &d, int list) { return std::max(0, d.item_count(list) - 1); }

// "&Set" of both dialogs: inserts text before the selected line (the
// empty last line when none is selected), unless that line holds it
// already, and selects it.
void insert_line(TemplateDialog &d, int list, int results, const QString &text) {
    // With lines A and B above the empty line and nothing selected, at becomes 2: the new line
    // takes index 2 and the empty one moves to 3. Only the line at that index is compared, so the
    // same text may stand elsewhere in the list.
    int at = d.selection(list);
    if (at < 0)
        at = d.item_count(list) - 1;
    if (d.item_text(list, at) == text)
        return;
    d.insert_item(list, at, text);
    // The empty result keeps both lists the same length, so that one index still means one line in
    // both.
    d.insert_item(results, at, QString());
    select_pair(d, list, results, at);
}

// "Cl&ear": the selected line (never the empty one) and its result go.
bool clear_line(TemplateDialog &d, int list, int results) {
    const int at = d.selection(list);
    if (at < 0 || at >= line_count(d, list))
        return false;
    d.delete_item(list, at);
    d.delete_item(results, at);
    // The same index now names the line that moved up, or the empty line when the last one was
    // deleted. The callers then run chosen to bring its text into the controls.
    select_pair(d, list, results, at);
    return true;
}

// ---------------------------------------------------------------------
// Count
// ---------------------------------------------------------------------

struct CountDialog {
    AppState &app;
    // Belongs to the caller and outlives the dialog. Lines edited with "&Set" and "Cl&ear" live
    // only in the list control until run copies them here, so Cancel drops edits that were not
    // run.
    RecordSetState &state;

    // Rebuilds both lists from state, adds the empty line to each, and loads the first line into
    // the condition control. With no lines, the first line is the empty one.
    void list_conditions(TemplateDialog &d) {
        d.clear_items(kCountList);
        d.clear_items(kCountResults);
        for (const CountLine &line : state.count) {
            d.add_item(kCountList, from_ansi(line.condition));
            d.add_item(kCountResults, number_text(line.count, kCountWidth, 0));
        }
        d.add_item(kCountList, QString());
        d.add_item(kCountResults, QString());
        select_pair(d, kCountList, kCountResults, 0);
        chosen(d, kCountList);
    }

    void init(TemplateDialog &d) {
        fill_alias_box(app, d, kCountAlias);
        limit_text(d, kCountCondition, kTextLength);
        zoom_fields(app, d, {kCountCondition});
        list_conditions(d);
    }

    // Either list: the line beside it is selected too, and the condition
    // comes into "&Cond:".
    void chosen(TemplateDialog &d, int list) {
        const int at = d.selection(list);
        select_pair(d, kCountList, kCountResults, at);
        d.set_text(kCountCondition, d.item_text(kCountList, at).trimmed());
    }

    // False means that the text could not be read, and it stops run. True does not promise that a
    // line was inserted.
    bool set(TemplateDialog &d) {
        std::optional<std::string> text = read_trimmed(app, d, kCountCondition);
        if (!text)
            return false;
        // An empty condition adds nothing when lines exist, so that run can go on with them. In an
        // empty list it becomes ".t.", and a run then counts each record visited.
        if (text->empty()) {
            if (line_count(d, kCountList) > 0)
                return true;
            *text = kAlways;
        }
        insert_line(d, kCountList, kCountResults, from_ansi(*text));
        return true;
    }

    void run(TemplateDialog &d) {
        std::string alias;
        // The alias is checked before set, so a failure here leaves the list untouched.
        const std::optional<int16_t> area = open_alias_area(app, d, kCountAlias, alias);
        if (!area || !set(d))
            return;
        std::vector<CountLine> lines;
        for (int i = 0, n = line_count(d, kCountList); i < n; ++i)
            lines.push_back({to_ansi(d.item_text(kCountList, i)), 0});
        if (lines.empty()) {
            d.end(1);
            return;
        }
        // The counts start again from 0 with each run. The state is replaced before the walk, so a
        // walk that ends early leaves the new lines with what was counted so far.
        state.count = std::move(lines);
        d.clear_items(kCountResults);
        state.count_scope.alias.set(alias);
        // code[i] belongs to state.count[i], and both lambdas rely on that, so state.count must
        // not change its length until the walk is over.
        std::vector<Code> code(state.count.size());
        std::vector<char> value;
        ScopeRun work;
        // Each condition is compiled here once, and visit runs only the compiled bytes for each
        // record. The first text that fails to compile ends the loop with false.
        work.compile = [&](TessParserEnv *env) {
            for (size_t i = 0; i < code.size(); ++i)
                if (!compile_text(env, state.count[i].condition, code[i].bytes))
                    return false;
            return true;
        };
        // Called for one record at a time, it tries each line on that record, so a single walk
        // serves all the lines and one record may count for several of them.
        work.visit = [&](TessParserEnv *env) {
            for (size_t i = 0; i < code.size(); ++i) {
                RunValue v;
                if (!run_code(env, code[i].bytes, value, v)) {
                    // run_failed is set before returning false so that this end can be told from a
                    // plain stop.
                    work.run_failed = true;
                    return false;
                }
                if (text_begins_with_t(app, v))
                    ++state.count[i].count;
            }
            return true;
        };
        run_over_scope(app, state.count_scope, *area, to_ansi(platform::qt::load_string(kMsgCounting)), work);
        return_from_walk(app.engine, state.count_scope);
        // Shows the results from state after any kind of walk, and selects the first line. Since
        // that line's text is then in the condition control, running again inserts no duplicate.
        list_conditions(d);
    }

    bool command(TemplateDialog &d, int id, int code) {
        // A selection in either list is handled alike, because chosen selects the same index in
        // both.
        if ((id == kCountList || id == kCountResults) && code == platform::qt::LBN_SELCHANGE) {
            chosen(d, id);
            return true;
        }
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kCountSet: set(d); return true;
        case kCountClear:
            if (clear_line(d, kCountList, kCountResults))
                chosen(d, kCountList);
            return true;
        case kCountScope: run_scope_dialog(app, &d, state.count_scope); return true;
        case kCountRun:
        // OK does the same as "&Run" and leaves the dialog open with the results; Cancel closes
        // it.
        case platform::qt::IDOK: run(d); return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }
};

// ---------------------------------------------------------------------
// Sum
// ---------------------------------------------------------------------

QString sum_line_text(const std::string &expression, const std::string &condition) {
    // Builds the form that split_sum_line takes apart, so the separator and the offsets used there
    // must change together.
    return from_ansi(expression + kSumSeparator + condition);
}

// A line split at its first "|": the expression ends one character
// before it, the condition starts two after it.
void split_sum_line(const std::string &line, std::string &expression, std::string &condition) {
    // For "PRICE | .t." bar is 6: the expression is the first 5 characters, "PRICE", and the
    // condition starts at 8, ".t.". The empty last line has no bar and gives two empty texts.
    const size_t bar = line.find('|');
    if (bar == std::string::npos) {
        expression = line;
        condition.clear();
        return;
    }
    // A bar at position 0 would make bar - 1 wrap around, so the expression is then empty.
    expression = line.substr(0, bar > 0 ? bar - 1 : 0);
    // A line that ends at the bar or one character after it has no condition, and substr is not
    // asked to start past the end.
    condition = bar + 2 < line.size() ? line.substr(bar + 2) : std::string();
}

struct SumDialog {
    AppState &app;
    RecordSetState &state;

    // Rebuilds both lists from state, as after a run, and loads the first line into the two
    // controls.
    void list_lines(TemplateDialog &d) {
        d.clear_items(kSumList);
        d.clear_items(kSumResults);
        for (const SumLine &line : state.sum) {
            d.add_item(kSumList, sum_line_text(line.expression, line.condition));
            d.add_item(kSumResults, number_text(line.sum, line.width, line.decimals));
        }
        d.add_item(kSumList, QString());
        d.add_item(kSumResults, QString());
        select_pair(d, kSumList, kSumResults, 0);
        chosen(d, kSumList);
    }

    void init(TemplateDialog &d) {
        fill_alias_box(app, d, kSumAlias);
        limit_text(d, kSumExpression, kTextLength);
        limit_text(d, kSumCondition, kTextLength);
        zoom_fields(app, d, {kSumExpression, kSumCondition});
        list_lines(d);
    }

    void chosen(TemplateDialog &d, int list) {
        const int at = d.selection(list);
        select_pair(d, kSumList, kSumResults, at);
        std::string expression, condition;
        split_sum_line(to_ansi(d.item_text(kSumList, at)), expression, condition);
        d.set_text(kSumExpression, from_ansi(expression));
        d.set_text(kSumCondition, from_ansi(condition));
    }

    bool set(TemplateDialog &d) {
        std::optional<std::string> expression = read_trimmed(app, d, kSumExpression);
        // The condition is read only when the expression could be read, so a failed first control
        // ends the reading there.
        std::optional<std::string> condition = expression ? read_trimmed(app, d, kSumCondition) : std::nullopt;
        if (!expression || !condition)
            return false;
        // With both controls empty and lines present there is nothing to add. If only one is empty
        // it gets its default: expression PRICE alone becomes "PRICE | .t.", and condition QTY>5
        // alone becomes "1 | QTY>5", which counts the matching records.
        if (expression->empty() && condition->empty() && line_count(d, kSumList) > 0)
            return true;
        if (expression->empty())
            *expression = kOne;
        if (condition->empty())
            *condition = kAlways;
        insert_line(d, kSumList, kSumResults, sum_line_text(*expression, *condition));
        return true;
    }

    void run(TemplateDialog &d) {
        // The controls are stored in the list before the alias is checked, so that line stays in
        // the list even when the area cannot be opened.
        if (!set(d))
            return;
        std::string alias;
        const std::optional<int16_t> area = open_alias_area(app, d, kSumAlias, alias);
        if (!area)
            return;
        std::vector<SumLine> lines;
        for (int i = 0, n = line_count(d, kSumList); i < n; ++i) {
            // A fresh SumLine for each list line makes every run start from the type's initial sum
            // rather than from the last total.
            SumLine line;
            split_sum_line(to_ansi(d.item_text(kSumList, i)), line.expression, line.condition);
            lines.push_back(line);
        }
        if (lines.empty()) {
            d.end(1);
            return;
        }
        state.sum = std::move(lines);
        d.clear_items(kSumResults);
        state.sum_scope.alias.set(alias);
        // sums[i] and conditions[i] both belong to state.sum[i], whose length must stay the same
        // during the walk.
        std::vector<Code> sums(state.sum.size()), conditions(state.sum.size());
        std::vector<char> value;
        ScopeRun work;
        work.compile = [&](TessParserEnv *env) {
            for (size_t i = 0; i < state.sum.size(); ++i)
                if (!compile_text(env, state.sum[i].expression, sums[i].bytes) ||
                    !compile_text(env, state.sum[i].condition, conditions[i].bytes))
                    return false;
            return true;
        };
        work.visit = [&](TessParserEnv *env) {
            for (size_t i = 0; i < state.sum.size(); ++i) {
                SumLine &line = state.sum[i];
                RunValue v;
                // The condition runs first, so the expression is not evaluated for records that
                // the condition leaves out. Its value is tested before value and v are used again
                // for the expression.
                if (!run_code(env, conditions[i].bytes, value, v)) {
                    work.run_failed = true;
                    return false;
                }
                if (!text_begins_with_t(app, v))
                    continue;
                if (!run_code(env, sums[i].bytes, value, v)) {
                    work.run_failed = true;
                    return false;
                }
                // Type N holds the number as text and type R as the bytes of a double. A value of
                // another type adds nothing to the sum.
                if (v.type == 'N') {
                    line.sum += STRTOFLOAT(v.bytes.data(), int16_t(v.bytes.size()));
                    // The line shows the decimals of the last value added, not the largest number
                    // seen.
                    line.decimals = v.decimals;
                } else if (v.type == 'R') {
                    double number = 0;
                    // Copied byte by byte, since the bytes need not be aligned for a double. The
                    // length is capped at the double's size, and a shorter value leaves the rest
                    // zero.
                    std::memcpy(&number, v.bytes.data(), std::min(v.bytes.size(), sizeof number));
                    line.sum += number;
                    line.decimals = v.decimals;
                }
            }
            return true;
        };
        run_over_scope(app, state.sum_scope, *area, to_ansi(platform::qt::load_string(kMsgSumming)), work);
        return_from_walk(app.engine, state.sum_scope);
        list_lines(d);
    }

    bool command(TemplateDialog &d, int id, int code) {
        if ((id == kSumList || id == kSumResults) && code == platform::qt::LBN_SELCHANGE) {
            chosen(d, id);
            return true;
        }
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kSumSet: set(d); return true;
        case kSumClear:
            if (clear_line(d, kSumList, kSumResults))
                chosen(d, kSumList);
            return true;
        case kSumScope: run_scope_dialog(app, &d, state.sum_scope); return true;
        case kSumRun:
        case platform::qt::IDOK: run(d); return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }
};

template <typename Dialog>
void run_list_dialog(AppState &app, RecordSetState &state, const char *name) {
    // Both lambdas share this one object, which lives as long as either of them. It holds only
    // references, so app and state must outlive the dialog.
    auto dialog = std::make_shared<Dialog>(Dialog{app, state});
    platform::qt::DialogProc proc;
    proc.init = [dialog](TemplateDialog &d) { dialog->init(d); };
    proc.command = [dialog](TemplateDialog &d, int id, int code) { return dialog->command(d, id, code); };
    run_modal_dialog(app, nullptr, QString::fromLatin1(name), proc);
}

}  // namespace

void run_count_dialog(AppState &app, RecordSetState &state) { run_list_dialog<CountDialog>(app, state, "COUNT"); }

void run_sum_dialog(AppState &app, RecordSetState &state) { run_list_dialog<SumDialog>(app, state, "SUM"); }

}  // namespace tess::app
