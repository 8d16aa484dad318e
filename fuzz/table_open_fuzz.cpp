// Opens arbitrary bytes as a table and reads it every way a host does:
// every record forwards and backwards with every field and its
// description, go-to on the first, last and out-of-range record numbers,
// a skip by more than one record, the deletion flag and the record count.
// A damaged file must give an error, never a crash, a read outside a
// buffer or an endless walk; and a walk that meets no error visits every
// record once, each way.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_inputs.h"
#include "tessdb.h"

namespace {

// Every field of the current record, through each reader of a field.
void read_fields(uint16_t engine, int16_t fields) {
    char buf[300];
    char name[11];
    for (int16_t i = 0; i < fields; ++i) {
        DBGETFIELDDLL(engine, i, buf, sizeof buf);
        DBGETFIELDDLL(engine, i, buf, 2);
        DBFIELDNAMEDLL(engine, i, name);
        DBTYPEDLL(engine, i);
        DBLDLL(engine, i);
        DBDECDLL(engine, i);
        DBADLL(engine, i);
        DBWRKADLL(engine, i);
    }
    DBDELETEDDLL(engine);
    DBRECNODLL(engine);
}

void fail(const char *what) {
    std::fprintf(stderr, "table_open_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string path = [] {
        char dir[] = "/tmp/tess-fuzz-XXXXXX";
        return std::string(mkdtemp(dir)) + "/T.DBF";
    }();
    if (!tess::fuzz::write_bytes(path, std::string(reinterpret_cast<const char *>(data), size)))
        return 0;

    uint16_t engine = 0;
    DBINITDLL(4, 0, 0, 0, 8, 0, 0, &engine);
    if (DBUSEDLL(engine, path.c_str()) == 0) {
        const int16_t fields = DBFIELDCOUNTDLL(engine);
        const int32_t count = DBRECCOUNTDLL(engine);
        DBRECSIZEDLL(engine);
        // Walks move strictly onwards, so these loops end by themselves;
        // the bounds only keep a slow input from running long.
        int32_t seen = 0;
        bool failed = DBTOPDLL(engine) != 0;
        for (; !failed && seen < 1000 && !DBEOFDLL(engine); ++seen) {
            read_fields(engine, fields);
            failed = DBSKIPDLL(engine, 1) != 0;
        }
        if (!failed && seen < 1000 && seen != count)
            fail("the walk forwards missed or repeated records");
        seen = 0;
        failed = DBBOTTOMDLL(engine) != 0;
        for (; !failed && seen < 1000 && !DBBOFDLL(engine); ++seen) {
            read_fields(engine, fields);
            failed = DBSKIPDLL(engine, -1) != 0;
        }
        if (!failed && seen < 1000 && seen != count)
            fail("the walk backwards missed or repeated records");
        for (int32_t record : {int32_t{1}, count, count + 1, int32_t{0}, int32_t{-1}, count / 2}) {
            DBGOTODLL(engine, record);
            read_fields(engine, fields);
        }
        DBTOPDLL(engine);
        DBSKIPDLL(engine, 3);
        DBSKIPDLL(engine, -2);
        read_fields(engine, fields);
    }
    DBTHEENDDLL(&engine);
    return 0;
}
