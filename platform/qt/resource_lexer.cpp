/*
 * Splits script text into a flat list of tokens, and loads such text from a file. tokenize makes a
 * single pass and picks the kind of token from the character at hand. Line ends become End tokens
 * instead of being skipped as blanks, which lets parsers check that a statement stops where its
 * line does. Each token carries its line number for later error messages.
 */
#include "platform/qt/resource_lexer.h"

#include <QFile>

namespace tess::platform::qt {
namespace {

// Digits count too, but tokenize tests for a number first: F10 is a word, 10 a number.
bool is_word_char(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'^' || c == u'.'; }

}  // namespace

bool tokenize(QStringView s, std::vector<Token> &out, QString *error) {
    out.clear();
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = s.size();
    // Captures line by reference, so the message names the line reached. Tokens read before the
    // error stay in out.
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(why);
        return false;
    };
    while (i < n) {
        QChar c = s[i];
        if (c == u'\n') {
            out.push_back({Token::End, {}, 0, line});
            ++line;
            ++i;
        } else if (c.isSpace() || c == u',') {
            // A comma merely separates, as a blank does.
            ++i;
        } else if (c == u'#') {
            // Stops in front of the newline, so the main loop still emits its End token and counts
            // the line.
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (c == u'|') {
            out.push_back({Token::Bar, QStringLiteral("|"), 0, line});
            ++i;
        } else if (c == u'"') {
            QString text;
            ++i;
            bool closed = false;
            // A raw newline ends the loop with closed still false, so a text cannot span lines.
            while (i < n && s[i] != u'\n') {
                QChar d = s[i++];
                if (d == u'"') {
                    closed = true;
                    break;
                }
                if (d == u'\\' && i < n) {
                    QChar e = s[i++];
                    switch (e.unicode()) {
                    case 'n': text += u'\n'; break;
                    case 't': text += u'\t'; break;
                    case 'r': text += u'\r'; break;
                    case '\\': text += u'\\'; break;
                    case '"': text += u'"'; break;
                    case 'x': {
                        // \xHH: a character by its code, for the few that
                        // an editor would not keep (control characters).
                        if (i + 2 > n)
                            return fail(QStringLiteral("bad \\x escape"));
                        bool ok = false;
                        // Takes two characters: \x1BC is character 27 followed by the letter C.
                        uint v = s.mid(i, 2).toUInt(&ok, 16);
                        if (!ok)
                            return fail(QStringLiteral("bad \\x escape"));
                        text += QChar(char16_t(v));
                        i += 2;
                        break;
                    }
                    default: return fail(QStringLiteral("unknown escape \\%1").arg(e));
                    }
                } else {
                    text += d;
                }
            }
            if (!closed)
                return fail(QStringLiteral("unterminated text"));
            out.push_back({Token::Text, text, 0, line});
        } else if (c.isDigit() || ((c == u'-' || c == u'+') && i + 1 < n && s[i + 1].isDigit())) {
            // A sign gets here only directly before a digit; a lone one is refused as an
            // unexpected character.
            qsizetype start = i;
            ++i;
            while (i < n && (s[i].isLetterOrNumber()))
                ++i;
            QString word = s.mid(start, i - start).toString();
            bool ok = false;
            // A 0x prefix leaves ok false, which sends the word to the hexadecimal branch: 0x1F
            // gives 31, and -0x10 loses three characters and gives -16.
            qlonglong v = word.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ||
                                  word.startsWith(QLatin1String("-0x"), Qt::CaseInsensitive)
                              ? 0
                              : word.toLongLong(&ok, 10);
            if (!ok) {
                bool neg = word.startsWith(u'-');
                QString hex = word.mid(neg ? 3 : 2);
                qulonglong u = hex.toULongLong(&ok, 16);
                v = neg ? -qlonglong(u) : qlonglong(u);
            }
            if (!ok)
                return fail(QStringLiteral("bad number %1").arg(word));
            out.push_back({Token::Number, word, v, line});
        } else if (is_word_char(c)) {
            qsizetype start = i;
            while (i < n && is_word_char(s[i]))
                ++i;
            out.push_back({Token::Word, s.mid(start, i - start).toString(), 0, line});
        } else {
            return fail(QStringLiteral("unexpected character '%1'").arg(c));
        }
    }
    // The first End closes a last line that has no newline; the second leaves one more token
    // behind it.
    out.push_back({Token::End, {}, 0, line});
    out.push_back({Token::End, {}, 0, line});
    return true;
}

// out is untouched when the file cannot be opened. Invalid UTF-8 becomes replacement characters,
// not an error.
bool read_resource_text(const QString &path, QString &out, QString *error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    out = QString::fromUtf8(f.readAll());
    return true;
}

}  // namespace tess::platform::qt
