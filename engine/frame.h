// The engine instance, its work areas and the error report.  Everything
// else in the engine stands on this.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "tessdb.h"

namespace tess::engine {

// Function numbers of the exported operations, as the error report names
// them (string 1000 + n).
enum Fn : int {
    kFnA = 0,
    kFnAppend = 1,
    kFnBottom = 2,
    kFnClose = 3,
    kFnCreate = 4,
    kFnDelete = 5,
    kFnDeleted = 6,
    kFnField = 7,
    kFnFieldCount = 8,
    kFnFieldName = 9,
    kFnRecNo = 10,
    kFnFree = 11,
    kFnGoto = 12,
    kFnIndex = 13,
    kFnUseIndex = 14,
    kFnL = 15,
    kFnLock = 16,
    kFnUnlock = 17,
    kFnPack = 18,
    kFnReindex = 19,
    kFnReplace = 20,
    kFnSelLockBuffers = 21,
    kFnMemSeek = 22,
    kFnSelect = 23,
    kFnSetOrder = 24,
    kFnSkip = 25,
    kFnBufferA = 26,
    kFnUpdateBuffer = 27,
    kFnTop = 28,
    kFnUse = 29,
    kFnWrkA = 30,
    kFnWrkBlank = 31,
    kFnInsert = 32,
    kFnWrkBufferA = 33,
    kFnCopyToWrk = 34,
    kFnUpdateFromWrk = 35,
    kFnSelA = 36,
    kFnSelWrkA = 37,
    kFnSelL = 38,
    kFnMemGteSeek = 39,
    kFnLockBuffers = 40,
    kFnSelUnlockBuffers = 42,
    kFnZap = 44,
    kFnRecall = 45,
    kFnUsrA = 46,
    kFnSelUsrA = 47,
    kFnDec = 48,
    kFnSelDec = 49,
    kFnRecCount = 50,
    kFnSetPath = 51,
    kFnType = 53,
    kFnSaveWrk = 54,
    kFnCopyToText = 55,
    kFnAppendFromText = 56,
    kFnReset = 57,
    kFnWrkGteSeek = 58,
    kFnWrkSeek = 59,
    kFnGetOrder = 60,
    kFnCopyStruct = 61,
    kFnSetFilter = 62,
    kFnGetFilter = 63,
    kFnSet = 75,
    kFnGet = 90,
    kFnUnlockBuffers = 67,
    kFnMemLteSeek = 68,
    kFnWrkLteSeek = 69,
    kFnSetRange = 70,
    kFnWrkSetRange = 71,
    kFnPush = 72,
    kFnPop = 73,
    kFnGetRange = 74,
    kFnIndexCount = 76,
    kFnIndexName = 77,
    kFnRecSize = 78,
    kFnIndexExpr = 79,
    kFnKeySize = 80,
    kFnPackMemo = 81,
    kFnGetField = 82,
    kFnSetField = 83,
    kFnBuildKey = 84,
    kFnFloatSeek = 85,
    kFnInit = 86,
    kFnHandle = 87,
    kFnFirstRec = 88,
    kFnName = 89,
    kFnRestoreWrk = 91,
    kFnCopyFieldToFile = 92,
    kFnUpdateFieldFromFile = 93,
    kFnParserCompile = 94,
    kFnParserExecute = 95,
    kFnSetAlias = 96,
    kFnRelation = 97,
    kFnUpdateRelation = 98,
    kFnClearRelation = 99,
    kFnSetFilterArg = 100,
    kFnGetFilterArg = 101,
    kFnBlank = 102,
    kFnInsertRecord = 103,
    kFnModifyStruct = 104,
    kFnSearchKey = 105
};

// One entry of an area's field table.
struct Field {
    char name[11];    // NUL-terminated, upper case as stored
    char type;        // C N D L M R
    uint16_t length;  // bytes in the record
    uint16_t decimals;
    uint16_t offset;  // from the start of the record; the first field is at 1
};

// The filter function of an area, called with the filter argument:
// returns 0 to hide the current record.
using FilterFn = TessFilterFn;

struct Index;     // an open index file of an area (engine/index.h)
struct Relation;  // a relation driven by an area (relations)

// Index blocks are freed where their layout is known.
struct IndexDeleter {
    void operator()(Index *index) const;
};
using IndexPtr = std::unique_ptr<Index, IndexDeleter>;

// Relation blocks likewise.
struct RelationDeleter {
    void operator()(Relation *relation) const;
};
using RelationPtr = std::unique_ptr<Relation, RelationDeleter>;

// A table or index file as the least-recently-used list sees it.
// A read-only mapping of a file that only this program can change, from
// which read_at serves its reads without a system call (share_open.cpp).
// It belongs to one descriptor and goes with it.
struct FileMapping {
    const unsigned char *bytes = nullptr;  // null: nothing mapped
    size_t length = 0;                     // bytes mapped, reaching past the end to grow into
    int fd = -1;                           // the descriptor mapped; -1: none yet
    uint64_t end = 0;                      // the file's size as this program's writes left it
    bool refused = false;                  // the file cannot be mapped (not a regular file) or mapped longer
    uint16_t reads = 0;                    // reads from the file before it was mapped

