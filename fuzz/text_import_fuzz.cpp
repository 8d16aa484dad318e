// Imports arbitrary bytes as a text file (DBAPPENDFROMTEXTDLL) into an
// empty table with every kind of field, then reads back what it appended.
// The first byte of an input picks the settings: bit 0 local numbers,
// bit 1 two indexes attached (on NAME and on CODE), bit 2 the work buffer
// in the terminated layout; the rest is the text.  A text of any shape
// must give records or an error, never a crash or a read outside a
// buffer; and with indexes, every appended record must be in the
// controlling order.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_inputs.h"
#include "tessdb.h"

namespace {

struct File {
    std::string path;
    std::string bytes;  // as the empty table left it
};

std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void fail(const char *what) {
    std::fprintf(stderr, "text_import_fuzz: %s\n", what);
    std::abort();
}

std::string g_dir;
std::vector<File> g_files;  // the empty table, its memo file and its two indexes

// The empty table and its indexes, made once; every input starts again
// from their bytes.
void set_up() {
    char pattern[] = "/tmp/tess-fuzz-XXXXXX";
    g_dir = mkdtemp(pattern);
    const std::string table = g_dir + "/T.DBF";
    uint16_t engine = 0;
    DBINITDLL(4, 0, 0, 0, 8, 0, 0, &engine);
    if (DBCREATEDLL(engine, table.c_str(), tess::fuzz::kImportStructure) != 0 || DBUSEDLL(engine, table.c_str()) != 0 ||
        DBINDEXDLL(engine, (g_dir + "/NAME.NTX").c_str(), "NAME") != 0 ||
        DBINDEXDLL(engine, (g_dir + "/CODE.NTX").c_str(), "CODE") != 0)
        fail("cannot make the empty table");
    DBTHEENDDLL(&engine);
    for (const char *name : {"/T.DBF", "/T.DBT", "/NAME.NTX", "/CODE.NTX"})
        g_files.push_back({g_dir + name, read_all(g_dir + name)});
}

// Every field of the current record.
void read_fields(uint16_t engine, int16_t fields) {
    char buf[64];
    for (int16_t i = 0; i < fields; ++i)
        DBGETFIELDDLL(engine, i, buf, sizeof buf);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    for (const File &f : g_files)
        if (!tess::fuzz::write_bytes(f.path, f.bytes))
            return 0;
    const std::string text = g_dir + "/IN.TXT";
    if (!tess::fuzz::write_bytes(text, std::string(reinterpret_cast<const char *>(data + 1), size - 1)))
        return 0;

    uint16_t engine = 0;
    DBINITDLL(4, 0, 0, 0, 8, 0, 0, &engine);
    DBSETDLL(engine, TESS_SET_LOCAL_NUMBERS, control & 1);
    const bool indexed = control & 2;
    if (DBUSEDLL(engine, g_files[0].path.c_str()) == 0 &&
        (!indexed || DBUSEINDEXDLL(engine, (g_files[2].path + " " + g_files[3].path).c_str()) == 0)) {
        DBSETDLL(engine, TESS_SET_TERMINATED, (control >> 2) & 1);
        const int16_t imported = DBAPPENDFROMTEXTDLL(engine, text.c_str());
        const int16_t fields = DBFIELDCOUNTDLL(engine);
        const int32_t count = DBRECCOUNTDLL(engine);
        for (int16_t order : {int16_t{0}, int16_t{1}}) {
            if (indexed && DBSETORDERDLL(engine, order) != 0)
                fail("cannot choose an order");
            DBTOPDLL(engine);
            int32_t seen = 0;
            for (; seen <= count && !DBEOFDLL(engine); ++seen) {
                read_fields(engine, fields);
                if (DBSKIPDLL(engine, 1) != 0)
                    break;
            }
            if (indexed && imported == 0 && seen != count)
                fail("an appended record is missing from an index");
            if (!indexed)
                break;
        }
        DBBOTTOMDLL(engine);
        for (int32_t steps = 0; steps <= count && !DBBOFDLL(engine); ++steps) {
            read_fields(engine, fields);
            if (DBSKIPDLL(engine, -1) != 0)
                break;
        }
    }
    DBTHEENDDLL(&engine);
    return 0;
}
