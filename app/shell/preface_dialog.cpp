// "PREFACE": the expression Run evaluates before it opens anything (false
// cancels the run) and the one the end of a run evaluates.

#include "app/environment/environment_model.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

void show_text(TemplateDialog &d, int id, const TextWord &text) { d.set_text(id, text ? from_ansi(*text) : QString()); }

// An empty field means no expression at all, not an empty one.
TextWord read_text(const TemplateDialog &d, int id) {
    const QString text = d.text(id);
    if (text.isEmpty())
        return std::nullopt;
    return to_ansi(text);
}

}  // namespace

int run_preface_dialog(AppState &app) {
    platform::qt::DialogProc proc;
    proc.init = [&app](TemplateDialog &d) {
        show_text(d, kPrefaceText, app.env.preface);
        show_text(d, kWrapupText, app.env.wrapup);
        // Both are expressions: the zoom editor opens on them.
        if (app.edit_subclass)
            for (int id : {kPrefaceText, kWrapupText})
                if (QWidget *w = d.control(id))
                    app.edit_subclass(w);
    };
    proc.command = [&app](TemplateDialog &d, int id, int code) {
        if (code != platform::qt::BN_CLICKED)
            return false;
        if (id == platform::qt::IDOK) {
            app.env.preface = read_text(d, kPrefaceText);
            app.env.wrapup = read_text(d, kWrapupText);
            d.end(1);
            return true;
        }
        if (id == platform::qt::IDCANCEL) {
            d.end(0);
            return true;
        }
        return false;
    };
    return run_modal_dialog(app, nullptr, QStringLiteral("PREFACE"), proc) == 1 ? 1 : 0;
}

}  // namespace tess::app
