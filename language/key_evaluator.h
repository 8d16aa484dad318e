// What the engine asks of the expression language for its own expressions
// (index keys, relations): compiling a text into code the engine keeps,
// and running that code on a record image for its whole value.  Both work
// in a parser environment given by handle, locked for the call and in
// index mode, so that the names of fields bind to the table that is
// current when the text is compiled (the engine selects it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tess::lang {

// The value of an expression on one record.
struct Evaluation {
    char type = 0;  // C N R D L (a memo comes as its text, "M")
    int decimals = 0;
    std::string bytes;  // the whole value; for "R" the 8 bytes of the double
};

// Compiles text into code (capacity bytes, zero-filled first).  0, 47
// when handle names no environment, or the compiler's code after its
// report.  *numeric_field, when given, tells whether the text refers to a
// numeric field.
int16_t compile_expression(uint16_t handle, const char *text, char *code, size_t capacity,
                           bool *numeric_field = nullptr);

// Runs code on a record image of the current area (terminated: a NUL
// after every field) and delivers its whole value.  0, 47 when handle
// names no environment, or the error code after the report.  A failed run
// leaves no stack behind unless it ran inside a run of the host's, whose
// stack is the host's to clear.
int16_t evaluate_expression(uint16_t handle, const char *code, const char *image, bool terminated, Evaluation *out);

// The area and field that code reads when it is one field and nothing
// else (the commonest index key); false for any other code.  Its value on
// a record is that field's bytes, a logical's as "T" or "F", which a
// caller holding the record may take without running the code.
bool single_field_code(const char *code, int16_t *area, int16_t *field);

// The environment held for a run of evaluations on the same table (an
// index build evaluates one key per record): locked and in index mode
// once, for the life of the object, so that each evaluate_expression on
// the handle meanwhile runs its code and takes no lock of its own.  What
// a failed run leaves is cleared as at any failure (DBPARSERRESET, which
// also takes the session's lock back); the end of the session puts the
// index mode back and balances its lock if it is still held, whatever
// happened to the tables or the environment in between.  Sessions nest.
class KeySession {
public:
    explicit KeySession(uint16_t handle);
    ~KeySession();
    KeySession(const KeySession &) = delete;
    KeySession &operator=(const KeySession &) = delete;

private:
    uint16_t handle_;
    bool open_ = false;
    int16_t saved_mode_ = 0;
    int locks_ = 0;  // the environment's lock count with the session's lock
};

// Sets the environment's index mode and returns the mode it had, or -1
// (and nothing changes) when handle names no environment.
int16_t exchange_index_mode(uint16_t handle, int16_t mode);

}  // namespace tess::lang
