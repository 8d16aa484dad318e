// The program's settings in the profile (WIN.INI): the section named by
// the application (string 100), read once at start-up and never written.
//
//   key (string)            type     default
//   ----------------------  -------  ----------------------------------
//   "SkipDeleted" (168)     integer  0: deleted records are shown
//   "Odometer" (180)        integer  the engine's own progress step
//   "Library" (166)         integer  0: no user libraries
//   "Library1", ...         text     empty; at most 63 characters
//   "StatusFont" (178)      text     "Helv"; at most 31 characters
//   "StatusPointSize" (179) integer  10
//
// The numbered library keys are the "Library" key's text followed by 1,
// 2, ... up to its count; a missing one is an empty name.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace tess::app {

struct ProfileSettings {
    bool skip_deleted = false;
    int odometer = 0;
    std::vector<std::string> libraries;
    QString status_font_face;
    int status_point_size = 0;
};

// Reads the section; engine_odometer is the engine's own step, the
// default of "Odometer".
ProfileSettings read_profile_settings(const QString &section, int engine_odometer);

}  // namespace tess::app
