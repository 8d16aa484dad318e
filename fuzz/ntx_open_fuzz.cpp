// Opens arbitrary bytes as the index of a small table and walks, seeks and
// changes it: a damaged index must give an error, never a crash, a read
// outside a page or an endless walk.
//
// The table is index_table_records (an index of several pages, so that walks
// cross pages).  The first 22 header bytes come from the input; the key
// expression is always NAME, so that the input reaches the pages rather
// than the compiler (which has a target of its own).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/ntx.h"
#include "fuzz/fuzz_inputs.h"
#include "tessdb.h"

namespace {

// The key is the NAME field as it stands in the record image, so that the
// target runs without the interpreter in the way.
int16_t name_key(tess::engine::Instance *, tess::engine::Area *a, tess::engine::Index *, const char *image, bool,
                 tess::engine::KeyValue *out) {
    const tess::engine::Field &f = a->fields.at(0);
    out->type = 'C';
    out->bytes.assign(image + f.offset, f.length);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string dir = [] {
        char pattern[] = "/tmp/tess-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    static const std::string table = dir + "/T.DBF";
    static const std::string index = dir + "/T.NTX";
    static const std::string table_image =
        tess::test::table_bytes(tess::fuzz::index_table_fields(), tess::fuzz::index_table_records());
    if (!tess::fuzz::write_bytes(table, table_image))
        return 0;
    std::string bytes(reinterpret_cast<const char *>(data), size);
    if (bytes.size() < 1024)
        bytes.resize(1024, '\0');
    std::memset(&bytes[22], 0, 256);
    std::memcpy(&bytes[22], "NAME", 4);
    FILE *f = std::fopen(index.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    tess::engine::set_key_evaluator(name_key);
    uint16_t engine = 0;
    DBINITDLL(4, 0, 0, 0, 8, 0, 0, &engine);
    if (DBUSEDLL(engine, table.c_str()) == 0) {
        DBUSEINDEXDLL(engine, index.c_str());
        if (DBINDEXCOUNTDLL(engine) == 1) {
            // Walks move strictly onwards, so these loops end by themselves;
            // the bounds only keep a slow input from running long.
            for (int steps = 0; steps < 100000 && !DBEOFDLL(engine); ++steps)
                if (DBSKIPDLL(engine, 1) != 0)
                    break;
            DBBOTTOMDLL(engine);
            for (int steps = 0; steps < 100000 && !DBBOFDLL(engine); ++steps)
                if (DBSKIPDLL(engine, -1) != 0)
                    break;
            DBSEEKDLL(engine, "SMITH3");
            DBSKIPDLL(engine, 1);
            DBGTESEEKDLL(engine, "JONES");
            DBSKIPDLL(engine, -1);
            DBLTESEEKDLL(engine, "M");
            DBMEMSEEKDLL(engine, "Y", 1);
            DBSEARCHKEYDLL(engine, 0, "B", 1);
            DBSEARCHKEYDLL(engine, 0, "CLARK4", 6);
            DBGOTODLL(engine, 2);
            DBREPLACEDLL(engine, 0, "ZED");
            DBAPPENDDLL(engine);
            DBREPLACEDLL(engine, 0, "AARON");
            DBSKIPDLL(engine, 0);
        }
    }
    DBTHEENDDLL(&engine);
    return 0;
}
