// The interpreter's internal interface: the value stack and its
// temporaries, reading values, and the operations of compiled code, one
// family per file:
//
//   interpreter.cpp      the dispatch loop, DBPARSEREXECUTE, DBPARSERRUN,
//                        DBPARSERRESET, statement ends, jumps and calls
//   interp_stack.cpp     pushing, popping and freeing items; temporaries
//   interp_values.cpp    numbers, logicals, memo texts and copies of values
//   interp_arith.cpp     ADD SUB NEG MUL DIV MOD POW INC DEC
//   interp_compare.cpp   COMPARE CONTAINS NOT AND OR
//   interp_refs.cpp      fields, constants, variables, names, INDEX,
//                        LOCAL PARAM DELVAR DETACH
//   interp_assign.cpp    ASSIGN, and storing into fields
//
// Every run-time error leaves through raise() (recovery.h) with the
// message parameters filled; the execution that armed the environment's
// recovery point catches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/record_access.h"
#include "language/parser_env.h"

namespace tess::lang {

namespace access = engine::access;

// ---- interp_stack.cpp -----------------------------------------------

// Raises 514 unless n more items fit.
void need_room(TessParserEnv *env, int n = 1);
// Pushes an item as it is; 514 when the stack is full, which leaves it as
// it was.
void push_item(TessParserEnv *env, const TessValueItem &item);
// Pops the top item; 506 when the run has nothing left to pop.
TessValueItem pop_item(TessParserEnv *env);
// The value a run has just ended with, popped as pop_item does, except
// that a field item the run pushed with no call out of the interpreter
// since still points where its table keeps the field (nothing has run
// between the run's end and this pop).
TessValueItem pop_result(TessParserEnv *env);
// The n-th item from the top (1 = top) without popping it; 506 when there
// are fewer.
TessValueItem &peek_item(TessParserEnv *env, int n = 1);
// Releases what the item owns or holds, and leaves it empty.
void free_item(TessValueItem &item);
// Puts the item of stack slot from into slot to as well (with what its
// push noted).
void move_item(TessParserEnv *env, int from, int to);

// The length of a call out of the interpreter, to code that may close or
// open tables (a built-in, a host function, the engine taking a store):
// field items pushed before it are looked up again when popped, and so is
// every field item popped during it, unless by a run inside it.
class CallOut {
public:
    explicit CallOut(TessParserEnv *env) : env_(env) {
        ++env_->calls_made;
        ++env_->calls_out;
    }
    ~CallOut() {
        ++env_->calls_made;
        --env_->calls_out;
    }
    CallOut(const CallOut &) = delete;
    CallOut &operator=(const CallOut &) = delete;

private:
    TessParserEnv *env_;
};

// Where a temporary of n bytes lives: in the scratch area (origin -3) or
// in a block of its own (origin -4).
struct Temp {
    char *data;
    int16_t origin;
    uint16_t memory;
};
// A temporary of n bytes; 524 above 32767 bytes, 47 without memory.
Temp new_temp(TessParserEnv *env, size_t n);
// Pushes a temporary holding a copy of n bytes.
void push_copy(TessParserEnv *env, char type, const char *data, size_t n, uint8_t decimals = 0);
void push_number(TessParserEnv *env, double value, int decimals);
void push_logical(TessParserEnv *env, bool value);
// The empty character result of every function with nothing to return.
void push_empty(TessParserEnv *env);
// The scratch area back to the mark of the run, sparing what items still
// on the stack occupy.
void release_scratch(TessParserEnv *env);

// A popped item that is freed when it goes out of scope, also when an
// error unwinds past it; release() hands the item on instead.
class Held {
public:
    explicit Held(const TessValueItem &item) : item_(item) {}
    ~Held() {
        if (owned_)
            free_item(item_);
    }
    Held(Held &&other) noexcept : item_(other.item_), owned_(other.owned_) { other.owned_ = false; }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    TessValueItem &operator*() { return item_; }
    TessValueItem *operator->() { return &item_; }
    TessValueItem release() {
        owned_ = false;
        return item_;
    }

private:
    TessValueItem item_;
    bool owned_ = true;
};

// ---- interp_values.cpp ----------------------------------------------

bool is_number(const TessValueItem &item);
// The value of an "R" or "N" item; 507 for any other.
double number_of(const TessParserEnv *env, const TessValueItem &item);
// An "L" item is true when its byte is "T"; 507 for any other type.
bool logical_of(const TessValueItem &item);
// Whole numbers for counts and positions: truncated toward zero and
// kept inside the 32-bit range (NaN counts as 0).
int32_t whole(double value);
// Reads the memo text of a memo field item into a temporary and makes the
// item refer to it (type stays "M").  Other items are left as they are.
void load_memo(TessParserEnv *env, TessValueItem &item);
// The array block an item holds, or null when it holds none.
struct ValueBlock;
ValueBlock *array_of(const TessValueItem &item);
// Element records of an array item, and how many there are (0 when the
// item holds no real array).
TessElement *elements_of(const TessValueItem &item, size_t *count);
// A new block holding a copy of the value, deep for arrays; 0 for an empty
// value.  A memo must have been loaded first.
uint16_t copy_value(const TessValueItem &item);
// Replaces an item that refers to storage it does not own by an owned
// copy of its value (origin -4, or -3 when empty).
void own_copy(TessValueItem &item);

// ---- interp_refs.cpp --------------------------------------------------

void push_field(TessParserEnv *env, int16_t area, int16_t field);
// The bytes a field item of a field that is there, not a memo, refers to
// (a logical that does not hold "T" reads as "F" and blanks).
const char *field_bytes(const access::FieldView &f);
// Looks a field item's bytes up again (every pop does), so that an item
// never points into the buffer of a table closed since it was pushed.
void refresh_field(TessParserEnv *env, TessValueItem &item);
void push_const(TessParserEnv *env, char type, uint8_t length, uint8_t decimals, const unsigned char *data);
void push_variable(TessParserEnv *env, const char *name, bool create);
// A name resolved at run time (PUSHNAME, PUSHNAMENEW at site): a field of
// the aliased or current area, else a variable.
void push_name(TessParserEnv *env, const char *alias, const char *name, bool create, const unsigned char *site);
// Pushes an item that refers to variable i.
void push_variable_item(TessParserEnv *env, int i);
void op_index(TessParserEnv *env);
void op_local(TessParserEnv *env, const char *name);
void op_param(TessParserEnv *env, const char *name);
void op_delvar(TessParserEnv *env, const char *name);
void op_detach(TessParserEnv *env);
// A new variable at the end of the table (66 without a table, 511 when it
// is full); returns its number.
int add_variable(TessParserEnv *env, const char *name, const TessValueItem *value);

// The record of the variable or element an origin -1 item refers to, or
// null when it is gone.
Variable *variable_of(TessParserEnv *env, const TessValueItem &item);
TessElement *element_of(const TessValueItem &item);
// Variable index was deleted: the items on the stack that refer to later
// variables follow them down.
void after_variable_deleted(TessParserEnv *env, int index);

// ---- interp_assign.cpp ----------------------------------------------

void op_assign(TessParserEnv *env);
// Stores a number into the variable, element or field target refers to
// and makes target show the stored value.  For INC and DEC.
void store_number(TessParserEnv *env, TessValueItem &target, double value, int decimals);

// ---- interp_arith.cpp -----------------------------------------------

void op_add(TessParserEnv *env);
void op_sub(TessParserEnv *env);
void op_neg(TessParserEnv *env);
void op_mul(TessParserEnv *env);
void op_div(TessParserEnv *env);
void op_mod(TessParserEnv *env);
void op_pow(TessParserEnv *env);
void op_step(TessParserEnv *env, double by);  // INC and DEC
// The % operator and MOD(): truncated division's remainder, 0 for b = 0.
double remainder_of(double a, double b);

// ---- interp_compare.cpp ---------------------------------------------

void op_compare(TessParserEnv *env, uint8_t mask);
void op_contains(TessParserEnv *env);
void op_not(TessParserEnv *env);
void op_and_or(TessParserEnv *env, bool is_and);
// Byte-wise order of two texts where trailing blanks of the longer one do
// not count: 1 greater, 2 equal, 4 less.
int text_relation(const char *a, size_t na, const char *b, size_t nb);

// ---- interpreter.cpp ------------------------------------------------

// Runs code until its END inside the execution in progress and leaves its
// value on the stack (DBPARSERRUN).
void run_code(TessParserEnv *env, const unsigned char *code);

// The variant of DBPARSEREXECUTE the engine uses to compute a key from a
// record image: the whole value goes to out (for "R" its 8 bytes), the
// environment's result fields describe it.  0, or the error code after
// the report.
int16_t execute_whole(TessParserEnv *env, const char *code, char *record, int16_t buffer_arg, std::string &out);

// Deepest nesting of runs (in-code functions calling themselves, hosts
// running code from their functions): beyond it the run fails with 514
// instead of exhausting the machine stack.
constexpr int kMaxRunDepth = 200;

}  // namespace tess::lang
