// Writes small dBASE III tables for tests: the 32-byte header, one 32-byte
// descriptor per field, 0x0D, the records and the 0x1A end mark.
#pragma once

#include <string>
#include <vector>

namespace tess::test {

struct DbfField {
    std::string name;  // at most 10 characters
    char type;         // C N D L M
    int length;
    int decimals = 0;
};

// Each record is one text per field, padded with blanks (numbers are
// right-aligned) to the field's length; deleted[i] marks record i deleted.
void write_dbf(const std::string &path, const std::vector<DbfField> &fields,
               const std::vector<std::vector<std::string>> &records, const std::vector<bool> &deleted = {});

}  // namespace tess::test
