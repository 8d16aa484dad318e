// Opens a table and its memo file, both from the input (see split_pair),
// and reads every memo text of every record every way a host can: into a
// buffer large and small, copied to a file, and as the field's value in
// the language.  A damaged table or memo file must give an error or a
// shorter text, never a crash, a read outside a buffer or an endless read;
// and readers that all succeed must deliver the same text, each cut only
// where its own limit lies.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void fail(const char *what) {
    std::fprintf(stderr, "memo_read_fuzz: %s\n", what);
    std::abort();
}

// A memo field's number, and the language's code for its value (empty
// when its name does not compile).
struct MemoField {
    int16_t number;
    std::vector<char> code;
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
        // Only a name that the language reads as this field and nothing
        // else: a damaged header may hold any bytes there, or the name of
        // an earlier field.
        bool plain = std::isalpha(static_cast<unsigned char>(name[0]));
        for (const char *c = name; *c; ++c)
            plain = plain && (std::isalnum(static_cast<unsigned char>(*c)) || *c == '_');
        if (plain && DBFIELDDLL(engine, name) == i) {
            f.code.resize(256);
            const char *src = name;
            if (DBPARSERCOMPILE(env, &src, f.code.data(), static_cast<uint16_t>(f.code.size())) != 0)
                f.code.clear();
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
        static char result[32767];
        // Walks move strictly onwards; the bound only keeps a slow input
        // from running long.
        for (int steps = 0; steps < 200 && !DBEOFDLL(engine); ++steps) {
            for (const MemoField &f : fields) {
                const int16_t got = DBGETFIELDDLL(engine, f.number, big, sizeof big);
                const bool got_ok = DBGETRESULTDLL(engine) == 0;
                DBGETFIELDDLL(engine, f.number, small, sizeof small);
                int32_t copied = -1;
                if (out >= 0 && ::lseek(out, 0, SEEK_SET) == 0)
                    copied = DBCOPYFIELDTOFILEDLL(engine, f.number, static_cast<int16_t>(out));
                if (got_ok && copied >= 0 && got != std::min<int32_t>(copied, sizeof big - 1))
                    fail("the buffer and the file got texts of different lengths");
                if (f.code.empty())
                    continue;
                if (DBPARSEREXECUTE(env, f.code.data(), nullptr, 0, result, sizeof result) != 0) {
                    DBPARSERRESET(handle);
                    DBPARSERLOCKENV(handle);
                    continue;
                }
                const int16_t length = DBPARSERRESULTLENGTH(env);
                if (got_ok && copied >= 0 && DBPARSERRESULTTYPE(env) == 'M' &&
                    (length != std::min<int32_t>(copied, 32767) ||
                     std::memcmp(result, big, static_cast<size_t>(std::min(got, length))) != 0))
                    fail("the language got another text than the buffer");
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
