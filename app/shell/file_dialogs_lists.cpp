/*
 * Turns a path with a pattern into the contents of a dialog's lists, and a chosen list entry back
 * into a directory name. fill_directory_lists splits the path, moves the whole process to the
 * directory part, reads the entries there and only then rewrites the controls. The working
 * directory is thus shared state: relative names used afterwards are resolved against it. Matching
 * and sorting fold case the same way, and on_chosen_line delays a choice until the list has a
 * selection to report.
 */
#include "app/shell/file_dialogs_lists.h"

#include <unistd.h>

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"

namespace tess::app {
namespace {

namespace fs = std::filesystem;
using platform::qt::from_ansi;
using platform::qt::to_ansi;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Names on disk are UTF-8 here: only ASCII letters are folded, so that the
// bytes of other characters are never taken for letters of another case.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(const std::string &s) {
    std::string out(s);
    for (char &c : out)
        c = fold(c);
    return out;
}

bool less_folded(const std::string &a, const std::string &b) {
    const std::string fa = folded(a), fb = folded(b);
    // Names that differ only in case keep one order whatever the
    // directory's own order is.
    return fa != fb ? fa < fb : a < b;
}

}  // namespace

bool pattern_matches(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*")
        return true;
    // Greedy match with one point to go back to: the last "*" seen.
    size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // A mismatch lets the last "*" swallow one more character and tries again from there.
            // With "*.TPR" and "a.b.tpr", the first "." matches but "b" is not "T", so the search
            // resumes at "b" and succeeds from the second ".".
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be "*", which also matches
    // nothing: "a*" finds "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

void split_directory(std::string_view pattern_path, std::string &directory, std::string &file) {
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < pattern_path.size(); ++i)
        if (is_separator(pattern_path[i]))
            last = i;
    if (last == std::string_view::npos) {
        directory.clear();
        file = std::string(pattern_path);
        return;
    }
    file = std::string(pattern_path.substr(last + 1));
    size_t end = last;
    while (end > 0 && is_separator(pattern_path[end - 1]))
        --end;
    // "/*.TPR": the root itself.
    directory = end > 0 ? std::string(pattern_path.substr(0, end)) : std::string(1, '/');
}

bool enter_directory(std::string_view name) {
    // chdir fails on an empty path, so a pattern without a directory has to be let through here.
    if (name.empty())
        return true;
    const std::string native = platform::native_name(name);
    return ::chdir(native.c_str()) == 0;
}

std::string current_directory() {
    // With an error code a failure becomes an empty string instead of an exception;
    // fill_directory_lists takes that as failure.
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

bool fill_directory_lists(platform::qt::TemplateDialog &d, const DirectoryListIds &ids, std::string_view pattern_path,
                          std::string *file_part) {
    std::string directory, file;
    split_directory(pattern_path, directory, file);
    if (!enter_directory(directory))
        return false;
    const std::string here = current_directory();
    if (here.empty())
        return false;

    // Everything is collected before a control is cleared, so a directory that cannot be read
    // leaves the old lists on show.
    std::vector<std::string> files, directories;
    std::error_code ec;
    for (fs::directory_iterator it(here, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // Names beginning with "." are hidden, as the system's own tools
        // treat them.
        if (entry.empty() || entry[0] == '.')
            continue;
        // A separate error code for each entry: one whose kind cannot be read is left out, where
        // sharing ec would end the loop and fail the whole fill.
        std::error_code kind;
        if (it->is_directory(kind))
            directories.push_back(entry);
        else if (ids.files && it->is_regular_file(kind) && pattern_matches(file, entry))
            files.push_back(entry);
    }
    if (ec)
        return false;
    std::sort(files.begin(), files.end(), less_folded);
    std::sort(directories.begin(), directories.end(), less_folded);

    if (ids.files) {
        d.clear_items(ids.files);
        for (const std::string &f : files)
            d.add_item(ids.files, from_ansi(f));
    }
    if (ids.directories) {
        d.clear_items(ids.directories);
        // The root has no parent to move to. Elsewhere "[..]" is added before the sorted names, so
        // it stays on top.
        if (here != "/")
            d.add_item(ids.directories, QStringLiteral("[..]"));
        for (const std::string &s : directories)
            d.add_item(ids.directories, QLatin1Char('[') + from_ansi(s) + QLatin1Char(']'));
    }
    if (ids.path)
        d.set_text(ids.path, from_ansi(here));
    if (file_part)
        *file_part = std::move(file);
    return true;
}

void on_chosen_line(platform::qt::TemplateDialog &d, int id, std::function<void(int line)> act) {
    if (const int line = d.selection(id); line >= 0) {
        act(line);
        return;
    }
    // Once the click is through, the line is selected, or it never was.
    QPointer<platform::qt::TemplateDialog> dialog(&d);
    // The timer belongs to d and is dropped with it; the checks inside cover a dialog that ended
    // in the meantime. act is moved into the lambda because it runs after this function has
    // returned.
    QTimer::singleShot(0, &d, [dialog, id, act = std::move(act)] {
        if (!dialog || dialog->ended())
            return;
        // The delayed call comes straight from Qt's event loop, so it needs the dialog's guard
        // around whatever act throws.
        dialog->guard([&] {
            if (const int line = dialog->selection(id); line >= 0)
                act(line);
        });
    });
}

std::string chosen_directory(const QString &entry) {
    // Three characters is the least that can hold a name: "[]" gives an empty result.
    if (entry.size() < 3 || !entry.startsWith(QLatin1Char('[')) || !entry.endsWith(QLatin1Char(']')))
        return {};
    return to_ansi(entry.mid(1, entry.size() - 2));
}

}  // namespace tess::app
