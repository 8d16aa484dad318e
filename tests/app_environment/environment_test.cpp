// The environment: edit copies and discarding, and its file - record
// layouts byte by byte, whole files in memory and on disk, damaged and
// older files, names, saving and loading with their messages, and asking
// to save.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/environment/environment_file.h"
#include "app/environment/environment_records.h"
#include "tessdb.h"

namespace tess::app {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ----- helpers ---------------------------------------------------------

// A scratch directory, and the current directory restored afterwards
// (loading changes it).
class Scratch {
public:
    // mkdtemp replaces the X's in the string's own buffer, so the pattern must be a writable
    // string and holds the real path afterwards. If it fails the constructor throws and the
    // destructor does not run, so no directory is touched.
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "tessary-envfile-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        cwd_ = fs::current_path();
    }
    // The old directory is made current again before the tree is removed, so that the process does
    // not stay in a directory that no longer exists. Errors go into a code that is ignored,
    // because a destructor must not throw.
    ~Scratch() {
        std::error_code ec;
        fs::current_path(cwd_, ec);
        fs::remove_all(path_, ec);
    }
    // A copy would remove the same directory a second time and reset the current directory at the
    // wrong moment.
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
    fs::path cwd_;
};

void write_bytes(const std::string &name, const Bytes &b) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A file that cannot be opened reads as no bytes, so a comparison with expected contents fails
// instead of the test breaking off.
Bytes read_bytes(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file keeps its words low byte first: the bytes 2, 0 read as 2. An offset outside the data
// throws instead of reading past it.
uint16_t u16_at(const Bytes &b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }

// Reads up to the first NUL, so the offset must lie in a text field that is padded with zeros.
std::string chars_at(const Bytes &b, size_t at) { return std::string(reinterpret_cast<const char *>(&b.at(at))); }

// Records what the host is asked and answers from a queue.
struct Recorder {
    struct Shown {
        int number;
        std::string name;
        unsigned style;
    };
    // The message boxes in the order they were raised, each with number, file name and style.
    std::vector<Shown> shown;
    // Answers are taken from the front, one for each box.
    std::deque<int> answers;
    // The callbacks other than messages, in the order they came; the loading tests depend on that
    // order.
    std::vector<std::string> events;

    // The callbacks hold a pointer to this recorder, so it has to outlive the host and must not be
    // moved while the host is in use.
    EnvironmentFileHost host() {
        EnvironmentFileHost h;
        h.message = [this](int number, const std::string &name, unsigned style) {
            shown.push_back({number, name, style});
            if (!answers.empty()) {
                int a = answers.front();
                answers.pop_front();
                return a;
            }
            // With no answer queued, a box that has only an OK button gets OK and any other gets
            // Cancel. The low four bits of the style say which buttons there are. Cancel as the
            // fallback means that a retry loop ends even when a test has queued too few answers.
            return (style & 0x0F) == TESS_MB_OK ? TESS_IDOK : TESS_IDCANCEL;
        };
        h.close_run = [this] { events.push_back("close_run"); };
        h.discarded = [this] { events.push_back("discarded"); };
        h.file_changed = [this](bool saved) { events.push_back(saved ? "saved" : "loaded"); };
        return h;
    }
    std::vector<int> numbers() const {
        std::vector<int> n;
        for (const Shown &s : shown)
            n.push_back(s.number);
        return n;
    }
};

// A text together with made-up code bytes. The bytes mean nothing; they are there so that a test
// can see whether the code was dropped while the text stayed.
CompiledText coded(const std::string &text) { return CompiledText{text, CompiledSlot{0x11, 0x22, 0x33}}; }

// The font object and the font in use belong to the run and must be gone after a load, while the
// face, size, style and reserved bytes must come back. All of them get non-zero values so that
// either mistake shows.
FontSpec font(const char *face, uint16_t object) {
    FontSpec f;
    f.left = 5;
    f.char_width = 7;
    f.face.set(face);
    f.font_object = object;
    f.point_size = 12;
    f.style = 3;
    f.font_in_use = static_cast<uint16_t>(object + 1);
    f.reserved = {9, 8};
    return f;
}

// One main database and nothing else: the smallest environment worth saving.
DatabaseEntry plain_database() {
    DatabaseEntry d;
    d.table.set("CLIENT.DBF");
    d.alias.set("CLIENT");
    d.main = 1;
    return d;
}

// An environment that uses every list and every optional text, with
// bytes behind the NULs of fixed texts, reserved bytes, run fields and
// compiled code, so that nothing can be lost unnoticed.
Environment rich_environment() {
    // Optional texts appear here in three states, absent, present but empty, and filled, because
    // the file keeps them apart. Likewise each kind of list is filled somewhere and left empty
    // somewhere else.
    Environment env;
    env.home.set("");
    // A byte behind the terminating NUL. Copying the field as a string would lose it, copying the
    // whole field keeps it.
    env.home.bytes[100] = 'h';
    env.preface = "PREFACE()";
    env.wrapup = "WRAPUP()";

    DatabaseEntry d = plain_database();
    d.area = 4;
    d.table.bytes[50] = '~';
    d.caption.set("Clients");
    d.indexes = {IndexEntry{}, IndexEntry{}};
    d.indexes[0].file_name.set("CLNAME.NTX");
    d.indexes[0].key.set("UPPER(NAME)");
    d.indexes[1].file_name.set("CLCITY.NTX");
    d.indexes[1].key.set("CITY");
    RelationEntry rel;
    rel.expression.set("CITYCODE");
    rel.target_alias.set("CITIES");
    rel.target_database = -1;
    rel.disabled = 1;
    d.relations = {rel};
    ColumnEntry c1;
    c1.expression = coded("NAME");
    c1.heading = coded("\"Name\"");
    c1.width = 20;
    c1.display_width = 25;
    c1.data_length = 4;
    c1.heading_length = 6;
    c1.alignment = 'L';
    ColumnEntry c2;
    c2.expression = coded("CITY");
    c2.heading = CompiledText{std::string(), {}};  // present, empty
    c2.alignment = 'C';
    c2.disabled = 1;
    // This column differs from the one before it: its heading is absent, whereas the other heading
    // is present with no characters. A loader that mixed up the two would fail on this pair.
    ColumnEntry c3;
    c3.expression = coded("AGE");  // no heading at all
    c3.alignment = 'R';
    d.columns = {c1, c2, c3};
    d.filter = coded("AGE > 30");
    d.font_object = 77;
    d.font_face.set("Courier");
    d.font_size = 10;
    d.font_style = 5;
    d.browse_window = 12;
    d.record_count = 1001;
    d.row_height = 14;
    d.char_width = 8;
    d.heading_height = 16;
    d.vscroll_shown = 1;
    d.columns_width = 60;
    d.window_width = 80;
    d.rows_fit = 21;
    d.hscroll = 3;
    // The first and the last slot of the row table are set, so that a table copied too short is
    // noticed.
    d.rows[0] = 17;
    d.rows[127] = 99999;
    d.current_row = 2;
    d.highlighted_row = -1;
    d.rows_filled = 20;
    DialogChainEntry ch1;
    ch1.dialog.set("CLIENT1");
    ch1.permission = coded("MODE <> 'D'");
    ch1.shown = 1;
    DialogChainEntry ch2;
    ch2.dialog.set("CLIENT2");
    ch2.disabled = 1;
    d.chain = {ch1, ch2};
    d.last_client_height = 300;
    d.first_column = 1;
    d.first_column_x = 40;
    d.reserved_769 = {1, 2, 3, 4};
    d.snapshot_context = 5;
    d.snapshot_bitmap = 6;
    d.after_open = "SETORDER(1)";
    // Empty but present, between an opening text and a recall permission that have contents.
    d.delete_permission = "";
    d.recall_permission = ".T.";
    d.key_dialog.set("CLIENTKEY");
    d.key_dialog_disabled = 1;
    d.reserved_817[29] = 0xEE;
    env.databases.push_back(d);
    // A second database with nothing but names, so that the first one's lists and texts cannot be
    // credited to the wrong entry.
    DatabaseEntry aux;
    aux.table.set("CITIES.DBF");
    aux.alias.set("CITIES");
    env.databases.push_back(aux);

    DialogRecord dlg;
    dlg.name.set("CLIENT1");
    dlg.style = 0x80C80000u;
    dlg.x = 8;
    dlg.y = 16;
    dlg.width = 192;
    dlg.height = 60;
    dlg.title.set("Client");
    dlg.on_entry = coded("ENTRY()");
    dlg.on_ok = coded("OK()");
    dlg.on_cancel = coded("");
    dlg.post_scriptum = coded("CLIENT->MEMO := M->MEMO");
    ControlRecord edit;
    edit.x = 50;
    edit.y = 2;
    edit.width = 128;
    edit.height = 12;
    edit.id = 100;
    edit.style = 0x50810080u;
    edit.control_class = 0x81;
    edit.value_is_expression = 1;
    edit.value_from = coded("CLIENT->NAME");
    edit.validation = coded("!EMPTY(NAME)");
    edit.required = 1;
    edit.is_protected = 1;
    edit.field_alias.set("CLIENT");
    edit.field_name.set("NAME");
    edit.content = "";
    ControlRecord label;
    label.id = -1;
    label.control_class = 0x82;
    label.value_from = coded("&Name: ");
    label.validation = coded("");
    // The alias starts with the byte 0x80, the same mark that the default dialog puts on an edit
    // that writes to a memory variable. It is no ASCII character and must pass through the file
    // unchanged.
    label.field_alias.bytes[0] = static_cast<char>(0x80);
    label.content = "x";
    dlg.controls = {label, edit};
    env.dialogs.push_back(dlg);
    // A dialog without controls or texts, following one that has both.
    DialogRecord bare;
    bare.name.set("EMPTY");
    env.dialogs.push_back(bare);

    TotalDefinition t;
    t.name.set("SALES");
    t.description = "Sales by city";
    t.alias.set("CLIENT");
    t.area = 2;
    t.top = coded("GOTOP()");
    t.skip = coded("SKIP(1)");
    t.end = coded("EOF()");
    t.reserved_113 = {7, 7};
    t.output.set("SALES.DBF");
    t.group_column_width = 27;
    t.lines_per_row = 2;
    t.headline_lines = 1;
    t.preface = "PRE()";
    t.wrapup = "";
    t.font = font("Arial", 40);
    t.preview = 1;
    t.page_range = 'F';
    t.from_page = 2;
    t.to_page = 9;
    t.copies = 3;
    t.label_column_device = 120;
    t.print_total = 1;
    t.run_groups = 0x01020304u;
    t.total_area = 6;
    t.left_margin = -2;
    t.bottom_margin = 4;
    t.print = 1;
    t.build_file = 1;
    t.key_length = 30;
    t.clipboard = 1;
    t.reserved_306[15] = 0x5A;
    TotalGroup g;
    g.level = 1;
    g.label.set("city");
    g.alias.set("CITIES");
    g.area = -1;
    g.top = coded("T");
    g.skip = coded("S");
    g.end = coded("E");
    g.group = coded("CLIENT->CITY");
    g.label_field = 3;
    g.heading = coded("\"City\"");
    g.width = 25;
    g.indent = 1;
    g.only_if_more = 1;
    g.eject = 1;
    g.print_result = 0;
    g.to_print = coded("UPPER(CITY)");
    g.blank_below = 1;
    g.blank_above = 2;
    g.relation = "CITY";
    g.relation_alias.set("CITIES");
    g.sort = 'D';
    g.sort_by = "qtty";
    g.top_count = 5;
    g.reserved_128[0] = 1;
    g.filter = coded("QTTY > 0");
    g.aggregate = 1;
    g.aggregate_label = "'Others'";
    g.leaf = 1;
    g.run_start = 12345;
    g.font = font("Times", 41);
    g.border = 1;
    g.members_counted = 4;
    g.aggregated = 1;
    g.reserved_221[10] = 3;
    // The copy differs in level, label and an empty sort expression, so that two groups in a row
    // are read back each with its own texts.
    TotalGroup g2 = g;
    g2.level = 2;
    g2.label.set("name");
    g2.sort_by = "";
    t.groups = {g, g2};
    TotalExpression e;
    e.label.set("qtty");
    e.at_line = 1;
    e.offset = 2;
    e.sub1 = coded("1");
    e.sub2 = coded("AMOUNT");
    e.result = coded("qtty1");
    e.result_field = 4;
    e.sub1_field = 5;
    e.sub2_field = 6;
    e.heading = coded("\"Qtty\"");
    e.alias.set("ORDERS");
    e.area = 9;
    e.top = coded("T2");
    e.skip = coded("S2");
    e.end = coded("E2");
    e.print_mode = 'V';
    e.raw_group.set("city");
    e.align = 'R';
    e.width = 10;
    e.decimals = 2;
    e.permission = "LEVEL() > 1";
    e.permitted = 1;
    e.font = font("Arial", 42);
    e.reserved[3] = 1;
    TotalExpression e2 = e;
    e2.label.set("amount");
    // Only the second operand is taken away, so the texts after it in the file must still find
    // their way to the right fields.
    e2.sub2 = CompiledText{};
    t.expressions = {e, e2};
    Headline h;
    h.text = coded("\"Sales\"");
    h.at_line = 1;
    h.align = 'C';
    h.from_label.set("First Col");
    h.to_label.set("Last Col");
    h.font = font("Arial", 43);
    h.reserved[0] = 2;
    Headline h2 = h;
    // Present but without characters, in the second headline of the list.
    h2.text = CompiledText{std::string(), {}};
    t.headlines = {h, h2};
    env.totals.push_back(t);
    TotalDefinition t2;
    t2.name.set("EMPTY");
    env.totals.push_back(t2);

    ReportDefinition r;
    r.name.set("LIST");
    r.description = "Client list";
    r.alias.set("CLIENT");
    r.area = 1;
    r.top = coded("T");
    r.skip = coded("S");
    r.end = coded("E");
    r.lines_per_record = 2;
    r.headline_lines = 1;
    r.preface = "";
    r.wrapup = "W()";
    r.font = font("Arial", 50);
    r.preview = 1;
    r.draft = 1;
    r.page_range = 'A';
    r.from_page = 1;
    r.to_page = 2;
    r.copies = 1;
    r.print_total = 1;
    r.run_expressions = 77;
    r.left_margin = -1;
    r.border = 1;
    r.any_sum = 1;
    r.total_label = "'Total'";
    r.summary_only = 1;
    r.clipboard = 1;
    r.reserved_236[23] = 0x42;
    ReportGroup rg;
    rg.label.set("city");
    rg.break_value = 3;
    rg.broke = 1;
    rg.reserved_15[42] = 1;
    rg.break_expr = coded("CITY");
    rg.to_print = coded("'City: ' + CITY");
    rg.subtotal = coded("'Sub-total'");
    rg.indent = 2;
    rg.eject = 1;
    rg.blank_below = 1;
    rg.blank_above = 1;
    rg.font = font("Courier", 51);
    rg.reserved_134[31] = 4;
    ReportGroup rg2;
    rg2.label.set("none");
    r.groups = {rg, rg2};
    ReportExpression re;
    re.label.set("1");
    re.at_line = 1;
    re.offset = 0;
    re.expression = coded("NAME");
    re.heading = coded("\"Name\"");
    re.align = 'L';
    re.width = 20;
    re.print_total = 1;
    re.permission = ".T.";
    re.permitted = 1;
    re.font = font("Arial", 52);
    re.accumulators = 8;
    re.last_decimals = 2;
    re.reserved_92[0] = 1;
    r.expressions = {re};
    r.headlines = {h};
    env.reports.push_back(r);

    FunctionRecord f;
    f.name.set("Square");
    f.argument_count = 1;
    f.text = coded("{PARAMETERS(X); X * X}");
    f.runnable = 0;
    // The last byte of the area is set, so that an area copied too short is noticed.
    f.zero[15] = 1;
    FunctionRecord f2;
    f2.name.set("HELLO");
    f2.runnable = 1;
    env.functions = {f, f2};
    return env;
}

// What an environment looks like once it has been through a file.
Environment as_loaded(Environment env) {
    // The argument is a copy, so the caller's environment keeps its code and run objects and can
    // be compared or used again afterwards.
    clear_run_objects(env);
    return env;
}

// Encodes and expects success. Being a function with a result, it cannot use an ASSERT, so after a
// failure it still returns whatever is in the buffer.
Bytes encode(const Environment &env) {
    Bytes out;
    EXPECT_TRUE(envfile::encode_environment(env, out));
    return out;
}

// The length of a file of env up to the end of its databases.
size_t databases_end(Environment env) {
    // With reports and functions cleared, the file ends in their two zero counts of two bytes
    // each. Taking off these 4 bytes gives the offset just behind the last database.
    env.reports.clear();
    env.functions.clear();
    return encode(env).size() - 4;
}

// ----- the model ---------------------------------------------------------

TEST(EnvironmentModel, EditCopiesDropCodeAndRunObjectsOnly) {
    // The bare form, with its code and run objects cleared, serves as the measure for the copy
    // functions: each copied list must equal the matching list there.
    const Environment env = rich_environment();
    const Environment bare = as_loaded(env);

    DatabaseList dbs = copy_database_list(env.databases);
    // The copy keeps the browse window as it stands; everything else run
    // related is gone, everything defined is there.
    EXPECT_EQ(dbs[0].browse_window, 12);
    // The window handle is the one run field that the copy keeps, so it is set to 0 before the
    // comparison with the bare list, where it has been cleared.
    dbs[0].browse_window = 0;
    EXPECT_EQ(dbs, bare.databases);
    EXPECT_EQ(copy_dialog_list(env.dialogs), bare.dialogs);
    EXPECT_EQ(copy_total_list(env.totals), bare.totals);
    EXPECT_EQ(copy_report_list(env.reports), bare.reports);
    EXPECT_EQ(copy_function_list(env.functions), bare.functions);
    EXPECT_EQ(copy_controls(env.dialogs[0].controls), bare.dialogs[0].controls);
    EXPECT_EQ(copy_total_groups(env.totals[0].groups), bare.totals[0].groups);
    EXPECT_EQ(copy_total_expressions(env.totals[0].expressions), bare.totals[0].expressions);
    EXPECT_EQ(copy_headlines(env.totals[0].headlines), bare.totals[0].headlines);
    EXPECT_EQ(copy_report_groups(env.reports[0].groups), bare.reports[0].groups);
    EXPECT_EQ(copy_report_expressions(env.reports[0].expressions), bare.reports[0].expressions);
    // The original is not touched by making or editing a copy.
    dbs[0].columns[0].expression.text = "CHANGED";
    EXPECT_EQ(env.databases[0].columns[0].expression.text, std::optional<std::string>("NAME"));
    // Making the copies must not have stripped the original: its filter still has code and its
    // total still has font object 40.
    EXPECT_FALSE(env.databases[0].filter.code.empty());
    EXPECT_EQ(env.totals[0].font.font_object, 40);
}

TEST(EnvironmentModel, ChangingTextsAndDatabasesDropsStaleCode) {
    Environment env = rich_environment();
    CompiledText &filter = env.databases[0].filter;
    // Code belongs to one particular text, so setting a text has to drop it. Setting no text at
    // all, as for the function below, drops both.
    set_text(filter, "AGE > 40");
    EXPECT_EQ(filter.text, std::optional<std::string>("AGE > 40"));
    EXPECT_TRUE(filter.code.empty());
    set_text(env.functions[0].text, std::nullopt);
    EXPECT_FALSE(env.functions[0].text.text);
    EXPECT_TRUE(env.functions[0].text.code.empty());

    // A new database list: the definitions' code was made against the old
    // one, their texts and fonts stay.
    DatabaseList list = copy_database_list(env.databases);
    // The list to install differs from the current one in length and in the first filter, so that
    // the equality check after it proves a real exchange. The new filter's code must survive,
    // since only the definitions outside the list lose theirs.
    list.pop_back();
    list[0].filter = coded("NEW");
    install_database_list(env, list);
    EXPECT_EQ(env.databases, list);
    EXPECT_TRUE(env.dialogs[0].on_entry.code.empty());
    EXPECT_TRUE(env.dialogs[0].controls[1].validation.code.empty());
    EXPECT_TRUE(env.totals[0].groups[0].filter.code.empty());
    EXPECT_TRUE(env.totals[0].expressions[0].sub2.code.empty());
    EXPECT_TRUE(env.totals[0].headlines[0].text.code.empty());
    EXPECT_TRUE(env.reports[0].expressions[0].heading.code.empty());
    EXPECT_TRUE(env.functions[1].text.code.empty());
    EXPECT_EQ(env.totals[0].groups[0].filter.text, std::optional<std::string>("QTTY > 0"));
    // Fonts do not depend on the databases, so the object made for the total is still in place,
    // unlike after a load.
    EXPECT_EQ(env.totals[0].font.font_object, 40);
}

TEST(EnvironmentModel, FreeingAndDiscarding) {
    Environment env = rich_environment();
    DatabaseEntry &d = env.databases[0];
    // Empties the lists, the filter and the font object of the entry but leaves its names, so the
    // entry can still be identified.
    free_database_entry(d);
    EXPECT_TRUE(d.indexes.empty());
    EXPECT_TRUE(d.relations.empty());
    EXPECT_TRUE(d.columns.empty());
    EXPECT_TRUE(d.chain.empty());
    EXPECT_EQ(d.filter, CompiledText());
    EXPECT_EQ(d.font_object, 0);
    EXPECT_EQ(d.alias.str(), "CLIENT");  // the entry itself stays

    // The home directory is given a value first, so that the comparison with a fresh environment
    // also proves that it was reset.
    env.home.set("/data");
    discard_environment(env);
    EXPECT_EQ(env, Environment());
}

// ----- layouts -----------------------------------------------------------

// The offsets of the non-zero bytes of an image.
std::vector<size_t> set_offsets(const Bytes &img) {
    // Gives the positions of the bytes that are not zero. Since an empty record encodes to zeros,
    // these are exactly the bytes that one changed field has written.
    std::vector<size_t> out;
    for (size_t i = 0; i < img.size(); ++i)
        if (img[i])
            out.push_back(i);
    return out;
}

// For a list of one element: the record then holds two non-zero bytes, a count and a mark that the
// list is there.
std::vector<size_t> both(size_t a, size_t b) { return {a, b}; }

// The n offsets from at on, for a field that fills all its bytes.
std::vector<size_t> span(size_t at, size_t n) {
    std::vector<size_t> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(at + i);
    return out;
}

// One field of a record: the bytes it must occupy in the image once
// `set` has given it a value whose every byte is non-zero.  A text word
// occupies its low byte (it is written as 1); compiled code and the
// objects of the run occupy nothing.
template <typename R>
struct Field {
    // The complete set of offsets, in ascending order. An empty set says that the field must leave
    // no trace in the file.
    std::vector<size_t> bytes;
    // Changes one field, or several that must leave no trace together.
    std::function<void(R &)> set;
};
// clang-format off
#define FIELD(where, ...) {where, [](auto &r) { __VA_ARGS__; }}
// Both bytes are non-zero, so the width of a field can be seen: had it been written as a single
// byte, one offset would be missing.
constexpr int16_t k16 = 0x5A5A;
constexpr int32_t k32 = 0x5A5A5A5A;

template <typename R>
void expect_layout(const char *record, size_t size, const std::vector<Field<R>> &fields) {
    SCOPED_TRACE(record);
    // An empty record must come out as zeros of the full size. The comparisons below rest on this,
    // because a byte set by default would turn up in each of them.
    EXPECT_EQ(envfile::encode_record(R{}), Bytes(size, 0));
    for (size_t i = 0; i < fields.size(); ++i) {
        // A new record for each field keeps the fields apart, so a wrong offset is reported under
        // the number of the field that caused it.
        R r;
        fields[i].set(r);
        const Bytes img = envfile::encode_record(r);
        ASSERT_EQ(img.size(), size);
        // The full sets are compared, so a field written at the right place and also somewhere
        // else fails as well.
        EXPECT_EQ(set_offsets(img), fields[i].bytes) << "field number " << i;
    }
}

TEST(EnvironmentLayout, EveryFieldSitsAtItsOffset) {
    // Fixed texts are set to one letter and so show only where they begin; the start of the next
    // field limits their length. The table name at 2 and the alias at 66 leave 64 bytes for the
    // name. Code, font object, browse window and snapshots have room in the record but stay zero
    // there.
    expect_layout<DatabaseEntry>("DatabaseEntry", 847, {
        FIELD(span(0, 2), r.area = k16),
        FIELD({2}, r.table.set("Z")),
        FIELD({66}, r.alias.set("Z")),
        FIELD(span(99, 2), r.main = k16),
        FIELD({101}, r.caption.set("Z")),
        FIELD(both(165, 167), r.indexes.resize(1)),
        FIELD(both(169, 171), r.relations.resize(1)),
        FIELD(both(173, 175), r.columns.resize(1)),
        FIELD({177}, r.filter.text = ""),
        FIELD({}, r.filter.code = {1, 2}),
        FIELD({}, r.font_object = k16),
        FIELD({183}, r.font_face.set("Z")),
        FIELD(span(215, 2), r.font_size = k16),
        FIELD(span(217, 2), r.font_style = k16),
        FIELD({}, r.browse_window = k16),
        FIELD(span(221, 4), r.record_count = k32),
        FIELD(span(225, 2), r.row_height = k16),
        FIELD(span(227, 2), r.char_width = k16),
        FIELD(span(229, 2), r.heading_height = k16),
        FIELD(span(231, 2), r.vscroll_shown = k16),
        FIELD(span(233, 2), r.columns_width = k16),
        FIELD(span(235, 2), r.window_width = k16),
        FIELD(span(237, 2), r.rows_fit = k16),
        FIELD(span(239, 2), r.hscroll = k16),
        FIELD(span(241, 4), r.rows[0] = k32),
        FIELD(span(749, 4), r.rows[127] = k32),
        FIELD(span(753, 2), r.current_row = k16),
        FIELD(span(755, 2), r.highlighted_row = k16),
        FIELD(span(757, 2), r.rows_filled = k16),
        FIELD(both(759, 761), r.chain.resize(1)),
        FIELD(span(763, 2), r.last_client_height = k16),
        FIELD(span(765, 2), r.first_column = k16),
        FIELD(span(767, 2), r.first_column_x = k16),
        FIELD(span(769, 4), r.reserved_769.fill(0x5A)),
        FIELD({}, r.snapshot_context = k16; r.snapshot_bitmap = k16),
        FIELD({777}, r.after_open = ""),
        FIELD({779}, r.delete_permission = ""),
        FIELD({781}, r.recall_permission = ""),
        FIELD({783}, r.key_dialog.set("Z")),
        FIELD(span(815, 2), r.key_dialog_disabled = k16),
        FIELD(span(817, 30), r.reserved_817.fill(0x5A)),
    });
    expect_layout<IndexEntry>("IndexEntry", 320, {
        FIELD({0}, r.file_name.set("Z")),
        FIELD({64}, r.key.set("Z")),
    });
    // The expression takes 256 bytes and the alias 33, which brings the database number to 289 and
    // the disabled word to 291.
    expect_layout<RelationEntry>("RelationEntry", 293, {
        FIELD({0}, r.expression.set("Z")),
        FIELD({256}, r.target_alias.set("Z")),
        FIELD(span(289, 2), r.target_database = k16),
        FIELD(span(291, 2), r.disabled = k16),
    });
    // The two text words come first and the places for their code after them, in 4 to 7, which is
    // why the width starts at 8.
    expect_layout<ColumnEntry>("ColumnEntry", 19, {
        FIELD({0}, r.expression.text = ""),
        FIELD({2}, r.heading.text = ""),
        FIELD({}, r.expression.code = {1}; r.heading.code = {1}),
        FIELD(span(8, 2), r.width = k16),
        FIELD(span(10, 2), r.display_width = k16),
        FIELD(span(12, 2), r.data_length = k16),
        FIELD(span(14, 2), r.heading_length = k16),
        FIELD({16}, r.alignment = 'Z'),
        FIELD(span(17, 2), r.disabled = k16),
    });
    expect_layout<DialogChainEntry>("DialogChainEntry", 38, {
        FIELD({0}, r.dialog.set("Z")),
        FIELD({32}, r.permission.text = ""),
        FIELD({}, r.permission.code = {1}),
        FIELD({36}, r.shown = 0x5A),
        FIELD({37}, r.disabled = 0x5A),
    });
    // The marks for the controls are neighbours at 108 and 109, so the number of controls is one
    // byte wide here. That is the reason a dialog cannot be written with more than 255 controls.
    // The lists of a database have a whole word for it, with marks at 165 and 167.
    expect_layout<DialogRecord>("DialogRecord", 127, {
        FIELD({0}, r.name.set("Z")),
        FIELD(span(32, 4), r.style = k32),
        FIELD(span(36, 2), r.x = k16),
        FIELD(span(38, 2), r.y = k16),
        FIELD(span(40, 2), r.width = k16),
        FIELD(span(42, 2), r.height = k16),
        FIELD({44}, r.title.set("Z")),
        FIELD(both(108, 109), r.controls.resize(1)),
        FIELD({111}, r.on_entry.text = ""),
        FIELD({115}, r.on_ok.text = ""),
        FIELD({119}, r.on_cancel.text = ""),
        FIELD({123}, r.post_scriptum.text = ""),
        FIELD({}, r.on_entry.code = {1}; r.post_scriptum.code = {1}),
    });
    // The content word at 90 has no place for code behind it and ends the record at 92, while the
    // two compiled texts at 16 and 20 take 4 bytes each.
    expect_layout<ControlRecord>("ControlRecord", 92, {
        FIELD(span(0, 2), r.x = k16),
        FIELD(span(2, 2), r.y = k16),
        FIELD(span(4, 2), r.width = k16),
        FIELD(span(6, 2), r.height = k16),
        FIELD(span(8, 2), r.id = k16),
        FIELD(span(10, 4), r.style = k32),
        FIELD({14}, r.control_class = 0x5A),
        FIELD({15}, r.value_is_expression = 0x5A),
        FIELD({16}, r.value_from.text = ""),
        FIELD({20}, r.validation.text = ""),
        FIELD({}, r.value_from.code = {1}; r.validation.code = {1}),
        FIELD({24}, r.required = 0x5A),
        FIELD({25}, r.is_protected = 0x5A),
        FIELD({26}, r.field_alias.set("Z")),
        FIELD({58}, r.field_name.set("Z")),
        FIELD({90}, r.content = ""),
    });
    expect_layout<FunctionRecord>("FunctionRecord", 56, {
        FIELD({0}, r.name.set("Z")),
        FIELD(span(32, 2), r.argument_count = k16),
        FIELD({34}, r.text.text = ""),
        FIELD({}, r.text.code = {1}),
        FIELD(span(38, 2), r.runnable = k16),
        FIELD(span(40, 16), r.zero.fill(0x5A)),
    });
    // The font record is checked whole inside the headline (at 29) and
    // located by its face in every other record.
    expect_layout<Headline>("Headline", 101, {
        FIELD({0}, r.text.text = ""),
        FIELD({}, r.text.code = {1}),
        FIELD(span(4, 2), r.at_line = k16),
        FIELD({6}, r.align = 'Z'),
        FIELD({7}, r.from_label.set("Z")),
        FIELD({18}, r.to_label.set("Z")),
        FIELD(span(29, 2), r.font.left = k16),
        FIELD(span(31, 2), r.font.char_width = k16),
        FIELD(span(33, 2), r.font.column_width = k16),
        FIELD(span(35, 2), r.font.line_height = k16),
        FIELD(span(37, 2), r.font.output_reserved = k16),
        FIELD({39}, r.font.face.set("Z")),
        FIELD({}, r.font.font_object = k16; r.font.font_in_use = k16),
        FIELD(span(73, 2), r.font.point_size = k16),
        FIELD(span(75, 2), r.font.style = k16),
        FIELD(span(79, 2), r.font.printer_line_height = k16),
        FIELD(span(81, 2), r.font.printer_char_width = k16),
        FIELD(span(83, 2), r.font.reserved.fill(0x5A)),
        FIELD(span(85, 16), r.reserved.fill(0x5A)),
    });
    // The face at 211 puts the font at 201, and 201 + 56 = 257 is where the preview word follows.
    // Three lists lie side by side with their line counts, each list again marked by two words.
    expect_layout<TotalDefinition>("TotalDefinition", 322, {
        FIELD({0}, r.name.set("Z")),
        FIELD({64}, r.description = ""),
        FIELD({66}, r.alias.set("Z")),
        FIELD(span(99, 2), r.area = k16),
        FIELD({101}, r.top.text = ""),
        FIELD({105}, r.skip.text = ""),
        FIELD({109}, r.end.text = ""),
        FIELD({}, r.top.code = {1}; r.skip.code = {1}; r.end.code = {1}),
        FIELD(span(113, 2), r.reserved_113.fill(0x5A)),
        FIELD({115}, r.output.set("Z")),
        FIELD(span(179, 2), r.group_column_width = k16),
        FIELD(both(181, 183), r.groups.resize(1)),
        FIELD(span(185, 2), r.lines_per_row = k16),
        FIELD(both(187, 189), r.expressions.resize(1)),
        FIELD(span(191, 2), r.headline_lines = k16),
        FIELD(both(193, 195), r.headlines.resize(1)),
        FIELD({197}, r.preface = ""),
        FIELD({199}, r.wrapup = ""),
        FIELD({211}, r.font.face.set("Z")),
        FIELD(span(257, 2), r.preview = k16),
        FIELD(span(259, 2), r.draft = k16),
        FIELD({261}, r.page_range = 'Z'),
        FIELD(span(262, 2), r.from_page = k16),
        FIELD(span(264, 2), r.to_page = k16),
        FIELD(span(266, 2), r.copies = k16),
        FIELD(span(268, 2), r.label_column_device = k16),
        FIELD(span(270, 2), r.print_total = k16),
        FIELD(span(272, 4), r.run_groups = k32),
        FIELD(span(276, 4), r.run_expressions = k32),
        FIELD(span(280, 4), r.run_headlines = k32),
        FIELD(span(284, 2), r.total_area = k16),
        FIELD(span(286, 4), r.run_environment = k32),
        FIELD(span(290, 2), r.left_margin = k16),
        FIELD(span(292, 2), r.top_margin = k16),
        FIELD(span(294, 2), r.right_margin = k16),
        FIELD(span(296, 2), r.bottom_margin = k16),
        FIELD(span(298, 2), r.print = k16),
        FIELD(span(300, 2), r.build_file = k16),
        FIELD(span(302, 2), r.key_length = k16),
        FIELD(span(304, 2), r.clipboard = k16),
        FIELD(span(306, 16), r.reserved_306.fill(0x5A)),
    });
    // The face at 170 means a font from 160 to 215, directly followed by the border word at 216.
    // Apart from the font's own fields, the run values of a group, such as its start and its
    // counts, do reach the file.
    expect_layout<TotalGroup>("TotalGroup", 232, {
        FIELD(span(0, 2), r.level = k16),
        FIELD({2}, r.label.set("Z")),
        FIELD({13}, r.alias.set("Z")),
        FIELD(span(46, 2), r.area = k16),
        FIELD({48}, r.top.text = ""),
        FIELD({52}, r.skip.text = ""),
        FIELD({56}, r.end.text = ""),
        FIELD({60}, r.group.text = ""),
        FIELD(span(64, 2), r.label_field = k16),
        FIELD({66}, r.heading.text = ""),
        FIELD(span(70, 2), r.width = k16),
        FIELD(span(72, 2), r.indent = k16),
        FIELD(span(74, 2), r.only_if_more = k16),
        FIELD(span(76, 2), r.eject = k16),
        FIELD(span(78, 2), r.print_result = k16),
        FIELD({80}, r.to_print.text = ""),
        FIELD(span(84, 2), r.blank_below = k16),
        FIELD(span(86, 2), r.blank_above = k16),
        FIELD({88}, r.relation = ""),
        FIELD({90}, r.relation_alias.set("Z")),
        FIELD({123}, r.sort = 'Z'),
        FIELD({124}, r.sort_by = ""),
        FIELD(span(126, 2), r.top_count = k16),
        FIELD(span(128, 18), r.reserved_128.fill(0x5A)),
        FIELD({146}, r.filter.text = ""),
        FIELD({}, r.top.code = {1}; r.group.code = {1}; r.filter.code = {1}),
        FIELD(span(150, 2), r.aggregate = k16),
        FIELD({152}, r.aggregate_label = ""),
        FIELD(span(154, 2), r.leaf = k16),
        FIELD(span(156, 4), r.run_start = k32),
        FIELD({170}, r.font.face.set("Z")),
        FIELD(span(216, 2), r.border = k16),
        FIELD(span(218, 2), r.members_counted = k16),
        FIELD({220}, r.aggregated = 0x5A),
        FIELD(span(221, 11), r.reserved_221.fill(0x5A)),
    });
    // The two operands have their text words side by side at 15 and 17 and their code places after
    // both, unlike the result at 23, where the code place follows its own text.
    expect_layout<TotalExpression>("TotalExpression", 177, {
        FIELD({0}, r.label.set("Z")),
        FIELD(span(11, 2), r.at_line = k16),
        FIELD(span(13, 2), r.offset = k16),
        FIELD({15}, r.sub1.text = ""),
        FIELD({17}, r.sub2.text = ""),
        FIELD({23}, r.result.text = ""),
        FIELD({}, r.sub1.code = {1}; r.sub2.code = {1}; r.result.code = {1}),
        FIELD(span(27, 2), r.result_field = k16),
        FIELD(span(29, 2), r.sub1_field = k16),
        FIELD(span(31, 2), r.sub2_field = k16),
        FIELD({33}, r.heading.text = ""),
        FIELD({37}, r.alias.set("Z")),
        FIELD(span(70, 2), r.area = k16),
        FIELD({72}, r.top.text = ""),
        FIELD({76}, r.skip.text = ""),
        FIELD({80}, r.end.text = ""),
        FIELD({84}, r.print_mode = 'Z'),
        FIELD({85}, r.raw_group.set("Z")),
        FIELD({96}, r.align = 'Z'),
        FIELD(span(97, 2), r.width = k16),
        FIELD(span(99, 2), r.decimals = k16),
        FIELD({101}, r.permission = ""),
        FIELD(span(103, 2), r.permitted = k16),
        FIELD({115}, r.font.face.set("Z")),
        FIELD(span(161, 16), r.reserved.fill(0x5A)),
    });
    // The font lies from 133 to 188, just before the preview word at 189. The four run fields at
    // 202 to 217 are written as they stand; they are plain numbers in the record.
    expect_layout<ReportDefinition>("ReportDefinition", 260, {
        FIELD({0}, r.name.set("Z")),
        FIELD({64}, r.description = ""),
        FIELD({66}, r.alias.set("Z")),
        FIELD(span(99, 2), r.area = k16),
        FIELD({101}, r.top.text = ""),
        FIELD({105}, r.skip.text = ""),
        FIELD({109}, r.end.text = ""),
        FIELD(both(113, 115), r.groups.resize(1)),
        FIELD(span(117, 2), r.lines_per_record = k16),
        FIELD(both(119, 121), r.expressions.resize(1)),
        FIELD(span(123, 2), r.headline_lines = k16),
        FIELD(both(125, 127), r.headlines.resize(1)),
        FIELD({129}, r.preface = ""),
        FIELD({131}, r.wrapup = ""),
        FIELD({143}, r.font.face.set("Z")),
        FIELD(span(189, 2), r.preview = k16),
        FIELD(span(191, 2), r.draft = k16),
        FIELD({193}, r.page_range = 'Z'),
        FIELD(span(194, 2), r.from_page = k16),
        FIELD(span(196, 2), r.to_page = k16),
        FIELD(span(198, 2), r.copies = k16),
        FIELD(span(200, 2), r.print_total = k16),
        FIELD(span(202, 4), r.run_groups = k32),
        FIELD(span(206, 4), r.run_expressions = k32),
        FIELD(span(210, 4), r.run_headlines = k32),
        FIELD(span(214, 4), r.run_environment = k32),
        FIELD(span(218, 2), r.left_margin = k16),
        FIELD(span(220, 2), r.top_margin = k16),
        FIELD(span(222, 2), r.right_margin = k16),
        FIELD(span(224, 2), r.bottom_margin = k16),
        FIELD(span(226, 2), r.border = k16),
        FIELD(span(228, 2), r.any_sum = k16),
        FIELD({230}, r.total_label = ""),
        FIELD(span(232, 2), r.summary_only = k16),
        FIELD(span(234, 2), r.clipboard = k16),
        FIELD(span(236, 24), r.reserved_236.fill(0x5A)),
    });
    // With the face at 88 the font runs from 78 to 133, and the reserved bytes fill the record up
    // to 166.
    expect_layout<ReportGroup>("ReportGroup", 166, {
        FIELD({0}, r.label.set("Z")),
        FIELD(span(11, 2), r.break_value = k16),
        FIELD(span(13, 2), r.broke = k16),
        FIELD(span(15, 43), r.reserved_15.fill(0x5A)),
        FIELD({58}, r.break_expr.text = ""),
        FIELD({62}, r.to_print.text = ""),
        FIELD({66}, r.subtotal.text = ""),
        FIELD({}, r.break_expr.code = {1}; r.subtotal.code = {1}),
        FIELD(span(70, 2), r.indent = k16),
        FIELD(span(72, 2), r.eject = k16),
        FIELD(span(74, 2), r.blank_below = k16),
        FIELD(span(76, 2), r.blank_above = k16),
        FIELD({88}, r.font.face.set("Z")),
        FIELD(span(134, 32), r.reserved_134.fill(0x5A)),
    });
    // The font runs from 32 to 87. The accumulator and decimals words behind it are kept in the
    // file although they belong to a run.
    expect_layout<ReportExpression>("ReportExpression", 120, {
        FIELD({0}, r.label.set("Z")),
        FIELD(span(11, 2), r.at_line = k16),
        FIELD(span(13, 2), r.offset = k16),
        FIELD({15}, r.expression.text = ""),
        FIELD({19}, r.heading.text = ""),
        FIELD({}, r.expression.code = {1}; r.heading.code = {1}),
        FIELD({23}, r.align = 'Z'),
        FIELD(span(24, 2), r.width = k16),
        FIELD(span(26, 2), r.print_total = k16),
        FIELD({28}, r.permission = ""),
        FIELD(span(30, 2), r.permitted = k16),
        FIELD({42}, r.font.face.set("Z")),
        FIELD(span(88, 2), r.accumulators = k16),
        FIELD(span(90, 2), r.last_decimals = k16),
        FIELD(span(92, 28), r.reserved_92.fill(0x5A)),
    });
}
#undef FIELD

// ----- whole files in memory -------------------------------------------

// clang-format on
TEST(EnvironmentBytes, OneDatabaseMakesThe1026ByteExample) {
    Environment env;
    env.databases.push_back(plain_database());
    const Bytes file = encode(env);
    // The length adds up as 33 for the signature, 4 for the version, 128 for the home directory
    // and 10 for counts and lengths, which is 175, then 847 for the database and 4 for the two
    // closing counts: 1026.
    ASSERT_EQ(file.size(), 1026u);

    // The signature is 33 bytes, 32 visible characters and the end mark 0x1A.
    Bytes expected(envfile::kSignature, envfile::kSignature + 33);
    EXPECT_EQ(expected.back(), 0x1A);
    for (uint8_t b : {0, 0, 2, 0})  // version words 0 and 2
        expected.push_back(b);
    expected.insert(expected.end(), 128, 0);          // home directory
    for (uint8_t b : {0, 0, 0, 0, 0, 0, 0, 0, 1, 0})  // dialogs, totals, two lengths, one database
        expected.push_back(b);
    const Bytes entry = envfile::encode_record(env.databases[0]);
    expected.insert(expected.end(), entry.begin(), entry.end());
    for (uint8_t b : {0, 0, 0, 0})  // reports, functions
        expected.push_back(b);
    EXPECT_EQ(file, expected);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(file.data()), 32), "Tessary for Windows Version 1.00");
    // The first database starts at 175, so adding a field's offset in the record gives its place
    // in the file: 2 for the table, 66 for the alias and 99 for the main flag.
    EXPECT_EQ(chars_at(file, 175 + 2), "CLIENT.DBF");
    EXPECT_EQ(chars_at(file, 175 + 66), "CLIENT");
    EXPECT_EQ(u16_at(file, 175 + 99), 1);
}

