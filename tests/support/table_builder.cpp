/*
 * Builds table images in memory, writes them to files, and wraps the exported engine calls that
 * tests use to open and read them. write_rows turns plain rows into records for write_table, which
 * saves what table_bytes returns; a test that wants a damaged file can change those bytes before
 * saving them itself.
 */
#include "support/table_builder.h"

#include <ctime>

#include "support/fixtures.h"
#include "support/string_bytes.h"
#include "tessdb.h"

namespace tess::test {

std::string table_bytes(const std::vector<FieldSpec> &fields, const std::vector<RecordSpec> &records, uint8_t version) {
    unsigned record_length = 1;
    for (const FieldSpec &f : fields)
        record_length += static_cast<unsigned>(f.length);
    // 32 bytes of header, 32 per field and one for the 0x0D: three fields give 129.
    unsigned header_length = 32 * static_cast<unsigned>(fields.size()) + 33;
    std::string out(header_length, '\0');
    out[0] = static_cast<char>(version);
    out[1] = 99;
    out[2] = 1;
    out[3] = 1;
    put32(out, 4, static_cast<uint32_t>(records.size()));
    put16(out, 8, header_length);
    put16(out, 10, record_length);
    for (size_t i = 0; i < fields.size(); ++i) {
        size_t d = 32 + 32 * i;
        // Longer names are cut to 10 characters without an error, which keeps them clear of the
        // type at offset 11.
        for (size_t c = 0; c < fields[i].name.size() && c < 10; ++c)
            out[d + c] = fields[i].name[c];
        out[d + 11] = fields[i].type;
        out[d + 16] = static_cast<char>(fields[i].length);
        out[d + 17] = static_cast<char>(fields[i].decimals);
    }
    out[header_length - 1] = 0x0D;
    for (const RecordSpec &r : records) {
        out.push_back(r.deleted ? '*' : ' ');
        for (size_t i = 0; i < fields.size(); ++i) {
            // A record with too few values gets blank fields, so its length still matches the
            // header.
            std::string v = i < r.values.size() ? r.values[i] : std::string();
            size_t len = static_cast<size_t>(fields[i].length);
            if (v.size() > len)
                v.resize(len);
            std::string pad(len - v.size(), ' ');
            // In a field of length 4, "ab" is stored as "ab  " for type C, but "12" as "  12" for
            // N.
            out += fields[i].type == 'C' ? v + pad : pad + v;
        }
    }
    out.push_back(0x1A);
    return out;
}

void write_table(const std::string &path, const std::vector<FieldSpec> &fields, const std::vector<RecordSpec> &records,
                 uint8_t version) {
    write_file(path, table_bytes(fields, records, version));
}

void write_rows(const std::string &path, const std::vector<FieldSpec> &fields,
                const std::vector<std::vector<std::string>> &rows) {
    std::vector<RecordSpec> records;
    for (const auto &row : rows)
        records.push_back(RecordSpec{row, false});
    write_table(path, fields, records);
}

// DBINITDLL takes exclusive before shared, the reverse of this constructor's order. It is given
// h's address, and the destructor passes the same h to end the instance.
Engine::Engine(int16_t areas, int16_t shared, int16_t exclusive) {
    DBINITDLL(areas, 0, 0, exclusive, 20, shared, 0, &h);
}

Engine::~Engine() { DBTHEENDDLL(&h); }

std::string field_text(uint16_t engine, int16_t field) {
    char buf[300];
    int16_t n = DBGETFIELDDLL(engine, field, buf, sizeof buf);
    // The text is taken by the returned length, not up to a zero byte, so zeros inside a field
    // survive. A zero or negative result gives an empty string.
    return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
}

}  // namespace tess::test
