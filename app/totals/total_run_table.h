// The total table of a run as the run and the printing reach it: its
// field numbers, worked out from the definition, and the buffers of its
// work area (record buffer, work buffer) and the grand-total buffer, read
// and written field by field at the offsets the engine gave.
//
// Fields of the total table, in this order (groups k = 1..n, expressions
// e = 1..m in definition order; R is an 8-byte binary double):
//
//   LEVELk        C 1      ' ' when group k lies on the record's path, '~' not
//   <label k>     C width  the group's key; '~' throughout off the path
//   <label e>1    R        sub-expression 1 (mode not 'V', text present)
//   Ae_1 .. Ae_n  R        its sums per group level
//   <label e>2    R        sub-expression 2, likewise
//   Be_1 .. Be_n  R
//   <label e>     R        the result (mode not 'V', result text present)
//   Te_1 .. Te_n  R        the result per level; shares after pass 3
//
// The group fields form the key region (after the deletion byte); its
// length is the sum of (width + 1) over the groups.  Everything after it
// is the value region.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/environment/environment_model.h"

namespace tess::app {

constexpr char kOnPath = ' ';
constexpr char kOffPath = '~';

struct TotalTable {
    struct Group {
        int16_t level_field = -1;
        int16_t label_field = -1;
        int width = 0;
    };
    // The fields of one expression, present or not; A, B and T of group k
    // (0-based) follow their field at + 1 + k.
    struct Expression {
        int16_t sub[2] = {-1, -1};
        int16_t result = -1;
        bool stored = false;  // has fields (print mode not 'V')
        bool permitted = false;
    };

    uint16_t engine = 0;
    int16_t area = -1;
    char *record = nullptr;  // the area's buffers: they stay put while it is open
    char *work = nullptr;
    std::vector<char> grand;  // the grand-total buffer, record size bytes
    int record_size = 0;
    int key_length = 0;
    int field_count = 0;
    std::vector<Group> groups;
    std::vector<Expression> expressions;
    std::vector<int> offsets;  // of each field in a record image

    // Positions of the level columns of expression e's field f for group k.
    static int16_t level_of(int16_t field, size_t k) { return field < 0 ? int16_t(-1) : int16_t(field + 1 + int(k)); }

    char *at(char *buffer, int16_t field) const { return buffer + offsets[size_t(field)]; }
    const char *at(const char *buffer, int16_t field) const { return buffer + offsets[size_t(field)]; }
    double get(const char *buffer, int16_t field) const {
        double v = 0;
        if (field >= 0)
            std::memcpy(&v, at(buffer, field), sizeof v);
        return v;
    }
    void put(char *buffer, int16_t field, double v) const {
        if (field >= 0)
            std::memcpy(at(buffer, field), &v, sizeof v);
    }
    void add(char *buffer, int16_t field, double v) const {
        if (field >= 0)
            put(buffer, field, get(buffer, field) + v);
    }
    // The key region: the bytes after the deletion flag.
    char *key(char *buffer) const { return buffer + 1; }
    char *values(char *buffer) const { return buffer + 1 + key_length; }
    size_t value_size() const { return size_t(record_size - 1 - key_length); }
    void zero_values(char *buffer) const { std::memset(values(buffer), 0, value_size()); }
};

// The field numbers of a definition's total table (offsets, buffers and
// sizes are the run's to fill once the table is open).
TotalTable lay_out_total_table(const TotalDefinition &t);

}  // namespace tess::app
