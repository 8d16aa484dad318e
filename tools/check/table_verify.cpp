/*
 * Judges a dBASE III table file from its bytes: first the header and its field descriptors, then
 * each record against the layout they give. verify_table_header has to run first, because
 * verify_records relies on the TableLayout it fills and does nothing unless that is marked usable.
 * Records are read in chunks, each field goes to a judge chosen by its type, and the caller's
 * visit function then receives the record. Problems are collected as lines of text, so one fault
 * seldom hides the next; only a layout that cannot be trusted or a failed read ends the work
 * early.
 */
#include "tools/check/table_verify.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/byte_order.h"
#include "tools/check/file_bytes.h"

namespace tess::check {
namespace {

using platform::get16;
using platform::get32;

constexpr int kHeaderSize = 32;  // the fixed part, and the offset of the first descriptor
constexpr int kDescriptorSize = 32;
constexpr int kCountAt = 4;
constexpr int kHeaderLengthAt = 8;
constexpr int kRecordLengthAt = 10;
// The name's space includes its NUL, which leaves at most 10 characters.
constexpr int kNameSize = 11;
constexpr int kMaxNameLength = 10;
constexpr int kTypeAt = 11;
constexpr int kLengthAt = 16;
constexpr int kDecimalsAt = 17;
constexpr unsigned char kDescriptorsEnd = 0x0D;
constexpr unsigned char kTableEnd = 0x1A;
// How many bytes of records are read at once.
constexpr size_t kChunkBytes = 64 * 1024;

std::string number(uint64_t n) { return std::to_string(n); }

bool all_of(const unsigned char *p, int n, unsigned char c) {
    return std::all_of(p, p + n, [c](unsigned char b) { return b == c; });
}

// Works on unsigned bytes and ignores the locale, unlike std::isdigit, and can be passed directly
// to std::all_of.
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The length a field of a fixed-width type must have; 0 for any.
int fixed_length(char type) {
    // Types C and N may have any length, and so may an unknown type, which read_fields reports
    // separately.
    switch (type) {
    case 'D': return 8;
    case 'L': return 1;
    case 'M': return 10;
    case 'R': return 8;
    default: return 0;
    }
}

// A number right-aligned in the field: blanks, an optional sign, digits
// with at most one point, up to the field's end.  All asterisks is the
// stored form of a number too wide for its field.
std::string judge_number(const unsigned char *p, int n) {
    if (all_of(p, n, ' ') || all_of(p, n, '*'))
        return {};
    int i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    if (i < n && (p[i] == '-' || p[i] == '+'))
        ++i;
    int digits = 0, points = 0;
    for (; i < n; ++i) {
        if (is_digit(p[i]))
            ++digits;
        else if (p[i] == '.')
            ++points;
        else
            break;
    }
    // Reaching the end shows that nothing follows the digits. "  -12.5" passes with three digits
    // and one point; "12  " stops at the first trailing blank, "." has no digit and "1.2.3" has
    // two points, so these are refused.
    if (i == n && digits > 0 && points <= 1)
        return {};
    return "not a number right-aligned in the field: '" + shown(p, static_cast<size_t>(n)) + "'";
}

std::string judge_date(const unsigned char *p, int n) {
    if (all_of(p, n, ' '))
        return {};
    // The length is tested first, and the digits before value() is used, since value() subtracts
    // '0' without checking. "20240229" gives 2024, 2 and 29.
    bool digits = n == 8 && std::all_of(p, p + n, is_digit);
    auto value = [&](int at, int count) {
        int v = 0;
        for (int i = at; i < at + count; ++i)
            v = v * 10 + (p[i] - '0');
        return v;
    };
    if (digits && is_date(value(0, 4), value(4, 2), value(6, 2)))
        return {};
    return "not a date: '" + shown(p, static_cast<size_t>(n)) + "'";
}

std::string judge_logical(const unsigned char *p, int n) {
    // strchr also finds the terminating NUL of its string, so a NUL byte would pass without the
    // last test.
    if (n == 1 && std::strchr("TtFfYyNn? ", p[0]) && p[0] != '\0')
        return {};
    return "not a logical value: '" + shown(p, static_cast<size_t>(n)) + "'";
}

// Blank (blanks, zeros or NULs, as readers take it), or a block number
// right-aligned in digits.
std::string judge_memo(const unsigned char *p, int n) {
    if (std::all_of(p, p + n, [](unsigned char c) { return c == ' ' || c == '0' || c == '\0'; }))
        return {};
    int i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    // Some byte is left here, because an all-blank field has already returned. Eight blanks and
    // "12" pass, while "12" followed by blanks fails on the first of them. Whether the block
    // exists is not judged here.
    if (std::all_of(p + i, p + n, is_digit))
        return {};
    return "not a memo block number: '" + shown(p, static_cast<size_t>(n)) + "'";
}

// The descriptors; false when the records cannot be laid out by them.
bool read_fields(const FileBytes &file, TableLayout &t, int count, std::vector<std::string> &problems) {
    std::vector<unsigned char> d(static_cast<size_t>(count) * kDescriptorSize);
    if (!file.read(kHeaderSize, d.data(), d.size()))
        return false;
    // Cleared only by faults that put the field positions in doubt: a length of 0, a wrong length
    // for the type, or a sum that differs from the record length. A bad name or an unknown type is
    // reported, but the records can still be read.
    bool usable = true;
    std::set<std::string> names;
    // Byte 0 of a record is the deletion flag, so the first field starts at 1. Fields of lengths
    // 10 and 8 get offsets 1 and 11, and the sum ends at 19, the record length the header must
    // state.
    int offset = 1;
    for (int i = 0; i < count; ++i) {
        const unsigned char *p = d.data() + static_cast<size_t>(i) * kDescriptorSize;
        TableField f;
        // A name without a NUL in its 11 bytes gives length 11, which the check below reports as
        // too long.
        size_t name_length = strnlen(reinterpret_cast<const char *>(p), kNameSize);
        f.name.assign(reinterpret_cast<const char *>(p), name_length);
        f.type = static_cast<char>(p[kTypeAt]);
        f.length = p[kLengthAt];
        f.decimals = p[kDecimalsAt];
        f.offset = offset;
        offset += f.length;
        std::string where = "header: field " + number(i + 1) + " (" + shown(f.name) + "): ";
        if (name_length == 0)
            problems.push_back(where + "no name");
        else if (name_length > kMaxNameLength)
            problems.push_back(where + "name longer than " + number(kMaxNameLength) + " characters");
        else if (!std::all_of(f.name.begin(), f.name.end(),
                              [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }))
            problems.push_back(where + "name of other characters than letters, digits and _");
        // Names that differ only in case count as the same field.
        std::string upper = f.name;
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name_length && !names.insert(upper).second)
            problems.push_back(where + "a second field of that name");
        // The test for NUL is needed because strchr would find it at the end of the list.
        if (!std::strchr("CNDLMR", f.type) || f.type == '\0')
            problems.push_back(where + "unknown type '" + shown(p + kTypeAt, 1) + "'");
        if (f.length == 0) {
            problems.push_back(where + "length 0");
            usable = false;
        } else if (int want = fixed_length(f.type); want && f.length != want) {
            problems.push_back(where + "length " + number(f.length) + ", but type " + f.type + " has " + number(want));
            usable = false;
        }
        // The point and at least one digit before it take two places: length 5 has room for 3
        // decimals, as in "1.234", but not for 4.
        if (f.type == 'N' && f.decimals > 0 && f.decimals > f.length - 2)
            problems.push_back(where + number(f.decimals) + " decimals do not fit length " + number(f.length));
        if (f.type == 'M')
            t.has_memo = true;
        t.fields.push_back(std::move(f));
    }
    if (static_cast<uint32_t>(offset) != t.record_length) {
        problems.push_back("header: record length " + number(t.record_length) + ", but the fields add up to " +
                           number(offset));
        usable = false;
    }
    return usable;
}

// The header's count against what the file holds.
void verify_size(const FileBytes &file, TableLayout &t, std::vector<std::string> &problems) {
    // The caller has made sure that the file is at least as long as the header, so this cannot
    // wrap below zero, and that a record has 2 bytes or more, so the divisions are valid.
    uint64_t data = file.size() - t.header_length;
    // One end-of-file byte after the last record may be there or not.
    unsigned char last = 0;
    // Only a remainder of exactly one byte can be the end mark. With records of 19 bytes, 58 bytes
    // of data ending in 0x1A are three records and the mark.
    if (data % t.record_length == 1 && file.read(file.size() - 1, &last, 1) && last == kTableEnd)
        --data;
    uint64_t whole = data / t.record_length;
    uint64_t part = data % t.record_length;
    // The smaller of the two counts, so that verify_records reads neither past the file nor past
    // the header's count.
    t.records = static_cast<uint32_t>(std::min<uint64_t>(whole, t.count));
    if (part && whole < t.count)
        problems.push_back("record " + number(whole + 1) + ": cut short, " + number(part) + " of its " +
                           number(t.record_length) + " bytes in the file");
    else if (part)
        problems.push_back("header: " + number(part) + " bytes after the last whole record");
    // A cut-short record counts here, as it was already reported. With a count of 5, four whole
    // records and a part add up and give no second problem; with a count of 6 the difference is
    // reported too.
    if (whole + (part && whole < t.count ? 1 : 0) != t.count)
        problems.push_back("header: record count " + number(t.count) + ", but the file holds " + number(whole) +
                           " records");
}

}  // namespace

