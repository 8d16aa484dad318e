/*
 * Turns text typed into a dialog field into the form that is stored, or into nullopt when it has
 * none.
 */
#include "app/dialogs/columns_fields.h"

#include "platform/qt/charset.h"

namespace tess::app {

std::optional<unsigned> field_number(const QString &text) {
    const QString t = text.trimmed();
    // At most five digits keep n within 99999, so it cannot overflow; "00012" gives 12, "000012"
    // is refused.
    if (t.isEmpty() || t.size() > 5)
        return std::nullopt;
    unsigned n = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + unsigned(c.unicode() - u'0');
    }
    if (n > 0xFFFF)
        return std::nullopt;
    return n;
}

std::optional<std::string> ansi_text(const QString &text) {
    std::string bytes = platform::qt::to_ansi(text);
    if (platform::qt::from_ansi(bytes) != text)
        return std::nullopt;
    return bytes;
}

}  // namespace tess::app
