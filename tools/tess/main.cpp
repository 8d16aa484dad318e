// tess: the command-line front end of the library, for batch work and for
// looking at tables from the shell.
//
//   tess dump TABLE               the structure and every record of a table
//   tess eval EXPRESSION [TABLE]  the value of an expression or script, with
//                                 TABLE open in the first area
//   tess index TABLE INDEX KEY    builds INDEX for TABLE on the key KEY
//
// Errors are reported on stderr (the library's headless message box) and
// the exit status is 1.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tessdb.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: tess dump TABLE\n"
                 "       tess eval EXPRESSION [TABLE]\n"
                 "       tess index TABLE INDEX KEY\n");
    return 2;
}

// An engine instance for one command: errors are shown (on stderr) and
// answered Yes, so every failure comes back as a result code.
struct Session {
    uint16_t engine = 0;
    bool ok = false;

    Session() {
        ok = DBINITDLL(16, 0, 0, 0, 20, 0, 1, &engine) == 0;
        TESSSETDEFAULTANSWERDLL(TESS_IDYES);
    }
    ~Session() { DBTHEENDDLL(&engine); }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // An empty name would only close the area: a command needs a table.
    bool use(const char *table) {
        if (!*table) {
            std::fprintf(stderr, "tess: no table named\n");
            return false;
        }
        int16_t rc = DBUSEDLL(engine, table);
        if (rc)
            std::fprintf(stderr, "tess: cannot open %s (error %d)\n", table, rc);
        return rc == 0;
    }
};

int dump(const char *table) {
    Session s;
    if (!s.ok || !s.use(table))
        return 1;
    int16_t fields = DBFIELDCOUNTDLL(s.engine);
    for (int16_t i = 0; i < fields; ++i) {
        char def[64] = "";
        DBFIELDDEFDLL(s.engine, def, DBAREADLL(s.engine), i);
        std::printf("%s\n", def);
    }
    std::printf("%ld records\n", static_cast<long>(DBRECCOUNTDLL(s.engine)));
    std::vector<char> value(4096);
    // A move that fails (a damaged or short file) ends the walk with the
    // error: end of file may never come.
    while (!DBEOFDLL(s.engine)) {
        char *record = DBBUFFERADLL(s.engine);
        std::printf("%7ld%c", static_cast<long>(DBRECNODLL(s.engine)), record && record[0] == '*' ? '*' : ' ');
        for (int16_t i = 0; i < fields; ++i) {
            DBGETFIELDDLL(s.engine, i, value.data(), static_cast<int16_t>(value.size()));
            std::printf("%s%s", i ? "|" : "", value.data());
        }
        std::printf("\n");
        if (DBSKIPDLL(s.engine, 1))
            return 1;
    }
    return 0;
}

int eval(const char *expression, const char *table) {
    Session s;
    if (!s.ok || (table && !s.use(table)))
        return 1;
    // Scripts get an environment of their own with memory variables; the
    // engine's own one knows only fields.
    uint16_t env = DBPARSERALLOCENVDLL(s.engine, 128, 0, nullptr, nullptr);
    if (!env)
        return 1;
    DBPARSERFREEENV(DBSETPARSERENVDLL(s.engine, env));
    TessParserEnv *e = DBPARSERLOCKENV(env);
    std::vector<char> code(10240);
    const char *source = expression;
    int16_t rc = DBPARSERCOMPILE(e, &source, code.data(), static_cast<uint16_t>(code.size()));
    std::vector<char> result(32767);
    if (!rc)
        rc = DBPARSEREXECUTE(e, code.data(), nullptr, 0, result.data(), static_cast<int16_t>(result.size()));
    if (!rc) {
        int16_t length = DBPARSERRESULTLENGTH(e);
        char type = DBPARSERRESULTTYPE(e);
        if (type == 'R') {
            double v = 0;
            std::memcpy(&v, result.data(), sizeof v);
            std::printf("R %.*f\n", DBPARSERRESULTDECIMALS(e), v);
        } else {
            int shown = std::min<int>(length, static_cast<int>(result.size()));
            std::printf("%c %.*s\n", type, shown > 0 ? shown : 0, result.data());
        }
        DBPARSERUNLOCKENV(env);
        return 0;
    }
    DBPARSERRESET(env);  // releases the lock with everything else
    return 1;
}

int index(const char *table, const char *name, const char *key) {
    Session s;
    if (!s.ok || !s.use(table))
        return 1;
    int16_t rc = DBINDEXDLL(s.engine, name, key);
    if (rc)
        return 1;
    std::printf("%s: %ld records indexed on %s\n", name, static_cast<long>(DBRECCOUNTDLL(s.engine)), key);
    return 0;
}

}  // namespace

int run_check(int argc, char **argv);  // check_command.cpp

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "check") == 0)
        return run_check(argc - 1, argv + 1);
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
        return dump(argv[2]);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "eval") == 0)
        return eval(argv[2], argc == 4 ? argv[3] : nullptr);
    if (argc == 5 && std::strcmp(argv[1], "index") == 0)
        return index(argv[2], argv[3], argv[4]);
    return usage();
}
