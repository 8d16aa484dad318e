// Reading the values of items: numbers of both numeric types, logicals,
// memo texts, and copies of values for variables, elements and owned
// temporaries.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "language/interpreter.h"
#include "language/recovery.h"
#include "language/value_blocks.h"

namespace tess::lang {

bool is_number(const TessValueItem &item) { return item.type == 'R' || item.type == 'N'; }

double number_of(const TessParserEnv *env, const TessValueItem &item) {
    if (item.type == 'R') {
        // A binary number is 8 bytes; anything shorter is not one.
        if (item.length < 8 || !item.data)
            raise(engine::kErrTypeMismatch);
        double v;
        std::memcpy(&v, item.data, sizeof v);
        return v;
    }
    if (item.type == 'N') {
        // Numeric fields are held in the local form when the engine
        // converts them on every read, else in the stored form.
        return access::read_field_number(env->engine, item.data, item.data ? item.length : 0);
    }
    raise(engine::kErrTypeMismatch);
}

bool logical_of(const TessValueItem &item) {
    if (item.type != 'L')
        raise(engine::kErrTypeMismatch);
    return item.data && item.length > 0 && item.data[0] == 'T';
}

int32_t whole(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

void load_memo(TessParserEnv *env, TessValueItem &item) {
    if (item.type != 'M' || item.origin < 0)
        return;
    long n = 0;
    std::vector<char> text;
    // A value of the language is at most 32767 bytes long.
    long length = std::min(access::memo_length(env->engine, item.origin, item.index), 32767L);
    text.resize(static_cast<size_t>(std::max(length, 0L)) + 1);
    n = length < 0 ? -1 : access::read_memo(env->engine, item.origin, item.index, text.data(), text.size());
    if (n < 0)
        raise(access::kMemoUnreadable);
    Temp t = new_temp(env, static_cast<size_t>(n));
    if (n)
        std::memcpy(t.data, text.data(), static_cast<size_t>(n));
    item.origin = t.origin;
    item.index = 0;
    item.array = 0;
    item.data = t.data;
    item.length = static_cast<int16_t>(n);
    item.memory = t.memory;
}

ValueBlock *array_of(const TessValueItem &item) {
    if (item.type != 'V')
        return nullptr;
    ValueBlock *b = block_of(item.memory);
    return b && b->array ? b : nullptr;
}

TessElement *elements_of(const TessValueItem &item, size_t *count) {
    ValueBlock *b = array_of(item);
    *count = b ? b->elements.size() : 0;
    return b ? b->elements.data() : nullptr;
}

uint16_t copy_value(const TessValueItem &item) {
    if (item.type == 'V') {
        size_t n = 0;
        TessElement *e = elements_of(item, &n);
        return value_dup('V', static_cast<long>(n), reinterpret_cast<const char *>(e), 0);
    }
    // Copied from where the item points, which for a piece of a text
    // (SUBSTR) is not the start of its block.
    if (item.length <= 0 || !item.data)
        return 0;
    return value_dup(item.type, item.length, item.data, 0);
}

void own_copy(TessValueItem &item) {
    uint16_t h = copy_value(item);
    size_t count = 0;
    if (item.type == 'V')
        elements_of(item, &count);
    TessValueItem copy = item;
    free_item(item);
    copy.origin = h ? -4 : -3;
    copy.index = 0;
    copy.array = 0;
    copy.memory = h;
    copy.data = block_data(h);
    if (copy.type == 'V')
        copy.length = static_cast<int16_t>(h ? count : 0);
    else if (!h)
        copy.length = 0;
    item = copy;
}

}  // namespace tess::lang
