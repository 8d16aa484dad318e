// Packing a memo file (memo_pack.cpp), and finishing a pack that a crash
// cut short.
#pragma once

#include <string>

namespace tess::engine {

// Opening a table with memo fields calls this first with the table's
// qualified name: a memo pack that ended between replacing the table and
// replacing the memo file is finished, one that ended earlier is thrown
// away, so that the table and its memo file belong together.
void finish_memo_pack(const std::string &table);

// Called between the two renames of a pack when set: lets a test end the
// process at the one moment a crash leaves the files unmatched.
extern void (*memo_pack_between_renames)();

}  // namespace tess::engine
