// The environment's own dialogs: "OPEN" and "SAVE" (the file dialogs),
// "HOME" (the home directory) and "PREFACE" (the preface and wrap-up
// expressions), and the commands that open them.
#pragma once

#include "app/shell/app_state.h"

namespace tess::app {

// Control ids of the dialogs' templates.
enum FileDialogControl : int {
    kOpenName = 1300,  // "OPEN": file name, 64 characters
    kOpenFiles = 1301,
    kOpenDirectories = 1302,
    kOpenPath = 1303,
    kOpenDoNotRun = 1304,  // "&Do not run"
    kSaveName = 1250,      // "SAVE"
    kSaveFiles = 1251,
    kSaveDirectories = 1252,
    kSavePath = 1253,
    kHomeName = 2600,  // "HOME"
    kHomeDirectories = 2602,
    kHomePath = 2604,
    kHomeChangeDir = 2606,  // "C&h Dir"
    kPrefaceText = 2180,    // "PREFACE"
    kWrapupText = 2181,
};

// "OPEN" (TESSARYOPEN): ends any dialog design and asks to save first;
// 1 when an environment was loaded and is to be run, 0 otherwise.
int run_open_dialog(AppState &app);
// "SAVE" (TESSARYSAVE): 1 when the environment was saved.
int run_save_dialog(AppState &app);
// "HOME" (TESSARYHOMEDIRECTORY): 1 on OK.
int run_home_dialog(AppState &app);
// "PREFACE" (TESSARYPREFACEWRAPUP): 1 on OK.
int run_preface_dialog(AppState &app);

// Registers Open (127), Home Directory (507) and Preface/Wrap-up (218),
// and the Save As dialog that Save, Save As and the save question use.
void install_file_dialogs(AppState &app);

}  // namespace tess::app
