/*
 * Cuts a default alias out of a table's file name, as in C:\DATA\SALES.DBF, which gives SALES.
 */
#include "app/dialogs/list_editor.h"

namespace tess::app {

namespace {
constexpr size_t kAliasLength = sizeof(DatabaseEntry{}.alias.bytes) - 1;
}

std::string alias_from_file_name(std::string_view file_name) {
    const size_t cut = file_name.find_last_of("\\/:");
    std::string_view part = cut == std::string_view::npos ? file_name : file_name.substr(cut + 1);
    // The first dot ends the alias, so A.B.DBF gives A.
    if (const size_t dot = part.find('.'); dot != std::string_view::npos)
        part = part.substr(0, dot);
    return std::string(part.substr(0, kAliasLength));
}

}  // namespace tess::app
