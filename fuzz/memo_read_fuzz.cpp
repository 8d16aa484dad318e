// Opens a table and its memo file, both from the input (see split_pair),
// and reads every memo text of every record every way a host can: into a
// buffer large and small, copied to a file, and through the language (the
// field's value and its length).  A damaged table or memo file must give
// an error or a shorter text, never a crash, a read outside a buffer or an
// endless read.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_inputs.h"
#include "tessdb.h"

namespace {

struct Paths {
    std::string table, memo, copy;
};

const Paths &paths() {
    static const Paths p = [] {
        char pattern[] = "/tmp/tess-fuzz-XXXXXX";
        std::string dir = mkdtemp(pattern);
        return Paths{dir + "/T.DBF", dir + "/T.DBT", dir + "/COPY.TXT"};
    }();
    return p;
}

// The memo fields' names and numbers, and the language's code for each
// field's value and its length.
struct MemoField {
    int16_t number;
    std::vector<std::vector<char>> code;
};

std::vector<MemoField> memo_fields(uint16_t engine, TessParserEnv *env) {
    std::vector<MemoField> out;
    const int16_t fields = DBFIELDCOUNTDLL(engine);
    for (int16_t i = 0; i < fields; ++i) {
        if (DBTYPEDLL(engine, i) != 'M')
            continue;
        char name[11] = {};
        DBFIELDNAMEDLL(engine, i, name);
        MemoField f{i, {}};
        for (const std::string &text : {std::string(name), "LEN(" + std::string(name) + ")"}) {
            std::vector<char> code(256);
            const char *src = text.c_str();
            if (DBPARSERCOMPILE(env, &src, code.data(), static_cast<uint16_t>(code.size())) == 0)
                f.code.push_back(code);
        }
        out.push_back(f);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const Paths &p = paths();
    auto [table, memo] = tess::fuzz::split_pair(data, size);
    if (!tess::fuzz::write_bytes(p.table, table) || !tess::fuzz::write_bytes(p.memo, memo))
        return 0;

    uint16_t engine = 0;
    DBINITDLL(4, 0, 0, 0, 8, 0, 0, &engine);
    if (DBUSEDLL(engine, p.table.c_str()) == 0) {
        uint16_t handle = DBPARSERALLOCENVDLL(engine, 128, 0, nullptr, nullptr);
        TessParserEnv *env = DBPARSERLOCKENV(handle);
        const std::vector<MemoField> fields = memo_fields(engine, env);
        int out = ::open(p.copy.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        static char big[32767];
        char small[3];
        char result[64];
        // Walks move strictly onwards; the bound only keeps a slow input
        // from running long.
        for (int steps = 0; steps < 200 && !DBEOFDLL(engine); ++steps) {
            for (const MemoField &f : fields) {
                DBGETFIELDDLL(engine, f.number, big, sizeof big);
                DBGETFIELDDLL(engine, f.number, small, sizeof small);
                if (out >= 0 && ::lseek(out, 0, SEEK_SET) == 0)
                    DBCOPYFIELDTOFILEDLL(engine, f.number, static_cast<int16_t>(out));
                for (const std::vector<char> &code : f.code)
                    if (DBPARSEREXECUTE(env, code.data(), nullptr, 0, result, sizeof result) != 0) {
                        DBPARSERRESET(handle);
                        DBPARSERLOCKENV(handle);
                    }
            }
            if (DBSKIPDLL(engine, 1) != 0)
                break;
        }
        if (out >= 0)
            ::close(out);
        DBPARSERUNLOCKENV(handle);
        DBPARSERFREEENV(handle);
    }
    DBTHEENDDLL(&engine);
    return 0;
}
