// The command-line front end, run as users run it: the built tess as a
// child process, its output, its messages and its exit status.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

// A status of -1 stands for a shell that did not exit normally, so it can match none of the codes
// the tests expect.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs "tess args" through the shell, with input as its standard input
// (closed when empty is passed as nullptr).  A command that never ends
// shows as status 124, not as a hung suite.
Outcome tess_in(const TempDir &dir, const std::string &args, const char *input) {
    // The three names are the same for every call in one directory, so a later run overwrites
    // these files; the output is therefore copied into the Outcome before returning. Scripts
    // written by a test must not use these names.
    std::string in = dir.file("stdin.txt"), out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
    if (input)
        write_file(in, input);
    // args goes to the shell as it is, so it is split at spaces and its metacharacters act. An
    // expression with spaces, parentheses or semicolons needs its own double quotes within args,
    // as in eval \"1 + 2\".
    std::string command =
        "timeout 30 " + std::string(TESS_CLI) + " " + args + (input ? " <" + in : " <&-") + " >" + out + " 2>" + err;
    Outcome r;
    // system() gives a wait status, not an exit code. The shell passes on the code of timeout,
    // which is that of tess unless the time ran out.
    int st = std::system(command.c_str());
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

// An empty part is found in any text, so a table row with an empty expected output checks nothing
// but the status.
bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Each test gets a fresh directory and table, so changes made by one test never reach another. dir
// must stay declared before table, whose initializer uses it.
struct TessCli : ::testing::Test {
    TempDir dir;
    std::string table = dir.file("PEOPLE.DBF");
    void SetUp() override {
        // Three records, the second marked deleted: its place in the middle shows whether a
        // command skips it, counts it or renumbers the records after it.
        write_table(table, {{"NAME", 'C', 6}, {"AGE", 'N', 3}},
                    {{{"Cy", "30"}}, {{"Ann", "41"}, true}, {{"Bob", "25"}}});
    }
    // The default input is an empty file, which ends at once but is open; a test that needs
    // standard input closed calls tess_in with nullptr instead.
    Outcome tess(const std::string &args, const char *input = "") { return tess_in(dir, args, input); }
    // Returns the full path so that the call can stand inside a command string. A name used again
    // replaces the earlier file.
    std::string script(const std::string &name, const std::string &text) {
        std::string path = dir.file(name);
        write_file(path, text);
        return path;
    }
};

TEST_F(TessCli, DumpsATableListing) {
    Outcome r = tess("dump " + table);
    EXPECT_EQ(r.status, 0) << r.err;
    // The deleted record 2 is left out of the rows but is still in the count, and Bob keeps his
    // record number 3.
    EXPECT_EQ(r.out, "NAME C   6 \nAGE N   3   0 \n3 records\n      1 Cy    | 30\n      3 Bob   | 25\n");
    // The columns follow the order of --fields, not that of the table, and names match in either
    // case. The asterisk after the number marks a deleted record.
    r = tess("dump " + table + " --deleted --fields age,NAME");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "      2* 41|Ann   \n")) << r.out;
    // A field the table does not have counts as a mistake in the command line, hence 2 and not the
    // 1 of an engine error.
    EXPECT_EQ(tess("dump " + table + " --fields AGE,NONE").status, 2);
}

// Every walk over records stops on an error: a header that counts more
// records than the file holds ends with status 1 after the records there.
TEST_F(TessCli, DumpEndsWithAnErrorOnAShortTableOrNoName) {
    std::string bytes = read_file(table);
    // The count is a little-endian number starting at offset 4, so for a small table changing this
    // one byte is enough.
    bytes[4] = 5;  // the header's record count: 5 of the 3 records there
    std::string shorter = dir.file("SHORT.DBF");
    write_file(shorter, bytes);
    Outcome r = tess("dump " + shorter);
    EXPECT_EQ(r.status, 1) << r.out;
    // Rows already read must still be printed, so the failure shows only in the status and in the
    // error output.
    EXPECT_TRUE(has(r.out, "      3 Bob   | 25")) << r.out;
    EXPECT_TRUE(has(r.err, "Error #")) << r.err;
    // The quoted empty name reaches tess as a real argument, so it fails when the table is opened,
    // with 1, and not as a missing argument, with 2.
    EXPECT_EQ(tess("dump \"\"").status, 1);
}

