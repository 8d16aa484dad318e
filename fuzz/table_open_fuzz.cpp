// Opens arbitrary bytes as a table and walks every record and field: a
// damaged file must give an error, never a crash or a read outside a
// buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tessdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string path = [] {
        char dir[] = "/tmp/tess-fuzz-XXXXXX";
        return std::string(mkdtemp(dir)) + "/T.DBF";
    }();
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    uint16_t engine = 0;
    DBINITDLL(4, 0, 0, 0, 8, 0, 0, &engine);
    if (DBUSEDLL(engine, path.c_str()) == 0) {
        int16_t fields = DBFIELDCOUNTDLL(engine);
        char buf[300];
        for (int steps = 0; steps < 1000 && !DBEOFDLL(engine); ++steps) {
            for (int16_t i = 0; i < fields; ++i)
                DBGETFIELDDLL(engine, i, buf, sizeof buf);
            if (DBSKIPDLL(engine, 1) != 0)
                break;
        }
        DBBOTTOMDLL(engine);
        DBGOTODLL(engine, 1);
    }
    DBTHEENDDLL(&engine);
    return 0;
}
