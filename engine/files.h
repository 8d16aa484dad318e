// The engine's opener and the least-recently-used list that keeps the
// number of open files under the process's limit.
#pragma once

#include <string>

#include "engine/frame.h"

namespace tess::engine {

// Opens name (already with its extension and path-list substitution) with
// TESS_OF_ mode bits.  On success stamps owner (when given), stores the
// qualified name in *qualified (when given) and keeps one handle spare by
// closing the least recently used engine file when the process is at its
// limit.  Returns the descriptor, -1 after a failed retry for too many
// open files, or the negated system error.
int share_open(Instance *in, const std::string &name, unsigned mode, OpenFile *owner, std::string *qualified);

// Marks f as used now.
void stamp(Instance *in, OpenFile *f);

// The share-mode bits of TESS_OF_ modes.
constexpr unsigned kShareModeBits = 0x0070;

// Whether the least-recently-used list must leave a file open: closing it
// would give up what another program could then take over, the share mode
// it was opened with (exclusive, deny-write, deny-read) or the locks it
// holds (open_mode: TESS_OF_ bits; locks_held: record and table locks of
// a table, the lock of an index operation in progress).
bool keeps_descriptor(unsigned open_mode, unsigned locks_held);

// Closes the least recently used table or index file of any area that
// keeps_descriptor lets go (never a memo file).  False when there is none
// to close.
bool close_least_recently_used(Instance *in);

// The descriptor of f, reopened first when the least-recently-used list
// closed it; stamps f.  -1 when it cannot be reopened.
int use_file(Instance *in, OpenFile *f);

// The error to give for a failed access to f: 57 (with %D = its name)
// when the least-recently-used list had closed f and another program's
// share mode refused to let it be opened again; code otherwise.
int16_t file_failure(const OpenFile *f, int16_t code);

// name with its extension (after the last "." of the base name) replaced
// by ext, or ext appended when it has none.
std::string with_replaced_extension(const std::string &name, const char *ext);

// A file name as the engine opens it: ext (".dbf", ".ntx") appended when
// it has no extension, then the name-to-path list applied.
std::string engine_file_name(uint16_t engine, const char *given, const char *ext);

// Closes f for good.
void close_file(OpenFile *f);

// Reads exactly n bytes at offset; false on a short read or failure.
bool read_at(Instance *in, OpenFile *f, int64_t offset, void *buf, size_t n);
// Writes exactly n bytes at offset; false on a short write or failure.
bool write_at(Instance *in, OpenFile *f, int64_t offset, const void *buf, size_t n);

}  // namespace tess::engine
