/*
 * Builds the whole table image in one string, then writes it out in a single step. The lengths are
 * worked out first because the header stores them and the descriptors are placed by absolute
 * offset; the records are then appended in order. put16 and put32 overwrite bytes already in the
 * string, so it must have its size before they run.
 */
#include "support/dbf_writer.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace tess::test {

namespace {

void put16(std::string &out, size_t at, unsigned v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

void write_dbf(const std::string &path, const std::vector<DbfField> &fields,
               const std::vector<std::vector<std::string>> &records, const std::vector<bool> &deleted) {
    // Starts at 1 for the deletion mark in front of the fields.
    unsigned record_length = 1;
    for (const DbfField &f : fields)
        record_length += static_cast<unsigned>(f.length);
    // The 0x0D adds one byte: two fields give 97, which is also the offset of the first record.
    const unsigned header_length = 32 * static_cast<unsigned>(fields.size()) + 33;

    std::string out(header_length, '\0');
    bool memo = false;
    for (const DbfField &f : fields)
        memo = memo || f.type == 'M';
    out[0] = static_cast<char>(memo ? 0x83 : 0x03);
    out[1] = 124;  // 2024
    out[2] = 1;
    out[3] = 1;
    put32(out, 4, static_cast<uint32_t>(records.size()));
    put16(out, 8, header_length);
    put16(out, 10, record_length);
    for (size_t i = 0; i < fields.size(); ++i) {
        const DbfField &f = fields[i];
        // Thrown before the file is opened, so a file already at path keeps its contents. Ten
        // characters leave a zero byte before the type at offset 11.
        if (f.name.size() > 10)
            throw std::invalid_argument("field name longer than 10 characters");
        size_t at = 32 + 32 * i;
        for (size_t k = 0; k < f.name.size(); ++k)
            out[at + k] = f.name[k];
        out[at + 11] = f.type;
        out[at + 16] = static_cast<char>(f.length);
        out[at + 17] = static_cast<char>(f.decimals);
    }
    out[header_length - 1] = 0x0D;

    for (size_t r = 0; r < records.size(); ++r) {
        // deleted may be shorter than records; those past its end are live.
        out += (r < deleted.size() && deleted[r]) ? '*' : ' ';
        for (size_t i = 0; i < fields.size(); ++i) {
            const DbfField &f = fields[i];
            std::string v = i < records[r].size() ? records[r][i] : std::string();
            size_t len = static_cast<size_t>(f.length);
            // Keeps the padding length below from wrapping under zero: in a field of length 5,
            // "1234567" becomes "12345".
            if (v.size() > len)
                v.resize(len);
            if (f.type == 'N')
                out += std::string(len - v.size(), ' ') + v;
            else
                out += v + std::string(len - v.size(), ' ');
        }
    }
    out += '\x1A';

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        throw std::runtime_error("cannot write " + path);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
}

}  // namespace tess::test
