// Creating tables: the structure description parser, DBCREATEDLL, which
// writes an empty table (and its memo file) from a description, and
// DBCOPYSTRUCTDLL, which gives a new empty table the current table's
// header.  _LRENAME and _LDELETE hand file names to the system.
//
// A new memo file is one 512-byte block and an end mark:
//
//   offset  size  content
//   0       4     next free block: 1
//   4       508   zero
//   512     1     0x1A
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/boundary.h"
#include "engine/charset.h"
#include "engine/files.h"
#include "engine/memo.h"
#include "engine/structure.h"
#include "engine/table.h"
#include "platform/byte_order.h"
#include "platform/platform.h"

namespace tess::engine {
namespace {

// Turns a textual structure description into field definitions, then into the bytes of an empty
// table, with an empty memo file when a field needs one. Creation parses first, so a bad
// description touches no file; the header and end mark then go out in one write. Copying skips the
// parser and reuses the current table's header bytes with the record count cleared. Failures
// return a code and leave their details in msg(), while the rename and delete calls answer just 0
// or -1.
constexpr size_t kMaxNameLength = 10;
// new_table_header stores a field's length in a single byte, so 255 is the largest it can hold.
constexpr int kMaxFieldLength = 255;
constexpr uint32_t kMaxLayoutLength = 0xFFFF;  // header and record lengths are 16-bit

bool is_separator(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

void skip_separators(const char *&p) {
    while (*p && is_separator(*p))
        ++p;
}

// Reads decimal digits; -1 when there are none.  Large values are held
// at a bound well above every valid length.
int32_t read_number(const char *&p) {
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return -1;
    int32_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Capping at each digit keeps v * 10 from overflowing, while the remaining digits are
        // still consumed: "123456" reads as 99999.
        v = std::min<int32_t>(v * 10 + (*p - '0'), 99999);
        ++p;
    }
    return v;
}

ParsedStructure size_error(ParsedStructure p, int32_t number) {
    p.error = kErrFieldSize;
    p.number = number;
    return p;
}

// The fixed length of a type without a length in the description, 0 for
// the types that take one, -1 for an unknown type.
int fixed_length(char type) {
    switch (type) {
    case 'C':
    case 'N': return 0;
    case 'D':
    case 'R': return 8;
    case 'M': return 10;
    case 'L': return 1;
    default: return -1;
    }
}

}  // namespace

// One pass of the loop takes one field. "name C20 amount N 10 2" gives NAME, C, 20 and AMOUNT, N,
// 10 with 2 decimals, for a record of 1 + 20 + 10 = 31 bytes. The first error ends the parse, with
// the earlier fields still in the result.
ParsedStructure parse_structure(const char *text) {
    ParsedStructure out;
    // Null parses like an empty text and ends in kErrNoFields.
    const char *p = text ? text : "";
    // The record's first byte comes before the fields, so the sum starts at 1.
    uint32_t record_length = 1;
    for (;;) {
        skip_separators(p);
        if (!*p)
            break;
        FieldDef f;
        // A name ends at a separator or after ten characters, whichever comes first. The type may
        // therefore follow a full name directly: "CUSTOMERIDC5" is CUSTOMERID, C, 5.
        while (*p && !is_separator(*p) && f.name.size() < kMaxNameLength)
            f.name += static_cast<char>(ansi_upper(static_cast<unsigned char>(*p++)));
        skip_separators(p);
        if (!*p) {
            out.error = kErrFieldName;
            out.name = f.name;
            return out;
        }
        char written = *p++;
        f.type = static_cast<char>(ansi_upper(static_cast<unsigned char>(written)));
        int fixed = fixed_length(f.type);
        if (fixed < 0) {
            out.error = kErrFieldType;
            // The message shows the character as the caller wrote it, not its upper-case form.
            out.type = written;
            return out;
        }
        if (fixed > 0) {
            f.length = static_cast<uint16_t>(fixed);
        } else {
            skip_separators(p);
            // A missing number becomes 0, which the range check then rejects as a length; for
            // decimals below, 0 simply means none.
            int32_t length = std::max<int32_t>(read_number(p), 0);
            if (length < 1 || length > kMaxFieldLength)
                return size_error(std::move(out), length);
            f.length = static_cast<uint16_t>(length);
            if (f.type == 'N') {
                skip_separators(p);
                int32_t decimals = std::max<int32_t>(read_number(p), 0);
                // Decimals need room for the point and one digit before it, so a length of 5
                // allows at most 3. Zero is exempt, or a length of 1 would be refused.
                if (decimals != 0 && decimals > length - 2)
                    return size_error(std::move(out), decimals);
                f.decimals = static_cast<uint16_t>(decimals);
            }
        }
        // The header and the record must stay within their 16-bit lengths.
        record_length += f.length;
        // The + 2 counts the header block and the field in hand, which is not yet in out.fields;
        // the + 1 is the byte that ends the descriptors.
        if (record_length > kMaxLayoutLength || kTableHeaderSize * (out.fields.size() + 2) + 1 > kMaxLayoutLength)
            return size_error(std::move(out), f.length);
        out.fields.push_back(std::move(f));
    }
    if (out.fields.empty())
        out.error = kErrNoFields;
    return out;
}

void set_parse_message(const ParsedStructure &p) {
    switch (p.error) {
    case kErrFieldName: msg().F = p.name; break;
    case kErrFieldType: msg().T = p.type; break;
    // The number can be as high as 99999, more than the 16-bit parameter holds, so it is capped at
    // 32767.
    case kErrFieldSize: msg().L = static_cast<int16_t>(std::min<int32_t>(p.number, INT16_MAX)); break;
    default: break;
    }
}

// Expects fields that passed parse_structure: its limits are what let the lengths here be narrowed
// to 8 and 16 bits without loss.
std::vector<unsigned char> new_table_header(const std::vector<FieldDef> &fields) {
    size_t header_length = kTableHeaderSize + kFieldDescriptorSize * fields.size() + 1;
    std::vector<unsigned char> h(header_length, 0);
    uint32_t record_length = 1;
    bool memo = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields[i];
        unsigned char *d = h.data() + kTableHeaderSize + i * kFieldDescriptorSize;
        // The buffer starts zeroed, so a shorter name is padded with NULs and a ten-character one
        // still has a NUL behind it.
        std::memcpy(d, f.name.data(), std::min(f.name.size(), kMaxNameLength));
        d[11] = static_cast<unsigned char>(f.type);
        d[16] = static_cast<unsigned char>(f.length);
        d[17] = static_cast<unsigned char>(f.decimals);
        record_length += f.length;
        memo = memo || f.type == 'M';
    }
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    h[0] = memo ? kTableVersionWithMemo : kTableVersion;
    // tm_year counts from 1900, so 2024 is 124 and is stored as 24; tm_mon counts from 0, hence
    // the + 1 below.
    h[1] = static_cast<unsigned char>(today.tm_year % 100);
    h[2] = static_cast<unsigned char>(today.tm_mon + 1);
    h[3] = static_cast<unsigned char>(today.tm_mday);
    // modify_structure overwrites this count with the old table's before it writes the header.
    platform::put32(&h[4], 0);
    platform::put16(&h[8], static_cast<uint16_t>(header_length));
    platform::put16(&h[10], static_cast<uint16_t>(record_length));
    h[header_length - 1] = kDescriptorsEnd;
    return h;
}

