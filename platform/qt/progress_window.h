// The library's progress window (the odometer) as a Qt window built from
// the library's "INDEX" dialog template; the engine drives it through the
// UI services table.  The program's resources hold the library's templates
// under the library's name ("TESSDB.INDEX"), apart from the program's own
// dialogs, whose index definition dialog is called "INDEX" too.
#pragma once

#include <cstdint>

namespace tess::platform::qt {

// The progress window, for the program's own long operations and tests.
struct ProgressWindow;
ProgressWindow *progress_open(uint16_t owner, const char *caption, const char *source, const char *target,
                              const char *message, const char *total);
int progress_bar_width(ProgressWindow *w);
void progress_fill(ProgressWindow *w, int from, int to);
void progress_clear(ProgressWindow *w);
void progress_texts(ProgressWindow *w, const char *message, const char *total);
void progress_close(ProgressWindow *w);
// The right edge of the filled part of the bar, in pixels.
int progress_filled(const ProgressWindow *w);

}  // namespace tess::platform::qt
