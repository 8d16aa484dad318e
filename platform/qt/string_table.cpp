/*
 * Holds the numbered texts in one function-local map that loading replaces and the lookups read. A
 * load reads the script, parses it into a separate map and only then moves that into the shared
 * one, so a failed load leaves the earlier table in use.
 */
#include "platform/qt/string_table.h"

#include "platform/qt/resource_lexer.h"

namespace tess::platform::qt {
namespace {

std::map<int, QString> &table() {
    static std::map<int, QString> t;
    return t;
}

}  // namespace

bool parse_string_table(const QString &script, std::map<int, QString> &out, QString *error) {
    std::vector<Token> tokens;
    if (!tokenize(script, tokens, error))
        return false;
    TokenCursor cur{tokens};
    // Cleared only after the script has split into tokens; a later error leaves in out the entries
    // read so far.
    out.clear();
    for (cur.skip_blank_lines(); !cur.done(); cur.skip_blank_lines()) {
        const Token number = cur.next();
        // next() does not step past the last token, so a last line with its text missing fails the
        // check below instead of reading beyond the vector.
        const Token text = cur.next();
        if (number.kind != Token::Number || text.kind != Token::Text || !cur.at_end_of_line()) {
            if (error)
                *error = QStringLiteral("line %1: expected a number and a text").arg(number.line);
            return false;
        }
        if (!out.emplace(int(number.number), text.text).second) {
            if (error)
                *error = QStringLiteral("line %1: string %2 given twice").arg(number.line).arg(number.number);
            return false;
        }
    }
    return true;
}

bool load_string_table(const QString &path, QString *error) {
    QString script;
    if (!read_resource_text(path.isEmpty() ? QStringLiteral(":/strings.txt") : path, script, error))
        return false;
    std::map<int, QString> parsed;
    if (!parse_string_table(script, parsed, error))
        return false;
    table() = std::move(parsed);
    return true;
}

QString load_string(int n) {
    auto it = table().find(n);
    return it == table().end() ? QString() : it->second;
}

bool has_string(int n) { return table().count(n) != 0; }

}  // namespace tess::platform::qt
