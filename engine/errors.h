// The engine's result codes by name.  A code is the number of the string
// of the engine's string table (engine/strings.cpp) whose text explains
// it; the names say what that text says.
#pragma once

#include <cstdint>

namespace tess::engine {

enum Error : int16_t {
    kOk = 0,
    kErrKeyExists = 2,            // the key to include was in the index already
    kErrKeyToExcludeMissing = 4,  // the key to exclude was not in the index
    kErrIndexOpen = 12,           // the index file does not open
    kErrIndexCreate = 16,         // the index file cannot be created
    kErrKeySize = 20,             // the key is longer than an index allows, or empty
    kErrIndexClose = 24,
    kErrPosition = 35,  // positioning inside a file
    kErrRead = 36,      // reading a table: damaged, or outside the file
    kErrWrite = 37,     // writing a table: disk full
    kErrIndexWrite = 38,
    kErrMemoWrite = 39,
    kErrRecordLocked = 42,  // another user holds the record lock
    kErrNoMemory = 47,
    kErrNoFields = 48,   // a table to create needs a field
    kErrFieldName = 49,  // invalid field name in a table to create
    kErrFieldType = 50,
    kErrFieldSize = 52,
    kErrTableCreate = 54,
    kErrTableOpen = 56,       // the table does not open: probably missing
    kErrTableExclusive = 57,  // another program holds the table exclusively
    kErrIndexInUse = 58,      // the index to create is in use
    kErrStructure = 60,       // the table's structure cannot be read
    kErrNotATable = 62,
    kErrNoTable = 64,      // no table in the area (%W)
    kErrNoSuchField = 66,  // no field of that name (%F)
    kErrAreaRange = 68,    // area number out of range (%L)
    kErrNoActiveRecord = 70,
    kErrOrderNumber = 78,  // no index of that number to take as the order
    kErrKeyNotFound = 80,  // a record's key is missing from the index
    kErrNotIndexed = 82,   // an indexed operation on an area with no order
    kErrKeyInsert = 90,    // key and record number in the index already
    kErrFieldNumber = 94,  // no field of that number (%W)
    kErrNoFreeArea = 98,
    kErrTextFileMissing = 100,
    kErrKeyExpression = 104,  // the expression cannot be an index key
    kErrNeedsExclusive = 204,
    kErrMemoCreate = 206,
    kErrMemoOpen = 208,
    // The expression language's codes.
    kErrParenthesis = 502,  // unbalanced parenthesis
    kErrUnterminatedString = 503,
    kErrAlias = 504,  // invalid alias in an execution
    kErrStackEmpty = 506,
    kErrTypeMismatch = 507,
    kErrCodeCorrupted = 508,
    kErrVariableTableFull = 511,
    kErrVariableNotFound = 513,
    kErrStackFull = 514,
    kErrCodeBufferFull = 516,
    kErrTooFewArguments = 518,
    kErrTooManyArguments = 519,
    kErrOutOfString = 520,  // SUBSTR past the string
    kErrRange = 522,        // SUBSTR or table indexing out of range
    kErrStringTooLong = 524,
    kErrFunction = 525,  // invalid function
    kErrIndirection = 526,
    kErrMisplacedBreak = 527,
    kErrMisplacedDeclaration = 528,
    kErrAliasInUse = 529,
    kErrRelationToItself = 530,
    kErrMemoLockRefused = 998,   // the memo file's lock refused 10002 times
    kErrIndexLockRefused = 999,  // the index file's lock refused 10002 times
};

// Strings of the table that are not result codes.
enum StringNumber : int {
    kStrFunctionNames = 1000,  // 1000 + function number: the operation's name
    kStrInfiniteLock = 2000,   // "Infinity lock on file\n", followed by the file's name
    kStrErrorIn = 2001,        // "Error in function\n"
    kStrErrorNumber = 2002,    // "\nError #"
    kStrContinue = 2003,       // "\nContinue running the program"
    kStrDefaultCaption = 2004,
    kStrMonthNames = 7000,  // 7000 + month (1 to 12): its name; 7000 itself "Invalid"
};

// An exception that carries its result code.  The expression language's
// errors are of this kind; an export that one reaches fails with its code.
struct CodedError {
    int16_t code;
};

}  // namespace tess::engine
