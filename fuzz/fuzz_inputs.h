// What the fuzz targets and their seed maker share: the fixed tables a
// target opens beside its input, and how one input holds two files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/table_builder.h"

namespace tess::fuzz {

// The table the index target opens its input beside: enough names for an
// index of several pages, some of them alike, so that walks cross pages and
// seeks meet duplicates.
inline const std::vector<test::FieldSpec> &index_table_fields() {
    static const std::vector<test::FieldSpec> fields{{"NAME", 'C', 10}};
    return fields;
}

inline std::vector<test::RecordSpec> index_table_records() {
    static const char *const stems[] = {"ADAMS", "BAKER", "SMITH", "JONES", "MILLER", "YOUNG", "CLARK"};
    std::vector<test::RecordSpec> records;
    for (int i = 0; i < 120; ++i)
        records.push_back({{std::string(stems[i % 7]) + std::to_string(i / 7 % 5)}, i % 11 == 3});
    return records;
}

// The structure of the table the text import target appends to: every
// field type the import fills, and a memo field it must leave blank.
inline constexpr char kImportStructure[] = "NAME C 12 AMOUNT N 9 2 BORN D ACTIVE L NOTES M CODE N 4";

// A table and its memo file in one input: the table's length as four
// bytes (little-endian), the table, then the memo file.  A length beyond
// the input takes all of it as the table.
inline std::pair<std::string, std::string> split_pair(const uint8_t *data, size_t size) {
    if (size < 4)
        return {std::string(reinterpret_cast<const char *>(data), size), std::string()};
    size_t table = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8 |
                   static_cast<size_t>(data[2]) << 16 | static_cast<size_t>(data[3]) << 24;
    table = std::min(table, size - 4);
    const char *p = reinterpret_cast<const char *>(data + 4);
    return {std::string(p, table), std::string(p + table, size - 4 - table)};
}

inline std::string join_pair(const std::string &table, const std::string &memo) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(table.size() >> (8 * i));
    return out + table + memo;
}

inline bool write_bytes(const std::string &path, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace tess::fuzz
