// The question before an environment is closed: "File %s has been
// changed. Save it".
#pragma once

#include "app/shell/app_state.h"

namespace tess::app {

// With the dirty flag set, asks string 125 with the current file name
// (Yes/No/Cancel, exclamation icon).  Yes saves (Save As for an untitled
// environment, else over the current file) and answers whether that
// worked; No clears the flag and answers true; Cancel answers false.  With
// the flag clear it answers true at once.
bool ask_save_changes(AppState &app);

}  // namespace tess::app