TEST_F(TessCli, DumpsCsvTsvAndFixedText) {
    // The line ends are part of what is checked: CR LF for CSV and fixed text, LF alone for TSV,
    // and a final 0x1A only for fixed text. Fixed columns keep the field widths, so Cy is padded
    // to 6 and 30 to 3, which puts five spaces between them. With --deleted a _DELETED column
    // comes first, empty for a live record.
    struct Case {
        std::string options, out;
    } cases[] = {
        {"--csv", "NAME,AGE\r\nCy,30\r\nBob,25\r\n"},
        {"--csv --deleted --fields AGE", "_DELETED,AGE\r\n,30\r\n*,41\r\n,25\r\n"},
        {"--tsv", "NAME\tAGE\nCy\t30\nBob\t25\n"},
        {"--fixed", "Cy     30\r\nBob    25\r\n\x1A"},
    };
    for (const Case &c : cases) {
        Outcome r = tess("dump " + table + " " + c.options);
        EXPECT_EQ(r.status, 0) << c.options << r.err;
        EXPECT_EQ(r.out, c.out) << c.options;
    }
    // Two formats at once, or a choice of fields with the fixed form, are refused as usage errors.
    EXPECT_EQ(tess("dump " + table + " --csv --tsv").status, 2);
    EXPECT_EQ(tess("dump " + table + " --fixed --fields AGE").status, 2);
}

