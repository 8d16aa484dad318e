// The parser environment: the one state block of the expression language.
// The compiler, the interpreter and the variable table all live in it, so
// that scripts, dialogs, reports and index keys see the same variables.
#pragma once

#include <cstdint>
#include <vector>

#include "tessdb.h"

namespace tess::lang {

constexpr int kStackItems = 128;
constexpr int kScratchBytes = 256;
constexpr int kTokenBytes = 128;   // token text, NUL included
constexpr int kAliasBytes = 33;    // pending alias, NUL included
constexpr int kVarNameChars = 10;  // a variable keeps this much of its name
constexpr int kFunctionNameChars = 31;

// Kinds of token the scanner hands the grammar.
enum TokenClass : uint8_t {
    kTokNone = 0,  // nothing recognised (end of text or an unknown character)
    kTokOperator,  // text[0] is one of the Op codes below
    kTokField,     // a field bound now: area and value hold it
    kTokMemVar,    // M->name
    kTokCall,      // an identifier followed by "("
    kTokBlock,     // "{"
    kTokBreak,
    kTokContinue,
    kTokReturn,
    kTokName,     // resolved by name at run time (alias in the token)
    kTokString,   // "C" literal
    kTokLogical,  // "L" literal
    kTokNumber,   // "N" literal, converted when emitted
};

// Operator codes in text[0] of an operator token.  The single characters
// stand for themselves; the rest take values no source character has.
enum Op : uint8_t {
    kOpPlus = '+',
    kOpMinus = '-',
    kOpTimes = '*',
    kOpSlash = '/',
    kOpPercent = '%',
    kOpPower = '^',
    kOpOpen = '(',
    kOpClose = ')',
    kOpBracket = '[',
    kOpBracketClose = ']',
    kOpSemicolon = ';',
    kOpBlockClose = '}',
    kOpInc = 0x80,
    kOpDec,
    kOpAssign,
    kOpNot,
    kOpAnd,
    kOpOr,
    kOpCompare,   // the comparison mask is in the token value
    kOpContains,  // "$"
    kOpColon,     // ":" alone, which no rule accepts
};

// The current token.  Kept in one record so that the assignment rule can
// read ahead one token and put everything back.
struct Token {
    uint8_t cls = kTokNone;
    int16_t area = 0;              // work area of a field reference
    int16_t value = 0;             // field number, or comparison mask
    char field_type = 0;           // type of a bound field
    const char *start = nullptr;   // where the token began in the source
    const char *pos = nullptr;     // scanning position after the token
    char text[kTokenBytes] = {};   // upper-cased name, literal text or operator code
    char alias[kAliasBytes] = {};  // alias of an unresolved alias->name
};

// Compiler state.  DBPARSERCOMPILE saves all of it on entry and puts it
// back on exit, so that a compile started from inside another compile (a
// host's compile callback) or from inside an execution (COUNT and SUM
// compile their condition) leaves the outer work as it was.
struct CompileState {
    Token tok;
    uint16_t code_length = 0;    // bytes emitted so far
    uint16_t code_capacity = 0;  // size of the caller's buffer
    const char *source_start = nullptr;
    int16_t in_loop = 0;
    uint16_t break_chain = 0;  // operand positions threaded through jumps
    uint16_t continue_chain = 0;
    int16_t in_block = 0;         // LOCAL and PARAMETERS are allowed
    uint16_t local_chain = 0;     // link operand of the newest declaration
    int16_t param_count = 0;      // names declared with PARAMETERS
    uint16_t function_chain = 0;  // link of the newest in-code function
    uint16_t return_chain = 0;
    // The local chain when the innermost loop began: BREAK and CONTINUE
    // delete what was declared since, or a loop body with LOCAL that is
    // left early would leave a variable behind on every pass.
    uint16_t loop_local_chain = 0;
    bool in_function_body = false;  // PARAMETERS is misplaced here
    int depth = 0;                  // nesting of the grammar, bounded
    uint16_t last_block_start = 0;  // code span of the last block compiled,
    uint16_t last_block_end = 0;    // to tell a body that is a block
    bool active = false;            // a compile is running
};

struct Variable {
    char name[kVarNameChars + 1] = {};
    char type = 'C';       // never "M"
    char *data = nullptr;  // address while a user holds the block locked
    uint16_t length = 0;   // bytes, or elements for "V"
    uint8_t decimals = 0;
    uint16_t memory = 0;  // the value's block; 0 for an empty value
};

// A bare name that a run found to be a field of the current area: which
// area, which table it held then (its stamp, access::FieldView::table),
// and the field number.  Only the same name, with that area current and
// holding that same table, uses it again: after a table is closed or
// another opened, another area selected, or other code compiled into the
// same buffer, the name is looked up afresh.
struct ResolvedName {
    char name[11] = {};
    int16_t area = -1;
    int16_t field = -1;
    uint64_t table = 0;
};
constexpr int kResolvedNameBits = 4;
constexpr int kResolvedNames = 1 << kResolvedNameBits;

}  // namespace tess::lang