bool is_date(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays below.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // So 2000 and 2024 are leap years and 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// An empty result means that the field is sound.
std::string judge_field(char type, const unsigned char *bytes, int length) {
    switch (type) {
    case 'N': return judge_number(bytes, length);
    case 'D': return judge_date(bytes, length);
    case 'L': return judge_logical(bytes, length);
    case 'M': return judge_memo(bytes, length);
    default: return {};  // any text, any real
    }
}

TableLayout verify_table_header(const FileBytes &file, std::vector<std::string> &problems) {
    TableLayout t;
    unsigned char h[kHeaderSize];
    if (!file.read(0, h, sizeof h)) {
        problems.push_back("header: file of " + number(file.size()) + " bytes is shorter than the " +
                           number(kHeaderSize) + "-byte header");
        return t;
    }
    t.version = h[0];
    t.count = get32(h + kCountAt);
    t.header_length = get16(h + kHeaderLengthAt);
    t.record_length = get16(h + kRecordLengthAt);
    // Only the low four bits are compared, so 0x03 and 0x83 both pass. A mismatch is reported
    // without stopping the check.
    if ((t.version & 0x0F) != 3) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", t.version);
        problems.push_back(std::string("header: version byte ") + hex + " is not a dBASE III table's");
    }
    // The fixed part, 32 bytes for each field and one end byte: three fields make 32 + 96 + 1 =
    // 129. At least one field is required, so 65 is the least length accepted.
    if (t.header_length < kHeaderSize + kDescriptorSize + 1 || (t.header_length - kHeaderSize - 1) % kDescriptorSize) {
        problems.push_back("header: header length " + number(t.header_length) + " is not 32 x fields + 33");
        return t;
    }
    if (file.size() < t.header_length) {
        problems.push_back("header: header length " + number(t.header_length) + ", but the file has only " +
                           number(file.size()) + " bytes");
        return t;
    }
    int count = static_cast<int>((t.header_length - kHeaderSize - 1) / kDescriptorSize);
    bool fields_usable = read_fields(file, t, count, problems);
    unsigned char end = 0;
    if (file.read(t.header_length - 1, &end, 1) && end != kDescriptorsEnd)
        problems.push_back("header: no 0x0D after the field descriptors");
    // verify_size divides by the record length and takes a remainder of 1 as a possible end mark,
    // so 0 and 1 must not reach it.
    if (t.record_length < 2)
        return t;  // read_fields named it
    verify_size(file, t, problems);
    // Set last, so that a header which failed an earlier step never opens the way to the records.
    t.usable = fields_usable;
    return t;
}

