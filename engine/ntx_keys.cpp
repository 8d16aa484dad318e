// Index keys: the key expression compiled for its area, its value on a
// record image, and that value in the key form of its type.
//
//   type  key bytes
//   C     the text, key size bytes (blank-padded when shorter)
//   D     YYYYMMDD
//   L     one character
//   N     the numeric field's text in sortable form
//   R     the computed number in key size characters with the key's
//         decimals, in sortable form
#include <cstring>

#include "engine/convert.h"
#include "engine/ntx.h"
#include "engine/parser_scope.h"
#include "language/key_evaluator.h"

namespace tess::engine {
namespace {

int16_t language_evaluator(Instance *in, Area *a, Index *x, const char *image, bool terminated, KeyValue *out);

KeyEvaluator g_evaluator = language_evaluator;

// The compiled key run by the language on the record image, which the
// interpreter reads the current area's fields from.
int16_t language_evaluator(Instance *in, Area *, Index *x, const char *image, bool terminated, KeyValue *out) {
    lang::Evaluation value;
    int16_t rc = lang::evaluate_expression(in->parser_env, x->code.data(), image, terminated, &value);
    if (rc)
        return rc;
    out->type = value.type;
    out->decimals = value.decimals;
    out->bytes.clear();
    if (out->type == 'R') {
        out->number = 0;
        if (value.bytes.size() >= sizeof out->number)
            std::memcpy(&out->number, value.bytes.data(), sizeof out->number);
    } else {
        out->bytes = std::move(value.bytes);
    }
    return 0;
}

// A key that is one field of its table, taken from the record without
// running its code: the bytes the code would give (a logical as "T" or
// "F") in the key form of the field's type.
void field_key(const Area *a, const Index *x, const char *image, unsigned char *key) {
    const Field &f = a->fields[static_cast<size_t>(x->key_field)];
    char *out = reinterpret_cast<char *>(key);
    std::memcpy(out, image + f.offset, f.length);
    if (f.type == 'L')
        out[0] = out[0] == 'T' ? 'T' : 'F';
    else if (f.type == 'N')
        sortable_key(out, static_cast<int>(f.length));
}

// The field that the compiled key reads when it is one field alone and its
// value has the key's type and size, else -1.
int16_t key_field_of(const Area *a, const Index *x, char type, int size) {
    int16_t area = 0, field = 0;
    if (!lang::single_field_code(x->code.data(), &area, &field) || area != a->number || field < 0 ||
        static_cast<size_t>(field) >= a->fields.size())
        return -1;
    const Field &f = a->fields[static_cast<size_t>(field)];
    const bool plain = f.type == 'C' || f.type == 'N' || f.type == 'D' || f.type == 'L';
    return plain && f.type == type && f.length == size ? field : -1;
}

int16_t evaluate(Instance *in, Area *a, Index *x, const char *image, bool terminated, KeyValue *out) {
    SelectedArea selected(in, a);
    return g_evaluator(in, a, x, image, terminated, out);
}

}  // namespace

KeyEvaluator set_key_evaluator(KeyEvaluator evaluator) {
    KeyEvaluator old = g_evaluator;
    g_evaluator = evaluator ? evaluator : language_evaluator;
    return old;
}

int compare_entry(const unsigned char *key, uint32_t record, const unsigned char *k, int m, uint32_t r) {
    int c = std::memcmp(key, k, static_cast<size_t>(m));
    if (c)
        return c;
    return record < r ? -1 : record > r ? 1 : 0;
}

int16_t compile_key_shape(Instance *in, Area *a, Index *x, char *type, int *size, int *decimals) {
    const char *text = reinterpret_cast<const char *>(x->header + 22);
    std::string expression(text, strnlen(text, kNtxExprSize - 1));
    x->code.assign(kNtxCodeSize, '\0');
    x->key_field = -1;
    int16_t rc = 0;
    {
        // Keys bind the fields of their own table when compiled, whatever
        // mode the environment is in for scripts.
        SelectedArea selected(in, a);
        bool numeric_field = false;
        rc = lang::compile_expression(in->parser_env, expression.c_str(), x->code.data(), x->code.size(),
                                      &numeric_field);
        x->numeric_field = numeric_field;
    }
    if (rc)
        return rc;

    // The type and size of the key are those of its value on a record of
    // blanks.
    std::vector<char> blank(a->record_length + 1u, ' ');
    blank[a->record_length] = '\0';
    KeyValue v;
    rc = evaluate(in, a, x, blank.data(), false, &v);
    if (rc)
        return rc;
    *type = v.type;
    *decimals = 0;
    switch (v.type) {
    case 'R':
        *decimals = v.decimals;
        *size = *decimals ? *decimals + 11 : 10;
        break;
    case 'N':
        *decimals = v.decimals;
        *size = static_cast<int>(v.bytes.size());
        break;
    case 'C':
    case 'D':
    case 'L': *size = static_cast<int>(v.bytes.size()); break;
    default:
        msg().I = index_name_for_message(x);
        msg().D = expression;
        return kErrKeyExpression;
    }
    if (*size == 0 || *size > kNtxMaxKeySize) {
        msg().I = index_name_for_message(x);
        return kErrKeySize;
    }
    x->key_field = key_field_of(a, x, *type, *size);
    return 0;
}

int16_t compile_key(Instance *in, Area *a, Index *x) {
    char type = 'C';
    int size = 0;
    int decimals = 0;
    int16_t rc = compile_key_shape(in, a, x, &type, &size, &decimals);
    if (rc)
        return rc;
    // The page layout in the file is made for the header's key size: a key
    // of any other size would be written over its neighbours.
    if (size != x->key_size || (type == 'R' && decimals != x->decimals)) {
        msg().I = index_name_for_message(x);
        return kErrKeySize;
    }
    x->key_type = type;
    return 0;
}

int16_t build_key(Instance *in, Area *a, Index *x, const char *image, bool terminated, unsigned char *key) {
    // A record in the terminated-fields layout gets the key it will have
    // once stored: every field's text blank-padded from its NUL, as the
    // record is written from such a buffer.
    std::vector<char> plain;
    if (terminated) {
        plain.assign(a->record_length + 1u, ' ');
        plain[a->record_length] = '\0';
        plain[0] = image[0];
        for (size_t i = 0; i < a->fields.size(); ++i) {
            const Field &f = a->fields[i];
            const char *src = image + f.offset + i;
            size_t n = strnlen(src, f.length);
            std::memcpy(plain.data() + f.offset, src, n);
        }
        image = plain.data();
    }
    // The language's own evaluator would give the field's bytes; one put in
    // its place decides every key itself.
    if (x->key_field >= 0 && g_evaluator == language_evaluator) {
        field_key(a, x, image, key);
        return 0;
    }
    KeyValue v;
    int16_t rc = evaluate(in, a, x, image, false, &v);
    if (rc)
        return rc;
    size_t size = x->key_size;
    char *out = reinterpret_cast<char *>(key);
    switch (v.type) {
    case 'C':
    case 'D':
    case 'L': {
        size_t n = std::min(size, v.bytes.size());
        std::memcpy(out, v.bytes.data(), n);
        std::memset(out + n, ' ', size - n);
        return 0;
    }
    case 'N': {
        // Numeric text is right-aligned.
        size_t n = std::min(size, v.bytes.size());
        std::memset(out, ' ', size - n);
        std::memcpy(out + size - n, v.bytes.data(), n);
        sortable_key(out, static_cast<int>(size));
        return 0;
    }
    case 'R': write_sortable(v.number, out, static_cast<int>(size), x->decimals); return 0;
    default: return kErrTypeMismatch;
    }
}

}  // namespace tess::engine
