// tess sql, tess export and the loadable extension, run as users run
// them: the built programs as child processes, their output and status.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "sql/sqlite_api.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

// status is the program's exit code, or -1 when it did not exit by itself, for instance after a
// signal.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs a shell command line with a bound on its time (status 124 when
// it ran out).
Outcome shell(const TempDir &dir, const std::string &command) {
    // Both names are fixed, so each call overwrites the files of the one before; the Outcome
    // therefore carries copies of their text.
    std::string out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
    // Standard input is closed with <&-, so a program that would wait for typed input gets an
    // error instead of hanging. timeout covers just the first simple command, so command should
    // hold one program and its arguments, with no ; or pipe outside quotes.
    int st = std::system(("timeout 60 " + command + " <&- >" + out + " 2>" + err).c_str());
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, read_file(out), read_file(err)};
}

// Quotes one argument for the shell in single quotes, which SQL text is full of itself. An inner
// quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string arg(const std::string &s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A table with a field of every type, one record marked deleted, and
// values that need care: code page 1252 text, a memo with a tab, a line
// break and a backslash, blank numbers, dates and logicals.
struct EveryType : ::testing::Test {
    TempDir dir;
    std::string table = dir.file("PEOPLE.DBF");
    void SetUp() override {
        Engine e;
        ASSERT_EQ(DBCREATEDLL(e.h, table.c_str(), "NAME C 8 AGE N 3 PAY N 8 2 BORN D OK L NOTE M"), 0);
        // The first three rows take records 1 to 3, and Gone is deleted before Cy is added, so a
        // deleted record lies between live ones. Cy is given no age, pay, born or note, which
        // leaves those fields blank.
        Outcome r = shell(dir, std::string(TESS_CLI) + " sql -t " + arg(table) + " " +
                                   arg("INSERT INTO people (name, age, pay, born, ok, note) VALUES "
                                       "('Zo\xC3\xA9', 31, 1234.5, '1990-02-03', 1, 'a\tb\nc\\d \xE2\x82\xAC'),"
                                       "('Bob', NULL, -0.25, NULL, 0, ''),"
                                       "('Gone', 1, 1, NULL, NULL, 'x');"
                                       "DELETE FROM people WHERE name = 'Gone';"
                                       "INSERT INTO people (name, ok) VALUES ('Cy', NULL)"));
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // args goes to the shell as it stands, so callers wrap paths and SQL in arg().
    Outcome tess(const std::string &args) { return shell(dir, std::string(TESS_CLI) + " " + args); }
};

TEST_F(EveryType, SqlPrintsAlignedCsvAndTsvAndFailsWithSqlitesMessage) {
    // The :p after the path names the table p in SQL. In the output numbers stand right, trailing
    // blanks are cut, and widths count characters, not bytes: Zoé is four bytes but fills three of
    // NAME's four places.
    Outcome r = tess("sql -t " + arg(table + ":p") + " " + arg("SELECT name, age, pay, born, ok FROM p ORDER BY name"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "NAME  AGE     PAY  BORN        OK\n"
              "----  ---  ------  ----------  --\n"
              "Bob         -0.25               0\n"
              "Cy\n"
              "Zo\xC3\xA9    31  1234.5  1990-02-03   1\n");
    // CSV keeps the memo's tab and line break and puts the value in double quotes, while TSV
    // writes them as \t and \n and doubles the backslash, so a TSV row stays on one line. CSV rows
    // end in CRLF, TSV rows in LF.
    r = tess("sql --csv -t " + arg(table) + " " + arg("SELECT name, note FROM people WHERE rowid < 3"));
    EXPECT_EQ(r.out, "NAME,NOTE\r\nZo\xC3\xA9,\"a\tb\nc\\d \xE2\x82\xAC\"\r\nBob,\r\n");
    r = tess("sql --tsv -t " + arg(table) + " " + arg("SELECT name, note FROM people WHERE rowid = 1"));
    EXPECT_EQ(r.out, "NAME\tNOTE\nZo\xC3\xA9\ta\\tb\\nc\\\\d \xE2\x82\xAC\n");
    // A comment after the last statement must not make the run fail. The count is 3, as Gone is
    // deleted.
    write_file(dir.file("q.sql"), "SELECT COUNT(*) AS n FROM people;\n-- the end\n");
    r = tess("sql -t " + arg(table) + " -f " + arg(dir.file("q.sql")));
    EXPECT_EQ(r.out, "n\n-\n3\n");

    r = tess("sql -t " + arg(table) + " " + arg("SELECT nosuch FROM people"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tess: no such column: nosuch\n");
    // SELECT 1 reads no table, yet a file named with -t that cannot be opened still fails the run.
    r = tess("sql -t " + arg(dir.file("NONE.DBF")) + " " + arg("SELECT 1"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "NONE.DBF")) << r.err;
    // Status 2 marks a command line without its arguments, against 1 for work that failed.
    EXPECT_EQ(tess("sql").status, 2);
}

TEST_F(EveryType, ExportToSqliteKeepsEveryValueAndAppendsOnRequest) {
    std::string target = dir.file("out.db");
    Outcome r = tess("export " + arg(table) + " --to " + arg("sqlite:" + target));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "3 records exported")) << r.out;
    EXPECT_EQ(tess("export " + arg(table) + " --to " + arg("sqlite:" + target)).status, 1);  // exists already
    r = tess("export " + arg(table) + " --to " + arg("sqlite:" + target) + " --append");
    ASSERT_EQ(r.status, 0) << r.err;

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(target.c_str(), &db), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    // By rowid the first export's rows come first, so LIMIT 3 leaves the appended copies out.
    // typeof shows that numbers arrived as numbers, not as text.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT name, age, pay, born, ok, note, typeof(age), typeof(pay) FROM people "
                                 "ORDER BY rowid LIMIT 3",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    std::string got;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < 8; ++i) {
            // A null pointer stands for SQL NULL and is written as NULL, which keeps it apart from
            // empty text such as Bob's note.
            const unsigned char *t = sqlite3_column_text(stmt, i);
            got += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char *>(t) : "NULL");
        }
        got += "\n";
    }
    sqlite3_finalize(stmt);
    EXPECT_EQ(got,
              "Zo\xC3\xA9|31|1234.5|1990-02-03|1|a\tb\nc\\d \xE2\x82\xAC|integer|real\n"
              "Bob|NULL|-0.25|NULL|0||null|real\n"
              "Cy|NULL|NULL|NULL|NULL||null|null\n");
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM people", -1, &count, nullptr);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    // Three rows from the first run and three from --append; the refused run between them added
    // none.
    EXPECT_EQ(sqlite3_column_int(count, 0), 6);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