// The whole file spelled out section by section, record images and texts
// in the order the file layout gives, each text named after its word.
TEST(EnvironmentBytes, SectionsRecordsAndTextsComeInFileOrder) {
    // The expected bytes are put together by hand. Each text carries the offset of its word in the
    // record, so a swapped pair can be read straight off the mismatch. Only the record images come
    // from encode_record, whose layout is checked field by field above.
    Environment env;
    DialogRecord dlg;
    dlg.on_entry.text = "D111";
    dlg.on_ok.text = "D115";
    dlg.on_cancel.text = "D119";
    dlg.post_scriptum.text = "D123";
    // Two controls are needed to tell apart the two possible orders, all images before all texts
    // or each image followed by its own texts.
    for (const char *c : {"C1", "C2"}) {
        ControlRecord ctl;
        ctl.value_from.text = std::string(c) + ".16";
        ctl.validation.text = std::string(c) + ".20";
        ctl.content = std::string(c) + ".90";
        dlg.controls.push_back(ctl);
    }
    env.dialogs = {dlg, DialogRecord{}};

    TotalDefinition tot;
    tot.description = "T64";
    tot.top.text = "T101";
    tot.skip.text = "T105";
    tot.end.text = "T109";
    tot.preface = "T197";
    tot.wrapup = "T199";
    for (const char *g : {"G1", "G2"}) {
        TotalGroup grp;
        const std::string p = g;
        grp.top.text = p + ".48";
        grp.skip.text = p + ".52";
        grp.end.text = p + ".56";
        grp.group.text = p + ".60";
        grp.heading.text = p + ".66";
        grp.to_print.text = p + ".80";
        grp.relation = p + ".88";
        grp.sort_by = p + ".124";
        grp.filter.text = p + ".146";
        grp.aggregate_label = p + ".152";
        tot.groups.push_back(grp);
    }
    TotalExpression tex;
    tex.sub1.text = "E.15";
    tex.sub2.text = "E.17";
    tex.result.text = "E.23";
    tex.heading.text = "E.33";
    tex.top.text = "E.72";
    tex.skip.text = "E.76";
    tex.end.text = "E.80";
    tex.permission = "E.101";
    tot.expressions = {tex};
    Headline head;
    head.text.text = "H.0";
    tot.headlines = {head};
    env.totals = {tot};
    env.preface = "PREFACE";
    env.wrapup = "WRAPUP";

    // The lists hold at least one element each, and there is a second database with a filter only,
    // to show where the attachments of the first one end.
    DatabaseEntry db = plain_database();
    db.indexes.resize(1);
    db.indexes[0].file_name.set("I.NTX");
    db.relations.resize(1);
    db.relations[0].target_alias.set("R");
    db.filter.text = "F177";
    for (const char *c : {"X1", "X2"}) {
        ColumnEntry col;
        col.expression.text = std::string(c) + ".0";
        col.heading.text = std::string(c) + ".2";
        db.columns.push_back(col);
    }
    DialogChainEntry chain;
    chain.permission.text = "K.32";
    db.chain = {chain};
    db.after_open = "A777";
    db.delete_permission = "A779";
    db.recall_permission = "A781";
    DatabaseEntry db2 = plain_database();
    db2.filter.text = "F2.177";
    env.databases = {db, db2};

    ReportDefinition rep;
    rep.description = "R64";
    rep.top.text = "R101";
    rep.skip.text = "R105";
    rep.end.text = "R109";
    rep.preface = "R129";
    rep.wrapup = "R131";
    rep.total_label = "R230";
    ReportGroup rg;
    rg.break_expr.text = "RG.58";
    rg.to_print.text = "RG.62";
    rg.subtotal.text = "RG.66";
    rep.groups = {rg};
    ReportExpression rex;
    rex.expression.text = "RE.15";
    rex.heading.text = "RE.19";
    rex.permission = "RE.28";
    rep.expressions = {rex};
    Headline rhead;
    rhead.text.text = "RH.0";
    rep.headlines = {rhead};
    env.reports = {rep};
    FunctionRecord fn;
    fn.text.text = "FN.34";
    env.functions = {fn};

    Bytes x;
    auto word = [&](uint16_t v) {
        x.push_back(static_cast<uint8_t>(v));
        x.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto image = [&](const Bytes &b) { x.insert(x.end(), b.begin(), b.end()); };
    // A text is a length word and then its characters, without a closing NUL.
    auto text = [&](const std::string &t) {
        word(static_cast<uint16_t>(t.size()));
        x.insert(x.end(), t.begin(), t.end());
    };
    auto texts = [&](std::initializer_list<const char *> list) {
        for (const char *t : list)
            text(t);
    };
    x.assign(envfile::kSignature, envfile::kSignature + 33);
    word(0);
    word(2);
    x.insert(x.end(), 128, 0);
    // The count comes first, then the images of both dialogs, and only then what hangs on the
    // first one. The second dialog has no texts or controls and adds nothing after its image: an
    // absent text leaves not even a length word.
    word(2);
    image(envfile::encode_record(env.dialogs[0]));
    image(envfile::encode_record(env.dialogs[1]));
    texts({"D111", "D115", "D119", "D123"});
    image(envfile::encode_record(dlg.controls[0]));
    image(envfile::encode_record(dlg.controls[1]));
    texts({"C1.16", "C1.20", "C1.90", "C2.16", "C2.20", "C2.90"});
    word(1);
    image(envfile::encode_record(tot));
    texts({"T64", "T101", "T105", "T109", "T197", "T199"});
    image(envfile::encode_record(tot.groups[0]));
    image(envfile::encode_record(tot.groups[1]));
    // The groups' texts follow the images of all groups, group by group and by rising offset
    // inside each group.
    for (const char *g : {"G1", "G2"})
        for (const char *w : {".48", ".52", ".56", ".60", ".66", ".80", ".88", ".124", ".146", ".152"})
            text(std::string(g) + w);
    image(envfile::encode_record(tex));
    texts({"E.15", "E.17", "E.23", "E.33", "E.72", "E.76", "E.80", "E.101"});
    image(envfile::encode_record(head));
    // The environment's preface and wrap-up come after the last total. No record holds a mark for
    // them, so their length words are written in any case, as zeros when there is no text.
    texts({"H.0", "PREFACE", "WRAPUP"});
    word(2);
    image(envfile::encode_record(db));
    image(envfile::encode_record(db2));
    // Behind the images of both databases come the first one's indexes and relations, its filter,
    // the columns with their texts, the dialog chain with its permission, and last the three texts
    // for opening, deleting and recalling.
    image(envfile::encode_record(db.indexes[0]));
    image(envfile::encode_record(db.relations[0]));
    text("F177");
    image(envfile::encode_record(db.columns[0]));
    image(envfile::encode_record(db.columns[1]));
    texts({"X1.0", "X1.2", "X2.0", "X2.2"});
    image(envfile::encode_record(chain));
    // The second database's filter directly follows the first one's last text.
    texts({"K.32", "A777", "A779", "A781", "F2.177"});
    word(1);
    image(envfile::encode_record(rep));
    texts({"R64", "R101", "R105", "R109", "R129", "R131", "R230"});
    image(envfile::encode_record(rg));
    texts({"RG.58", "RG.62", "RG.66"});
    image(envfile::encode_record(rex));
    texts({"RE.15", "RE.19", "RE.28"});
    image(envfile::encode_record(rhead));
    text("RH.0");
    word(1);
    image(envfile::encode_record(fn));
    text("FN.34");

    EXPECT_EQ(encode(env), x);
    Environment loaded;
    ASSERT_EQ(envfile::decode_environment(x.data(), x.size(), loaded), envfile::DecodeResult::kOk);
    // No code or run object was set here, so the loaded environment can be compared with the
    // original as it is, without clearing anything first.
    EXPECT_EQ(loaded, env);
}

TEST(EnvironmentBytes, SaveLoadSaveGivesTheSameBytesAndEveryField) {
    const Environment env = rich_environment();
    const Bytes first = encode(env);
    Environment loaded;
    ASSERT_EQ(envfile::decode_environment(first.data(), first.size(), loaded), envfile::DecodeResult::kOk);
    // Equal bytes alone would not reveal a field that the writer leaves out, and equal structures
    // alone would not reveal unstable output, so both are compared.
    EXPECT_EQ(encode(loaded), first);
    EXPECT_EQ(loaded, as_loaded(env));

    // What the loader must clear, and what it must keep although it is
    // run state.
    const DatabaseEntry &d = loaded.databases[0];
    EXPECT_TRUE(d.filter.code.empty());
    EXPECT_EQ(d.font_object, 0);
    EXPECT_EQ(d.browse_window, 0);
    EXPECT_EQ(d.snapshot_context, 0);
    EXPECT_EQ(d.snapshot_bitmap, 0);
    EXPECT_EQ(d.area, 4);
    EXPECT_EQ(d.rows[0], 17);
    EXPECT_EQ(d.table.bytes[50], '~');
    EXPECT_EQ(loaded.totals[0].font.font_object, 0);
    EXPECT_EQ(loaded.totals[0].font.point_size, 12);
    EXPECT_TRUE(loaded.dialogs[0].controls[1].value_from.code.empty());
    // Empty but present texts stay present; absent ones stay absent.
    EXPECT_EQ(d.columns[1].heading.text, std::optional<std::string>(""));
    EXPECT_EQ(d.columns[2].heading.text, std::nullopt);
    EXPECT_EQ(d.delete_permission, std::optional<std::string>(""));
    // Mandatory texts know no empty text.
    Environment no_texts = env;
    // These two texts have only a length in the file. An empty one is written as length 0, which
    // also stands for absent, so it comes back as absent.
    no_texts.preface = "";
    Environment back;
    const Bytes b = encode(no_texts);
    ASSERT_EQ(envfile::decode_environment(b.data(), b.size(), back), envfile::DecodeResult::kOk);
    EXPECT_EQ(back.preface, std::nullopt);
    EXPECT_EQ(back.wrapup, std::optional<std::string>("WRAPUP()"));
}

TEST(EnvironmentBytes, OlderVersionReadsDatabasesIn777Bytes) {
    // The same environment as this program writes it, with the database
    // entries cut to the older layout and other version words.
    Environment env;
    DatabaseEntry d = plain_database();
    d.indexes.resize(1);
    d.indexes[0].file_name.set("CLNAME.NTX");
    d.filter = coded("AGE > 3");
    d.rows[0] = 12;
    d.current_row = 3;
    DatabaseEntry d2 = plain_database();
    d2.alias.set("OTHER");
    env.databases = {d, d2};
    FunctionRecord f;
    f.name.set("F");
    env.functions = {f};

    // The file is put together from a modern one without databases, which supplies the parts
    // before and after them.
    Environment without = env;
    without.databases.clear();
    const Bytes modern = encode(without);
    // The offset of the database count: 33 signature, 4 version, 128 home directory, then four
    // empty words for dialogs, totals, preface and wrap-up, together 173.
    const size_t db_at = 33 + 4 + 128 + 2 + 2 + 2 + 2;
    Bytes old(modern.begin(), modern.begin() + static_cast<long>(db_at));
    old[33] = 1;  // version 1, 0
    old[35] = 0;
    old.push_back(2);
    old.push_back(0);
    for (const DatabaseEntry &e : env.databases) {
        Bytes img = envfile::encode_record(e);
        // Only the first 777 bytes of each entry are taken. The layout above has the three late
        // texts and the key dialog from 777 on, so in this older form there is no trace of them.
        old.insert(old.end(), img.begin(), img.begin() + 777);
    }
    const Bytes index = envfile::encode_record(d.indexes[0]);
    old.insert(old.end(), index.begin(), index.end());
    // The length word 7, low byte first, and then the seven characters of the filter. The compiled
    // code is not in the file, so the expected environment has it cleared.
    for (uint8_t b : {7, 0, 65, 71, 69, 32, 62, 32, 51})  // "AGE > 3"
        old.push_back(b);
    // The modern file's own database count of zero is two bytes long and is skipped, because the
    // count of 2 was already added by hand.
    old.insert(old.end(), modern.begin() + static_cast<long>(db_at) + 2, modern.end());

    Environment loaded;
    ASSERT_EQ(envfile::decode_environment(old.data(), old.size(), loaded), envfile::DecodeResult::kOk);
    EXPECT_EQ(loaded, as_loaded(env));
    EXPECT_EQ(loaded.databases[1].alias.str(), "OTHER");
    EXPECT_FALSE(loaded.databases[0].after_open);
    EXPECT_TRUE(loaded.databases[0].key_dialog.empty());

    // Whatever an older file carried past byte 777 of an entry is not
    // looked at: the entry is zero from there.
    DatabaseEntry stale = plain_database();
    stale.after_open = "IGNORED";
    stale.key_dialog.set("IGNORED");
    Environment one;
    one.databases = {stale};
    Bytes b = encode(one);
    // The current version words are 0 and 2. Changing the first one is enough to have the entries
    // read in the shorter form.
    b[33] = 9;
    // Cuts bytes 777 to 846 out of the entry that starts at 175.
    b.erase(b.begin() + 175 + 777, b.begin() + 175 + 847);
    // The text is 2 length bytes and 7 characters, 9 in all, and lies just before the 4 bytes of
    // the closing counts. It has to go too, since nothing in the shortened entry announces it any
    // more and it would be read as the report count.
    b.erase(b.end() - 4 - 9, b.end() - 4);  // the after-opening text
    ASSERT_EQ(envfile::decode_environment(b.data(), b.size(), loaded), envfile::DecodeResult::kOk);
    EXPECT_FALSE(loaded.databases[0].after_open);
    EXPECT_TRUE(loaded.databases[0].key_dialog.empty());
}

TEST(EnvironmentBytes, FileEndingAfterTheDatabasesHasNoReportsOrFunctions) {
    const Environment env = rich_environment();
    const Bytes full = encode(env);
    const size_t end = databases_end(env);
    Environment loaded;
    // Only the bytes up to the last database are handed over. The end of the data at precisely
    // this place is accepted, and the two missing lists are taken as empty.
    ASSERT_EQ(envfile::decode_environment(full.data(), end, loaded), envfile::DecodeResult::kOk);
    Environment expected = as_loaded(env);
    expected.reports.clear();
    expected.functions.clear();
    EXPECT_EQ(loaded, expected);
}

TEST(EnvironmentBytes, EveryOtherEarlyEndAndEveryForeignSignatureIsRefused) {
    const Environment env = rich_environment();
    const Bytes full = encode(env);
    const size_t db_end = databases_end(env);
    // The output starts as a fully filled environment, so a loader that changed even one field
    // before it gave up would be caught.
    const Environment sentinel = as_loaded(rich_environment());
    // Tries each shorter length. The one left out is the end of the databases, which is a valid
    // file.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        if (cut == db_end)
            continue;
        Environment out = sentinel;
        const auto result = envfile::decode_environment(full.data(), cut, out);
        ASSERT_NE(result, envfile::DecodeResult::kOk) << "cut at " << cut;
        // Fewer than 33 bytes cannot hold the signature, so they count as a foreign file. From 33
        // on the signature is complete and the failure is put down to damage.
        EXPECT_EQ(result, cut < 33 ? envfile::DecodeResult::kBadSignature : envfile::DecodeResult::kCorrupt);
        ASSERT_EQ(out, sentinel) << "cut at " << cut;
    }
    // The first byte, one inside, the last visible character and the end mark at 32. Flipping a
    // single bit in any of these must be enough to refuse the file.
    for (size_t at : {0u, 8u, 31u, 32u}) {
        Bytes b = full;
        b[at] ^= 0x20;
        Environment out = sentinel;
        EXPECT_EQ(envfile::decode_environment(b.data(), b.size(), out), envfile::DecodeResult::kBadSignature);
        EXPECT_EQ(out, sentinel);
    }
}

