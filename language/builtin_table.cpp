// The built-in table.  The order is part of the language: compiled code
// stores an entry's position, and an abbreviated name reaches the first
// entry it fits, so entries are never moved or inserted between.  From
// SELECT on the entries are the table commands, which drive the engine;
// synonyms (RELATION, RANGE, LASTREC, LASTFIELD) share their routine.

#include "language/builtin_table.h"

#include "language/builtins.h"

namespace tess::lang {

// Binds a script-visible name and argument count to the C++ routine that runs the call. A name
// taking several counts has one entry per count, so USE fills positions 56 to 59. The count must
// equal what the routine pops: bi_use3 takes the index list, the alias and then the file, and a
// wrong count here would leave the environment's stack out of step. ARRAY alone is kVariadic, its
// count being pushed after the arguments. TRIM and RTRIM share bi_trim. The trailing numbers are
// only comments, so a new entry goes after 105 and is numbered by hand.
const Builtin kBuiltins[] = {
    {"LEN", 1, bi_len},                    // 0
    {"DTOS", 1, bi_dtos},                  // 1
    {"DTOC", 1, bi_dtoc1},                 // 2
    {"DTOC", 2, bi_dtoc2},                 // 3
    {"NTOS", 1, bi_ntos1},                 // 4
    {"NTOS", 2, bi_ntos2},                 // 5
    {"NTOS", 3, bi_ntos3},                 // 6
    {"NTOC", 1, bi_ntoc1},                 // 7
    {"NTOC", 2, bi_ntoc2},                 // 8
    {"NTOC", 3, bi_ntoc3},                 // 9
    {"CTON", 1, bi_cton},                  // 10
    {"STR", 1, bi_str1},                   // 11
    {"STR", 2, bi_str2},                   // 12
    {"STR", 3, bi_str3},                   // 13
    {"SUBSTR", 2, bi_substr2},             // 14
    {"SUBSTR", 3, bi_substr3},             // 15
    {"DESCEND", 1, bi_descend},            // 16
    {"CHR", 1, bi_chr},                    // 17
    {"CTOD", 1, bi_ctod},                  // 18
    {"TRIM", 1, bi_trim},                  // 19
    {"VAL", 1, bi_val},                    // 20
    {"SPACE", 1, bi_space},                // 21
    {"LTRIM", 1, bi_ltrim},                // 22
    {"RTRIM", 1, bi_trim},                 // 23
    {"MONTH", 1, bi_month},                // 24
    {"YEAR", 1, bi_year},                  // 25
    {"DAY", 1, bi_day},                    // 26
    {"CMONTH", 1, bi_cmonth},              // 27
    {"CFIELD", 1, bi_cfield},              // 28
    {"ABS", 1, bi_abs},                    // 29
    {"INT", 1, bi_int},                    // 30
    {"ASC", 1, bi_asc},                    // 31
    {"MOD", 2, bi_mod},                    // 32
    {"DATE", 0, bi_date},                  // 33
    {"TIME", 0, bi_time0},                 // 34
    {"TIME", 1, bi_time1},                 // 35
    {"LEFT", 2, bi_left},                  // 36
    {"RIGHT", 2, bi_right},                // 37
    {"LOWER", 1, bi_lower},                // 38
    {"UPPER", 1, bi_upper},                // 39
    {"AT", 2, bi_at},                      // 40
    {"LOG", 1, bi_log},                    // 41
    {"SQRT", 1, bi_sqrt},                  // 42
    {"MIN", 2, bi_min},                    // 43
    {"MAX", 2, bi_max},                    // 44
    {"REPLICATE", 2, bi_replicate},        // 45
    {"ARRAY", kVariadic, bi_array},        // 46
    {"CELLS", 1, bi_cells},                // 47
    {"IIF", 3, bi_iif},                    // 48
    {"FILE", 1, bi_file},                  // 49
    {"CREATEVAR", 1, bi_createvar},        // 50
    {"DELETEVAR", 1, bi_deletevar},        // 51
    {"GROUP", 2, bi_group},                // 52
    {"FIRSTUP", 1, bi_firstup},            // 53
    {"SELECT", 0, bi_select0},             // 54
    {"SELECT", 1, bi_select1},             // 55
    {"USE", 0, bi_use0},                   // 56
    {"USE", 1, bi_use1},                   // 57
    {"USE", 2, bi_use2},                   // 58
    {"USE", 3, bi_use3},                   // 59
    {"INDEX", 2, bi_index},                // 60
    {"USEINDEX", 0, bi_useindex0},         // 61
    {"USEINDEX", 1, bi_useindex1},         // 62
    {"PACK", 0, bi_pack},                  // 63
    {"PACKMEMO", 0, bi_packmemo},          // 64
    {"ZAP", 0, bi_zap},                    // 65
    {"REINDEX", 0, bi_reindex},            // 66
    {"TOP", 0, bi_top},                    // 67
    {"SKIP", 1, bi_skip},                  // 68
    {"BOTTOM", 0, bi_bottom},              // 69
    {"BOF", 0, bi_bof},                    // 70
    {"EOF", 0, bi_eof0},                   // 71
    {"EOF", 1, bi_eof1},                   // 72
    {"GOTO", 1, bi_goto},                  // 73
    {"SEEK", 1, bi_seek1},                 // 74
    {"SEEK", 2, bi_seek2},                 // 75
    {"GTESEEK", 1, bi_gteseek1},           // 76
    {"GTESEEK", 2, bi_gteseek2},           // 77
    {"LTESEEK", 1, bi_lteseek1},           // 78
    {"LTESEEK", 2, bi_lteseek2},           // 79
    {"SETRELATION", 2, bi_setrelation},    // 80
    {"RELATION", 2, bi_setrelation},       // 81
    {"SETRANGE", 2, bi_setrange2},         // 82
    {"RANGE", 2, bi_setrange2},            // 83
    {"SETRANGE", 3, bi_setrange3},         // 84
    {"RANGE", 3, bi_setrange3},            // 85
    {"RECNO", 0, bi_recno},                // 86
    {"RECCOUNT", 0, bi_reccount},          // 87
    {"LASTREC", 0, bi_reccount},           // 88
    {"FIELDCOUNT", 0, bi_fieldcount},      // 89
    {"LASTFIELD", 0, bi_fieldcount},       // 90
    {"COUNT", 1, bi_count1},               // 91
    {"COUNT", 2, bi_count2},               // 92
    {"SUM", 1, bi_sum1},                   // 93
    {"SUM", 2, bi_sum2},                   // 94
    {"SUMFIELDS", 2, bi_sumfields},        // 95
    {"INSERTRECORD", 0, bi_insertrecord},  // 96
    {"UPDATERECORD", 0, bi_updaterecord},  // 97
    {"DELETERECORD", 0, bi_deleterecord},  // 98
    {"RECALLRECORD", 0, bi_recallrecord},  // 99
    {"BLANKRECORD", 0, bi_blankrecord},    // 100
    {"SEARCHKEY", 2, bi_searchkey2},       // 101
    {"SEARCHKEY", 3, bi_searchkey3},       // 102
    {"LOCK", 0, bi_lock},                  // 103
    {"UNLOCK", 0, bi_unlock},              // 104
    {"EXCLUSIVE", 1, bi_exclusive},        // 105
};

// Taken from the array itself, so an entry appended at the end is counted with no second edit:
// entries 0 to 105 give 106, and a valid position n satisfies 0 <= n < kBuiltinCount. The division
// has to stand in this file, after the initializer, because the header declares kBuiltins without
// a bound and sizeof cannot be applied to that incomplete type elsewhere. The header's extern
// declarations also matter to both definitions: a const at namespace scope is otherwise private to
// its own file, and other files that use the table would fail to link. The value is a compile-time
// constant, so it is already set when static initializers elsewhere run.
const int kBuiltinCount = static_cast<int>(sizeof kBuiltins / sizeof kBuiltins[0]);

}  // namespace tess::lang
