// The windows of an output job: the preview window over the frame (one
// recorded page at a time, with "Next", "Zoom", "Cancel" and "Print") and
// the modeless "PRINTING" dialog of the printer destination.
#pragma once

#include <QWidget>

#include "app/output/output_job_state.h"

namespace tess::app {

// Preview: creates the window over the frame's client area; false when it
// cannot be made.
bool open_preview_window(OutputJob &job);
void close_preview_window(OutputJob &job);
// Shows what the current page holds so far.
void update_preview_window(OutputJob &job);
// Shows the finished page and waits in a nested event loop until "Next",
// "Cancel" or "Print" is pressed ("Zoom" switches the view and waits on).
PreviewButton wait_for_preview_button(OutputJob &job);
// Ends a wait as "Cancel" does (a recovery in the middle of one).
void end_preview_wait(OutputJob &job);
// The preview window of a job, or null; tests press its buttons.
QWidget *preview_window(const OutputJob &job);
bool preview_zoomed(const OutputJob &job);

// Printer: the "PRINTING" dialog, shown modeless with the job's title;
// its Cancel aborts the job.
void open_printing_dialog(OutputJob &job);
void close_printing_dialog(OutputJob &job);
// Delivers waiting events so that the dialog's Cancel gets through, at
// most once in a short while.
void let_printing_dialog_through(OutputJob &job);

}  // namespace tess::app