void verify_records(const FileBytes &file, const TableLayout &t, std::vector<std::string> &problems,
                    const std::function<void(uint32_t, const unsigned char *)> &visit) {
    if (!t.usable)
        return;
    // Whole records only, so none is split between two reads: 19-byte records go 3449 to a chunk.
    const uint32_t per_chunk = std::max<uint32_t>(1, static_cast<uint32_t>(kChunkBytes / t.record_length));
    std::vector<unsigned char> chunk(static_cast<size_t>(per_chunk) * t.record_length);
    for (uint32_t first = 1; first <= t.records; first += per_chunk) {
        uint32_t n = std::min(per_chunk, t.records - first + 1);
        // Widened before multiplying, as the offset of a late record can exceed 32 bits.
        uint64_t at = t.header_length + static_cast<uint64_t>(first - 1) * t.record_length;
        if (!file.read(at, chunk.data(), static_cast<size_t>(n) * t.record_length)) {
            problems.push_back("record " + number(first) + ": cannot be read");
            return;
        }
        for (uint32_t k = 0; k < n; ++k) {
            const unsigned char *r = chunk.data() + static_cast<size_t>(k) * t.record_length;
            uint32_t record = first + k;
            std::string where = "record " + number(record) + ": ";
            if (r[0] != ' ' && r[0] != '*')
                problems.push_back(where + "deletion flag '" + shown(r, 1) + "', neither blank nor *");
            for (const TableField &f : t.fields) {
                // The field lies inside the record, because a usable layout has lengths that add
                // up to the record length.
                std::string what = judge_field(f.type, r + f.offset, f.length);
                if (!what.empty())
                    problems.push_back(where + "field " + shown(f.name) + ": " + what);
            }
            // Called for each record read, faulty or deleted ones included. The pointer leads into
            // the chunk, which the next read overwrites, so a visitor must copy what it wants to
            // keep.
            visit(record, r);
        }
    }
}

}  // namespace tess::check
