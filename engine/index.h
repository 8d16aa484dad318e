// An open index file of a work area: the descriptor that the index
// operations (engine/ntx.h) work on.  The file layout is drawn at the top
// of engine/ntx_pages.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/frame.h"

namespace tess::engine {

constexpr int kNtxPageSize = 1024;
constexpr int kNtxMaxKeySize = 256;
constexpr int kNtxExprSize = 256;  // key expression text, NUL included
constexpr int kNtxCodeSize = 256;  // compiled key expression
constexpr int kNtxPathLevels = 16;
constexpr uint8_t kNoSlot = 0xFF;

// One level of the search path: the page and the position in it that the
// last search or walk went through.
struct PathLevel {
    uint32_t page = 0;  // file offset of the page
    int16_t pos = 0;    // item position within it
};

struct Index {
    OpenFile file;                            // the index file; its name is also the %I of messages
    uint16_t engine = 0;                      // the instance whose page cache holds our pages
    unsigned char header[kNtxPageSize] = {};  // the header image, as in the file
    bool header_changed = false;              // header must be written at flush or close
    uint32_t next_page = 0;                   // where a new page goes outside shared use
    std::vector<char> code;                   // compiled key expression, kNtxCodeSize bytes
    char key_type = 'C';                      // C D L N R: the key expression's result type
    int16_t key_field = -1;                   // the field the key expression is, when it is one alone
    // From the header, checked against each other when the file was opened.
    uint16_t key_size = 0;
    uint16_t decimals = 0;
    uint16_t item_size = 0;
    uint16_t max_keys = 0;
    uint16_t half = 0;
    // The item slot that starts at each offset of a page, kNoSlot where
    // none does: a page read from the file is checked by lookups, not
    // divisions.
    std::vector<uint8_t> slot_at;
    PathLevel path[kNtxPathLevels];  // the search path of the last operation
    uint16_t depth = 0;              // levels of path in use; 0: no position
    uint16_t path_counter = 0;       // the change counter when the path was made
    uint16_t own_changes = 0;        // insertions and deletions of ours, the page cache's offset
    uint32_t last_record = 0;        // the entry the path stands on
    unsigned char last_key[kNtxMaxKeySize] = {};
    bool numeric_field = false;      // the key refers to a numeric field (index building)
    bool exclusive_at_open = false;  // the instance's exclusive setting at open
    bool coshared = false;           // another descriptor of the instance has the file open
    uint16_t locks = 0;              // the index lock, held while an operation runs
    bool unfinished = false;         // counted in the header's unfinished updates
    // The range on this index (0 = none): keys whose first range_length
    // bytes lie between the bounds.  Bounds hold key size bytes when set.
    uint16_t range_length = 0;
    std::vector<unsigned char> low;
    std::vector<unsigned char> high;
};

}  // namespace tess::engine
