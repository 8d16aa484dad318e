// The list editor's rules, on lists of index entries: what Set and Clear
// do to the records for each kind of input, and the alias a table's file
// name gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/dialog_text.h"
#include "app/dialogs/list_editor.h"

namespace tess::test {
namespace {

using app::IndexEntry;
using app::ListFields;
using app::ListOutcome;

std::vector<IndexEntry> indexes(std::initializer_list<std::pair<const char *, const char *>> rows) {
    std::vector<IndexEntry> out;
    for (const auto &[name, key] : rows) {
        IndexEntry e;
        e.file_name.set(name);
        e.key.set(key);
        out.push_back(e);
    }
    return out;
}

std::string keys_and_exprs(const std::vector<IndexEntry> &list) {
    std::string out;
    for (const IndexEntry &e : list)
        out += e.file_name.str() + "=" + e.key.str() + ";";
    return out;
}

void fill(IndexEntry &e, const ListFields &f) {
    e.file_name.set(f.key);
    e.key.set(f.other);
}

TEST(ListEditor, SetFollowsTheRulesForEveryKindOfInput) {
    struct Case {
        const char *what;
        int selected;  // -1 none; 2 is the empty line after the two records
        const char *key;
        const char *other;
        ListOutcome outcome;
        int stored;
        bool inserted;
        const char *after;
    };
    const Case cases[] = {
        {"both empty: nothing, and no failure", 0, "  ", "", ListOutcome::NothingToStore, -1, false,
         "A.NTX=NAME;C.NTX=CITY;"},
        {"key only", 0, "b.ntx", "  ", ListOutcome::HalfFilled, -1, false, "A.NTX=NAME;C.NTX=CITY;"},
        {"other field only", 2, "", "ZIP", ListOutcome::HalfFilled, -1, false, "A.NTX=NAME;C.NTX=CITY;"},
        {"new key before the selected line, trimmed and upper case", 1, "  b.ntx ", " ZIP ", ListOutcome::Stored, 1,
         true, "A.NTX=NAME;B.NTX=ZIP;C.NTX=CITY;"},
        {"new key on the empty line goes last", 2, "b.ntx", "ZIP", ListOutcome::Stored, 2, true,
         "A.NTX=NAME;C.NTX=CITY;B.NTX=ZIP;"},
        {"new key with nothing selected goes last", -1, "b.ntx", "ZIP", ListOutcome::Stored, 2, true,
         "A.NTX=NAME;C.NTX=CITY;B.NTX=ZIP;"},
        {"same key in another case overwrites in place", 2, "c.Ntx", "UPPER(CITY)", ListOutcome::Stored, 1, false,
         "A.NTX=NAME;C.NTX=UPPER(CITY);"},
        {"same key overwrites whatever line is selected", 0, "C.NTX", "STATE", ListOutcome::Stored, 1, false,
         "A.NTX=NAME;C.NTX=STATE;"},
        {"code page 1252 letters compare ignoring case", 2, "\xe9t\xe9.ntx", "X", ListOutcome::Stored, 2, true,
         "A.NTX=NAME;C.NTX=CITY;\xc9T\xc9.NTX=X;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<IndexEntry> list = indexes({{"A.NTX", "NAME"}, {"C.NTX", "CITY"}});
        const app::ListStore s = app::list_set(list, c.selected, {c.key, c.other}, fill);
        EXPECT_EQ(s.outcome, c.outcome);
        EXPECT_EQ(s.stored, c.stored);
        EXPECT_EQ(s.inserted, c.inserted);
        EXPECT_EQ(keys_and_exprs(list), c.after);
    }
    // A list read from a file may hold a key in lower case: it is still
    // the same key, and it is overwritten rather than doubled.
    std::vector<IndexEntry> list = indexes({{"\xe9t\xe9.ntx", "X"}});
    EXPECT_FALSE(app::list_set(list, 1, {"\xc9T\xc9.NTX", "Y"}, fill).inserted);
    EXPECT_EQ(keys_and_exprs(list), "\xc9T\xc9.NTX=Y;");
}

TEST(ListEditor, ClearRemovesTheSelectedRecordButNeverTheEmptyLine) {
    struct Case {
        int selected;
        bool removed;
        const char *after;
    };
    const Case cases[] = {
        {0, true, "C.NTX=CITY;"},
        {1, true, "A.NTX=NAME;"},
        {2, false, "A.NTX=NAME;C.NTX=CITY;"},  // the empty line
        {-1, false, "A.NTX=NAME;C.NTX=CITY;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected);
        std::vector<IndexEntry> list = indexes({{"A.NTX", "NAME"}, {"C.NTX", "CITY"}});
        EXPECT_EQ(app::list_clear(list, c.selected), c.removed);
        EXPECT_EQ(keys_and_exprs(list), c.after);
    }
}

TEST(ListEditor, AliasIsTheFilePartOfTheTableName) {
    const std::pair<const char *, const char *> cases[] = {
        {"C:\\DATA\\CUSTOMER.DBF", "CUSTOMER"},
        {"/data/customer.dbf", "customer"},  // upper case comes with Set
        {"C:ORDERS.DBF", "ORDERS"},
        {"..\\shared/stock", "stock"},
        {"PLAIN", "PLAIN"},
        {"dir.d/name.ext.dbf", "name"},
        {"/x/ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.DBF", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
    };
    for (const auto &[name, alias] : cases)
        EXPECT_EQ(app::alias_from_file_name(name), alias) << name;
}

TEST(ListEditor, UpperCaseKeepsWhatCodePage1252CannotCapitalise) {
    EXPECT_EQ(app::ansi_upper("abc \xe9\xff\x9a"), "ABC \xc9\x9f\x8a");
    // The micro sign's capital is Greek, and the sharp s has no single one.
    EXPECT_EQ(app::ansi_upper("\xb5\xdf"), "\xb5\xdf");
}

}  // namespace
}  // namespace tess::test