TEST(EnvironmentBytes, WhatTheFileCannotHoldIsNotWritten) {
    Environment env;
    DialogRecord d;
    // The record has one byte for the number of controls, so 255 is the most it can state and 256
    // would come out as 0.
    d.controls.resize(256);
    env.dialogs = {d};
    // The buffer is given contents beforehand to show that a refused environment leaves it as it
    // was, rather than half written or emptied.
    Bytes out = {1, 2};
    EXPECT_FALSE(envfile::encode_environment(env, out));
    EXPECT_EQ(out, (Bytes{1, 2}));
    env.dialogs[0].controls.resize(255);
    EXPECT_TRUE(envfile::encode_environment(env, out));

    Environment long_text;
    // A length word ends at 65535. One character more would be written as length 0, so the whole
    // environment is refused.
    long_text.preface = std::string(65536, 'x');
    EXPECT_FALSE(envfile::encode_environment(long_text, out));
    long_text.preface = std::string(65535, 'x');
    EXPECT_TRUE(envfile::encode_environment(long_text, out));
}

// Random damage, with a fixed seed so that a failure can be replayed: the
// loader never reads outside what it was given (the sanitizer builds
// watch that), never allocates past what the bytes could fill, and what
// it accepts it writes back to something that loads the same again.
TEST(EnvironmentBytes, RandomBytesNeverBreakTheLoader) {
    std::mt19937 rng(20240611);
    Environment small;
    small.databases.push_back(plain_database());
    // Even rounds start from the rich file and odd rounds from the smallest one. In the small file
    // a random change hits a count or length more often than it does among the many texts of the
    // rich one.
    const std::vector<Bytes> seeds = {encode(rich_environment()), encode(small)};
    // Counts are 16-bit: make them large now and then.
    const uint8_t specials[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    size_t accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes b = seeds[round % seeds.size()];
        // One round in ten keeps only the 37 bytes of signature and version and fills up to 4095
        // more with noise.
        if (round % 10 == 9) {
            // Noise behind a valid signature and version.
            b.resize(37 + rng() % 4096);
            for (size_t i = 37; i < b.size(); ++i)
                b[i] = static_cast<uint8_t>(rng());
        } else {
            const int flips = 1 + static_cast<int>(rng() % 8);
            for (int i = 0; i < flips; ++i) {
                // Damage starts at byte 33. A broken signature would be turned down at once and
                // the round would test nothing further.
                const size_t at = 33 + rng() % (b.size() - 33);
                // Half of the changes take one of the special values, so that counts such as 0xFF
                // in a high byte turn up often enough.
                b[at] = rng() % 2 ? specials[rng() % 5] : static_cast<uint8_t>(rng());
            }
            // About one file in four is also cut short, at any point behind the signature.
            if (rng() % 4 == 0)
                b.resize(33 + rng() % (b.size() - 33));
        }
        Environment out;
        const auto result = envfile::decode_environment(b.data(), b.size(), out);
        if (round % 7 == 0) {
            // The same bytes handed over a few at a time read the same.
            size_t at = 0;
            envfile::ByteSource trickle{[&](uint8_t *buf, size_t n) -> long {
                                            // Each read gets between 1 and 13 bytes depending on
                                            // the position, but no more than was asked for or is
                                            // left. At the end of the data it returns 0. Short
                                            // reads must therefore not be taken for the end of the
                                            // file.
                                            const size_t part = std::min({n, b.size() - at, size_t(1) + at % 13});
                                            std::memcpy(buf, b.data() + at, part);
                                            at += part;
                                            return static_cast<long>(part);
                                        },
                                        b.size()};
            Environment slow;
            ASSERT_EQ(envfile::decode_environment(trickle, slow), result) << "round " << round;
            // Compared after failures too, when both environments must still be as empty as they
            // were made.
            ASSERT_EQ(slow, out) << "round " << round;
        }
        if (result != envfile::DecodeResult::kOk)
            continue;
        ++accepted;
        Bytes again;
        // An environment that was accepted must be writable again and must load as the same
        // environment. The new bytes are not compared with the damaged ones, which may have held
        // values that the loader clears.
        ASSERT_TRUE(envfile::encode_environment(out, again)) << "round " << round;
        Environment twice;
        ASSERT_EQ(envfile::decode_environment(again.data(), again.size(), twice), envfile::DecodeResult::kOk)
            << "round " << round;
        ASSERT_EQ(twice, out) << "round " << round;
    }
    // Damage to text bytes or plain fields leaves a loadable file, so the
    // writing side was exercised too.
    EXPECT_GT(accepted, 100u);
}

