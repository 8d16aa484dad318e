// Builds dBASE III table files byte by byte for tests, so that a test can
// show exactly the layout it relies on (and damage it on purpose).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tess::test {

struct FieldSpec {
    std::string name;
    char type;
    int length;
    int decimals = 0;
};

struct RecordSpec {
    std::vector<std::string> values;  // one per field, padded to its length
    bool deleted = false;
};

// The bytes of a table: header, descriptors, 0x0D, records, 0x1A.
// Character values are padded on the right, all others on the left.
std::string table_bytes(const std::vector<FieldSpec> &fields, const std::vector<RecordSpec> &records,
                        uint8_t version = 0x03);

// Writes table_bytes to path.
void write_table(const std::string &path, const std::vector<FieldSpec> &fields, const std::vector<RecordSpec> &records,
                 uint8_t version = 0x03);

// The same from plain rows of values, none of them deleted.
void write_rows(const std::string &path, const std::vector<FieldSpec> &fields,
                const std::vector<std::vector<std::string>> &rows);

// An engine instance for a test: 16 areas, errors not shown; ended when
// the object goes.
struct Engine {
    explicit Engine(int16_t areas = 16, int16_t shared = 0, int16_t exclusive = 0);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;
    uint16_t h = 0;
};

// Field i of the current record of the current area, as stored.
std::string field_text(uint16_t engine, int16_t field);

}  // namespace tess::test
