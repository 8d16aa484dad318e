// Keys for index tests computed without the interpreter: a key
// expression of field names joined by "+" is the fields' bytes one after
// the other, whatever their types.  A single numeric, date or logical
// field keeps its type, so that numeric keys take the sortable form;
// "FIELD*1" is the field's value as a computed number.  While an object
// lives, the engine builds keys this way: tests that mean to show the
// tree rather than the language use it.
#pragma once

namespace tess::test {

struct FieldKeys {
    FieldKeys();
    ~FieldKeys();
    FieldKeys(const FieldKeys &) = delete;
    FieldKeys &operator=(const FieldKeys &) = delete;
};

}  // namespace tess::test
