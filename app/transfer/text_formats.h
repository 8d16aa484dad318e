// The text that Copy To writes and Append From reads, as pure rules: the
// cells of one record in fixed columns or between delimiters, the tokens
// of delimited text read back, and the bytes a field takes from a cell.
//
// Fixed-column line (no delimiter):
//
//   | field        | cell                                                |
//   |--------------|-----------------------------------------------------|
//   | memo (M)     | blanks, the field's length                          |
//   | real (R)     | the value in 19 characters with 6 decimals, local   |
//   | C, N, D, L   | the stored bytes, the field's length                |
//   | end of line  | CR LF                                               |
//
// Delimited line (tab or the list separator): each cell followed by the
// delimiter, the last delimiter replaced by CR LF.
//
//   | field        | cell                                                |
//   |--------------|-----------------------------------------------------|
//   | memo (M)     | the memo's text                                     |
//   | real (R)     | the value in 19 characters with 6 decimals, local   |
//   | date (D)     | the local date form with a four-digit year; blank   |
//   |              | dates give an empty cell                            |
//   | C, N, L      | the stored bytes without trailing blanks            |
//
// A cell that holds the delimiter, a double quote, CR or LF is put
// between double quotes, each double quote inside it doubled (the quoting
// that spreadsheets and Python's csv module read), so that no value can
// split a line or run into the next cell.  Memo texts travel in delimited
// text for the same reason they travel in a table: an omitted memo would
// come back blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess::app {

// A chosen field as the text formats see it.
struct TextField {
    char type = 'C';  // C N D L M R
    int length = 0;   // stored bytes (8 for R, 10 for M)
    int decimals = 0;
};

// One field of a record as it is copied out: the stored bytes of the
// record buffer (a real's 8 bytes), and for a memo field its text.
struct Cell {
    TextField field;
    std::string stored;
    std::string memo;
};

// The width and decimals of a real in text.
constexpr int kRealTextWidth = 19;
constexpr int kRealTextDecimals = 6;
// The longest unquoted token of delimited text.
constexpr size_t kMaxToken = 32767;
// Characters that end the input of a text source.
constexpr char kEndOfText = 0x1A;

// A field's width in a fixed-column line: 19 for a real, else its length.
int fixed_column_width(const TextField &field);
// The length of a fixed-column line, CR LF included.
size_t fixed_line_length(const std::vector<TextField> &fields);

// A record as one fixed-column line, or one delimited line.
std::string fixed_line(const std::vector<Cell> &cells);
std::string delimited_line(const std::vector<Cell> &cells, char delimiter);

// The cell of one field as text, before quoting.
std::string fixed_cell(const Cell &cell);
std::string delimited_cell(const Cell &cell);
// text as a delimited cell: quoted when it holds the delimiter, a double
// quote, CR or LF.
std::string quote_cell(std::string_view text, char delimiter);

// A stored date (YYYYMMDD, blanks when empty) in the local form with its
// year in four digits; empty for a blank date.
std::string local_date_text(std::string_view date8);

// The bytes a field of the given kind takes from a text cell: exactly
// its length (a real's 8 bytes), padded with blanks.  A date cell is read
// in the local form, a real's as a local number; a numeric cell that is a
// number with the field's decimals is right-aligned as it is, any other
// numeric cell goes through its value.  A memo field takes the cell as
// its text.
std::string stored_from_token(const TextField &field, std::string_view token);
// The bytes a field takes from its piece of a fixed-column line: a real
// from its 19 characters, any other field the piece as it is.
std::string stored_from_fixed(const TextField &field, std::string_view piece);

// A source of bytes read in pieces: fills buf with up to n bytes and
// returns how many, 0 at the end.
using ByteSource = std::function<size_t(char *buf, size_t n)>;

// A buffered window over a byte source, refilled as the readers need.
class SourceWindow {
public:
    explicit SourceWindow(ByteSource source) : source_(std::move(source)) {}
    // The byte at offset ahead of the read position, or none past the end.
    std::optional<char> peek(size_t ahead = 0);
    void skip(size_t n);
    // Bytes passed so far, for the progress window.
    int64_t consumed() const { return consumed_; }

private:
    bool fill(size_t need);
    ByteSource source_;
    std::string buffer_;
    size_t pos_ = 0;
    bool ended_ = false;
    int64_t consumed_ = 0;
};

// Delimited text read token by token.  A token runs up to the delimiter,
// CR, LF, NUL, 0x1A or 32767 characters; a token that starts with a
// double quote runs to the closing quote (a doubled quote standing for
// one) and may hold any of them.  After a token a CR LF (or a lone CR or
// LF) is passed over, otherwise one delimiter.  Tokens follow each other
// regardless of line ends.
class TokenReader {
public:
    TokenReader(ByteSource source, char delimiter) : window_(std::move(source)), delimiter_(delimiter) {}
    // Nothing left, or the next character is 0x1A or NUL.
    bool at_end();
    std::string next();
    int64_t consumed() const { return window_.consumed(); }

private:
    SourceWindow window_;
    char delimiter_;
};

// Fixed-column text read line by line at fixed steps of the line length.
// The input ends at its end, or at the first NUL or 0x1A; a last line
// shorter than the others is padded with blanks, unless it holds nothing
// but line ends and blanks.
class FixedLineReader {
public:
    FixedLineReader(ByteSource source, size_t line_length) : window_(std::move(source)), length_(line_length) {}
    std::optional<std::string> next();
    int64_t consumed() const { return window_.consumed(); }

private:
    SourceWindow window_;
    size_t length_;
    bool ended_ = false;
};

// The pieces of a fixed-column line, one per field in order.
std::vector<std::string_view> fixed_pieces(std::string_view line, const std::vector<TextField> &fields);

}  // namespace tess::app
