// The operation codes of compiled code.  A program is a byte sequence of
// instructions, each a one-byte code followed by its operands; 16-bit
// operands are little-endian and names are NUL-terminated.  A program and
// every in-code function end with END.
//
//   code  name         operands                          effect
//   0     END          -                                 end of program or function
//   1     ADD          -                                 left + right
//   2     SUB          -                                 left - right
//   3     NEG          -                                 arithmetic negation
//   4     MUL          -                                 product
//   5     DIV          -                                 quotient
//   6     MOD          -                                 remainder
//   7     POW          -                                 power
//   8     ASSIGN       -                                 pop value, pop target, store, push target
//   9     NOT          -                                 logical negation
//   10    COMPARE      mask(8)                           relation AND mask: 1 greater, 2 equal, 4 less
//   11    CONTAINS     -                                 left occurs in right
//   12    AND          -
//   13    OR           -
//   14    PUSHFIELD    area(16) field(16)
//   15    PUSHCONST    type(8) length(8) decimals(8) data
//   16    PUSHVARNEW   name                              creates a missing variable
//   17    CALLBUILTIN  table index(16)
//   18    CALLHOST     function identifier(16)
//   19    CALLFUNC     offset(16s) from this code        in-code function
//   20    DROP         -                                 end of statement
//   21    INDEX        -                                 pop index, pop base, push element
//   22    PUSHVAR      name                              error 513 when missing
//   23    JUMPFALSE    offset(16s) from the operand
//   24    JUMP         offset(16s) from the operand
//   25    LOOPTEST     offset(16s) from the operand
//   26    INC          -
//   27    DEC          -
//   28    LOCAL        link(16) name
//   29    PARAM        link(16) name
//   30    DELVAR       name
//   31    DETACH       -
//   32    PUSHNAMENEW  alias name                          by name at run time, creating
//   33    PUSHNAME     alias name                          by name at run time
//
// 32 and 33 are the characters " " and "!".  An in-code function is laid
// down in place as link(16) count(8) name, then its code up to END; a call
// lands on the first byte after the name.
#pragma once

#include <cstdint>

namespace tess::lang {

enum OpCode : uint8_t {
    kEnd = 0,
    kAdd = 1,
    kSub = 2,
    kNeg = 3,
    kMul = 4,
    kDiv = 5,
    kMod = 6,
    kPow = 7,
    kAssign = 8,
    kNot = 9,
    kCompare = 10,
    kContains = 11,
    kAnd = 12,
    kOr = 13,
    kPushField = 14,
    kPushConst = 15,
    kPushVarNew = 16,
    kCallBuiltin = 17,
    kCallHost = 18,
    kCallFunc = 19,
    kDrop = 20,
    kIndex = 21,
    kPushVar = 22,
    kJumpFalse = 23,
    kJump = 24,
    kLoopTest = 25,
    kInc = 26,
    kDec = 27,
    kLocal = 28,
    kParam = 29,
    kDelVar = 30,
    kDetach = 31,
    kPushNameNew = 32,
    kPushName = 33,
    kLastOp = kPushName,
};

// Comparison masks.
constexpr uint8_t kGreater = 1;
constexpr uint8_t kEqual = 2;
constexpr uint8_t kLess = 4;

}  // namespace tess::lang
