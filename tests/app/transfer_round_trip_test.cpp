// Copy To and Append From through the program: every field type out to a
// table, tab-delimited and list-separator text, fixed columns and the
// clipboard, and back into an empty table with the same fields; the text
// read by Python's csv module and the table by two dBASE readers nobody
// here wrote; the condition and the scope; and a failed copy that leaves
// the file it would have replaced as it was.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/commands.h"
#include "app/transfer/transfer.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using platform::qt::IDOK;
using platform::qt::TemplateDialog;

constexpr char kStructure[] = "NAME C 14 AMOUNT N 9 2 BORN D OK L NOTES M RATIO R";
constexpr int kFields = 6;
constexpr int kMemoField = 4;

struct Row {
    const char *name, *amount, *born, *ok, *notes;
    double ratio;
};
// Values that a careless text format would lose: the delimiters, quotes
// and line ends inside texts, a negative number, a blank date, a date of
// this century, an empty memo and a blank logical.
const Row kRows[] = {
    {"Smith, \"Al\"", "   -12.50", "20230514", "T", "two\r\nlines, with\ta tab", -0.25},
    {"Tab\there", "  1234.50", "        ", "F", "", 1234.5678},
    {"Zo\xEB", "     0.00", "19991231", " ", "quote \" inside", 1.5},
};

using Record = std::vector<std::string>;

class TransferRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        saved_ = fs::current_path(ec);
        fs::current_path(fs::canonical(dir_.path()));
        ASSERT_TRUE(p.started());
        const uint16_t h = p.app().engine;
        ASSERT_EQ(DBCREATEDLL(h, "SRC.DBF", kStructure), 0);
        ASSERT_EQ(DBCREATEDLL(h, "DST.DBF", kStructure), 0);
        open("SRC");
        for (const Row &r : kRows) {
            ASSERT_EQ(DBAPPENDDLL(h), 0);
            std::memcpy(DBADLL(h, 5), &r.ratio, sizeof r.ratio);
            ASSERT_EQ(DBREPLACEDLL(h, 0, r.name), 0);
            ASSERT_EQ(DBREPLACEDLL(h, 1, r.amount), 0);
            ASSERT_EQ(DBREPLACEDLL(h, 2, r.born), 0);
            ASSERT_EQ(DBREPLACEDLL(h, 3, r.ok), 0);
            ASSERT_EQ(DBSETFIELDDLL(h, 4, r.notes), 0);
            ASSERT_EQ(DBUPDATEBUFFERDLL(h), 0);
        }
        open("DST");
        p.app().running = 1;
        p.app().current_database = 0;
    }
    void TearDown() override {
        std::error_code ec;
        if (!saved_.empty())
            fs::current_path(saved_, ec);
    }

    // A table opened in a work area of its own under its alias, as Run
    // opens the environment's tables.
    void open(const char *alias) {
        const uint16_t h = p.app().engine;
        const int16_t area = DBFREEDLL(h);
        ASSERT_GE(area, 0);
        DBSELECTDLL(h, area);
        ASSERT_EQ(DBUSEDLL(h, (std::string(alias) + ".DBF").c_str()), 0);
        ASSERT_EQ(DBSETALIASDLL(h, alias), 0);
        app::DatabaseEntry db;
        db.table.set(std::string(alias) + ".DBF");
        db.alias.set(alias);
        db.main = 1;
        db.area = area;
        p.app().env.databases.push_back(db);
    }

    // Every record of the alias's table: each field's bytes, a memo's text.
    std::vector<Record> records(const char *alias) {
        const uint16_t h = p.app().engine;
        DBSELECTDLL(h, DBSEARCHALIASDLL(h, alias));
        std::vector<Record> out;
        for (DBTOPDLL(h); !DBEOFDLL(h); DBSKIPDLL(h, 1)) {
            Record r;
            for (int16_t f = 0; f < kFields; ++f) {
                std::vector<char> text(4096, '\0');
                const int16_t n = DBGETFIELDDLL(h, f, text.data(), int16_t(text.size()));
                r.emplace_back(text.data(), size_t(std::max<int16_t>(n, 0)));
            }
            out.push_back(r);
        }
        return out;
    }

    // The source's records as a copy with blank memos brings them back.
    std::vector<Record> without_memos() {
        std::vector<Record> out = records("SRC");
        for (Record &r : out)
            r[kMemoField].clear();
        return out;
    }

    struct Choice {
        const char *file;             // null: the clipboard
        int format;                   // kTransferDatabase or kTransferText
        int delimiter;                // kTransferTab, kTransferListSeparator or kTransferNone
        std::vector<QString> fields;  // empty: all fields
        QString condition;
    };

    // Works the dialog at base: the alias, the fields, the destination or
    // source, the format and the delimiter, then OK.
    void fill(TemplateDialog &d, int base, const char *alias, const Choice &c) {
        d.set_text(base + app::kTransferAlias, QString::fromLatin1(alias));
        d.notify(base + app::kTransferAlias, platform::qt::CBN_EDITCHANGE);
        if (c.fields.empty()) {
            d.press(base + app::kTransferAllFields);
        } else {
            for (const QString &f : c.fields) {
                d.set_selection(base + app::kTransferFieldBox, d.find_item(base + app::kTransferFieldBox, f));
                d.press(base + app::kTransferSet);
            }
        }
        d.set_text(base + app::kTransferCondition, c.condition);
        if (c.file) {
            d.press(base + app::kTransferFile);
            d.set_text(base + app::kTransferFileName, QString::fromLatin1(c.file));
        } else {
            d.press(base + app::kTransferClipboard);
        }
        d.press(base + c.format);
        if (c.format == app::kTransferText)
            d.press(base + c.delimiter);
        d.press(IDOK);
    }

    int copy_to(const Choice &c) {
        int ended = -1;
        p.on_dialogs({[&](TemplateDialog &d) {
            fill(d, app::kCopyToBase, "SRC", c);
            ended = d.ended() ? d.result_code() : 0;
        }});
        p.answer({TESS_IDYES, TESS_IDOK});
        p.send(app::kCmdCopyTo);
        return ended;
    }

    int append_from(const Choice &c) {
        int ended = -1;
        p.on_dialogs({[&](TemplateDialog &d) {
            fill(d, app::kAppendBase, "DST", c);
            ended = d.ended() ? d.result_code() : 0;
        }});
        p.answer({TESS_IDYES, TESS_IDOK});
        p.send(app::kCmdAppendFrom);
        return ended;
    }

    // The target made again, empty, in its work area.
    void empty_target() {
        const uint16_t h = p.app().engine;
        DBSELECTDLL(h, DBSEARCHALIASDLL(h, "DST"));
        ASSERT_EQ(DBUSEDLL(h, ""), 0);
        ASSERT_EQ(DBCREATEDLL(h, "DST.DBF", kStructure), 0);
        ASSERT_EQ(DBUSEDLL(h, "DST.DBF"), 0);
        ASSERT_EQ(DBSETALIASDLL(h, "DST"), 0);
    }

    // Runs a Python script on a file; its standard output.
    static std::string python(const std::string &script, const std::string &file) {
        const std::string command = "/usr/bin/python3 -c '" + script + "' " + file + " 2>&1";
        std::string out;
        FILE *pipe = popen(command.c_str(), "r");
        if (!pipe)
            return out;
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, pipe))
            out.append(buf, n);
        pclose(pipe);
        return out;
    }

    TempDir dir_;
    fs::path saved_;
    ProgramDriver p;
};

