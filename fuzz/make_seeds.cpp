// Makes the seed corpus of one fuzz target from the project's own
// fixtures: tables, memo files and indexes written by the engine (or byte
// by byte by the tests' table builder), the sample tables and environment
// of samples/, scripts of the language, environment files saved by the
// environment's own writer and texts exported by the engine.
//
//   fuzz_seeds TARGET DIRECTORY
//
// writes the seeds of TARGET into DIRECTORY (which must exist), one file
// each, and prints how many it wrote.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/environment/environment_records.h"
#include "fuzz/fuzz_inputs.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace {

namespace fs = std::filesystem;
using tess::test::FieldSpec;
using tess::test::RecordSpec;

std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch directory for the files the engine writes.
struct Scratch {
    std::string dir;
    Scratch() {
        char pattern[] = "/tmp/tess-seeds-XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string file(const char *name) const { return dir + "/" + name; }
};

struct Engine {
    uint16_t h = 0;
    Engine() { DBINITDLL(4, 0, 0, 0, 8, 0, 0, &h); }
    ~Engine() { DBTHEENDDLL(&h); }
};

using Seeds = std::vector<std::string>;

// The sample tables, a table of every field type with deleted records,
// an empty one and one with a memo field, as the engine creates them.
Seeds table_seeds() {
    Seeds out;
    for (const char *name : {"CUSTOMER.DBF", "ORDERS.DBF"})
        out.push_back(read_all(std::string(TESS_SOURCE_DIR) + "/samples/" + name));
    out.push_back(tess::test::table_bytes(
        {{"NAME", 'C', 12}, {"AMOUNT", 'N', 9, 2}, {"BORN", 'D', 8}, {"ACTIVE", 'L', 1}, {"NOTES", 'M', 10}},
        {{{"ADAMS", "12.50", "19610312", "T", "1"}}, {{"BAKER", "-3.00", "", "F", ""}, true}, {{"", "", "", "?", "7"}}},
        0x83));
    out.push_back(tess::test::table_bytes(tess::fuzz::index_table_fields(), tess::fuzz::index_table_records()));
    Scratch s;
    Engine e;
    DBCREATEDLL(e.h, s.file("EMPTY.DBF").c_str(), "NAME C 10 AMOUNT N 8 2");
    out.push_back(read_all(s.file("EMPTY.DBF")));
    return out;
}

// Tables with memo fields and their memo files, written by the engine:
// blank, short and multi-block texts, a text rewritten longer (so that it
// moves) and one rewritten shorter (in place).
Seeds memo_seeds() {
    Seeds out;
    Scratch s;
    const std::string table = s.file("T.DBF");
    {
        Engine e;
        DBCREATEDLL(e.h, table.c_str(), "ID N 3 NOTES M TITLE C 8 MORE M");
        DBUSEDLL(e.h, table.c_str());
        const std::string texts[] = {"", "a short text", std::string(700, 'x') + "end", "line one\r\nline two"};
        for (int i = 0; i < 4; ++i) {
            DBAPPENDDLL(e.h);
            DBREPLACEDLL(e.h, 0, std::to_string(i + 1).c_str());
            DBSETMEMFIELDDLL(e.h, 1, texts[i].data(), static_cast<int32_t>(texts[i].size()));
            DBSETMEMFIELDDLL(e.h, 3, texts[3 - i].data(), static_cast<int32_t>(texts[3 - i].size()));
            DBRESETDLL(e.h);
        }
        out.push_back(tess::fuzz::join_pair(read_all(table), read_all(s.file("T.DBT"))));
        DBGOTODLL(e.h, 2);
        const std::string longer(1200, 'y');
        DBSETMEMFIELDDLL(e.h, 1, longer.data(), static_cast<int32_t>(longer.size()));
        DBGOTODLL(e.h, 3);
        DBSETMEMFIELDDLL(e.h, 1, "cut", 3);
        DBRESETDLL(e.h);
    }
    out.push_back(tess::fuzz::join_pair(read_all(table), read_all(s.file("T.DBT"))));
    // A memo file written by hand: texts ended by one 0x1A, by none (the
    // file's end), and a field pointing past the end.
    std::string memo(512, '\0');
    memo[0] = 3;
    memo += "one" + std::string(1, '\x1A') + std::string(508, '\0') + "two, to the end";
    out.push_back(tess::fuzz::join_pair(
        tess::test::table_bytes({{"NOTES", 'M', 10}}, {{{"1"}}, {{"2"}}, {{"9"}}, {{""}}}, 0x83), memo));
    return out;
}

// Indexes on NAME of the index target's table: one built whole, one grown
// key by key (pages split on the way), and the index of an empty table.
Seeds index_seeds() {
    Seeds out;
    Scratch s;
    const std::string table = s.file("T.DBF");
    const std::string index = s.file("T.NTX");
    const std::vector<RecordSpec> records = tess::fuzz::index_table_records();
    tess::fuzz::write_bytes(table, tess::test::table_bytes(tess::fuzz::index_table_fields(), records));
    {
        Engine e;
        DBUSEDLL(e.h, table.c_str());
        DBINDEXDLL(e.h, index.c_str(), "NAME");
    }
    out.push_back(read_all(index));
    const std::vector<RecordSpec> half(records.begin(), records.begin() + 10);
    tess::fuzz::write_bytes(table, tess::test::table_bytes(tess::fuzz::index_table_fields(), half));
    {
        Engine e;
        DBUSEDLL(e.h, table.c_str());
        DBINDEXDLL(e.h, index.c_str(), "NAME");
        for (size_t i = half.size(); i < records.size(); ++i) {
            DBAPPENDDLL(e.h);
            DBREPLACEDLL(e.h, 0, records[i].values[0].c_str());
            DBRESETDLL(e.h);
        }
    }
    out.push_back(read_all(index));
    tess::fuzz::write_bytes(table, tess::test::table_bytes(tess::fuzz::index_table_fields(), {}));
    {
        Engine e;
        DBUSEDLL(e.h, table.c_str());
        DBINDEXDLL(e.h, index.c_str(), "NAME");
    }
    out.push_back(read_all(index));
    return out;
}

// Expressions and scripts of the language, each after the target's
// control byte: 0x05 is the host's environment with 1 KB of code, 0x0D the
// engine's own in index mode.
Seeds compiler_seeds() {
    static const char *const texts[] = {
        "CUST->AMOUNT * 2 + 1",
        "IF(CUST->NAME = 'SM') 'yes' ELSE 'no'",
        "{FUNCTION F(N) IF(N < 2) 1 ELSE N * F(N - 1); F(5)}",
        "{LOCAL(I, S); S := ''; FOR(I := 1; I <= 3; ++I) S := S + STR(I, 2); S}",
        "{X := 0; WHILE(X < 10) {X := X + 1; IF(X = 5) BREAK; CONTINUE}; X}",
        "{PARAMETERS(A, B); A * B}",
        "{A := ARRAY(3, 'x'); A[2] := 'y'; LEN(A) + LEN(A[2])}",
        "SUBSTR(TRIM(NAME) + SPACE(3), 2, 4) $ 'MITH' .AND. .NOT. .F.",
        "CTOD('03/12/1961') + 30 > DATE() .OR. VAL('12.5') >= 12",
        "HOSTF(NTOS(AMOUNT)) ** 2 - -3 % 2",
        "UPPER(LEFT(NAME, 3)) + RIGHT(REPLICATE('ab', 4), 3) /* comment */",
        "IIF(AMOUNT <> 0, AT('I', NAME), MIN(1, 2))",
        "NAME + DESCEND(NAME)",
        "{M->Y := 'v'; DELETEVAR('Y')}",
    };
    Seeds out;
    for (const char *text : texts)
        for (char control : {'\x05', '\x0D'})
            out.push_back(std::string(1, control) + text);
    return out;
}

// The sample environment and one with a record in every list, saved by
// the environment's own writer.
Seeds environment_seeds() {
    using namespace tess::app;
    Seeds out{read_all(std::string(TESS_SOURCE_DIR) + "/samples/SAMPLE.TPR")};
    Environment env;
    env.home.set("/home/data");
    env.preface = "PREFACE()";
    env.wrapup = "WRAPUP()";
    DatabaseEntry d;
    d.table.set("CUSTOMER.DBF");
    d.alias.set("CUSTOMER");
    d.main = 1;
    d.indexes.resize(2);
    d.indexes[0].file_name.set("CUSTNAME.NTX");
    d.indexes[0].key.set("UPPER(NAME)");
    d.indexes[1].file_name.set("CUSTCITY.NTX");
    d.indexes[1].key.set("CITY");
    d.relations.resize(1);
    d.relations[0].expression.set("CUSTNO");
    d.relations[0].target_alias.set("ORDERS");
    d.columns.resize(2);
    set_text(d.columns[0].expression, "NAME");
    set_text(d.columns[0].heading, "\"Name\"");
    set_text(d.columns[1].expression, "CITY");
    d.columns[1].alignment = 'R';
    set_text(d.filter, "AMOUNT > 0");
    d.chain.resize(1);
    d.chain[0].dialog.set("CLIENT");
    set_text(d.chain[0].permission, ".T.");
    d.after_open = "DBTOP()";
    d.key_dialog.set("CLIENT");
    env.databases = {d, d};
    env.databases[1].table.set("ORDERS.DBF");
    env.databases[1].alias.set("ORDERS");
    DialogRecord dlg;
    dlg.name.set("CLIENT");
    dlg.title.set("Client");
    dlg.controls.resize(2);
    dlg.controls[0].control_class = 0x81;
    dlg.controls[0].content = "Name";
    dlg.controls[1].control_class = 0x80;
    set_text(dlg.controls[1].validation, "LEN(NAME) > 0");
    dlg.controls[1].field_name.set("NAME");
    set_text(dlg.on_ok, ".T.");
    env.dialogs = {dlg};
    TotalDefinition total;
    total.name.set("BYCITY");
    total.description = "Amounts by city";
    total.alias.set("CUSTOMER");
    total.groups.resize(1);
    total.groups[0].level = 1;
    total.groups[0].label.set("city");
    set_text(total.groups[0].group, "CITY");
    total.expressions.resize(1);
    total.expressions[0].label.set("amount");
    set_text(total.expressions[0].sub1, "AMOUNT");
    total.headlines.resize(1);
    set_text(total.headlines[0].text, "\"Totals\"");
    env.totals = {total};
    ReportDefinition report;
    report.name.set("CLIENTS");
    report.alias.set("CUSTOMER");
    report.groups.resize(1);
    set_text(report.groups[0].break_expr, "CITY");
    report.expressions.resize(2);
    set_text(report.expressions[0].expression, "NAME");
    set_text(report.expressions[1].expression, "AMOUNT");
    report.expressions[1].print_total = 1;
    report.headlines.resize(1);
    set_text(report.headlines[0].text, "\"Clients\"");
    report.total_label = "Total";
    env.reports = {report};
    FunctionRecord fn;
    fn.name.set("DOUBLE");
    fn.argument_count = 1;
    set_text(fn.text, "{PARAMETERS(X); X * 2}");
    env.functions = {fn};
    for (const Environment &e : {env, Environment{}}) {
        std::vector<uint8_t> bytes;
        envfile::encode_environment(e, bytes);
        out.emplace_back(bytes.begin(), bytes.end());
    }
    return out;
}

// Texts the engine exported from a table of the import target's
// structure, after each of a few control bytes; and texts of other
// shapes: line feeds alone, lines too long and too short, no last line end.
Seeds import_seeds() {
    Seeds out;
    Scratch s;
    const std::string table = s.file("T.DBF");
    const std::string text = s.file("T.TXT");
    {
        Engine e;
        DBCREATEDLL(e.h, table.c_str(), tess::fuzz::kImportStructure);
        DBUSEDLL(e.h, table.c_str());
        const char *const rows[][5] = {{"ADAMS", "12.50", "19610312", "T", "7"},
                                       {"BAKER", "-3", "20000229", "F", "12"},
                                       {"", "", "", "", ""},
                                       {"YOUNG", "1234567.89", "18991231", "?", "-999"}};
        for (const auto &row : rows) {
            DBAPPENDDLL(e.h);
            for (int16_t f : {0, 1, 2, 3, 5})
                DBREPLACEDLL(e.h, f, row[f == 5 ? 4 : f]);
            DBRESETDLL(e.h);
        }
        DBCOPYTOTEXTDLL(e.h, text.c_str());
    }
    const std::string exported = read_all(text);
    for (char control : {'\x00', '\x02', '\x03', '\x06'})
        out.push_back(control + exported);
    out.push_back(std::string("\x02") + "SMITH          1.0019700101T  12\nJONES\n\n" + std::string(80, 'Z') +
                  "\nLAST       -1.5");
    return out;
}

const std::map<std::string, std::function<Seeds()>> &makers() {
    static const std::map<std::string, std::function<Seeds()>> m{
        {"table_open_fuzz", table_seeds},
        {"memo_read_fuzz", memo_seeds},
        {"ntx_open_fuzz", index_seeds},
        {"compiler_fuzz", compiler_seeds},
        {"environment_load_fuzz", environment_seeds},
        {"text_import_fuzz", import_seeds},
    };
    return m;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3 || !makers().count(argv[1])) {
        std::fprintf(stderr, "usage: fuzz_seeds TARGET DIRECTORY\ntargets:");
        for (const auto &[name, maker] : makers())
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const Seeds seeds = makers().at(argv[1])();
    int written = 0;
    for (size_t i = 0; i < seeds.size(); ++i) {
        if (seeds[i].empty())
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "/seed-%02zu", i);
        if (!tess::fuzz::write_bytes(argv[2] + std::string(name), seeds[i]))
            return 1;
        ++written;
    }
    std::printf("%d seeds for %s\n", written, argv[1]);
    return written > 0 ? 0 : 1;
}
