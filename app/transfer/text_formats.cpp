/*
 * Turns the cells of a record into lines of text, and such text back into the bytes that fields
 * store. On the way out, fixed_line and delimited_line convert each cell by its field type and
 * join the results. On the way in, TokenReader or FixedLineReader draws characters from a
 * SourceWindow, which refills itself from the byte source; fixed_pieces cuts a fixed line by the
 * same widths that built it, and stored_from_token or stored_from_fixed makes the stored bytes.
 * Reals and dates pass through the library's conversions.
 */
#include "app/transfer/text_formats.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tessdb.h"

namespace tess::app {
namespace {

constexpr char kQuote = '"';
constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kLineEnd[] = "\r\n";
constexpr size_t kDateLength = 8;
constexpr size_t kYearDigits = 4;
constexpr size_t kLocalDateSize = 11;  // what DATETOSTR writes, NUL included
// A date whose parts all differ, to find where the local form puts the year.
constexpr char kProbeDate[] = "19871231";
// Compared with a digit run modulo 100, so both 1987 and 87 match, while the month 12 and the day
// 31 cannot.
constexpr int kProbeYear = 87;
constexpr size_t kReadPiece = 32000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim_trailing(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trim_trailing(s);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

std::string padded(std::string_view s, size_t length) {
    std::string out(s.substr(0, length));
    out.resize(length, ' ');
    return out;
}

// Goes through memcpy because the stored bytes need not be aligned for a double. At most eight
// bytes are taken, and those a shorter cell lacks stay zero.
double stored_real(std::string_view stored) {
    double value = 0;
    std::memcpy(&value, stored.data(), std::min(stored.size(), sizeof value));
    return value;
}

std::string real_bytes(double value) {
    std::string out(sizeof value, '\0');
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

std::string real_text(std::string_view stored) {
    char text[kRealTextWidth + 1] = {};
    FLOATTOSTR(stored_real(stored), text, kRealTextWidth, kRealTextDecimals);
    return std::string(text, kRealTextWidth);
}

// The runs of digits of a text, as (start, length).
std::vector<std::pair<size_t, size_t>> digit_runs(std::string_view text) {
    std::vector<std::pair<size_t, size_t>> runs;
    // For 12/31/1987 the runs are (0, 2), (3, 2) and (6, 4).
    for (size_t i = 0; i < text.size();) {
        if (!is_digit(text[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && is_digit(text[j]))
            ++j;
        runs.emplace_back(i, j - i);
        i = j;
    }
    return runs;
}

// The local decimal separator, as the number conversions write it.
char local_decimal_point() {
    // One half in three characters with one decimal puts the separator at index 1, between the 0
    // and the 5.
    char text[4] = {};
    FLOATTOSTR(0.5, text, 3, 1);
    return text[1];
}

// Whether text is a number with exactly decimals fraction digits in the
// local form: an optional minus, digits, and the separator with the
// fraction when decimals is not 0.
bool numeric_with_decimals(std::string_view text, int decimals) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    const char point = local_decimal_point();
    const size_t at = text.find(point);
    std::string_view whole = text.substr(0, at);
    std::string_view fraction = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    // With 0 decimals even a bare trailing separator is refused. With 2 decimals, 12.50 passes and
    // 12.5 does not, so the latter is rewritten through its value.
    if (decimals == 0 ? at != std::string_view::npos : fraction.size() != size_t(decimals))
        return false;
    // Refuses a lone minus or an empty text, which all_of would accept because there is no
    // character to test; .50 still passes with 2 decimals.
    if (whole.empty() && fraction.empty())
        return false;
    return std::all_of(whole.begin(), whole.end(), is_digit) && std::all_of(fraction.begin(), fraction.end(), is_digit);
}

std::string numeric_from_token(const TextField &field, std::string_view token) {
    const size_t length = size_t(field.length);
    std::string_view number = trim(token);
    if (number.empty())
        return std::string(length, ' ');
    // The stored form as Copy To wrote it comes back byte for byte, without
    // a trip through a double that would round long numbers.
    if (number.size() <= length && numeric_with_decimals(number, field.decimals))
        return std::string(length - number.size(), ' ') + std::string(number);
    // One byte more than the field leaves room for the closing NUL, which the resize below cuts
    // off again. The token length is capped because a quoted token may exceed what int16_t holds.
    std::string out(length + 1, '\0');
    FLOATTOSTR(STRTOFLOAT(number.data(), int16_t(std::min<size_t>(number.size(), kMaxToken))), out.data(),
               int16_t(length), int16_t(field.decimals));
    out.resize(length);
    return out;
}

}  // namespace

int fixed_column_width(const TextField &field) { return field.type == 'R' ? kRealTextWidth : field.length; }

size_t fixed_line_length(const std::vector<TextField> &fields) {
    size_t n = std::strlen(kLineEnd);
    for (const TextField &f : fields)
        n += size_t(fixed_column_width(f));
    return n;
}

std::string fixed_cell(const Cell &cell) {
    switch (cell.field.type) {
    // The blanks hold the memo's column open, so that the fields after it keep their offsets.
    case 'M': return std::string(size_t(cell.field.length), ' ');
    case 'R': return real_text(cell.stored);
    default: return padded(cell.stored, size_t(cell.field.length));
    }
}

std::string delimited_cell(const Cell &cell) {
    switch (cell.field.type) {
    case 'M': return cell.memo;
    case 'R': return real_text(cell.stored);
    case 'D': return local_date_text(cell.stored);
    // Leading blanks stay, so a right-aligned number goes out with its alignment;
    // numeric_from_token trims and realigns it on the way back.
    default: return std::string(trim_trailing(cell.stored));
    }
}

std::string quote_cell(std::string_view text, char delimiter) {
    const bool plain = std::none_of(text.begin(), text.end(), [delimiter](char c) {
        return c == delimiter || c == kQuote || c == kCR || c == kLF;
    });
    if (plain)
        return std::string(text);
    std::string out(1, kQuote);
    for (char c : text) {
        if (c == kQuote)
            out += kQuote;
        out += c;
    }
    out += kQuote;
    return out;
}

std::string fixed_line(const std::vector<Cell> &cells) {
    std::string line;
    for (const Cell &c : cells)
        line += fixed_cell(c);
    return line + kLineEnd;
}

std::string delimited_line(const std::vector<Cell> &cells, char delimiter) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += delimiter;
        // Quoting comes after conversion, since a converted value may itself hold the delimiter,
        // such as a real whose decimal separator equals it. An empty cell still gets its
        // delimiter, which keeps the columns in step.
        line += quote_cell(delimited_cell(cells[i]), delimiter);
    }
    return line + kLineEnd;
}

std::string local_date_text(std::string_view date8) {
    if (date8.size() < kDateLength || trim(date8.substr(0, kDateLength)).empty())
        return {};
    const std::string date(date8.substr(0, kDateLength));
    char text[kLocalDateSize] = {};
    DATETOSTR(date.c_str(), text);
    char probe[kLocalDateSize] = {};
    DATETOSTR(kProbeDate, probe);
    // The local form may keep two digits of the year, which would read
    // back in another century: the year's part gets all four.
    const auto probe_runs = digit_runs(probe);
    // Starts one past the last run, meaning not found. If the local form is 12/31/87, the third
    // run matches and year_part becomes 2.
    size_t year_part = probe_runs.size();
    for (size_t k = 0; k < probe_runs.size(); ++k) {
        const std::string part(std::string_view(probe).substr(probe_runs[k].first, probe_runs[k].second));
        if (std::stoi(part) % 100 == kProbeYear)
            year_part = k;
    }
    std::string out = text;
    const auto runs = digit_runs(out);
    // The position found in the probe holds for this date only if both texts split into equally
    // many runs; otherwise the local text is returned unchanged.
    if (year_part < runs.size() && runs.size() == probe_runs.size())
        out.replace(runs[year_part].first, runs[year_part].second, date.substr(0, kYearDigits));
    return out;
}

std::string stored_from_token(const TextField &field, std::string_view token) {
    switch (field.type) {
    case 'M': return std::string(token);
    case 'R': return real_bytes(STRTOFLOAT(token.data(), int16_t(std::min(token.size(), kMaxToken))));
    case 'N': return numeric_from_token(field, token);
    case 'D': {
        // STRTODATE takes a C string, and a view need not end in NUL, hence the copy. Text beyond
        // 22 characters is ignored.
        const std::string text(token.substr(0, kLocalDateSize * 2));
        char date[kDateLength + 1] = {};
        STRTODATE(text.c_str(), date);
        return std::string(date, kDateLength);
    }
    default: return padded(token, size_t(field.length));
    }
}

std::string stored_from_fixed(const TextField &field, std::string_view piece) {
    if (field.type == 'R')
        return real_bytes(STRTOFLOAT(piece.data(), int16_t(piece.size())));
    return padded(piece, size_t(field.length));
}

std::vector<std::string_view> fixed_pieces(std::string_view line, const std::vector<TextField> &fields) {
    std::vector<std::string_view> pieces;
    size_t at = 0;
    for (const TextField &f : fields) {
        const size_t width = size_t(fixed_column_width(f));
        // A line too short for all fields still yields one piece per field, the missing ones
        // empty; without the test, substr would throw once the offset passes the end. The pieces
        // are views into the line, so its characters must outlive them.
        pieces.push_back(at < line.size() ? line.substr(at, width) : std::string_view());
        at += width;
    }
    return pieces;
}

// ---------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------

bool SourceWindow::fill(size_t need) {
    // Loops because the source may deliver fewer bytes than asked for. Only a read of 0 bytes sets
    // ended_, and after that the source is not called again.
    while (buffer_.size() - pos_ < need && !ended_) {
        // The unread rest moves to the front before the next piece.
        buffer_.erase(0, pos_);
        pos_ = 0;
        const size_t have = buffer_.size();
        buffer_.resize(have + kReadPiece);
        const size_t got = source_(buffer_.data() + have, kReadPiece);
        buffer_.resize(have + got);
        if (got == 0)
            ended_ = true;
    }
    return buffer_.size() - pos_ >= need;
}

std::optional<char> SourceWindow::peek(size_t ahead) {
    if (!fill(ahead + 1))
        return std::nullopt;
    return buffer_[pos_ + ahead];
}

void SourceWindow::skip(size_t n) {
    // The result can be ignored: n is cut to what is left, so consumed_ counts only bytes that
    // were really there.
    fill(n);
    n = std::min(n, buffer_.size() - pos_);
    pos_ += n;
    consumed_ += int64_t(n);
}

// Needs to be asked before each next(): at a NUL or 0x1A next() passes over nothing and returns an
// empty token, so a loop without this test would not finish.
bool TokenReader::at_end() {
    const std::optional<char> c = window_.peek();
    return !c || *c == kEndOfText || *c == '\0';
}

std::string TokenReader::next() {
    std::string token;
    std::optional<char> c = window_.peek();
    if (c && *c == kQuote) {
        window_.skip(1);
        // The length limit does not apply between quotes, and an unclosed quote takes everything
        // up to the end of the input.
        for (;;) {
            c = window_.peek();
            if (!c)
                break;
            window_.skip(1);
            if (*c != kQuote) {
                token += *c;
                continue;
            }
            // The end of the input also differs from a quote, so a closing quote as the last byte
            // ends the token properly.
            if (window_.peek() != kQuote)
                break;
            token += kQuote;
            window_.skip(1);
        }
    }
    // Unquoted text, or what follows a closing quote before the cell ends.
    while (token.size() < kMaxToken) {
        c = window_.peek();
        if (!c || *c == delimiter_ || *c == kCR || *c == kLF || *c == '\0' || *c == kEndOfText)
            break;
        token += *c;
        window_.skip(1);
    }
    // If the token stopped at the length limit, the next character may be ordinary text. Nothing
    // is passed over then, and the rest comes back as the next token.
    c = window_.peek();
    if (c && (*c == kCR || *c == kLF)) {
        if (*c == kCR)
            window_.skip(1);
        if (window_.peek() == kLF)
            window_.skip(1);
    } else if (c && *c == delimiter_) {
        window_.skip(1);
    }
    return token;
}

std::optional<std::string> FixedLineReader::next() {
    if (ended_)
        return std::nullopt;
    std::string line;
    // Counts characters and does not look for line ends, so CR LF is part of the returned line and
    // a line of another length shifts all those after it.
    while (line.size() < length_) {
        const std::optional<char> c = window_.peek();
        if (!c || *c == '\0' || *c == kEndOfText) {
            // Remembered so that the call after a padded last line returns nothing.
            ended_ = true;
            break;
        }
        line += *c;
        window_.skip(1);
    }
    if (line.size() < length_) {
        const bool empty =
            std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == kCR || c == kLF; });
        if (empty)
            return std::nullopt;
        line.resize(length_, ' ');
    }
    return line;
}

}  // namespace tess::app
