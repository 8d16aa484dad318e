// Fixed-width text export and import of the current area.
//
//   a line    every field except memo fields, in field order, each at its
//             full length as stored (numeric fields in the stored form),
//             no deletion flag, no separators
//   then      0x0D 0x0A
//   the file  the lines of the visible records in the controlling order,
//             then one 0x1A (written by the export)
//
// The import reads a line up to a carriage return, a line feed or 0x1A,
// or until it holds as many characters as the record has after its
// deletion flag; the rest of a longer line is passed over.  Empty lines
// add nothing, and a last line without a line end is a record too.
#include <cstring>
#include <string>
#include <vector>

#include "engine/boundary.h"
#include "engine/convert.h"
#include "engine/files.h"
#include "engine/navigation.h"
#include "engine/table.h"
#include "platform/platform.h"

namespace tess::engine {
namespace {

constexpr char kCarriageReturn = 0x0D;
constexpr char kLineFeed = 0x0A;
constexpr char kEndOfText = 0x1A;
constexpr char kLineEnd[] = {kCarriageReturn, kLineFeed};

constexpr unsigned kExportMode = TESS_OF_WRITE | TESS_OF_SHARE_DENY_NONE | TESS_OF_CREATE;
constexpr unsigned kImportMode = TESS_OF_READ | TESS_OF_SHARE_DENY_NONE;

// The text file's name for messages (%D).
std::string name_for_message(const char *name) { return std::string(name ? name : "").substr(0, 64); }

bool is_memo(const Field &f) { return f.type == 'M'; }

bool has_field_of_type(const Area *a, char type) {
    for (const Field &f : a->fields)
        if (f.type == type)
            return true;
    return false;
}

// Restores an instance or area setting when the call ends, the unwind of
// an answered report included.
class SettingScope {
public:
    SettingScope(int16_t &setting, int16_t value) : setting_(setting), old_(setting) { setting = value; }
    ~SettingScope() { setting_ = old_; }
    SettingScope(const SettingScope &) = delete;
    SettingScope &operator=(const SettingScope &) = delete;

private:
    int16_t &setting_;
    int16_t old_;
};

// Owns the text file's descriptor.
struct TextFile {
    int fd = -1;
    ~TextFile() {
        if (fd >= 0)
            platform::file_close(fd);
    }
};

// ---- export -----------------------------------------------------------------

// The line of the record buffer: the stored bytes of every field but the
// memo fields, then the line end.
void append_line(const Area *a, std::vector<char> &out) {
    for (const Field &f : a->fields)
        if (!is_memo(f))
            out.insert(out.end(), a->record.begin() + f.offset, a->record.begin() + f.offset + f.length);
    out.insert(out.end(), std::begin(kLineEnd), std::end(kLineEnd));
}

// Writes bytes whole: 0, or 37 with %D = the text file's name.
int16_t write_all(int fd, const std::vector<char> &bytes, const char *name) {
    if (platform::file_write(fd, bytes.data(), bytes.size()) == static_cast<long>(bytes.size()))
        return 0;
    msg().D = name_for_message(name);
    return kErrWrite;
}

int16_t copy_to_text(Instance *in, Area *a, const char *name) {
    size_t line_length = a->record_length + 1u;
    for (const Field &f : a->fields)
        if (is_memo(f))
            line_length -= f.length;
    size_t lines_per_buffer = kRecordBufferBytes / line_length;
    if (lines_per_buffer == 0)
        return kErrNoMemory;

    // A pending change is in the local form when local numbers is set; it
    // is written while the setting still converts it to the stored form.
    int16_t rc = flush(in, a);
    if (rc)
        return rc;
    int16_t rc_walk = 0;
    {
        // Numeric fields are read as stored while the lines are built.
        SettingScope stored_numbers(in->local_numbers, 0);
        TextFile text;
        text.fd = share_open(in, name ? name : "", kExportMode, nullptr, nullptr);
        if (text.fd < 0) {
            msg().D = name_for_message(name);
            return kErrTableCreate;
        }
        std::vector<char> buffer;
        buffer.reserve(lines_per_buffer * line_length);
        rc_walk = go_top(in, a);
        while (!rc_walk && !a->eof) {
            append_line(a, buffer);
            if (buffer.size() / line_length == lines_per_buffer) {
                if ((rc_walk = write_all(text.fd, buffer, name)))
                    break;
                buffer.clear();
            }
            rc_walk = skip(in, a, 1);
        }
        if (!rc_walk) {
            buffer.push_back(kEndOfText);
            rc_walk = write_all(text.fd, buffer, name);
        }
    }
    if (!rc_walk)
        return go_top(in, a);
    // The record in the buffer was read in the stored form: read it again
    // in the form the restored setting gives.
    if (in->local_numbers && !a->eof && !a->bof && a->record_number >= 1 && a->record_number <= a->record_count)
        read_record(in, a, a->record_number, true);
    return rc_walk;
}

// ---- import -----------------------------------------------------------------

// Gathers the characters of each line into the record image, one buffer
// load at a time.  A line longer than the record is cut; the rest of it is
// passed over whatever the buffer boundaries, so that it never becomes a
// record of its own.
class LineReader {
public:
    explicit LineReader(size_t record_length) : image_(record_length, ' ') {}