// ----- names -------------------------------------------------------------

TEST(EnvironmentNames, DefaultExtensionAndPatterns) {
    Scratch dir;
    // A real directory is needed because a typed name that is a directory is turned into a pattern
    // for the files inside it. It is looked up from the current directory, which is set next.
    fs::create_directory(dir.file("Sub"));
    fs::current_path(dir.path());
    struct Case {
        std::string typed;
        std::string name;
        bool pattern;
    };
    // A name without an extension gets ".tpr" and is put in lower case with its path; a name with
    // one stays as typed. The dot in "Dir.X\\NAME" belongs to the directory and does not count as
    // an extension. A wildcard makes the name a pattern, and for a directory "*.TPR" is added
    // behind a backslash.
    const std::vector<Case> cases = {
        {"", "", false},
        {"NAME", "name.tpr", false},
        {"Data\\Work\\NAME", "data\\work\\name.tpr", false},
        {"NAME.TPR", "NAME.TPR", false},
        {"Name.Old", "Name.Old", false},
        {"Dir.X\\NAME", "dir.x\\name.tpr", false},
        {"*.TPR", "*.TPR", true},
        {"AB?", "ab?.tpr", true},
        {"..", "..\\*.TPR", true},
        {"Sub\\", "Sub\\*.TPR", true},
        {"Sub", "Sub\\*.TPR", true},
        {"SUB", "SUB\\*.TPR", true},  // directories are found ignoring case
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const EnvironmentFileName fn = environment_file_name(c.typed);
        EXPECT_EQ(fn.name, c.name);
        EXPECT_EQ(fn.pattern, c.pattern);
    }
}

