// The messages of the users' dialogs, by their numbers in the program's
// string table.
#pragma once

namespace tess::app {

enum UserDialogMessage {
    kMsgLowMemory = 102,           // "Low Memory, process cannot be executed"
    kMsgInvalidInformation = 103,  // "Invalid Information"
    kMsgDialogNotFound = 420,      // "Dialog Box '%s' not found"
    kMsgMustBeInformed = 421,      // "This field has to be informed"
    kMsgDataLost = 422,            // "Data will be lost"
    kMsgDialogDefined = 423,       // "Dialog Name has already been defined"
    kMsgRecordInUse = 424,         // the record is locked by another program
};

}  // namespace tess::app
