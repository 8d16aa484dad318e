// A memo file read and judged on its own, without the engine's code.
//
//   offset   size  content
//   0        4     next free block number
//   4        508   zero, unused
//   512 * n  ...   a text starting at block n, ended by 0x1A 0x1A
//
// Block 0 is never a text.  A text must end inside the file, and before
// the next free block, where the next appended text will be written.
// dBASE readers look for both end bytes, so a text ended by one 0x1A reads
// on into whatever follows it there.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/check/file_bytes.h"

namespace tess::check {

constexpr int kMemoBlock = 512;
constexpr unsigned char kMemoEnd = 0x1A;

// The block number a memo field holds: its digits; 0 for a blank field.
// A number too large for any memo file is returned as UINT32_MAX.
uint32_t memo_block_number(const unsigned char *field, int length);

class MemoVerifier {
public:
    // Opens the memo file and judges its header; problems are added as
    // "memo NAME: ...".  False when it cannot be read at all.
    bool open(const std::string &path, const std::string &name, std::vector<std::string> &problems);

    // The memo field of a record: its block inside the file and below
    // the next free block, its text ended by 0x1A 0x1A before either.
    // Problems are added as "record 17: field NOTES: ...".
    void verify_field(uint32_t record, const std::string &field, const unsigned char *bytes, int length,
                      std::vector<std::string> &problems);

    // Texts that begin inside another text.
    void finish(std::vector<std::string> &problems);

private:
    struct Text {
        std::string problem;      // empty when the text is sound
        uint32_t last_block = 0;  // the block holding its end
        uint32_t record = 0;      // the first record that refers to it
    };
    Text read_text(uint32_t block) const;

    FileBytes file_;
    std::string name_;
    uint32_t next_free_ = 0;
    std::map<uint32_t, Text> texts_;  // by first block
};

}  // namespace tess::check
