/*
 * Checks that the memo references of a table lead to properly ended texts that do not overlap.
 * open comes first, since it reads the next free block that later checks compare with.
 * verify_field then follows each field to its text and keeps the result in texts_, keyed by block;
 * finish, called after the last field, compares the extents of those texts. Problems are added to
 * the caller's list and do not stop the checking.
 */
#include "tools/check/memo_verify.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"

namespace tess::check {
namespace {

std::string number(uint64_t n) { return std::to_string(n); }

}  // namespace

// Characters other than digits are skipped, so a blank field gives 0 and "    12" gives 12. A
// number too large for 32 bits gives UINT32_MAX instead of wrapping round to a block that may
// exist.
uint32_t memo_block_number(const unsigned char *field, int length) {
    uint32_t block = 0;
    for (int i = 0; i < length; ++i)
        if (field[i] >= '0' && field[i] <= '9') {
            if (block > (UINT32_MAX - 9) / 10)
                return UINT32_MAX;
            block = block * 10 + static_cast<uint32_t>(field[i] - '0');
        }
    return block;
}

bool MemoVerifier::open(const std::string &path, const std::string &name, std::vector<std::string> &problems) {
    name_ = name;
    if (!file_.open(path)) {
        problems.push_back("memo " + name + ": cannot be opened: " + file_.error());
        return false;
    }
    unsigned char h[4];
    if (file_.size() < kMemoBlock || !file_.read(0, h, sizeof h)) {
        problems.push_back("memo " + name + ": file of " + number(file_.size()) +
                           " bytes is shorter than its header block");
        return false;
    }
    next_free_ = platform::get32(h);
    // This is reported but does not fail open; every reference inside the file is then also
    // reported as at or beyond the next free block.
    if (next_free_ == 0)
        problems.push_back("memo " + name + ": next free block 0, which is the header");
    return true;
}

// block must lie inside the file, which verify_field makes sure of. last_block is the block
// holding the final end byte.
MemoVerifier::Text MemoVerifier::read_text(uint32_t block) const {
    Text t;
    uint64_t at = static_cast<uint64_t>(block) * kMemoBlock;
    unsigned char chunk[kMemoBlock];
    bool end_seen = false;  // the previous chunk ended with a first 0x1A
    for (;; at += kMemoBlock) {
        // After a short last chunk, at lies past the end and the subtraction wraps to a huge
        // number; n is then a whole block, and read refuses the offset, which ends the loop.
        size_t n = static_cast<size_t>(std::min<uint64_t>(kMemoBlock, file_.size() - at));
        if (n == 0 || !file_.read(at, chunk, n)) {
            t.problem = end_seen ? "text at block " + number(block) + " ended by a single 0x1A"
                                 : "text at block " + number(block) +
                                       " not ended by 0x1A 0x1A before the end of the "
                                       "memo file";
            return t;
        }
        uint32_t here = static_cast<uint32_t>(at / kMemoBlock);
        // The first end byte was the last byte of the block before, so the second must open this
        // one, which then belongs to the text as well.
        if (end_seen) {
            if (chunk[0] != kMemoEnd)
                t.problem = "text at block " + number(block) + " ended by a single 0x1A";
            t.last_block = here;
            return t;
        }
        const void *end = std::memchr(chunk, kMemoEnd, n);
        if (end) {
            size_t i = static_cast<size_t>(static_cast<const unsigned char *>(end) - chunk);
            t.last_block = here;
            if (i + 1 < n) {
                if (chunk[i + 1] != kMemoEnd)
                    t.problem = "text at block " + number(block) + " ended by a single 0x1A";
                return t;
            }
            end_seen = true;  // the second byte is in the next block
        }
    }
}

void MemoVerifier::verify_field(uint32_t record, const std::string &field, const unsigned char *bytes, int length,
                                std::vector<std::string> &problems) {
    uint32_t block = memo_block_number(bytes, length);
    if (block == 0)
        return;
    std::string where = "record " + number(record) + ": field " + field + ": ";
    // Rounded up, so a partly filled last block counts as present.
    uint64_t blocks_in_file = (file_.size() + kMemoBlock - 1) / kMemoBlock;
    if (block >= blocks_in_file) {
        problems.push_back(where + "memo block " + number(block) + " beyond the end of the memo file (" +
                           number(blocks_in_file) + " blocks)");
        return;
    }
    if (block >= next_free_) {
        problems.push_back(where + "memo block " + number(block) + " at or beyond the next free block " +
                           number(next_free_) + ", where the next text will be written");
        return;
    }
    if (texts_.count(block))
        return;  // judged already, for the first record that refers to it
    Text t = read_text(block);
    t.record = record;
    if (t.problem.empty() && t.last_block >= next_free_)
        t.problem = "text at block " + number(block) + " runs on to block " + number(t.last_block) +
                    ", at or beyond the next free block " + number(next_free_);
    if (!t.problem.empty())
        problems.push_back(where + t.problem);
    // Kept even when faulty, so that a text shared by several records is reported once.
    texts_.emplace(block, std::move(t));
}

void MemoVerifier::finish(std::vector<std::string> &problems) {
    const Text *previous = nullptr;
    uint32_t previous_block = 0;
    // This relies on texts_ giving its blocks in ascending order.
    for (const auto &[block, text] : texts_) {
        if (previous && block <= previous->last_block)
            problems.push_back("record " + number(text.record) + ": memo block " + number(block) +
                               " lies inside the text at block " + number(previous_block) + " of record " +
                               number(previous->record));
        // The text reaching furthest stays the one to compare with. With texts in blocks 2 to 5, 3
        // to 3 and 5 to 6, keeping the first lets block 5 be reported too. A faulty text has no
        // reliable end and is never compared with.
        if (text.problem.empty() && (!previous || text.last_block > previous->last_block)) {
            previous = &text;
            previous_block = block;
        }
    }
}

}  // namespace tess::check
