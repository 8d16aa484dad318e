// Saving and loading the environment in its file (.TPR), the names such
// files get, and asking to save a changed environment.
//
// Nothing here shows a window: what the user must see or answer goes
// through the host's message function, which the program connects to its
// message boxes and a test to a recorder.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/environment/environment_model.h"

namespace tess::app {

// The program's strings that saving and loading show; each has one "%s"
// for the file name.
enum EnvironmentMessage : int {
    kMsgLowMemory = 102,     // "Low Memory, process cannot be executed"
    kMsgFileNotFound = 104,  // "File %s not found"
    kMsgOverwrite = 120,     // "File %s already exists. Overwrite"
    kMsgCreateError = 121,   // "Error on creating file %s"
    kMsgWriteError = 122,    // "Error on writing file %s"
    kMsgNotTessary = 124,    // "File %s is not a Tessary File or it is corrupt"
    kMsgChanged = 125,       // "File %s has been changed. Save it"
};

// Which file the environment belongs to.  Changed only by a save or a
// load that succeeds (and by New, which makes it untitled again).
struct EnvironmentFileState {
    std::string untitled;  // the untitled name (string 101)
    std::string name;      // current file name: the untitled name or a file part
    std::string path;      // fully qualified path of the current file
    bool dirty = false;    // changed since it was loaded or saved
};

// What saving and loading need from the program around them.  Every
// member may be left empty; without a message function questions are
// answered Yes (Overwrite, Save it) and Cancel (Retry).
struct EnvironmentFileHost {
    // Shows string `number` filled with `name` in a box of the TESS_MB_
    // style; returns the TESS_ID of the button pressed.
    std::function<int(int number, const std::string &name, unsigned style)> message;
    // The hourglass, on while a file is read or written.
    std::function<void(bool on)> hourglass;
    // Closes the run before a loaded environment replaces the running one.
    std::function<void()> close_run;
    // The old environment has just been discarded: what other parts keep
    // beside it (record-set conditions and scopes, print resources) goes.
    std::function<void()> discarded;
    // The current file name and path changed: the frame title follows;
    // after a save the designed dialog's changed flag is cleared too.
    std::function<void(bool saved)> file_changed;
};

// A name typed for an environment file, made ready for use: the default
// extension ".TPR" is added to a name without one (and then the whole name
// is lower case); "..", a name ending in "\" and the name of an existing
// directory become patterns of that directory's ".TPR" files.
struct EnvironmentFileName {
    std::string name;
    bool pattern = false;  // contains "*" or "?": to be listed, never opened
};
EnvironmentFileName environment_file_name(std::string_view typed);
// The same rules for the files of another extension (".DBF" gives table
// names and patterns of "*.DBF").
EnvironmentFileName default_extension_name(std::string_view typed, std::string_view extension);

// Writes env to the file `name` (Save, Save As, and ask to save).
// full_path, when given, is where the file goes and `name` is kept as the
// current file name; otherwise the path is the qualified name and the
// current file name its file part.  Without `overwrite` an existing file
// is replaced only when the user agrees.  The old file stays as it was
// until the new one is complete.  Returns 1 on success, 0 when cancelled
// or failed.
int save_environment(const Environment &env, EnvironmentFileState &state, const EnvironmentFileHost &host,
                     std::string_view name, bool overwrite, const std::string *full_path = nullptr);

// Reads the file `name` and, when the whole file is sound, closes the
// run and puts what it holds in place of env; the file's directory and
// then the home directory become current.  A file that cannot be opened,
// is not an environment file, or ends early leaves env and state as they
// were.  Returns 1 on success, 0 on failure.
int load_environment(Environment &env, EnvironmentFileState &state, const EnvironmentFileHost &host,
                     std::string_view name);

}  // namespace tess::app
