// The list editor that the Databases, Index and Relations dialogs share,
// as rules over a list of records: each record has a key (the alias, the
// index file name, the target alias) and one more field that must be
// filled with it (the table file name, the key expression, the relation
// expression).
//
//   Set    both fields empty: nothing happens, and that is no failure;
//          only one of them empty: refused (string 103);
//          otherwise the key is upper case, and a record whose key is the
//          same ignoring case is overwritten in place; else a new record,
//          zero-filled, goes before the selected line (at the end when
//          the empty line after the records, or nothing, is selected).
//   Clear  removes the selected record; the empty line stays.
//
// A list that cannot grow is left as it was (string 102).
#pragma once

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialogs/dialog_text.h"
#include "tessdb.h"

namespace tess::app {

// The two fields the rules look at, as typed.
struct ListFields {
    std::string key;
    std::string other;
};

enum class ListOutcome {
    Stored,
    NothingToStore,  // both fields empty
    HalfFilled,      // string 103
    NoMemory,        // string 102
};

struct ListStore {
    ListOutcome outcome = ListOutcome::NothingToStore;
    int stored = -1;        // position of the record stored
    bool inserted = false;  // a new record, not an overwritten one
};

// The keys of the records.
inline std::string list_key(const DatabaseEntry &r) { return r.alias.str(); }
inline std::string list_key(const IndexEntry &r) { return r.file_name.str(); }
inline std::string list_key(const RelationEntry &r) { return r.target_alias.str(); }

// Keys compare by code page 1252 without regard to case.
inline bool same_key(const std::string &a, const std::string &b) { return _LSTRICMP(a.c_str(), b.c_str()) == 0; }

// Set: fill(record, fields) writes what the dialog shows into a record,
// the key already trimmed and upper case.  selected is the selected line,
// -1 for none; the line after the records is the empty one.
template <typename Record, typename Fill>
ListStore list_set(std::vector<Record> &list, int selected, ListFields fields, Fill &&fill) {
    fields.key = trim_blanks(fields.key);
    fields.other = trim_blanks(fields.other);
    if (fields.key.empty() && fields.other.empty())
        return {ListOutcome::NothingToStore};
    if (fields.key.empty() || fields.other.empty())
        return {ListOutcome::HalfFilled};
    fields.key = ansi_upper(fields.key);
    for (size_t i = 0; i < list.size(); ++i)
        if (same_key(list_key(list[i]), fields.key)) {
            fill(list[i], fields);
            return {ListOutcome::Stored, int(i), false};
        }
    const size_t at = selected >= 0 && size_t(selected) < list.size() ? size_t(selected) : list.size();
    try {
        Record record{};
        fill(record, fields);
        list.insert(list.begin() + std::ptrdiff_t(at), std::move(record));
    } catch (const std::bad_alloc &) {
        return {ListOutcome::NoMemory};
    }
    return {ListOutcome::Stored, int(at), true};
}

// Clear: false when the selected line holds no record.
template <typename Record>
bool list_clear(std::vector<Record> &list, int selected) {
    if (selected < 0 || size_t(selected) >= list.size())
        return false;
    list.erase(list.begin() + selected);
    return true;
}

// The alias a table file name gives when the alias is left empty: its
// file part without drive, directories (either separator) or extension,
// at most 32 characters.
std::string alias_from_file_name(std::string_view file_name);

}  // namespace tess::app
