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
#include "language/parser_env.h"

namespace tess::engine {
namespace {

// The language is not linked into key building yet: until it can run a
// key, an index can only be used with keys computed by another evaluator.
int16_t language_evaluator(Instance *, Area *, Index *x, const char *, bool, KeyValue *) {
    msg().I = index_name_for_message(x);
    msg().D = msg().I;
    return 104;
}

KeyEvaluator g_evaluator = language_evaluator;

// Runs the evaluator with a as the current area, so that the key's fields
// are read from the image given.
int16_t evaluate(Instance *in, Area *a, Index *x, const char *image, bool terminated, KeyValue *out) {
    int16_t saved = in->current_area;
    in->current_area = a->number;
    int16_t rc = g_evaluator(in, a, x, image, terminated, out);
    in->current_area = saved;
    return rc;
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

int16_t compile_key(Instance *in, Area *a, Index *x) {
    const char *text = reinterpret_cast<const char *>(x->header + 22);
    std::string expression(text, strnlen(text, kNtxExprSize - 1));
    x->code.assign(kNtxCodeSize, '\0');
    TessParserEnv *env = DBPARSERLOCKENV(in->parser_env);
    if (!env)
        return 47;
    // Keys bind the fields of their own table when compiled, whatever
    // mode the environment is in for scripts.
    int16_t saved_mode = env->index_mode;
    int16_t saved_area = in->current_area;
    env->index_mode = 1;
    in->current_area = a->number;
    const char *source = expression.c_str();
    int16_t rc = DBPARSERCOMPILE(env, &source, x->code.data(), kNtxCodeSize);
    x->numeric_field = env->numeric_field != 0;
    env->index_mode = saved_mode;
    in->current_area = saved_area;
    DBPARSERUNLOCKENV(in->parser_env);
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
    int size = 0;
    int decimals = 0;
    switch (v.type) {
    case 'R':
        decimals = v.decimals;
        size = decimals ? decimals + 11 : 10;
        break;
    case 'N':
        decimals = v.decimals;
        size = static_cast<int>(v.bytes.size());
        break;
    case 'C':
    case 'D':
    case 'L': size = static_cast<int>(v.bytes.size()); break;
    default:
        msg().I = index_name_for_message(x);
        msg().D = expression;
        return 104;
    }
    // The page layout in the file is made for the header's key size: a key
    // of any other size would be written over its neighbours.
    if (size == 0 || size > kNtxMaxKeySize || size != x->key_size || (v.type == 'R' && decimals != x->decimals)) {
        msg().I = index_name_for_message(x);
        return 20;
    }
    x->key_type = v.type;
    return 0;
}

int16_t build_key(Instance *in, Area *a, Index *x, const char *image, bool terminated, unsigned char *key) {
    KeyValue v;
    int16_t rc = evaluate(in, a, x, image, terminated, &v);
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
    default: return 507;
    }
}

}  // namespace tess::engine
