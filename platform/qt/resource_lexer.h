// Tokens of the program's resource scripts (menus, accelerators, strings,
// dialog templates).  The scripts are UTF-8 text; a line may hold words,
// numbers (decimal or 0x hex, signed), quoted texts with C escapes, and
// "|" between style names.  "#" starts a comment outside a text.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace tess::platform::qt {

struct Token {
    enum Kind { Word, Number, Text, Bar, End } kind = End;
    QString text;  // the word, or the text without quotes and escapes
    int64_t number = 0;
    int line = 0;
};

// Splits a whole script into tokens; End closes every line, so that a
// parser can tell where a statement stops.  On a malformed token (an
// unterminated text, a stray character) returns false with the line
// number and a reason in error.
bool tokenize(QStringView script, std::vector<Token> &out, QString *error);

// Walks the tokens of a script one statement (line) at a time.
struct TokenCursor {
    const std::vector<Token> &tokens;
    size_t at = 0;

    const Token &peek() const { return tokens[at]; }
    const Token &next() { return tokens[at < tokens.size() - 1 ? at++ : at]; }
    bool done() const { return at >= tokens.size() - 1; }
    bool at_end_of_line() const { return peek().kind == Token::End; }
    void skip_blank_lines() {
        while (!done() && peek().kind == Token::End)
            ++at;
    }
};

// Reads a resource file (":/..." for the compiled-in ones) as UTF-8.
bool read_resource_text(const QString &path, QString &out, QString *error);

}  // namespace tess::platform::qt
