/*
 * Runs the small modal dialogs that edit a definition's alias, expressions, permission and preface
 * texts in the caller's own data. The alias and permission dialogs fill their controls from that
 * data, and on OK read the fields back through dialog_text, storing them once every field is
 * accepted. Both share one handler for OK and Cancel, which ends the dialog with 1 or 0. The
 * preface dialog instead lends the caller's texts to the environment while it runs, since the
 * dialog it reuses is given only the application state.
 */
#include "app/dialogs/definition_subdialogs.h"

#include <iterator>
#include <optional>

#include "app/dialogs/dialog_text.h"
#include "app/shell/file_dialogs.h"
#include "platform/qt/charset.h"

namespace tess::app {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

namespace {

// The order matters: the texts read by this index are stored as top, skip and end.
constexpr int kAliasExpressions[] = {kAliasTop, kAliasSkip, kAliasEnd};

// Bounds the fields' typing; a limit of 0 leaves them unbounded.
void limit_fields(TemplateDialog &d, std::initializer_list<int> ids, int limit) {
    if (limit > 0)
        for (int id : ids)
            limit_text(d, id, limit);
}

// OK and Cancel of a dialog whose OK is ok(d): true when it ends.
template <typename Ok>
bool ok_or_cancel(TemplateDialog &d, int id, int code, Ok &&ok) {
    if (code != platform::qt::BN_CLICKED)
        return false;
    if (id == platform::qt::IDCANCEL) {
        d.end(0);
        return true;
    }
    if (id != platform::qt::IDOK)
        return false;
    // A refused OK still returns true: the click is handled, but without d.end the dialog stays
    // open for a correction.
    if (ok())
        d.end(1);
    return true;
}

}  // namespace

// target is passed by value, but its members are references, so what OK stores reaches the
// caller's records.
int run_alias_dialog(AppState &app, const QString &template_name, AliasTarget target, int expression_limit) {
    platform::qt::DialogProc proc;
    proc.init = [&](TemplateDialog &d) {
        for (const DatabaseEntry &db : app.env.databases)
            d.add_item(kAliasName, from_ansi(db.alias.str()));
        limit_text(d, kAliasName, kAliasToRunLength);
        limit_fields(d, {kAliasTop, kAliasSkip, kAliasEnd}, expression_limit);
        d.set_text(kAliasName, from_ansi(target.alias.str()));
        show_expression(d, kAliasTop, target.top.text);
        show_expression(d, kAliasSkip, target.skip.text);
        show_expression(d, kAliasEnd, target.end.text);
        zoom_fields(app, d, {kAliasTop, kAliasSkip, kAliasEnd});
    };
    proc.command = [&](TemplateDialog &d, int id, int code) {
        return ok_or_cancel(d, id, code, [&] {
            const std::optional<std::string> alias = read_ansi(app, d, kAliasName);
            if (!alias)
                return false;
            // The texts are gathered here first, so that a refusal of the third expression leaves
            // the alias and the other two as they were.
            std::optional<TextWord> texts[std::size(kAliasExpressions)];
            for (size_t i = 0; i < std::size(kAliasExpressions); ++i)
                if (!(texts[i] = read_expression(app, d, kAliasExpressions[i])))
                    return false;
            target.alias.set(trim_blanks(*alias));
            set_text(target.top, std::move(*texts[0]));
            set_text(target.skip, std::move(*texts[1]));
            set_text(target.end, std::move(*texts[2]));
            return true;
        });
    };
    return run_modal_dialog(app, nullptr, template_name, proc) == 1 ? 1 : 0;
}

int run_permission_dialog(AppState &app, const QString &template_name, TextWord &permission, int expression_limit) {
    platform::qt::DialogProc proc;
    proc.init = [&](TemplateDialog &d) {
        limit_fields(d, {kPermissionText}, expression_limit);
        show_expression(d, kPermissionText, permission);
        zoom_fields(app, d, {kPermissionText});
    };
    proc.command = [&](TemplateDialog &d, int id, int code) {
        return ok_or_cancel(d, id, code, [&] {
            std::optional<TextWord> text = read_expression(app, d, kPermissionText);
            if (!text)
                return false;
            permission = std::move(*text);
            return true;
        });
    };
    return run_modal_dialog(app, nullptr, template_name, proc) == 1 ? 1 : 0;
}

int run_preface_dialog_on(AppState &app, TextWord &preface, TextWord &wrapup) {
    // The constructor swaps the caller's texts into the environment and the destructor swaps them
    // back, even when an exception leaves the dialog. The second swap also hands the caller
    // whatever the dialog left in the environment's two words.
    struct Pointed {
        AppState &app;
        TextWord &preface;
        TextWord &wrapup;
        Pointed(AppState &a, TextWord &p, TextWord &w) : app(a), preface(p), wrapup(w) { swap(); }
        ~Pointed() { swap(); }
        void swap() {
            std::swap(app.env.preface, preface);
            std::swap(app.env.wrapup, wrapup);
        }
    } pointed{app, preface, wrapup};
    return run_preface_dialog(app);
}

}  // namespace tess::app
