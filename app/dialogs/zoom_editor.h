// The zoom editor that every expression field of the program's dialogs
// carries: F5 or the right mouse button in the field opens the Expression
// Constructor on the field's whole text; OK there writes the edited text
// back and gives the field the focus, Cancel leaves the field as it was.
// The key or button does nothing else in the field (no context menu).
#pragma once

#include "app/shell/app_state.h"

class QWidget;

namespace tess::app {

// Puts the zoom editor on a line or multi-line edit field; once only.
void install_zoom_editor(AppState &app, QWidget *field);

// Makes it the hook that dialogs call on their expression fields
// (AppState::edit_subclass).
void install_zoom_editor_hook(AppState &app);

}  // namespace tess::app
