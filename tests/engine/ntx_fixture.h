// What the index tests share: a table in a scratch directory, empty index
// files for it, records appended through the engine (so that every key
// goes in by insertion), and the record's current keys to compare an
// index with.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/ntx_check.h"
#include "support/ntx_test_keys.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {

// Keys come from field bytes (FieldKeys) unless a derived fixture asks
// for the language's own evaluation.
struct NtxTest : ::testing::Test {
    explicit NtxTest(bool field_keys = true) {
        if (field_keys)
            keys = std::make_unique<FieldKeys>();
    }
    TempDir dir;
    Engine engine;
    uint16_t h = engine.h;
    std::unique_ptr<FieldKeys> keys;

    void open_table(const std::vector<FieldSpec> &fields, const std::vector<RecordSpec> &records = {},
                    const std::string &name = "T.DBF") {
        write_table(dir.file(name), fields, records);
        ASSERT_EQ(DBUSEDLL(h, dir.file(name).c_str()), 0);
    }
    // An empty index file name.ntx for expression, attached later.
    std::string make_index(const std::string &name, const std::string &expression, int key_size, int decimals = 0) {
        std::string path = dir.file(name + ".ntx");
        write_empty_ntx(path, expression, key_size, decimals);
        return path;
    }
    // Appends a record with the given field texts.
    void append(const std::vector<std::string> &values) {
        ASSERT_EQ(DBAPPENDDLL(h), 0);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(DBREPLACEDLL(h, static_cast<int16_t>(i), values[i].c_str()), 0);
    }
    std::vector<std::string> keys_of(const NtxCheck &c) {
        std::vector<std::string> out;
        for (const auto &e : c.entries)
            out.push_back(e.key);
        return out;
    }
    // Record numbers in the order the controlling index visits them.
    std::vector<int32_t> key_order() {
        std::vector<int32_t> out;
        DBTOPDLL(h);
        while (!DBEOFDLL(h)) {
            out.push_back(DBRECNODLL(h));
            DBSKIPDLL(h, 1);
        }
        return out;
    }
};

// The same with keys computed by the language from the compiled key.
struct LanguageNtxTest : NtxTest {
    LanguageNtxTest() : NtxTest(false) {}
};

}  // namespace tess::test