    FileMapping() = default;
    FileMapping(const FileMapping &) = delete;
    FileMapping &operator=(const FileMapping &) = delete;
    ~FileMapping();
};

struct OpenFile {
    std::string name;             // fully qualified name, used to reopen
    int fd = -1;                  // -1 while closed by the least-recently-used list
    uint16_t stamp = 0;           // use stamp; 0 while closed
    uint16_t open_mode = 0;       // the mode it was first opened with
    bool reopen_refused = false;  // another program's share mode kept it closed
    FileMapping mapping;          // its bytes while it is open for exclusive use
};

// An open table: the block of a work area.
// A number no other table opened in this process has had.
inline uint64_t new_table_stamp() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

struct Area {
    // Which table this is, for as long as it is open: what the language's
    // memory of names it resolved to fields compares, so that a table
    // opened where another was closed is never taken for it.
    uint64_t stamp = new_table_stamp();
    uint16_t instance = 0;       // engine handle
    int16_t number = 0;          // the area's own number
    OpenFile file;               // the table file
    char alias[33] = {};         // upper case
    std::vector<char> record;    // record length + 1: the current record as stored
    uint16_t record_length = 0;  // deletion flag included
    std::vector<Field> fields;   // the field table
    std::vector<IndexPtr> indexes;
    uint32_t record_count = 0;   // from the header, or recomputed in shared use
    uint16_t header_length = 0;  // offset of record 1
    bool indexes_open = false;   // an index list is attached
    bool order_active = false;   // an index is the controlling order
    uint8_t order = 0;           // number of the controlling index, from 0
    uint32_t record_number = 0;  // current record, from 1; 0 after passing the beginning
    bool eof = false;
    bool bof = false;
    bool record_changed = false;  // record buffer differs from the file
    bool new_record = false;      // appended since the last write
    bool count_changed = false;   // header count must be rewritten
    std::vector<char> saved;      // record length: the image last read or written
    std::vector<char> work;       // record length + field count + 1
    FilterFn filter = nullptr;
    int32_t filter_arg = 0;
    int16_t commit_after_write = 0;  // TESS_SET_COMMIT_AFTER_WRITE
    bool exclusive_at_open = false;
    uint16_t record_locks = 0;
    int16_t terminated = 0;              // TESS_SET_TERMINATED
    std::vector<RelationPtr> relations;  // the relations this area drives, in the order made
    int16_t relation_parent = -1;        // area that drives this one, or -1
    bool has_memo = false;
    int memo_fd = -1;
    uint32_t memo_next_free = 0;
};

struct PathNode {
    std::string name;
    std::string path;
};

struct Instance {
    uint16_t owner_window = 0;  // TESS_SET_OWNER_WINDOW
    uint16_t handle = 0;        // own handle
    int16_t result = 0;         // result of the last operation
    int16_t current_area = 0;
    int16_t skip_deleted = 0;   // TESS_SET_SKIP_DELETED
    int16_t local_numbers = 0;  // TESS_SET_LOCAL_NUMBERS
    uint16_t use_clock = 0;
    int16_t range_trimming = 1;  // TESS_SET_RANGE_TRIMMING
    int16_t exclusive = 0;       // TESS_SET_EXCLUSIVE
    int16_t cache_pages = 0;
    int16_t area_count = 0;
    int16_t shared = 0;  // TESS_SET_SHARED
    int16_t shared_copy = 0;
    int16_t show_errors = 0;         // TESS_SET_SHOW_ERRORS
    int16_t odometer_step = 100;     // TESS_SET_ODOMETER_STEP
    int16_t commit_default = 0;      // TESS_SET_COMMIT_DEFAULT
    int16_t terminated_default = 0;  // TESS_SET_TERMINATED_DEFAULT
    std::vector<PathNode> paths;     // name-to-path list, newest first
    uint16_t parser_env = 0;
    char caption[65] = {};
    uint16_t recovery = 0;                     // registered recovery block, or 0
    std::vector<std::unique_ptr<Area>> areas;  // area count entries, null = empty
    std::vector<int16_t> relating;             // areas whose relations are being evaluated, innermost last
    // The index page cache lives with the index files.
    std::shared_ptr<void> page_cache;
};

// The instance behind an engine handle, or null.
Instance *instance_of(uint16_t engine);

// The area block of the current area, or null when it is empty.
Area *current_area(Instance *in);
// The area block of area n, or null when n is out of range or empty.
Area *area_at(Instance *in, int n);

// Message parameters, one set for the whole library: filled by a failing
// operation just before it reports.
struct MessageParams {
    std::string D;   // table or file name, up to 64 characters
    char T = ' ';    // field type
    std::string F;   // field, alias, function or variable name
    std::string I;   // index file name
    int16_t L = 0;   // signed number
    uint16_t W = 0;  // unsigned number
};
MessageParams &msg();

// The text of string n of the engine's string table, or null.
const char *string_text(int n);

// Sets the result code of the instance behind engine (when there is one)
// and reports it as function fn: composes the message, shows it when show
// errors is set (always without an instance), and, when answered No,
// unwinds to the registered recovery point (TessUnwind) or ends the
// program with status 1.  Returns when answered Yes or not shown.
void report(uint16_t engine, int16_t code, int fn);
// The same for a failure with no instance: code 64, always shown.
void report_without_instance(int fn, int16_t code = kErrNoTable);

// Composes the error message exactly as the report shows it.
std::string compose_message(int16_t code, int fn);

}  // namespace tess::engine
