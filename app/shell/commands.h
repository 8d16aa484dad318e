// The frame's command table and dispatcher: every menu item and
// accelerator arrives here by command number and goes to the part of the
// program that owns it.
#pragma once

#include "app/shell/app_state.h"

namespace tess::app {

// The program's command numbers, as the menu and accelerator scripts
// (resources/menu.txt, resources/accelerators.txt) give them.
enum Command : int {
    // File
    kCmdSave = 102,
    kCmdSaveAs = 103,
    kCmdNew = 105,
    kCmdExit = 106,
    kCmdPack = 111,
    kCmdPackMemos = 117,
    kCmdOpen = 127,
    kCmdClose = 128,
    kCmdRun = 207,
    kCmdRunTotal = 219,
    kCmdRunReport = 221,
    kCmdRunFunction = 223,
    kCmdPrintSource = 241,
    // Edit
    kCmdDeleteRecord = 240,
    kCmdNewRecord = 414,
    kCmdCopy = 415,
    kCmdPaste = 416,
    kCmdCut = 502,
    // Search, and its Range popup
    kCmdTop = 113,
    kCmdBottom = 116,
    kCmdRangeLow = 118,
    kCmdRangeHigh = 119,
    kCmdSkipDeleted = 123,
    kCmdGoTo = 204,
    kCmdKey = 206,
    kCmdLocate = 215,
    // Select
    kCmdFilter = 129,
    kCmdFonts = 202,
    kCmdPreface = 218,
    kCmdTotal = 220,
    kCmdReport = 222,
    kCmdFunction = 224,
    kCmdDatabases = 301,
    kCmdColumns = 304,
    kCmdHomeDirectory = 507,
    // Select, Dialogs popup
    kCmdDialogRename = 243,
    kCmdAttachDialog = 306,
    kCmdDialogNew = 501,
    kCmdDialogView = 503,
    kCmdDialogDelete = 504,
    kCmdEndEditing = 505,
    kCmdDialogGroups = 506,
    // Select, Dialogs, Controls popup: the control to place, and Position
    kCmdControlPosition = 242,
    kCmdControlText = 401,
    kCmdControlCheckBox = 402,
    kCmdControlPushButton = 403,
    kCmdControlListBox = 404,
    kCmdControlGroupBox = 405,
    kCmdControlRadioButton = 406,
    kCmdControlEdit = 407,
    kCmdControlIcon = 408,
    kCmdControlFrame = 409,
    kCmdControlRectangle = 410,
    kCmdControlHorzScroll = 411,
    kCmdControlVertScroll = 412,
    kCmdControlComboBox = 413,
    // Utilities
    kCmdScanRecords = 209,
    kCmdCountRecords = 210,
    kCmdSumExpressions = 211,
    kCmdCopyTo = 212,
    kCmdAppendFrom = 213,
    kCmdEvaluate = 214,
    kCmdCreateModify = 216,
    // Help
    kCmdAbout = 104,
    kCmdHelpIndex = 217,
    kCmdHelpKeys = 244,
    kCmdHelpOnHelp = 245,
    // No menu item: the Ctrl+C key of the designer, and the placeholder
    // of options not built yet
    kCmdControlsPopup = 236,
    kCmdNotImplemented = 208,
    // Window
    kCmdTile = 4001,
    kCmdCascade = 4002,
    kCmdCloseAll = 4003,
    kCmdArrangeIcons = 4004,
};

// Registers the commands that the frame carries out itself: About, New,
// Exit, Save and Save As (with the environment file's hooks), Close and
// Run (with the run's hooks), Skip Deleted, the window commands, Paste's
// dispatch, Ctrl+C in the designer and command 208.
void install_frame_commands(AppState &app);

// Another part registers the behaviour of its commands here.
void set_command_handler(AppState &app, int command, CommandHandler handler);

// True when the command is built: it has a handler and the parts its
// handler relies on are there.
bool command_available(AppState &app, int command);

// "Sorry! This option is not implemented yet": what a command, or a
// button of a dialog, whose part is not built yet shows.
void show_not_implemented(AppState &app);

// WM_COMMAND: runs the command under the main recovery point, so that an
// engine error answered No ends the command and the program goes back to
// its message loop.  A command of the program that is not built shows
// the not-implemented message; numbers that are not the program's go to
// the frame's default handling (the window list).
void dispatch_command(AppState &app, int command);

// An accelerator key: the menu's rules are applied first, as before any
// accelerator is translated; a key whose menu item is grayed does nothing.
void accelerator_command(AppState &app, int command);

// The frame's title: "%s - %s" with the application and the file name.
void update_frame_title(AppState &app);

}  // namespace tess::app