TEST_F(TessCli, EvaluatesWithTheProgramsTextRule) {
    // A number has its whole part right-aligned in 10 columns with any decimals following, so 3.5
    // takes 12 characters; a logical is padded to 5. With -t the fields come from the first
    // record: "Cy    " in capitals and 31 in 4 columns make "CY      31". The last case shows that
    // an expression may begin with a minus sign without being taken for an option.
    struct Case {
        std::string args, out;
    } cases[] = {
        {"eval \"1 + 2\" \"1 + 2.5\"", "         3\n         3.5\n"},
        {"eval \".T.\" \"1 > 2\"", "TRUE \nFALSE\n"},
        {"eval \"CTOD('01/02/2020')\"", "01/02/20\n"},
        {"eval \"{X := 'ab'; X + 'cd'}\"", "abcd\n"},
        {"eval \"UPPER(NAME) + STR(AGE + 1, 4)\" -t " + table, "CY      31\n"},
        {"eval \"-1 + 3\"", "         2\n"},
    };
    for (const Case &c : cases) {
        Outcome r = tess(c.args);
        EXPECT_EQ(r.status, 0) << c.args << r.err;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

// --profile names the local forms for the run, as TESSARY_PROFILE would.
TEST_F(TessCli, EvaluatesInTheLocalFormsOfTheProfileGiven) {
    // The profile affects what is read as well as what is printed: CTOD takes the date in
    // day.month.year order, while the literal 1234.5 keeps its decimal point and only its output
    // gets the comma and the thousands point.
    std::string profile =
        script("win.ini", "[intl]\nsDecimal=,\nsThousand=.\niDate=1\nsDate=.\nsShortDate=dd.MM.yyyy\n");
    Outcome r = tess("eval --profile " + profile + " 1234.5 \"CTOD('31.12.1999')\"");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "     1.234,5\n31.12.1999\n");
}

TEST_F(TessCli, EngineErrorsEndWithTheComposedMessageAndStatusOne) {
    Outcome r = tess("eval \"1 +\"");
    EXPECT_EQ(r.status, 1);
    // The message names the engine function that failed on a line of its own, followed by the
    // error number; here the expression already fails to compile.
    EXPECT_TRUE(has(r.err, "Error in function\nDBParserCompile\nError #")) << r.err;
    // Text after the first statement would be dropped unseen.
    r = tess("eval \"X := 1; X + 2\"");
    EXPECT_EQ(r.status, 1);
    // Nothing may be printed for the first statement: the whole argument is refused, and the
    // message quotes the text that was left over.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(has(r.err, "; X + 2")) << r.err;
    r = tess("eval 1 -t " + dir.file("NONE.DBF"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "NONE.DBF")) << r.err;
    // From here on the command line itself is wrong: no command, no expression, an unknown option
    // or command, or two options that exclude each other. These end with 2, apart from the 1 of
    // engine errors.
    EXPECT_EQ(tess("").status, 2);
    EXPECT_EQ(tess("eval").status, 2);
    EXPECT_EQ(tess("eval 1 --nosuch").status, 2);
    EXPECT_EQ(tess("nosuch").status, 2);
    EXPECT_EQ(tess("eval 1 --shared --exclusive").status, 2);
}

TEST_F(TessCli, RunsAScriptWithItsHostFunctions) {
    // INEOF() turns true only when a read finds no more input, so the loop calls INLINE() once
    // more than there are lines; the inner IF keeps that last empty read from being counted. Two
    // lines thus give N = 2.
    std::string file = script("echo.prg",
                              "/* each input line back, counted */\n"
                              "LOCAL(N, L);\n"
                              "N := 0;\n"
                              "WHILE(!INEOF()) {L := INLINE(); IF(!INEOF()) {N := N + 1; OUTLINE('> ' + UPPER(L))}};\n"
                              "OUT(ARGC()); OUT(ARGV(1) + '|' + ARGV(2) + '|' + ARGV(3)); OUTLINE();\n"
                              "OUTLINE(N); OUTLINE(N > 1); OUTLINE(NAME)\n");
    // What follows the script name belongs to the script, so -two arrives as ARGV(2) although it
    // looks like an option. ARGV(3), past the last argument, is empty, and the CR of the first
    // input line is not part of L.
    Outcome r = tess("run -t " + table + " " + file + " one -two", "b\xC3\xA9\r\nx\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // "é" comes in as UTF-8, is upper-cased in code page 1252 and goes
    // out as UTF-8 again.
    EXPECT_EQ(r.out, "> B\xC3\x89\n> X\n         2one|-two|\n         2\nTRUE \nCy    \n");
    // A script that cannot be read ends with 1, a missing script name with 2.
    EXPECT_EQ(tess("run " + dir.file("none.prg")).status, 1);
    EXPECT_EQ(tess("run").status, 2);
}

// A script alone does a data job with the language's table commands: it
// opens the table, builds an index, counts and sums, changes a record and
// packs; the table and its index are sound afterwards.
TEST_F(TessCli, AScriptOpensIndexesCountsChangesAndPacksATable) {
    // The order matters: SEEK needs the index on NAME built before it, and it makes Bob current,
    // so that the assignment to AGE and UPDATERECORD change his record and no other.
    std::string file = script("job.prg",
                              "USE(ARGV(1), 'P');\n"
                              "INDEX(ARGV(2), 'NAME');\n"
                              "OUTLINE(COUNT(P, 'AGE > 26'));\n"
                              "OUTLINE(SUM(AGE));\n"
                              "IIF(SEEK('Bob'), 0, 1);\n"
                              "AGE := 26; UPDATERECORD();\n"
                              "PACK();\n"
                              "OUTLINE(RECCOUNT())\n");
    const std::string index = dir.file("PNAME.NTX");
    Outcome r = tess("run " + file + " " + table + " " + index);
    EXPECT_EQ(r.status, 0) << r.err;
    // Two of three are over 26 (the deleted Ann counts while she is there);
    // the ages add up to 96; the pack leaves two records.
    EXPECT_EQ(r.out, "         2\n        96\n         2\n");
    // The pack moves Bob from record 3 to record 2, so the index must have been brought along for
    // the table and index to agree here.
    Outcome check = tess("check " + table + " " + index);
    EXPECT_EQ(check.status, 0) << check.out;
    Outcome dump = tess("dump --csv " + table);
    EXPECT_EQ(dump.out, "NAME,AGE\r\nCy,30\r\nBob,26\r\n");
}

// With standard input closed nothing waits: input ends at once, and the
// first engine error stops the script with its message.
TEST_F(TessCli, AScriptStopsAtItsFirstErrorWithoutWaiting) {
    std::string reads = script("reads.prg", "WHILE(!INEOF()) INLINE(); OUTLINE('done')");
    Outcome r = tess_in(dir, "run " + reads, nullptr);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "done\n");
    // The unknown name is found only when its statement runs, so the first line is already out and
    // the third never comes. The unbalanced script below fails earlier, while it is compiled.
    std::string failing = script("fails.prg", "OUTLINE('before'); OUTLINE(NOSUCH); OUTLINE('after')");
    r = tess_in(dir, "run " + failing, nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "before\n");
    EXPECT_TRUE(has(r.err, "DBParserExecute\nError #513")) << r.err;
    EXPECT_TRUE(has(r.err, "[NOSUCH]")) << r.err;
    std::string unbalanced = script("open.prg", "OUTLINE(1");
    r = tess_in(dir, "run " + unbalanced, nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "DBParserCompile\nError #")) << r.err;
}

