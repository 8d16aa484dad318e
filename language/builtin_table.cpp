// The built-in table.  The order is part of the language: compiled code
// stores an entry's position, and an abbreviated name reaches the first
// entry it fits, so entries are never moved or inserted between.

#include "language/builtin_table.h"

namespace tess::lang {

const Builtin kBuiltins[] = {
    {"LEN", 1, nullptr},          // 0
    {"DTOS", 1, nullptr},         // 1
    {"DTOC", 1, nullptr},         // 2
    {"DTOC", 2, nullptr},         // 3
    {"NTOS", 1, nullptr},         // 4
    {"NTOS", 2, nullptr},         // 5
    {"NTOS", 3, nullptr},         // 6
    {"NTOC", 1, nullptr},         // 7
    {"NTOC", 2, nullptr},         // 8
    {"NTOC", 3, nullptr},         // 9
    {"CTON", 1, nullptr},         // 10
    {"STR", 1, nullptr},          // 11
    {"STR", 2, nullptr},          // 12
    {"STR", 3, nullptr},          // 13
    {"SUBSTR", 2, nullptr},       // 14
    {"SUBSTR", 3, nullptr},       // 15
    {"DESCEND", 1, nullptr},      // 16
    {"CHR", 1, nullptr},          // 17
    {"CTOD", 1, nullptr},         // 18
    {"TRIM", 1, nullptr},         // 19
    {"VAL", 1, nullptr},          // 20
    {"SPACE", 1, nullptr},        // 21
    {"LTRIM", 1, nullptr},        // 22
    {"RTRIM", 1, nullptr},        // 23
    {"MONTH", 1, nullptr},        // 24
    {"YEAR", 1, nullptr},         // 25
    {"DAY", 1, nullptr},          // 26
    {"CMONTH", 1, nullptr},       // 27
    {"CFIELD", 1, nullptr},       // 28
    {"ABS", 1, nullptr},          // 29
    {"INT", 1, nullptr},          // 30
    {"ASC", 1, nullptr},          // 31
    {"MOD", 2, nullptr},          // 32
    {"DATE", 0, nullptr},         // 33
    {"TIME", 0, nullptr},         // 34
    {"TIME", 1, nullptr},         // 35
    {"LEFT", 2, nullptr},         // 36
    {"RIGHT", 2, nullptr},        // 37
    {"LOWER", 1, nullptr},        // 38
    {"UPPER", 1, nullptr},        // 39
    {"AT", 2, nullptr},           // 40
    {"LOG", 1, nullptr},          // 41
    {"SQRT", 1, nullptr},         // 42
    {"MIN", 2, nullptr},          // 43
    {"MAX", 2, nullptr},          // 44
    {"REPLICATE", 2, nullptr},    // 45
    {"ARRAY", kVariadic, nullptr},// 46
    {"CELLS", 1, nullptr},        // 47
    {"IIF", 3, nullptr},          // 48
    {"FILE", 1, nullptr},         // 49
    {"CREATEVAR", 1, nullptr},    // 50
    {"DELETEVAR", 1, nullptr},    // 51
    {"GROUP", 2, nullptr},        // 52
    {"FIRSTUP", 1, nullptr},      // 53
    {"SELECT", 0, nullptr},       // 54
    {"SELECT", 1, nullptr},       // 55
    {"USE", 0, nullptr},          // 56
    {"USE", 1, nullptr},          // 57
    {"USE", 2, nullptr},          // 58
    {"USE", 3, nullptr},          // 59
    {"INDEX", 2, nullptr},        // 60
    {"USEINDEX", 0, nullptr},     // 61
    {"USEINDEX", 1, nullptr},     // 62
    {"PACK", 0, nullptr},         // 63
    {"PACKMEMO", 0, nullptr},     // 64
    {"ZAP", 0, nullptr},          // 65
    {"REINDEX", 0, nullptr},      // 66
    {"TOP", 0, nullptr},          // 67
    {"SKIP", 1, nullptr},         // 68
    {"BOTTOM", 0, nullptr},       // 69
    {"BOF", 0, nullptr},          // 70
    {"EOF", 0, nullptr},          // 71
    {"EOF", 1, nullptr},          // 72
    {"GOTO", 1, nullptr},         // 73
    {"SEEK", 1, nullptr},         // 74
    {"SEEK", 2, nullptr},         // 75
    {"GTESEEK", 1, nullptr},      // 76
    {"GTESEEK", 2, nullptr},      // 77
    {"LTESEEK", 1, nullptr},      // 78
    {"LTESEEK", 2, nullptr},      // 79
    {"SETRELATION", 2, nullptr},  // 80
    {"RELATION", 2, nullptr},     // 81
    {"SETRANGE", 2, nullptr},     // 82
    {"RANGE", 2, nullptr},        // 83
    {"SETRANGE", 3, nullptr},     // 84
    {"RANGE", 3, nullptr},        // 85
    {"RECNO", 0, nullptr},        // 86
    {"RECCOUNT", 0, nullptr},     // 87
    {"LASTREC", 0, nullptr},      // 88
    {"FIELDCOUNT", 0, nullptr},   // 89
    {"LASTFIELD", 0, nullptr},    // 90
    {"COUNT", 1, nullptr},        // 91
    {"COUNT", 2, nullptr},        // 92
    {"SUM", 1, nullptr},          // 93
    {"SUM", 2, nullptr},          // 94
    {"SUMFIELDS", 2, nullptr},    // 95
    {"INSERTRECORD", 0, nullptr}, // 96
    {"UPDATERECORD", 0, nullptr}, // 97
    {"DELETERECORD", 0, nullptr}, // 98
    {"RECALLRECORD", 0, nullptr}, // 99
    {"BLANKRECORD", 0, nullptr},  // 100
    {"SEARCHKEY", 2, nullptr},    // 101
    {"SEARCHKEY", 3, nullptr},    // 102
    {"LOCK", 0, nullptr},         // 103
    {"UNLOCK", 0, nullptr},       // 104
    {"EXCLUSIVE", 1, nullptr},    // 105
};

const int kBuiltinCount = static_cast<int>(sizeof kBuiltins / sizeof kBuiltins[0]);

}  // namespace tess::lang