TEST_F(TransferRoundTrip, EveryFieldTypeComesBackThroughEachFormat) {
    const std::vector<Record> source = records("SRC");
    ASSERT_EQ(source.size(), 3u);
    struct Case {
        const char *name;
        Choice choice;
        bool memos;  // whether the format carries memo texts
    } cases[] = {
        {"table", {"COPY", app::kTransferDatabase, app::kTransferNone, {}, {}}, true},
        {"tab-delimited file", {"TABS", app::kTransferText, app::kTransferTab, {}, {}}, true},
        {"list-separator file", {"LIST", app::kTransferText, app::kTransferListSeparator, {}, {}}, true},
        {"fixed columns", {"FIXED", app::kTransferText, app::kTransferNone, {}, {}}, false},
        {"clipboard, tab-delimited", {nullptr, app::kTransferText, app::kTransferTab, {}, {}}, true},
        {"clipboard, fixed columns", {nullptr, app::kTransferText, app::kTransferNone, {}, {}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        empty_target();
        ASSERT_EQ(copy_to(c.choice), 1) << (p.boxes().empty() ? QString() : p.boxes().back().text).toStdString()
                                        << p.boxes().size();
        ASSERT_EQ(append_from(c.choice), 1) << (p.boxes().empty() ? QString() : p.boxes().back().text).toStdString();
        EXPECT_EQ(records("DST"), c.memos ? source : without_memos());
        EXPECT_EQ(p.unexpected_boxes(), 0);
        EXPECT_EQ(p.unexpected_dialogs(), 0);
    }
    // The last messages said what was done.
    ASSERT_GE(p.boxes().size(), 2u);
    EXPECT_EQ(p.boxes().back().text, QStringLiteral("Information appended from Clipboard successfully"));
    // Nothing but the tables and the files asked for is left behind.
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(dir_.path()))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"COPY.DBF", "COPY.DBT", "DST.DBF", "DST.dbt", "FIXED.TXT", "LIST.TXT",
                                               "SRC.DBF", "SRC.dbt", "TABS.TXT"}));
}

TEST_F(TransferRoundTrip, DelimitedTextReadsIntoTheSameCellsWithPythonsCsv) {
    const std::vector<QString> fields = {"NAME", "AMOUNT", "BORN", "OK", "NOTES"};
    ASSERT_EQ(copy_to({"TABS", app::kTransferText, app::kTransferTab, fields, {}}), 1);
    ASSERT_EQ(copy_to({"LIST", app::kTransferText, app::kTransferListSeparator, fields, {}}), 1);
    // Each cell printed as its code points, so that the comparison here
    // does not depend on Python's output encoding.
    const std::string script =
        "import csv, sys\n"
        "d = \"\\t\" if sys.argv[1].startswith(\"TABS\") else \",\"\n"
        "for row in csv.reader(open(sys.argv[1], newline=\"\", encoding=\"cp1252\"), delimiter=d):\n"
        "    print(\"|\".join(\" \".join(str(ord(ch)) for ch in cell) for cell in row))\n";
    auto cells = [](std::vector<std::string> row) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                line += '|';
            for (size_t k = 0; k < row[i].size(); ++k)
                line += (k ? " " : "") + std::to_string(QString::fromLatin1(row[i].data() + k, 1)[0].unicode());
        }
        return line + "\n";
    };
    // The numbers keep the leading blanks of their stored form.
    const std::string expected = cells({"Smith, \"Al\"", "   -12.50", "05/14/2023", "T", "two\r\nlines, with\ta tab"}) +
                                 cells({"Tab\there", " 1,234.50", "", "F", ""}) +
                                 cells({"Zo\xEB", "     0.00", "12/31/1999", "", "quote \" inside"});
    for (const char *file : {"TABS.TXT", "LIST.TXT"})
        EXPECT_EQ(python(script, file), expected) << file;
}

TEST_F(TransferRoundTrip, ACopiedTableOpensInTwoIndependentReaders) {
    ASSERT_EQ(
        copy_to({"COPY", app::kTransferDatabase, app::kTransferNone, {"NAME", "AMOUNT", "BORN", "OK", "NOTES"}, {}}),
        1);
    const std::string expected =
        "['Smith, \"Al\"', -12.5, '2023-05-14', True, 'two\\r\\nlines, with\\ta tab']\n"
        "['Tab\\there', 1234.5, None, False, '']\n"
        "['Zo\\xeb', 0.0, '1999-12-31', None, 'quote \" inside']\n";
    const std::string dbfread =
        "import dbfread, sys\n"
        "for r in dbfread.DBF(sys.argv[1], encoding=\"cp1252\", char_decode_errors=\"strict\"):\n"
        "    v = list(r.values())\n"
        "    v[2] = v[2].isoformat() if v[2] else None\n"
        "    print(ascii([v[0], float(v[1]), v[2], v[3], v[4] or \"\"]))\n";
    EXPECT_EQ(python(dbfread, "COPY.DBF"), expected);
    const std::string dbf =
        "import dbf, sys\n"
        "t = dbf.Table(sys.argv[1], codepage=\"cp1252\")\n"
        "t.open()\n"
        "for r in t:\n"
        "    d = r.born\n"
        "    print(ascii([r.name.rstrip(), float(r.amount), d.isoformat() if d else None, r.ok, r.notes]))\n";
    EXPECT_EQ(python(dbf, "COPY.DBF"), expected);
}