TEST_F(TessCli, InfoShowsHeaderFieldsCountsAndFilesBeside) {
    // The index is put in the table's directory because info is not told about it: it has to find
    // NAMES.NTX there by itself.
    ASSERT_EQ(tess("index " + table + " " + dir.file("NAMES.NTX") + " \"UPPER(NAME)\"").status, 0);
    Outcome r = tess("info " + table);
    EXPECT_EQ(r.status, 0) << r.err;
    // The sizes follow from the structure: a header of 32 bytes, 32 for each of two fields and 1
    // end byte make 97; a deletion flag of 1 byte with fields of 6 and 3 makes a record of 10.
    for (const char *line : {"version  0x03\n", "header   97 bytes, records of 10 bytes\n",
                             "records  3, 1 of them marked deleted\n", "  NAME       C   6\n", "  AGE        N   3 0\n",
                             "memo     none (no memo field)\n", "indexes  NAMES.NTX  key UPPER(NAME) (6 bytes)\n"})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    EXPECT_EQ(tess("info " + dir.file("NONE.DBF")).status, 1);
}

TEST_F(TessCli, MaintenanceCommands) {
    std::string t = dir.file("T.DBF"), ntx = dir.file("T.NTX");
    // The steps run in order on one table, and each relies on what the earlier ones left. Three
    // rows are imported, the pack drops the one marked deleted, and modify shortens NAME from 8 to
    // 4, which makes the old index unusable until index builds it anew. A step put in or taken out
    // changes the counts expected after it.
    struct Step {
        std::string args;
        int status;
        std::string out;  // a part of the output
    } steps[] = {
        {"create " + t + " \"NAME C 8,\" QTY N 5 1", 0, "created"},
        {"create " + dir.file("BAD.DBF") + " \"QTY N 5 4\"", 1, ""},
        {"create " + t, 2, ""},
        {"import " + t + " " + script("rows.csv", "NAME,QTY,_DELETED\nc,3,\na,1.5,*\nb,2,\n"), 0, "3 records appended"},
        {"index " + t + " " + ntx + " NAME", 0, "3 records indexed on NAME"},
        {"index " + t + " " + ntx + " \"NAME +\"", 1, ""},
        {"pack " + t + " -i " + ntx, 0, "2 of 3 records kept"},
        {"dump " + t + " --csv", 0, "NAME,QTY\r\nc,3.0\r\nb,2.0\r\n"},
        {"modify " + t + " NAME C 4 QTY N 6 2 NOTE M", 0, "2 records in 3 fields"},
        {"dump " + t + " --csv", 0, "NAME,QTY,NOTE\r\nc,3.00,\r\nb,2.00,\r\n"},
        {"reindex " + t + " " + ntx, 1, ""},  // its key no longer fits the shorter NAME
        {"index " + t + " " + ntx + " NAME", 0, "2 records indexed"},
        {"reindex " + t + " " + ntx, 0, "1 indexes rebuilt over 2 records"},
        {"packmemo " + t, 0, "memo file packed"},
        {"zap " + t + " -i " + ntx, 0, "2 records removed"},
        {"dump " + t, 0, "0 records\n"},
        {"pack", 2, ""},
    };
    for (const Step &s : steps) {
        Outcome r = tess(s.args);
        EXPECT_EQ(r.status, s.status) << s.args << "\n" << r.err;
        EXPECT_TRUE(has(r.out, s.out)) << s.args << "\n" << r.out;
        // Only engine errors carry an error number; usage errors, with status 2, are not held to
        // this form.
        if (s.status == 1) {
            EXPECT_TRUE(has(r.err, "Error #")) << s.args << "\n" << r.err;
        }
    }
}