// The layout is the library's own; hosts reach it through the exports.
struct TessParserEnv {
    uint16_t engine = 0;  // engine instance this environment serves
    uint16_t handle = 0;  // its own handle
    tess::lang::CompileState cs;
    unsigned char *code = nullptr;  // compiler: output buffer; interpreter: instruction pointer
    char *user_buffer = nullptr;    // record buffer given to an execution
    int16_t buffer_arg = 0;
    uint8_t numeric_field = 0;  // the last compile referred to an "N" field
    TessCompileCallback compile_callback = nullptr;
    TessExecuteCallback execute_callback = nullptr;
    int recovery = 0;  // armed recovery points (compile or execution)
    int16_t stack_count = 0;
    TessValueItem stack[tess::lang::kStackItems] = {};
    int16_t index_mode = 0;
    int16_t user_area = -1;  // work area whose fields come from user_buffer
    unsigned char scratch[tess::lang::kScratchBytes] = {};
    uint16_t scratch_used = 0;
    uint16_t scratch_mark = 0;
    char result_type = 0;
    int16_t result_length = 0;
    uint8_t result_decimals = 0;
    int16_t declared_params = 0;  // PARAMETERS names of the last compile
    uint16_t var_count = 0;
    uint16_t var_capacity = 0;
    std::vector<tess::lang::Variable> vars;  // var_capacity records
    int locks = 0;                           // DBPARSERLOCKENV not yet balanced
    // KeySession objects open on the environment (key_evaluator.h): while
    // there is one, the engine's evaluations skip the lock of their own.
    int key_sessions = 0;
    // Execution bookkeeping of the interpreter.
    int16_t stack_floor = 0;  // items below belong to an outer execution
    int16_t low_water = 0;    // fewest items the current run has left
    int run_depth = 0;        // runs nested inside each other
    // A caller that runs code it did not write (the fuzz tests) may bound
    // the instructions of an outermost execution: past the bound it fails
    // with 508.  0 is no bound.
    uint32_t step_limit = 0;
    uint32_t steps = 0;
    // Names of the current area's fields that runs resolved, for the next
    // run of the same code (interp_refs.cpp).
    tess::lang::ResolvedName resolved[tess::lang::kResolvedNames];
    // Whether a field item's bytes must be looked up again when it is
    // popped (interp_stack.cpp): every push notes the count of calls out
    // of the interpreter (built-ins, host functions, stores into fields)
    // made so far, and calls_out says whether the innermost run is inside
    // such a call now.
    uint32_t calls_made = 0;
    int calls_out = 0;
    uint32_t pushed_after[tess::lang::kStackItems] = {};
};

namespace tess::lang {

// The environment behind a handle, or null.
TessParserEnv *env_of(uint16_t handle);

// Gives a variable or an array element a new value (a memo value becomes
// "C"): in place when neither value is an array and the length is the
// same, else in a new block, the old one freed.  The block is left locked
// for the caller.  Returns the data address.
char *update_value(Variable &rec, char type, const char *data, int16_t length, uint8_t decimals);
char *update_value(TessElement &rec, char type, const char *data, int16_t length, uint8_t decimals);

}  // namespace tess::lang