// ----- saving and loading files ------------------------------------------

class EnvironmentFileTest : public ::testing::Test {
protected:
    Scratch dir;
    Recorder rec;
    // Built from the recorder's callbacks, so the recorder has to be declared, and thereby
    // constructed, before it.
    EnvironmentFileHost host = rec.host();
    EnvironmentFileState state{"(Untitled)", "(Untitled)", "", false};
};

TEST_F(EnvironmentFileTest, SavingANameWithoutExtensionWritesItInLowerCase) {
    fs::current_path(dir.path());
    Environment env;
    env.databases.push_back(plain_database());
    // The flag is set by hand so that its clearing by the successful save can be seen.
    state.dirty = true;
    ASSERT_EQ(save_environment(env, state, host, "NAME", false), 1);
    EXPECT_TRUE(rec.shown.empty());
    EXPECT_EQ(state.name, "name.tpr");
    EXPECT_EQ(fs::path(state.path), fs::path(dir.file("name.tpr")));
    EXPECT_FALSE(state.dirty);
    EXPECT_EQ(rec.events, std::vector<std::string>{"saved"});
    const Bytes file = read_bytes(dir.file("name.tpr"));
    EXPECT_EQ(file.size(), 1026u);
    EXPECT_EQ(file, encode(env));
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(EnvironmentFileTest, SaveLoadSaveThroughFilesGivesAnIdenticalFile) {
    Environment env = rich_environment();
    // Loading moves to the home directory if there is one, so it is pointed at a directory that
    // exists for the length of the test.
    env.home.set(dir.path());
    ASSERT_EQ(save_environment(env, state, host, dir.file("first.tpr"), false), 1);
    Environment loaded;
    ASSERT_EQ(load_environment(loaded, state, host, dir.file("first.tpr")), 1);
    EXPECT_EQ(loaded, as_loaded(env));
    ASSERT_EQ(save_environment(loaded, state, host, dir.file("second.tpr"), false), 1);
    // The second file is written from the loaded environment, so the comparison covers both
    // directions and the files themselves, not just the buffers.
    EXPECT_EQ(read_bytes(dir.file("first.tpr")), read_bytes(dir.file("second.tpr")));
    EXPECT_TRUE(rec.shown.empty());
}

// The run command starts the program on the bundled sample environment.
TEST_F(EnvironmentFileTest, TheSampleEnvironmentLoads) {
    // The path is built from the source directory given at compile time, so the test does not
    // depend on where it is started.
    const std::string sample = std::string(TESS_SOURCE_DIR) + "/samples/SAMPLE.TPR";
    Environment env;
    ASSERT_EQ(load_environment(env, state, host, sample), 1);
    ASSERT_EQ(env.databases.size(), 3u);
    EXPECT_EQ(env.databases[0].table.str(), "ORDERS.DBF");
    EXPECT_EQ(env.databases[1].alias.str(), "CUSTOMER");
    EXPECT_TRUE(rec.shown.empty());
}

TEST_F(EnvironmentFileTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    const std::string target = dir.file("env.tpr");
    write_bytes(target, Bytes{1, 2, 3});
    Environment env;
    env.databases.push_back(plain_database());

    // After No the save returns 0, the three old bytes are still in the file and the state keeps
    // its old name. The question shows the bare file name without its directory.
    rec.answers = {TESS_IDNO};
    EXPECT_EQ(save_environment(env, state, host, target, false), 0);
    ASSERT_EQ(rec.shown.size(), 1u);
    EXPECT_EQ(rec.shown[0].number, kMsgOverwrite);
    EXPECT_EQ(rec.shown[0].name, "env.tpr");
    EXPECT_EQ(rec.shown[0].style, unsigned(TESS_MB_YESNO | TESS_MB_ICONEXCLAMATION));
    EXPECT_EQ(read_bytes(target), (Bytes{1, 2, 3}));
    EXPECT_EQ(state.name, "(Untitled)");

    rec.answers = {TESS_IDYES};
    EXPECT_EQ(save_environment(env, state, host, target, false), 1);
    EXPECT_EQ(read_bytes(target), encode(env));

    // With the overwrite flag nobody is asked.
    rec.shown.clear();
    // A second database changes the contents, so a save that did nothing could not pass the
    // comparison with the file.
    env.databases.push_back(plain_database());
    EXPECT_EQ(save_environment(env, state, host, target, true), 1);
    EXPECT_TRUE(rec.shown.empty());
    EXPECT_EQ(read_bytes(target), encode(env));
}

TEST_F(EnvironmentFileTest, AFileThatCannotBeCreatedIsRetriedOrCancelled) {
    Environment env;
    // Retry leads to a second attempt, which fails in the same way and asks again; Cancel then
    // ends it with 0. That is why two equal messages are expected. The directory in the path does
    // not exist, so no attempt can succeed.
    rec.answers = {TESS_IDRETRY, TESS_IDCANCEL};
    EXPECT_EQ(save_environment(env, state, host, dir.file("missing/env.tpr"), false), 0);
    EXPECT_EQ(rec.numbers(), (std::vector<int>{kMsgCreateError, kMsgCreateError}));
    EXPECT_EQ(rec.shown[0].name, "env.tpr");
    EXPECT_EQ(rec.shown[0].style, unsigned(TESS_MB_RETRYCANCEL | TESS_MB_ICONEXCLAMATION));
    EXPECT_EQ(state.name, "(Untitled)");
    EXPECT_TRUE(rec.events.empty());

    // Retry after the cause is gone succeeds.
    rec.shown.clear();
    rec.answers = {TESS_IDRETRY};
    // The callback is exchanged for one that creates the missing directory while the box is up, so
    // the attempt after Retry finds it.
    host.message = [&](int number, const std::string &name, unsigned style) {
        rec.shown.push_back({number, name, style});
        fs::create_directory(dir.file("missing"));
        return TESS_IDRETRY;
    };
    EXPECT_EQ(save_environment(env, state, host, dir.file("missing/env.tpr"), false), 1);
    EXPECT_EQ(rec.numbers(), std::vector<int>{kMsgCreateError});
    EXPECT_TRUE(fs::exists(dir.file("missing/env.tpr")));
}

TEST_F(EnvironmentFileTest, AShortWriteKeepsTheOldFile) {
    const std::string target = dir.file("env.tpr");
    Environment old_env;
    old_env.databases.push_back(plain_database());
    ASSERT_EQ(save_environment(old_env, state, host, target, true), 1);
    const Bytes old_file = read_bytes(target);
    const EnvironmentFileState before = state;

    // The file system takes no more than 2000 bytes of any file (as a full
    // disk would), and the rich environment needs more.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored later
    // without special rights.
    small.rlim_cur = 2000;
    // Going over the limit normally ends the process with SIGXFSZ. With the signal ignored, the
    // write fails with an error that the save can report.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    state.dirty = true;
    const int result = save_environment(rich_environment(), state, host, target, true);
    // The limit and the signal handler are put back before any check runs, so a failing check
    // cannot leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);

    EXPECT_EQ(result, 0);
    ASSERT_EQ(rec.shown.size(), 1u);
    EXPECT_EQ(rec.shown[0].number, kMsgWriteError);
    EXPECT_EQ(rec.shown[0].name, "env.tpr");
    EXPECT_EQ(rec.shown[0].style, unsigned(TESS_MB_OK | TESS_MB_ICONASTERISK));
    EXPECT_EQ(read_bytes(target), old_file);
    // The target holds its old contents and nothing lies beside it, so the incomplete new file was
    // not left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(state.name, before.name);
    // The changes have not reached the disk, so the environment still counts as unsaved.
    EXPECT_TRUE(state.dirty);
}

TEST_F(EnvironmentFileTest, LoadingReplacesTheEnvironmentAndMovesToItsDirectories) {
    fs::create_directory(dir.file("data"));
    fs::create_directory(dir.file("home"));
    Environment saved = rich_environment();
    // One file names a home directory and the other does not, while both lie in "data". Where the
    // program ends up can therefore only depend on that field.
    saved.home.set(dir.file("home"));
    ASSERT_EQ(save_environment(saved, state, host, dir.file("data/work.tpr"), false), 1);

    // Without a home directory the file's own directory becomes current.
    Environment no_home = saved;
    no_home.home.set("");
    ASSERT_EQ(save_environment(no_home, state, host, dir.file("data/nohome.tpr"), false), 1);

    state = EnvironmentFileState{"(Untitled)", "(Untitled)", "", true};
    rec.events.clear();
    Environment env;
    env.databases.push_back(plain_database());
    host.close_run = [&] {
        // The run closes while the old environment is still there.
        rec.events.push_back("close_run with " + std::to_string(env.databases.size()));
    };
    ASSERT_EQ(load_environment(env, state, host, dir.file("data/nohome.tpr")), 1);
    EXPECT_EQ(env, as_loaded(no_home));
    EXPECT_EQ(state.name, "nohome.tpr");
    EXPECT_EQ(fs::path(state.path), fs::path(dir.file("data/nohome.tpr")));
    EXPECT_FALSE(state.dirty);
    // The old environment still had its one database when the run was closed. It was discarded
    // after that, and the report of the loaded file came last.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"close_run with 1", "discarded", "loaded"}));
    EXPECT_EQ(fs::current_path(), fs::path(dir.file("data")));

    // A relative name, in upper case and without extension.
    fs::current_path(dir.path());
    // The typed name has to be found on a file system that may distinguish case: the backslash
    // separates the directory, ".tpr" is added, and the file on disk is data/work.tpr. The file's
    // home directory then wins over the one it lies in.
    ASSERT_EQ(load_environment(env, state, host, "DATA\\WORK"), 1);
    EXPECT_EQ(state.name, "work.tpr");
    EXPECT_EQ(fs::current_path(), fs::path(dir.file("home")));
    EXPECT_TRUE(rec.shown.empty());
}

TEST_F(EnvironmentFileTest, FailedLoadsChangeNothing) {
    Environment good = rich_environment();
    ASSERT_EQ(save_environment(good, state, host, dir.file("good.tpr"), false), 1);
    const Bytes file = read_bytes(dir.file("good.tpr"));
    Bytes foreign = file;
    // Byte 20 lies inside the 33 bytes of the signature, so the rest of the file is intact and
    // only the signature can be the reason for the refusal.
    foreign[20] = 'X';
    write_bytes(dir.file("foreign.tpr"), foreign);
    write_bytes(dir.file("empty.tpr"), Bytes{});
    // One file is cut in the middle and one lacks only its last byte. Both pass the signature
    // check and fail later, when the loader is already reading contents.
    write_bytes(dir.file("cut.tpr"), Bytes(file.begin(), file.begin() + 600));
    write_bytes(dir.file("cutlast.tpr"), Bytes(file.begin(), file.end() - 1));
    fs::create_directory(dir.file("dir.tpr"));

    Environment env;
    env.databases.push_back(plain_database());
    const Environment before = env;
    // The state gets values that no successful load in this test would produce, so any change to
    // it is noticed.
    state = EnvironmentFileState{"(Untitled)", "old.tpr", "/old/old.tpr", true};
    const EnvironmentFileState state_before = state;
    rec.events.clear();
    struct Case {
        std::string name;
        int message;
        std::string shown;
    };
    // Names with a wildcard, and a directory, which becomes a pattern, are reported as not found
    // under the pattern's own name. Damage and a foreign signature give the same message, although
    // the decoder tells them apart.
    const std::vector<Case> cases = {
        {dir.file("none.tpr"), kMsgFileNotFound, "none.tpr"},
        {dir.file("none"), kMsgFileNotFound, "none.tpr"},
        {dir.file("dir.tpr"), kMsgFileNotFound, "*.TPR"},  // a directory is listed, never read
        {dir.file("*.tpr"), kMsgFileNotFound, "*.tpr"},
        {dir.file("foreign.tpr"), kMsgNotTessary, "foreign.tpr"},
        {dir.file("empty.tpr"), kMsgNotTessary, "empty.tpr"},
        {dir.file("cut.tpr"), kMsgNotTessary, "cut.tpr"},
        {dir.file("cutlast.tpr"), kMsgNotTessary, "cutlast.tpr"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rec.shown.clear();
        EXPECT_EQ(load_environment(env, state, host, c.name), 0);
        ASSERT_EQ(rec.shown.size(), 1u);
        EXPECT_EQ(rec.shown[0].number, c.message);
        EXPECT_EQ(rec.shown[0].name, c.shown);
        EXPECT_EQ(rec.shown[0].style, unsigned(TESS_MB_OK | TESS_MB_ICONASTERISK));
        // Checked after each case, so the environment must have come through the failure of that
        // very file and not just the last one.
        EXPECT_EQ(env, before);
        EXPECT_EQ(state.name, state_before.name);
        EXPECT_EQ(state.path, state_before.path);
        EXPECT_TRUE(state.dirty);
    }
    EXPECT_TRUE(rec.events.empty());  // the run was never closed
}

}  // namespace
}  // namespace tess::app