// The sqlite3 shell reads and changes a table through the extension.
TEST_F(EveryType, TheSqliteShellLoadsTheExtension) {
#ifdef TESS_SANITIZED
    GTEST_SKIP() << "an instrumented extension does not load into the uninstrumented sqlite3 shell";
#endif
    if (shell(dir, "sqlite3 -version").status != 0)
        GTEST_SKIP() << "the sqlite3 shell is not installed";
    std::string extension = TESS_SQLITE_EXTENSION_FILE;
    extension.resize(extension.size() - 3);  // the shell adds ".so"
    // The declaration lives in the shell's memory database, but the UPDATE goes to the DBF file,
    // which the dump below confirms: 31 + 1 = 32.
    std::string declare = "CREATE VIRTUAL TABLE p USING tessary(" + arg(table) + ");";
    Outcome r = shell(dir, "sqlite3 :memory: " + arg(".load " + extension) + " " +
                               arg(declare + "UPDATE p SET age = age + 1 WHERE name = 'Zo\xC3\xA9';"
                                             "SELECT name, age FROM p WHERE age IS NOT NULL;"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Zo\xC3\xA9|32\n");
    r = tess("dump " + arg(table));
    EXPECT_TRUE(has(r.out, "Zo\xC3\xA9     | 32|")) << r.out;
}

// ---------------------------------------------------------------------
// A PostgreSQL server of the test's own
// ---------------------------------------------------------------------

constexpr const char *kPgBin = "/usr/lib/postgresql/15/bin";

// initdb, start and stop as an unprivileged user: the server refuses to
// run as root.  The data directory and the socket's are the user's.
struct PgServer {
    const TempDir &dir;
    std::string data = dir.file("pgdata"), sockets = dir.file("pgsock");
    std::string as_user;  // "runuser -u nobody -- " when running as root
    bool started = false;

    explicit PgServer(const TempDir &d) : dir(d) {}
    // The server is local to its test, so this runs before the fixture's dir is destroyed, while
    // the data directory is still there. The immediate mode skips an orderly shutdown, which
    // throwaway data does not need.
    ~PgServer() {
        if (started)
            shell(dir, as_user + kPgBin + "/pg_ctl -D " + data + " -m immediate -w -t 30 stop");
    }
    std::string start() {
        mkdir(data.c_str(), 0700);
        // Others may enter this directory, since psql and tess run as the test's user even when
        // the server runs as nobody.
        mkdir(sockets.c_str(), 0755);
        if (getuid() == 0) {
            const passwd *nobody = getpwnam("nobody");
            if (!nobody)
                return "no user nobody to run the server as";
            // nobody must be able to pass through the temporary directory to reach the two below
            // it.
            chmod(dir.path().c_str(), 0755);
            if (chown(data.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
                chown(sockets.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                return "the server's directories cannot be given to nobody";
            as_user = "runuser -u nobody -- ";
        }
        // -U names the superuser that conninfo() connects as, and trust lets it in without a
        // password.
        Outcome r = shell(dir, as_user + kPgBin + "/initdb -D " + data + " -U tess -A trust -E UTF8 --no-sync");
        if (r.status != 0)
            return "initdb: " + r.out + r.err;
        // -w returns once the server accepts connections, so psql can follow at once; its 30
        // seconds stay under the 60 of shell(). The log goes to the socket directory, where the
        // server's user can write.
        r = shell(dir, as_user + kPgBin + "/pg_ctl -D " + data + " -l " + sockets + "/log -w -t 30 -o " +
                           arg("-c listen_addresses='' -k " + sockets + " -c fsync=off") + " start");
        if (r.status != 0)
            return "pg_ctl start: " + r.out + r.err + read_file(sockets + "/log");
        started = true;
        return {};
    }
    std::string conninfo() const { return "host=" + sockets + " user=tess dbname=postgres"; }
    // -A, -t and -F give bare rows with | between the values. NULL prints as nothing, just like
    // empty text.
    Outcome psql(const std::string &sql) const {
        return shell(dir, std::string(kPgBin) + "/psql -X -A -t -F '|' " + arg(conninfo()) + " -c " + arg(sql));
    }
};

TEST_F(EveryType, ExportToPostgresqlReadsBackTheSameValues) {
    if (access((std::string(kPgBin) + "/initdb").c_str(), X_OK) != 0)
        GTEST_SKIP() << "the PostgreSQL server binaries are not installed (" << kPgBin << ")";
    PgServer pg(dir);
    std::string failure = pg.start();
    ASSERT_TRUE(failure.empty()) << failure;

    Outcome r = tess("export " + arg(table) + " --to " + arg("postgresql:" + pg.conninfo()) + " --table staff");
    ASSERT_EQ(r.status, 0) << r.err;
    // Tab and line break are replaced so that each row is one line. pg_typeof gives the column's
    // type even where the value is null, so Cy's row shows the types too.
    r = pg.psql(
        "SELECT name, age, pay, born, ok, replace(replace(note, E'\\t', '<t>'), E'\\n', '<n>'), "
        "pg_typeof(age), pg_typeof(born), pg_typeof(ok) FROM staff ORDER BY name");
    EXPECT_EQ(r.status, 0) << r.err;
    // PAY has two decimals, so 1234.5 comes back as 1234.50, where the SQLite export gives 1234.5.
    EXPECT_EQ(r.out,
              "Bob||-0.25||f||numeric|date|boolean\n"
              "Cy||||||numeric|date|boolean\n"
              "Zo\xC3\xA9|31|1234.50|1990-02-03|t|a<t>b<n>c\\d \xE2\x82\xAC|numeric|date|boolean\n");
    // A second run appends; without --append the table is in the way and
    // the failed run changes nothing.
    EXPECT_EQ(tess("export " + arg(table) + " --to " + arg("postgresql:" + pg.conninfo()) + " --table staff").status,
              1);
    r = tess("export " + arg(table) + " --to " + arg("postgresql:" + pg.conninfo()) + " --table staff --append");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pg.psql("SELECT COUNT(*) FROM staff").out, "6\n");
}

// A connection string's password never shows, whatever goes wrong.
TEST_F(EveryType, ExportNeverPrintsThePassword) {
    // The socket directory does not exist, so connecting fails without any server being needed.
    Outcome r = tess("export " + arg(table) + " --to " +
                     arg("postgresql:host=" + dir.file("nosocket") + " user=tess password=s3cr3t-pw dbname=x"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.err, "cannot connect")) << r.err;
    EXPECT_FALSE(has(r.err + r.out, "s3cr3t-pw")) << r.err;
}

}  // namespace
