/*
 * Replaces the engine's key evaluator with one that reads the expression from the index header and
 * copies the named fields straight out of the record image. The FieldKeys constructor installs it
 * and the destructor puts the earlier one back.
 */
#include "support/ntx_test_keys.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ntx.h"

namespace tess::test {
namespace {

using namespace tess::engine;

// There is a single slot for the earlier evaluator, so two FieldKeys objects must not live at
// once: the second would overwrite what the first saved.
KeyEvaluator g_previous = nullptr;

std::string trimmed_upper(std::string s) {
    size_t b = s.find_first_not_of(' ');
    size_t e = s.find_last_not_of(' ');
    s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int16_t field_keys(Instance *, Area *a, Index *x, const char *image, bool terminated, KeyValue *out) {
    const char *text = reinterpret_cast<const char *>(x->header + 22);
    std::string expression(text, strnlen(text, 255));
    // "FIELD*1": the field's number computed, a real.
    bool computed = expression.size() > 2 && expression.compare(expression.size() - 2, 2, "*1") == 0;
    if (computed)
        expression.resize(expression.size() - 2);
    out->bytes.clear();
    out->decimals = 0;
    int parts = 0;
    size_t start = 0;
    for (;;) {
        size_t plus = expression.find('+', start);
        // Without a further "+", npos as the length takes the rest of the expression.
        std::string name = trimmed_upper(expression.substr(start, plus == std::string::npos ? plus : plus - start));
        const Field *found = nullptr;
        size_t index = 0;
        for (size_t i = 0; i < a->fields.size(); ++i)
            if (name == a->fields[i].name) {
                found = &a->fields[i];
                index = i;
            }
        if (!found)
            return 104;
        // In a terminated image each field is followed by a zero byte, so a field lies one byte
        // further on for each field before it: offset 14 at index 2 is read at 16.
        const char *at = image + found->offset + (terminated ? index : 0);
        size_t length = terminated ? strnlen(at, found->length) : found->length;
        out->bytes.append(at, length);
        // Padding to the full length gives the same key bytes from both image forms.
        if (terminated)
            out->bytes.append(found->length - length, ' ');
        // Each part overwrites type and decimals; they stand only for a single field, since joined
        // fields become 'C' below.
        out->type = found->type;
        out->decimals = found->decimals;
        ++parts;
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    if (parts > 1)
        out->type = 'C';
    if (computed) {
        out->type = 'R';
        // strtod skips the leading blanks of a right-aligned number: "  42" gives 42.
        out->number = std::strtod(out->bytes.c_str(), nullptr);
    }
    return 0;
}

}  // namespace

FieldKeys::FieldKeys() { g_previous = set_key_evaluator(field_keys); }
FieldKeys::~FieldKeys() { set_key_evaluator(g_previous); }

}  // namespace tess::test
