/*
 * Works out where report columns and headlines lie, which group breaks and how sums roll up, from
 * the values passed in and with no shared state. A headline's two labels are each resolved by
 * trying the fixed names, then the groups, then the expressions, and finally the whole report
 * width. Levels must be closed from the innermost outwards, because each one hands its sum to the
 * next.
 */
#include "app/reports/report_run_rules.h"

#include <algorithm>
#include <cctype>

#include "app/environment/environment_model.h"

namespace tess::app {
namespace {

bool same_label(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The column an expression label names: the last expression of that
// label, or the nearest permitted one before it.
std::optional<ColumnPlace> expression_column(std::string_view label, const std::vector<LabelledColumn> &columns) {
    for (size_t i = columns.size(); i-- > 0;) {
        if (!same_label(columns[i].label, label))
            continue;
        // Starts at the match itself, so a permitted match wins; if the third column matches but
        // is not permitted, the second is tried, then the first.
        for (size_t j = i + 1; j-- > 0;)
            if (columns[j].permitted)
                return columns[j].place;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ColumnPlace> last_column(const std::vector<LabelledColumn> &columns) {
    std::optional<ColumnPlace> out;
    for (const LabelledColumn &c : columns)
        if (c.permitted && (!out || c.place.right() > out->right()))
            out = c.place;
    return out;
}

ColumnPlace named_column(std::string_view label, const SpanSources &s) {
    const ColumnPlace report{0, s.report_width};
    if (same_label(label, kFirstColumn))
        return report;
    if (same_label(label, kLastColumn))
        return last_column(s.columns).value_or(report);
    for (const LabelledColumn &g : s.groups)
        if (same_label(g.label, label))
            return g.place;
    return expression_column(label, s.columns).value_or(report);
}

}  // namespace

ColumnLayout place_columns(const std::vector<ColumnInput> &inputs, int report_char_width) {
    ColumnLayout out;
    out.columns.resize(inputs.size());
    int x = 0;
    int line = 0;
    bool first = true;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const ColumnInput &in = inputs[i];
        if (!in.permitted)
            continue;
        // Columns not permitted leave line untouched, so the comparison is with the last permitted
        // column. An equal or smaller line number continues to the right.
        if (!first && in.at_line > line)
            x = 0;
        first = false;
        line = in.at_line;
        ColumnPlace &c = out.columns[i];
        // With x = 100, 10 units per report character, offset 2 and 5 characters of 8 units, left
        // is 120 and right 160.
        c.left = x + in.offset * report_char_width;
        c.width = in.width * in.char_width;
        x = c.right();
        out.report_width = std::max(out.report_width, x);
    }
    return out;
}

Span headline_span(std::string_view from, std::string_view to, const SpanSources &sources) {
    return {named_column(from, sources).left, named_column(to, sources).right()};
}

int first_broken_group(const std::vector<std::optional<std::string>> &stored,
                       const std::vector<std::optional<std::string>> &now) {
    for (size_t g = 0; g < stored.size() && g < now.size(); ++g)
        if (stored[g] && now[g] && *stored[g] != *now[g])
            return int(g);
    return -1;
}

double Accumulator::close(int level) {
    const double sum = levels[size_t(level)];
    // From {10, 5, 3}, close(2) returns 3 and leaves {10, 8, 0}; close(1) then returns 8 and
    // leaves {18, 0, 0}.
    if (level > 0)
        levels[size_t(level) - 1] += sum;
    levels[size_t(level)] = 0.0;
    return sum;
}

}  // namespace tess::app
