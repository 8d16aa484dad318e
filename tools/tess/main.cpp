// tess: the command-line front end of the library, for batch work and for
// looking at tables from the shell.
//
//   tess dump TABLE      the structure and every record of a table
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tessdb.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: tess dump TABLE\n");
    return 2;
}

int dump(const char *table) {
    uint16_t engine = 0;
    if (DBINITDLL(16, 0, 0, 0, 20, 1, 0, &engine) != 0)
        return 1;
    int16_t rc = DBUSEDLL(engine, table);
    if (rc != 0) {
        std::fprintf(stderr, "tess: cannot open %s (error %d)\n", table, rc);
        DBTHEENDDLL(&engine);
        return 1;
    }
    int16_t fields = DBFIELDCOUNTDLL(engine);
    std::vector<int16_t> widths;
    for (int16_t i = 0; i < fields; ++i) {
        char def[64] = "";
        DBFIELDDEFDLL(engine, def, DBAREADLL(engine), i);
        std::printf("%s\n", def);
    }
    std::printf("%ld records\n", static_cast<long>(DBRECCOUNTDLL(engine)));
    std::vector<char> value(256);
    for (; !DBEOFDLL(engine); DBSKIPDLL(engine, 1)) {
        char *record = DBBUFFERADLL(engine);
        std::printf("%7ld%c", static_cast<long>(DBRECNODLL(engine)), record && record[0] == '*' ? '*' : ' ');
        for (int16_t i = 0; i < fields; ++i) {
            DBGETFIELDDLL(engine, i, value.data(), static_cast<int16_t>(value.size()));
            std::printf("%s%s", i ? "|" : "", value.data());
        }
        std::printf("\n");
    }
    DBTHEENDDLL(&engine);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
        return dump(argv[2]);
    return usage();
}
