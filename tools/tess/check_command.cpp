// tess check TABLE [NTX...]: reads a table, its memo file and the named
// indexes without changing them, and prints every problem found, one a
// line, with the record or page where it is:
//
//   header: record count 301, but the file holds 300 records
//   record 17: field BORN: not a date: '20231345'
//   index NAMES.NTX page 3: key out of order: ...
//   index NAMES.NTX: record 40 has no entry (its key 'Ann       ')
//
// The files are judged by the independent reader of tools/check, never
// by the engine's own code: the check must be able to disagree with what
// the engine wrote.  The engine is used for one thing only, computing the
// key each record should have in an index, since the key is whatever the
// index's expression gives in the engine's key form (numbers in sortable
// form, computed numbers formatted first), and a second implementation of
// the language would be a second truth.  It computes them on a scratch
// copy of the table's header and index header, in a directory of its own,
// so that the user's files are only ever read: an engine opening the real
// table would open it for writing, and would finish an interrupted memo
// pack on the way.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "tess.h"
#include "tessdb.h"
#include "tools/check/file_bytes.h"
#include "tools/check/memo_verify.h"
#include "tools/check/ntx_verify.h"
#include "tools/check/table_verify.h"

namespace {

using namespace tess::check;

// Healthy files leave the tool's success status, problems its failure.
constexpr int kExitHealthy = tess::cli::kExitOk;
constexpr int kExitProblems = tess::cli::kExitFailed;
using tess::cli::kExitUsage;
// Beyond this many lines the rest are only counted: a file damaged
// throughout would otherwise bury the first problems.
constexpr size_t kShownProblems = 1000;

constexpr char kHelp[] =
    "usage: tess check TABLE [NTX...]\n"
    "\n"
    "Reads TABLE, its memo file and the index files NTX without changing\n"
    "them, and prints every problem found on standard output, one a line,\n"
    "with the record or the index page where it is: the header against the\n"
    "file's size, the field descriptors, every record's deletion flag and\n"
    "fields (numbers, dates, logical values, memo block numbers), the memo\n"
    "texts the records refer to, and for each index its tree (key order,\n"
    "page fill, child pointers, free list, header) and that it holds\n"
    "exactly one entry per record, with that record's key.  An index that\n"
    "a program began to update and never finished (it was killed, or is\n"
    "still at work) is named in one line instead: it may lag the table,\n"
    "and rebuilding it (tess reindex) repairs it.\n"
    "\n"
    "Names without an extension get .dbf and .ntx.  Progress is shown on\n"
    "standard error when it is a terminal.\n"
    "\n"
    "Exit status: 0 when no problem was found, 1 when any was, 2 for a\n"
    "usage error or a file that cannot be opened.\n";

std::string base_name(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dir_name(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool exists(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The file as the engine would find it: the default extension when the
// name has none, and a name that does not exist as spelled matched
// without regard to case in its directory (tables copied from DOS media
// are upper case).
std::string find_file(std::string path, const char *extension) {
    if (base_name(path).find('.') == std::string::npos)
        path += extension;
    if (exists(path))
        return path;
    std::string dir = dir_name(path), base = base_name(path);
    if (DIR *d = ::opendir(dir.c_str())) {
        std::string found;
        while (dirent *e = ::readdir(d))
            if (strcasecmp(e->d_name, base.c_str()) == 0) {
                found = (path.find('/') == std::string::npos ? std::string() : dir + "/") + e->d_name;
                break;
            }
        ::closedir(d);
        if (!found.empty())
            return found;
    }
    return path;
}

// The memo file beside a table: the extension after the last "." becomes
// ".dbt".
std::string memo_name(const std::string &table) {
    std::string base = base_name(table);
    size_t dot = base.rfind('.');
    std::string stem = table.substr(0, table.size() - (dot == std::string::npos ? 0 : base.size() - dot));
    return find_file(stem + ".dbt", ".dbt");
}

// A bar on standard error while it is a terminal; nothing otherwise.
class ProgressBar {
public:
    ProgressBar(const std::string &what, uint32_t total) : what_(what), total_(total), on_(isatty(2) && total > 0) {}
    ~ProgressBar() {
        if (on_ && shown_ >= 0)
            std::fprintf(stderr, "\r\033[K");
    }
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    void at(uint32_t done) {
        if (!on_)
            return;
        constexpr int kWidth = 40;
        int percent = static_cast<int>(uint64_t{done} * 100 / total_);
        if (percent == shown_)
            return;
        shown_ = percent;
        int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", what_.c_str(), filled, "########################################",
                     kWidth - filled, "", percent);
        std::fflush(stderr);
    }

private:
    std::string what_;
    uint32_t total_;
    bool on_;
    int shown_ = -1;
};

// The keys records should have, computed by the engine on scratch copies
// of the table's header and the indexes' headers.
class KeyMaker {
public:
    ~KeyMaker() {
        if (engine_)
            DBTHEENDDLL(&engine_);
        for (const std::string &f : files_)
            std::remove(f.c_str());
        if (!dir_.empty())
            ::rmdir(dir_.c_str());
    }

    // A table of the real one's header and no records (with an empty memo
    // file when it has memo fields), under the real one's name so that
    // expressions naming its alias still bind.  0 or the engine's error.
    int16_t open_table(const FileBytes &table, const std::string &name, const TableLayout &layout) {
        // The engine takes a list of index names separated by blanks, so
        // the scratch directory's name must have none.
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp && !std::strchr(tmp, ' ') ? tmp : "/tmp") + "/tess-check-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return -1;
        dir_ = pattern;
        std::string header(layout.header_length, '\0');
        if (!table.read(0, header.data(), header.size()))
            return -1;
        auto *h = reinterpret_cast<unsigned char *>(header.data());
        tess::platform::put32(h + 4, 0);  // the record count
        header.push_back(0x1A);
        std::string path = dir_ + "/" + base_name(name);
        if (!write(path, header))
            return -1;
        if (layout.has_memo) {
            std::string memo(kMemoBlock, '\0');
            tess::platform::put32(reinterpret_cast<unsigned char *>(memo.data()), 1);
            memo.push_back(static_cast<char>(kMemoEnd));
            size_t dot = path.rfind('.');
            if (!write(path.substr(0, dot) + ".dbt", memo))
                return -1;
        }
        if (DBINITDLL(1, 0, 0, 1, 4, 0, 0, &engine_) != 0)
            return -1;
        return DBUSEDLL(engine_, path.c_str());
    }

    // An index of the real one's header and an empty root: 0, or the
    // engine's error when it cannot take the expression.
    int16_t add_index(const std::string &ntx, const NtxCheck &c) {
        std::string header(kNtxPage, '\0');
        FileBytes f;
        if (!f.open(ntx) || !f.read(0, header.data(), header.size()))
            return -1;
        auto *h = reinterpret_cast<unsigned char *>(header.data());
        tess::platform::put32(h + 4, kNtxPage);  // the root
        tess::platform::put32(h + 8, 0);         // no free page
        std::string root(kNtxPage, '\0');
        auto *r = reinterpret_cast<unsigned char *>(root.data());
        const int item = c.key_size + 8, base = 2 * (c.max + 2);
        for (int i = 0; i <= c.max; ++i)
            tess::platform::put16(r + 2 + 2 * i, static_cast<uint16_t>(base + i * item));
        std::string path = dir_ + "/K" + std::to_string(indexes_.size() + files_.size()) + ".NTX";
        if (!write(path, header + root))
            return -1;
        int16_t rc = DBUSEINDEXDLL(engine_, path.c_str());
        DBUSEINDEXDLL(engine_, nullptr);
        if (rc == 0)
            indexes_.push_back(path);
        return rc;
    }

    // Attaches the indexes add_index took, all at once: their orders are
    // their positions in that sequence.
    bool attach() {
        std::string list;
        for (const std::string &p : indexes_)
            list += (list.empty() ? "" : " ") + p;
        return DBUSEINDEXDLL(engine_, list.c_str()) == 0;
    }

    // The key of a record image in the order-th index; the engine's error
    // when the expression fails on it.
    int16_t key(int16_t order, const unsigned char *image, std::string *out) {
        if (order != current_) {
            DBSETORDERDLL(engine_, order);
            current_ = order;
        }
        char buffer[kNtxMaxKeySize + 1];
        int16_t size = DBBUILDKEYDLL(engine_, reinterpret_cast<const char *>(image), 0, buffer);
        if (size <= 0)
            return DBGETRESULTDLL(engine_);
        out->assign(buffer, static_cast<size_t>(size));
        return 0;
    }

private:
    bool write(const std::string &path, const std::string &bytes) {
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        files_.push_back(path);
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    }

    uint16_t engine_ = 0;
    std::string dir_;
    std::vector<std::string> files_;
    std::vector<std::string> indexes_;
    int16_t current_ = -1;
};

struct IndexUnderCheck {
    std::string path;
    std::string name;  // as messages name it
    NtxCheck tree;
    std::vector<std::string> problems;
    std::unique_ptr<EntryMatcher> matcher;
    int16_t order = -1;  // in the key maker; -1 when its keys are not compared
};

// The one line for an index whose update was not finished.
std::string unfinished_line(uint16_t programs) {
    return "may lag the table: " + std::to_string(programs) + (programs == 1 ? " program" : " programs") +
           " began updating it and did not finish; reindex repairs it";
}

// "index NAMES.NTX page 3: ...", "index NAMES.NTX: record 4 ...".
std::string index_line(const IndexUnderCheck &x, const std::string &problem) {
    bool placed =
        problem.rfind("page ", 0) == 0 || problem.rfind("offset ", 0) == 0 || problem.rfind("header:", 0) == 0;
    return "index " + x.name + (placed ? " " : ": ") + problem;
}

int check(const std::string &table_path, const std::vector<std::string> &ntx_paths) {
    FileBytes table;
    if (!table.open(table_path)) {
        std::fprintf(stderr, "tess check: cannot open %s: %s\n", table_path.c_str(), table.error().c_str());
        return kExitUsage;
    }
    std::vector<IndexUnderCheck> indexes(ntx_paths.size());
    for (size_t i = 0; i < ntx_paths.size(); ++i) {
        FileBytes probe;
        if (!probe.open(ntx_paths[i])) {
            std::fprintf(stderr, "tess check: cannot open %s: %s\n", ntx_paths[i].c_str(), probe.error().c_str());
            return kExitUsage;
        }
        indexes[i].path = ntx_paths[i];
        indexes[i].name = base_name(ntx_paths[i]);
    }

    std::vector<std::string> problems;
    TableLayout layout = verify_table_header(table, problems);

    std::optional<MemoVerifier> memo;
    if (layout.has_memo) {
        std::string path = memo_name(table_path);
        memo.emplace();
        if (!exists(path)) {
            problems.push_back("memo " + base_name(path) + ": missing");
            memo.reset();
        } else if (!memo->open(path, base_name(path), problems)) {
            memo.reset();
        }
    }

    KeyMaker keys;
    int16_t table_rc = indexes.empty() || !layout.usable ? -1 : keys.open_table(table, table_path, layout);
    int16_t orders = 0;
    for (IndexUnderCheck &x : indexes) {
        x.tree = verify_ntx(x.path, NtxRules{false});
        for (const std::string &p : x.tree.problems)
            x.problems.push_back(p);
        if (!layout.usable || !x.tree.walked)
            continue;  // nothing to hold the entries against
        if (table_rc != 0) {
            x.problems.push_back("keys not compared: the engine cannot open the table's header (error " +
                                 std::to_string(table_rc) + ")");
            continue;
        }
        if (int16_t rc = keys.add_index(x.path, x.tree)) {
            x.problems.push_back("keys not compared: the engine cannot take the key expression '" +
                                 shown(x.tree.expression) + "' (error " + std::to_string(rc) + ")");
            continue;
        }
        x.order = orders++;
        x.matcher = std::make_unique<EntryMatcher>(x.tree, layout.records);
    }
    if (orders && !keys.attach()) {
        for (IndexUnderCheck &x : indexes)
            if (x.order >= 0) {
                x.problems.push_back("keys not compared: the engine cannot attach the indexes together");
                x.order = -1;
            }
    }

    std::vector<const TableField *> memo_fields;
    for (const TableField &f : layout.fields)
        if (f.type == 'M')
            memo_fields.push_back(&f);
    ProgressBar bar("checking " + base_name(table_path), layout.records);
    std::string key;
    verify_records(table, layout, problems, [&](uint32_t record, const unsigned char *image) {
        bar.at(record);
        if (memo)
            for (const TableField *f : memo_fields)
                memo->verify_field(record, f->name, image + f->offset, f->length, problems);
        for (IndexUnderCheck &x : indexes) {
            if (x.order < 0)
                continue;
            if (int16_t rc = keys.key(x.order, image, &key)) {
                x.problems.push_back("record " + std::to_string(record) + ": its key cannot be computed (error " +
                                     std::to_string(rc) + ")");
                x.matcher->skip(record);
            } else {
                x.matcher->expect(record, key, x.problems);
            }
        }
    });
    if (memo)
        memo->finish(problems);

    std::vector<std::string> lines = std::move(problems);
    for (IndexUnderCheck &x : indexes) {
        if (x.matcher)
            x.matcher->finish(x.problems);
        // What an update cut short leaves (keys missing, an entry twice,
        // a page not yet linked in) is that one finding: only a header
        // too damaged to walk is more.
        if (x.tree.unfinished > 0 && x.tree.walked)
            x.problems.assign(1, unfinished_line(x.tree.unfinished));
        for (const std::string &p : x.problems)
            lines.push_back(index_line(x, p));
    }
    for (size_t i = 0; i < lines.size() && i < kShownProblems; ++i)
        std::printf("%s\n", lines[i].c_str());
    if (lines.size() > kShownProblems)
        std::fprintf(stderr, "tess check: %zu more problems not shown\n", lines.size() - kShownProblems);
    if (!lines.empty())
        std::fprintf(stderr, "tess check: %zu problem%s found\n", lines.size(), lines.size() == 1 ? "" : "s");
    return lines.empty() ? kExitHealthy : kExitProblems;
}

}  // namespace

int tess::cli::cmd_check(int argc, char **argv) {
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return kExitHealthy;
        }
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "tess check: unknown option %s\n", a.c_str());
            return kExitUsage;
        }
        names.push_back(a);
    }
    if (names.empty() || names[0].empty()) {
        std::fputs("usage: tess check TABLE [NTX...]  (tess check --help tells more)\n", stderr);
        return kExitUsage;
    }
    std::vector<std::string> ntx;
    for (size_t i = 1; i < names.size(); ++i)
        ntx.push_back(find_file(names[i], ".ntx"));
    return ::check(find_file(names[0], ".dbf"), ntx);
}
