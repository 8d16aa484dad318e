// The frame's command table and dispatcher: every menu item and
// accelerator arrives here by command number and goes to the part of the
// program that owns it.
#pragma once

#include "app/shell/app_state.h"

namespace tess::app {

// Command numbers the shell refers to by name.
enum Command : int {
    kCmdSave = 102,
    kCmdSaveAs = 103,
    kCmdAbout = 104,
    kCmdNew = 105,
    kCmdExit = 106,
    kCmdSkipDeleted = 123,
    kCmdOpen = 127,
    kCmdClose = 128,
    kCmdRun = 207,
    kCmdNotImplemented = 208,
    kCmdHelpIndex = 217,
    kCmdControlsPopup = 236,
    kCmdDeleteRecord = 240,
    kCmdHelpKeys = 244,
    kCmdHelpOnHelp = 245,
    kCmdCopy = 415,
    kCmdPaste = 416,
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

// WM_COMMAND: runs the command under the main recovery point, so that an
// engine error answered No ends the command and the program goes back to
// its message loop.  Numbers without a handler go to the frame's default
// handling (the window list).
void dispatch_command(AppState &app, int command);

// An accelerator key: the menu's rules are applied first, as before any
// accelerator is translated; a key whose menu item is grayed does nothing.
void accelerator_command(AppState &app, int command);

// The frame's title: "%s - %s" with the application and the file name.
void update_frame_title(AppState &app);

}  // namespace tess::app
