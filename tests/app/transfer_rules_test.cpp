// The text rules of Copy To and Append From: cells of fixed and delimited
// lines, quoting, the tokens read back (quoted cells holding delimiters
// and line ends, short lines, the end of text), the bytes a field takes
// from a cell, fixed-column lines read back, and the field list's Set and
// Clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/transfer/text_formats.h"
#include "app/transfer/transfer.h"
#include "tessdb.h"

namespace tess::test {
namespace {

using app::Cell;
using app::TextField;

// A byte source over a text, handing it out in pieces of at most piece
// bytes, so that tokens and lines cross refills.
app::ByteSource source_of(const std::string &text, size_t piece = 3) {
    auto at = std::make_shared<size_t>(0);
    return [text, piece, at](char *buf, size_t n) {
        const size_t k = std::min({n, piece, text.size() - *at});
        std::memcpy(buf, text.data() + *at, k);
        *at += k;
        return k;
    };
}

std::vector<std::string> all_tokens(const std::string &text, char delimiter, size_t count) {
    app::TokenReader r(source_of(text), delimiter);
    std::vector<std::string> tokens;
    while (!r.at_end() && tokens.size() < count)
        tokens.push_back(r.next());
    return tokens;
}

std::string real(double v) {
    std::string s(sizeof v, '\0');
    std::memcpy(s.data(), &v, sizeof v);
    return s;
}

const TextField kName{'C', 10, 0};
const TextField kPrice{'R', 8, 0};
const TextField kAmount{'N', 8, 2};
const TextField kBorn{'D', 8, 0};
const TextField kMemo{'M', 10, 0};

TEST(TransferText, FixedLinesHaveTheFieldsWidthsAndRealsIn19Characters) {
    const std::vector<Cell> cells = {{kName, "Alice     ", ""}, {kPrice, real(12.5), ""}};
    const std::string line = app::fixed_line(cells);
    EXPECT_EQ(line.size(), 10u + 19u + 2u);
    EXPECT_EQ(line, "Alice     " + std::string("          12.500000") + "\r\n");
    EXPECT_EQ(app::fixed_line_length({kName, kPrice}), line.size());
    // A memo is blanks of its length, whatever its text.
    EXPECT_EQ(app::fixed_line({{kMemo, "0000000001", "text"}}), std::string(10, ' ') + "\r\n");
}

TEST(TransferText, DelimitedLinesCutTrailingBlanksAndGiveDatesWithFourDigitYears) {
    // The default local form is month/day/year with two digits of the
    // year, which would read back in the wrong century.
    const std::vector<Cell> cells = {{kName, "Alice     ", ""}, {kBorn, "20230514", ""}};
    EXPECT_EQ(app::delimited_line(cells, '\t'), "Alice\t05/14/2023\r\n");
    EXPECT_EQ(app::delimited_line({{kBorn, "        ", ""}, {kAmount, "  -12.50", ""}}, ','), ",  -12.50\r\n");
    EXPECT_EQ(app::delimited_line({{kMemo, "0000000001", "two\r\nlines"}}, '\t'), "\"two\r\nlines\"\r\n");
}

TEST(TransferText, CellsThatCouldSplitALineAreQuoted) {
    struct Case {
        const char *text;
        char delimiter;
        const char *cell;
    } cases[] = {
        {"plain", ',', "plain"},
        {"a,b", ',', "\"a,b\""},
        {"a,b", '\t', "a,b"},
        {"a\tb", '\t', "\"a\tb\""},
        {"say \"hi\"", '\t', "\"say \"\"hi\"\"\""},
        {"one\ntwo", ',', "\"one\ntwo\""},
        {"", ',', ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::quote_cell(c.text, c.delimiter), c.cell) << c.text;
}

TEST(TransferText, TokensReadBackWhatWasWrittenAcrossRefills) {
    const std::vector<Cell> cells = {
        {kName, "a,b\"c\"   ", ""}, {kMemo, "", "line1\r\nline2\tx"}, {kBorn, "        ", ""}};
    const std::string text = app::delimited_line(cells, '\t') + app::delimited_line(cells, '\t');
    EXPECT_EQ(all_tokens(text, '\t', 10),
              (std::vector<std::string>{"a,b\"c\"", "line1\r\nline2\tx", "", "a,b\"c\"", "line1\r\nline2\tx", ""}));
}

TEST(TransferText, TokensRunAcrossShortLinesAndStopAtTheEndOfText) {
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"short line continues", "a,b\r\nc\r\nd,e\r\n", {"a", "b", "c", "d", "e"}},
        {"lone line feeds", "a\nb\n", {"a", "b"}},
        {"empty single cells", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"0x1A ends",
         "a,b\r\n\x1A"
         "c,d\r\n",
         {"a", "b"}},
        {"no final line end", "a,b", {"a", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(all_tokens(c.text, ',', 10), c.tokens) << c.name;
}

TEST(TransferText, FieldsTakeTheirStoredFormFromCells) {
    struct Case {
        TextField field;
        const char *token;
        std::string stored;
    } cases[] = {
        {kName, "Bob", "Bob       "},
        {kName, "A much longer name", "A much lon"},
        // Numbers written by Copy To come back byte for byte; others are
        // right-aligned through their value.
        {kAmount, "  -12.50", "  -12.50"},
        {kAmount, "12.5", "   12.50"},
        {kAmount, "7", "    7.00"},
        {kAmount, "", "        "},
        {TextField{'N', 20, 0}, "12345678901234567891", "12345678901234567891"},
        {kBorn, "05/14/2023", "20230514"},
        {kBorn, "05/14/87", "19870514"},
        {kBorn, "", "        "},
        {TextField{'L', 1, 0}, "T", "T"},
        {kPrice, "          12.500000", real(12.5)},
        {kMemo, "memo, text", "memo, text"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::stored_from_token(c.field, c.token), c.stored) << c.token;
}

TEST(TransferText, FixedLinesReadBackAtFixedStepsUpToTheEndOfText) {
    const std::vector<TextField> fields = {kName, kPrice, kMemo};
    const std::vector<Cell> cells = {{kName, "Carl\r\n    ", ""}, {kPrice, real(-3.25), ""}, {kMemo, "", "gone"}};
    const std::string line = app::fixed_line(cells);
    app::FixedLineReader r(source_of(line + line + "Dora" + "\x1A" + line), app::fixed_line_length(fields));
    std::vector<std::string> lines;
    while (auto l = r.next())
        lines.push_back(*l);
    ASSERT_EQ(lines.size(), 3u);
    // A value holding a line end does not break the steps.
    const auto pieces = app::fixed_pieces(lines[1], fields);
    EXPECT_EQ(app::stored_from_fixed(kName, pieces[0]), "Carl\r\n    ");
    EXPECT_EQ(app::stored_from_fixed(kPrice, pieces[1]), real(-3.25));
    // The short last line before 0x1A is padded.
    EXPECT_EQ(app::stored_from_fixed(kName, app::fixed_pieces(lines[2], fields)[0]), "Dora      ");
}

TEST(TransferFieldList, SetReplacesASameNamedLineAndInsertsBeforeTheSelection) {
    struct Case {
        const char *name;
        std::vector<std::string> lines;
        int selected;
        const char *field;
        std::vector<std::string> after;
        int next;
    } cases[] = {
        {"into an empty list", {""}, 0, "NAME", {"NAME", ""}, 1},
        {"none selected: before the blank", {"A", ""}, -1, "B", {"A", "B", ""}, 2},
        {"before the selected line", {"A", "B", ""}, 1, "C", {"A", "C", "B", ""}, 2},
        {"same name in other case moves", {"NAME", "B", ""}, 2, "name", {"B", "name", ""}, 2},
        {"same name before the selection", {"A", "B", "C", ""}, 2, "A", {"B", "A", "C", ""}, 2},
    };
    for (Case &c : cases) {
        const int next = app::set_field(c.lines, c.selected, c.field);
        EXPECT_EQ(c.lines, c.after) << c.name;
        EXPECT_EQ(next, c.next) << c.name;
    }
    std::vector<std::string> lines = {"A", "B", ""};
    EXPECT_EQ(app::clear_field(lines, 0), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"B", ""}));
    app::clear_field(lines, 1);  // the blank line stays
    EXPECT_EQ(lines, (std::vector<std::string>{"B", ""}));
    EXPECT_EQ(app::listed_fields(lines), (std::vector<std::string>{"B"}));
}

}  // namespace
}  // namespace tess::test