TEST_F(TransferRoundTrip, TheConditionAndTheScopeChooseTheRecords) {
    // A condition on the source's fields; a false one makes an empty file.
    ASSERT_EQ(copy_to({"SOME", app::kTransferText, app::kTransferTab, {"NAME"}, "AMOUNT >= 0"}), 1);
    EXPECT_EQ(read_file("SOME.TXT"), "\"Tab\there\"\r\nZo\xEB\r\n");
    ASSERT_EQ(copy_to({"NONE", app::kTransferDatabase, app::kTransferNone, {"NAME"}, ".F."}), 1);
    {
        const uint16_t h = p.app().engine;
        const int16_t area = DBFREEDLL(h);
        DBSELECTDLL(h, area);
        ASSERT_EQ(DBUSEDLL(h, "NONE.DBF"), 0);
        EXPECT_EQ(DBRECCOUNTDLL(h), 0);
        DBUSEDLL(h, "");
    }
    // Append's condition is run on the new record: only the negative one.
    ASSERT_EQ(copy_to({"ALL", app::kTransferText, app::kTransferTab, {}, {}}), 1);
    ASSERT_EQ(append_from({"ALL", app::kTransferText, app::kTransferTab, {}, "AMOUNT < 0"}), 1);
    const std::vector<Record> kept = records("DST");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0][0], std::string("Smith, \"Al\"   "));
    // The next 2 records from the current one (the second), forwards.
    const uint16_t h = p.app().engine;
    DBSELECTDLL(h, DBSEARCHALIASDLL(h, "SRC"));
    DBGOTODLL(h, 2);
    // The dialog starts from the last settings: all fields, tab-delimited.
    p.on_dialogs({[&](TemplateDialog &d) {
                      EXPECT_EQ(list_items(d, app::kCopyToBase + app::kTransferList),
                                (QStringList{"NAME", "AMOUNT", "BORN", "OK", "NOTES", "RATIO", ""}));
                      EXPECT_EQ(d.check(app::kCopyToBase + app::kTransferTab), 1);
                      d.press(app::kCopyToBase + app::kTransferScope);
                      fill(d, app::kCopyToBase, "SRC", {"NEXT", app::kTransferText, app::kTransferNone, {"OK"}, {}});
                  },
                  [&](TemplateDialog &d) {
                      d.press(app::kScopeCurrent);
                      d.set_text(app::kScopeNext, QStringLiteral("2"));
                      d.press(IDOK);
                  }});
    p.answer({TESS_IDYES, TESS_IDOK});
    p.send(app::kCmdCopyTo);
    // Records 2 and 3 in fixed columns, OK moved to the end by its Set.
    const std::string next = read_file("NEXT.TXT");
    constexpr size_t kLine = 14 + 9 + 8 + 10 + 19 + 1 + 2;
    ASSERT_EQ(next.size(), 2 * kLine);
    EXPECT_EQ(next.substr(0, 8), "Tab\there");
    EXPECT_EQ(next.substr(kLine - 3, 3), "F\r\n");
    EXPECT_EQ(next.substr(kLine, 3), "Zo\xEB");
    EXPECT_EQ(next.substr(2 * kLine - 3, 3), " \r\n");
    // The table went back to the record it stood on.
    DBSELECTDLL(h, DBSEARCHALIASDLL(h, "SRC"));
    EXPECT_EQ(DBRECNODLL(h), 2);
}