    // Feeds one buffer load; calls append(image) for every finished line
    // and stops at the first failure it returns.
    template <typename Append>
    int16_t feed(const char *data, size_t n, Append &&append) {
        for (size_t i = 0; i < n; ++i) {
            char ch = data[i];
            if (passing_over_) {
                if (ch == kLineFeed || ch == kEndOfText)
                    passing_over_ = false;
                continue;
            }
            bool line_end = ch == kCarriageReturn || ch == kLineFeed || ch == kEndOfText;
            if (!line_end) {
                image_[1 + collected_++] = ch;
                if (collected_ < image_.size() - 1)
                    continue;
            } else if (collected_ == 0) {
                continue;  // an empty line
            }
            int16_t rc = finish(append);
            if (rc)
                return rc;
            // After a carriage return or a full line, the rest of the line
            // up to its line feed (or 0x1A) is passed over.
            passing_over_ = ch != kLineFeed && ch != kEndOfText;
        }
        return 0;
    }

    // The end of the file: a last line without a line end is a record too.
    template <typename Append>
    int16_t end(Append &&append) {
        return collected_ ? finish(append) : 0;
    }

private:
    template <typename Append>
    int16_t finish(Append &&append) {
        int16_t rc = append(image_);
        std::memset(image_.data(), ' ', image_.size());
        collected_ = 0;
        return rc;
    }

    std::vector<char> image_;  // deletion flag, then the characters of the line
    size_t collected_ = 0;
    bool passing_over_ = false;
};

// The record image into the work buffer (fixed-width layout): memo
// fields blank, every other field the next field-length characters.
void image_to_work(Area *a, const std::vector<char> &image) {
    if (!has_field_of_type(a, 'M')) {
        std::memcpy(a->work.data(), image.data(), a->record_length);
        return;
    }
    a->work[0] = ' ';
    size_t from = 1;
    for (const Field &f : a->fields) {
        char *dst = a->work.data() + f.offset;
        if (is_memo(f)) {
            std::memset(dst, ' ', f.length);
            continue;
        }
        std::memcpy(dst, image.data() + from, f.length);
        from += f.length;
    }
}

int16_t append_from_text(uint16_t engine, Instance *in, Area *a, const char *name) {
    SettingScope fixed_width(a->terminated, 0);
    bool to_local = in->local_numbers && has_field_of_type(a, 'N');
    TextFile text;
    text.fd = share_open(in, name ? name : "", kImportMode, nullptr, nullptr);
    if (text.fd < 0) {
        msg().D = name_for_message(name);
        return kErrTextFileMissing;
    }
    if (a->record_length + 2u > kRecordBufferBytes)
        return kErrNoMemory;
    std::vector<char> buffer(kRecordBufferBytes);
    LineReader reader(a->record_length);
    auto append = [&](const std::vector<char> &image) -> int16_t {
        image_to_work(a, image);
        if (to_local)
            for (const Field &f : a->fields)
                if (f.type == 'N')
                    stored_to_local(a->work.data() + f.offset, f.length);
        return DBINSERTDLL(engine);
    };
    for (;;) {
        long got = platform::file_read(text.fd, buffer.data(), buffer.size());
        if (got <= 0)
            break;
        int16_t rc = reader.feed(buffer.data(), static_cast<size_t>(got), append);
        if (rc)
            return rc;
    }
    return reader.end(append);
}

}  // namespace
}  // namespace tess::engine

using namespace tess::engine;

extern "C" {

TESS_API int16_t DBCOPYTOTEXTDLL(uint16_t engine, const char *name) {
    return on_current_area(engine, kFnCopyToText, [&](Instance *in, Area *a) { return copy_to_text(in, a, name); });
}

TESS_API int16_t DBAPPENDFROMTEXTDLL(uint16_t engine, const char *name) {
    return on_current_area(engine, kFnAppendFromText,
                           [&](Instance *in, Area *a) { return append_from_text(engine, in, a, name); });
}

}  // extern "C"