// A table with commas, quotes, line breaks in memos and characters of code
// page 1252 beyond ASCII: its CSV reads back in Python's csv module as the
// same values, and importing that CSV gives the same records.
TEST_F(TessCli, CsvRoundTripsThroughPythonAndImport) {
    std::string source = dir.file("SRC.DBF"), copy = dir.file("COPY.DBF");
    const char *structure = "TITLE C 20 PRICE N 8 2 DAY D OK L BODY M";
    {
        // The block ends the engine's life before tess opens the same table from another process.
        Engine e;
        ASSERT_EQ(DBCREATEDLL(e.h, source.c_str(), structure), 0);
        ASSERT_EQ(DBUSEDLL(e.h, source.c_str()), 0);
        // The values are bytes of code page 1252, where 0x80 is the euro sign. The first title is
        // split before its last e because a hex escape takes every hex digit after it: \xE9e would
        // be read as one escape.
        struct Row {
            const char *title, *price, *day, *ok, *body;
        } rows[] = {
            {"Cr\xE8me, br\xFBl\xE9"
             "e",
             "   12.50", "20240131", "T", "line one\r\nsays \"two\", then\r\n\x80 3"},
            {"\"Quoted\"", "   -1.00", "        ", "F", ""},
        };
        for (const Row &r : rows) {
            ASSERT_EQ(DBAPPENDDLL(e.h), 0);
            DBREPLACEDLL(e.h, 0, r.title);
            DBREPLACEDLL(e.h, 1, r.price);
            DBREPLACEDLL(e.h, 2, r.day);
            DBREPLACEDLL(e.h, 3, r.ok);
            // The memo is stored with an explicit length, its line breaks included; the second
            // row's empty text has length 0 and must come back as an empty value.
            DBSETMEMFIELDDLL(e.h, 4, r.body, static_cast<int32_t>(std::strlen(r.body)));
        }
    }
    Outcome csv = tess("dump " + source + " --csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::string csv_file = script("src.csv", csv.out);
    std::string reader = script("read.py",
                                "import csv, json, sys\n"
                                "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                "    print(json.dumps(list(csv.reader(f)), ensure_ascii=True))\n");
    std::string json = dir.file("rows.json");
    ASSERT_EQ(std::system(("python3 " + reader + " " + csv_file + " >" + json).c_str()), 0);
    EXPECT_EQ(read_file(json),
              "[[\"TITLE\", \"PRICE\", \"DAY\", \"OK\", \"BODY\"], "
              "[\"Cr\\u00e8me, br\\u00fbl\\u00e9e\", \"12.50\", \"20240131\", \"T\", "
              "\"line one\\r\\nsays \\\"two\\\", then\\r\\n\\u20ac 3\"], "
              "[\"\\\"Quoted\\\"\", \"-1.00\", \"\", \"F\", \"\"]]\n");
    // Here the structure is one quoted argument; create also takes it as separate words, as
    // MaintenanceCommands does.
    ASSERT_EQ(tess("create " + copy + " \"" + structure + "\"").status, 0);
    Outcome imported = tess("import " + copy + " " + csv_file);
    ASSERT_EQ(imported.status, 0) << imported.err;
    // Comparing the two dumps byte for byte covers every field of both records, memos included.
    EXPECT_EQ(tess("dump " + copy + " --csv").out, csv.out);
    // The stored bytes are code page 1252, not UTF-8.
    std::string bytes = read_file(copy);
    EXPECT_TRUE(has(bytes,
                    "Cr\xE8me, br\xFBl\xE9"
                    "e"))
        << bytes;
}

// The file is checked whole before anything is stored: each fault names
// its line, and the table keeps its records.
TEST_F(TessCli, ImportRefusesWhatTheTableCannotHold) {
    struct Case {
        std::string csv, message;
    } cases[] = {
        {"NAME\nok\n\xE2\x98\x83\n", "line 3: the character \"\xE2\x98\x83\" is not in code page 1252"},
        {"NAME\nToo long\n", "line 2: NAME \"Too long\" is longer than its 6 characters"},
        {"NAME,AGE\nx,1000\n", "line 2: AGE \"1000\" does not fit"},
        {"NAME,AGE\nx,ten\n", "line 2: AGE \"ten\" is not a number"},
        {"NAME,CITY\nx,y\n", "line 1: the table has no field \"CITY\""},
        {"NAME,AGE\nx\n", "line 2: 1 values for 2 columns"},
        {"NAME\n\"open\n", "line 2: a quoted field is not closed"},
    };
    for (const Case &c : cases) {
        Outcome r = tess("import " + table + " " + script("in.csv", c.csv));
        EXPECT_EQ(r.status, 1) << c.csv;
        EXPECT_TRUE(has(r.err, c.message)) << c.csv << "\n" << r.err;
        // The cases share one table, so this count also makes sure that the next case starts from
        // the same three records.
        EXPECT_TRUE(has(tess("dump " + table + " --deleted").out, "3 records\n")) << c.csv;
    }
    // Columns are matched by name, so AGE may come first. The value holds a backslash and a t,
    // which import turns into one tab: 3 + 1 + 2 characters just fill NAME, while the unconverted
    // 7 would be refused. The dump writes the tab as \t again.
    Outcome tsv = tess("import " + table + " " + script("in.tsv", "AGE\tNAME\n7\ttab\\tin\n") + " --tsv");
    EXPECT_EQ(tsv.status, 0) << tsv.err;
    EXPECT_TRUE(has(tess("dump " + table + " --tsv").out, "tab\\tin\t7\n"));
    // Fixed text has no header; the field widths alone cut the line, 6 characters for "Dee   " and
    // 3 for " 52". After the TSV row this is record 5.
    Outcome fixed = tess("import " + table + " " + script("in.txt", "Dee    52\r\n") + " --fixed");
    EXPECT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_TRUE(has(tess("dump " + table).out, "      5 Dee   | 52\n"));
}

// Long work draws the library's bar on a terminal and nothing elsewhere.
TEST_F(TessCli, ProgressShowsOnlyOnATerminal) {
    std::vector<std::vector<std::string>> rows;
    // AGE is taken modulo 100 so that it fits its 3 columns in all 500 rows.
    for (int i = 0; i < 500; ++i)
        rows.push_back({std::to_string(i), std::to_string(i % 100)});
    write_rows(table, {{"NAME", 'C', 6}, {"AGE", 'N', 3}}, rows);
    Outcome piped = tess("index " + table + " " + dir.file("A.NTX") + " NAME");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");

    int master = -1;
    // The child gets a pseudo-terminal as its standard input, output and error, which the
    // redirections of tess_in cannot give.
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string ntx = dir.file("B.NTX");
        execl(TESS_CLI, TESS_CLI, "index", table.c_str(), ntx.c_str(), "NAME", static_cast<char *>(nullptr));
        // Reached only when execl fails. _exit leaves without running the parent's exit handlers
        // or destructors in the child, so the shared temporary directory stays; 127 then fails the
        // status check.
        _exit(127);
    }
    std::string screen;
    char buf[512];
    pollfd p{master, POLLIN, 0};
    // The screen is drained before waitpid, because a child blocked on a full terminal buffer
    // would never end. Once the child has closed its side, read gives 0 or an error, and both end
    // the loop; so do ten seconds of silence.
    while (poll(&p, 1, 10000) > 0) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        screen.append(buf, static_cast<size_t>(n));
    }
    int st = 0;
    waitpid(child, &st, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_TRUE(has(screen, "\r")) << screen;
    EXPECT_TRUE(has(screen, "#####")) << screen;
    EXPECT_TRUE(has(screen, "500 Records")) << screen;
}

TEST_F(TessCli, EveryCommandHasHelpWithTheExitCodes) {
    for (const char *c :
         {"run", "eval", "info", "dump", "create", "modify", "pack", "zap", "packmemo", "index", "reindex", "import"}) {
        // Asking for help is a success and goes to standard output, unlike a command that lacks
        // its arguments, which ends with 2.
        Outcome r = tess(std::string(c) + " --help");
        EXPECT_EQ(r.status, 0) << c;
        EXPECT_TRUE(has(r.out, "usage: tess " + std::string(c))) << r.out;
        EXPECT_TRUE(has(r.out, "exit status: 0 done, 1 an engine error")) << r.out;
    }
    Outcome r = tess("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.out, "  reindex   rebuild indexes of a table\n")) << r.out;
}

}  // namespace