TEST_F(TransferRoundTrip, AFailedCopyLeavesTheFileItWouldReplaceAsItWas) {
    write_file("OLD.TXT", "the old contents\r\n");
    // The condition fails to run on the first record: answered Yes, the
    // copy ends there.
    p.on_dialogs({[&](TemplateDialog &d) {
        fill(d, app::kCopyToBase, "SRC", {"OLD", app::kTransferText, app::kTransferTab, {}, "NAME + 1"});
        EXPECT_FALSE(d.ended());
        d.press(platform::qt::IDCANCEL);
    }});
    p.answer({TESS_IDYES, TESS_IDYES});
    p.send(app::kCmdCopyTo);
    EXPECT_EQ(read_file("OLD.TXT"), "the old contents\r\n");
    ASSERT_GE(p.boxes().size(), 2u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("File OLD.TXT already exists. Overwrite"));
    int files = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir_.path()))
        ++files;
    EXPECT_EQ(files, 5);  // SRC and DST with their memo files, and OLD.TXT
    // A table open in a work area is not replaced under it.
    const std::vector<Record> target = records("DST");
    EXPECT_EQ(copy_to({"DST", app::kTransferDatabase, app::kTransferNone, {}, {}}), 0);
    EXPECT_EQ(p.boxes().back().text, QStringLiteral("File DST.DBF in use by another process"));
    EXPECT_EQ(records("DST"), target);
    const uint16_t h = p.app().engine;
    DBSELECTDLL(h, DBSEARCHALIASDLL(h, "DST"));
    EXPECT_EQ(DBAPPENDDLL(h), 0);
    EXPECT_EQ(DBRECCOUNTDLL(h), 1);
}

TEST_F(TransferRoundTrip, FromATableNumbersTakeTheTargetsDecimalsAndTextsItsLength) {
    const uint16_t h = p.app().engine;
    ASSERT_EQ(DBCREATEDLL(h, "SMALL.DBF", "NAME C 14 AMOUNT N 8 2"), 0);
    ASSERT_EQ(DBCREATEDLL(h, "WIDE.DBF", "AMOUNT N 10 3 NAME C 5"), 0);
    open("WIDE");
    const int16_t area = DBFREEDLL(h);
    DBSELECTDLL(h, area);
    ASSERT_EQ(DBUSEDLL(h, "SMALL.DBF"), 0);
    for (const auto &[name, amount] : {std::pair{"Alexander", "  -12.50"}, {"Bo", "    3.25"}, {"Cy", "        "}}) {
        ASSERT_EQ(DBAPPENDDLL(h), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 0, name), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 1, amount), 0);
    }
    ASSERT_EQ(DBUSEDLL(h, ""), 0);
    p.on_dialogs({[&](TemplateDialog &d) {
        fill(d, app::kAppendBase, "WIDE",
             {"SMALL", app::kTransferDatabase, app::kTransferNone, {"AMOUNT", "NAME"}, {}});
        EXPECT_TRUE(d.ended());
    }});
    p.answer({TESS_IDYES, TESS_IDOK});
    p.send(app::kCmdAppendFrom);
    DBSELECTDLL(h, DBSEARCHALIASDLL(h, "WIDE"));
    std::vector<std::string> rows;
    for (DBTOPDLL(h); !DBEOFDLL(h); DBSKIPDLL(h, 1))
        rows.emplace_back(DBADLL(h, 0), size_t(DBRECSIZEDLL(h) - 1));
    // A blank number stays blank rather than becoming 0.
    EXPECT_EQ(rows, (std::vector<std::string>{"   -12.500Alexa", "     3.250Bo   ", "          Cy   "}));
}

TEST_F(TransferRoundTrip, WithoutTextOnTheClipboardAppendCannotReadFromIt) {
    QGuiApplication::clipboard()->clear();
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_FALSE(d.is_enabled(app::kAppendBase + app::kTransferClipboard));
        EXPECT_EQ(d.check(app::kAppendBase + app::kTransferFile), 1);
        d.press(platform::qt::IDCANCEL);
    }});
    p.send(app::kCmdAppendFrom);
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_TRUE(d.is_enabled(app::kAppendBase + app::kTransferClipboard));
        d.press(platform::qt::IDCANCEL);
    }});
    p.send(app::kCmdAppendFrom);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

TEST_F(TransferRoundTrip, ATableAppendedToItselfGetsEachRecordOnce) {
    const std::vector<Record> before = records("SRC");
    p.on_dialogs({[&](TemplateDialog &d) {
        fill(d, app::kAppendBase, "SRC", {"SRC", app::kTransferDatabase, app::kTransferNone, {}, {}});
    }});
    p.answer({TESS_IDYES, TESS_IDOK});
    p.send(app::kCmdAppendFrom);
    std::vector<Record> twice = before;
    twice.insert(twice.end(), before.begin(), before.end());
    EXPECT_EQ(records("SRC"), twice);
}

}  // namespace
}  // namespace tess::test