bool write_empty_memo(int fd) {
    unsigned char block[kMemoBlock + 1] = {};
    platform::put32(block, 1);
    block[kMemoBlock] = kMemoEnd;
    // A short write fails at once, without a commit.
    return platform::file_write(fd, block, sizeof block) == static_cast<long>(sizeof block) &&
           platform::file_commit(fd);
}

int16_t create_empty_memo(Instance *in, const std::string &name) {
    int fd = share_open(in, name, TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE | TESS_OF_CREATE, nullptr, nullptr);
    if (fd < 0) {
        msg().D = name.substr(0, 64);
        return kErrMemoCreate;
    }
    bool ok = write_empty_memo(fd);
    // Closed before the result is looked at, so success and failure both release the descriptor.
    platform::file_close(fd);
    if (!ok) {
        msg().D = name.substr(0, 64);
        return kErrWrite;
    }
    return 0;
}

bool commit_and_rename(int fd, const std::string &from, const std::string &to) {
    // The commit comes first so that the final name never refers to data not yet on disk; if it
    // fails, no rename is tried.
    return platform::file_commit(fd) && platform::file_rename(from, to);
}

}  // namespace tess::engine

using namespace tess::engine;
namespace platform = tess::platform;

namespace {

std::string table_file_name(uint16_t engine, const char *given) { return engine_file_name(engine, given, ".dbf"); }

bool write_all(int fd, const void *data, size_t n) { return platform::file_write(fd, data, n) == static_cast<long>(n); }

int16_t create_table(Instance *in, uint16_t engine, const char *given, const char *description) {
    std::string shown = given ? std::string(given).substr(0, 64) : std::string();
    ParsedStructure parsed = parse_structure(description);
    // The description is judged before the name, so when both are bad the parse error is the one
    // reported.
    if (parsed.error) {
        set_parse_message(parsed);
        msg().D = shown;
        return parsed.error;
    }
    if (!given || !*given) {
        msg().D = shown;
        return kErrTableCreate;
    }
    std::string qualified;
    int fd = share_open(in, table_file_name(engine, given),
                        TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE | TESS_OF_CREATE, nullptr, &qualified);
    if (fd < 0) {
        msg().D = shown;
        // A negative descriptor carries the negated platform error, which separates a table others
        // hold or protect from other failures to create.
        return fd == -platform::kErrAccessDenied || fd == -platform::kErrSharing ? kErrTableExclusive : kErrTableCreate;
    }
    std::vector<unsigned char> header = new_table_header(parsed.fields);
    // With no records, the end mark directly follows the header.
    header.push_back(kTableEnd);
    bool ok = write_all(fd, header.data(), header.size());
    platform::file_close(fd);
    if (!ok) {
        msg().D = shown;
        return kErrTableCreate;
    }
    bool memo =
        std::any_of(parsed.fields.begin(), parsed.fields.end(), [](const FieldDef &f) { return f.type == 'M'; });
    // The memo name derives from the qualified name the open gave back, not from the caller's
    // text.
    return memo ? create_empty_memo(in, memo_file_name(qualified)) : int16_t{kOk};
}

int16_t copy_structure(Instance *in, uint16_t engine, Area *a, const char *given) {
    std::string shown = given ? std::string(given).substr(0, 64) : std::string();
    std::vector<unsigned char> header(a->header_length);
    // Read before the target is created, so a failed read leaves no new file behind.
    if (!read_at(in, &a->file, 0, header.data(), header.size())) {
        msg().D = table_name_for_message(a);
        return file_failure(&a->file, kErrRead);
    }
    if (!given || !*given) {
        msg().D = shown;
        return kErrTableCreate;
    }
    std::string name = table_file_name(engine, given);
    // Creating the table over itself would empty it.
    if (platform::qualified_name(platform::native_name(name)) == a->file.name) {
        msg().D = shown;
        return kErrTableCreate;
    }
    std::string qualified;
    int fd = share_open(in, name, TESS_OF_READWRITE | TESS_OF_SHARE_DENY_NONE | TESS_OF_CREATE, nullptr, &qualified);
    if (fd < 0) {
        msg().D = shown;
        return kErrTableCreate;
    }
    // Only the count changes; the other header bytes, the date among them, stay those of the
    // current table.
    platform::put32(&header[kRecordCountAt], 0);
    header.push_back(kTableEnd);
    bool ok = write_all(fd, header.data(), header.size());
    platform::file_close(fd);
    if (!ok) {
        msg().D = shown;
        return kErrWrite;
    }
    // No fields are parsed here, so the area's own flag tells whether a memo file is needed.
    return a->has_memo ? create_empty_memo(in, memo_file_name(qualified)) : int16_t{kOk};
}

}  // namespace

extern "C" {

TESS_API int16_t DBCREATEDLL(uint16_t engine, const char *name, const char *description) {
    // Creating needs an instance but no current table, unlike DBCOPYSTRUCTDLL, which works on the
    // current area.
    return enter_result(engine, {kFnCreate, Needs::InstanceReported},
                        [&](Call &c) { return create_table(c.in, engine, name, description); });
}

TESS_API int16_t DBCOPYSTRUCTDLL(uint16_t engine, const char *name) {
    return on_current_area(engine, kFnCopyStruct,
                           [&](Instance *in, Area *a) { return copy_structure(in, engine, a, name); });
}

TESS_API int16_t _LRENAME(const char *from, const char *to) {
    return unreported(int16_t{-1}, [&]() -> int16_t {
        // Null names are turned away before the platform call. Others are passed as given, without
        // the table_file_name step that creating a table applies.
        if (!from || !to)
            return -1;
        return platform::file_rename(from, to) ? 0 : -1;
    });
}

TESS_API int16_t _LDELETE(const char *name) {
    return unreported(int16_t{-1}, [&]() -> int16_t {
        if (!name)
            return -1;
        return platform::file_remove(name) ? 0 : -1;
    });
}

}  // extern "C"
