// "TOTALIASTORUN" (Total Alias to Run...): an alias with the expressions
// that position, advance and end its walk; the total's main alias, a
// group's and an expression's.  "TOTPERMISSION": the permission
// expression of one total expression.

#include "app/dialogs/dialog_text.h"
#include "app/shell/modal_dialog.h"
#include "app/totals/keyed_list_dialog.h"
#include "app/totals/total_dialogs.h"
#include "app/totals/total_controls.h"

namespace tess::app {

using platform::qt::TemplateDialog;

// Runs two small modal dialogs that edit values of the caller: an alias with its three
// expressions, or one permission expression. In both, init fills the controls from those values
// and command answers the clicks. OK reads the fields into a local first and writes to the caller
// only after the last read has succeeded, so Cancel or a failed read changes nothing. The handlers
// capture by reference, which holds because the modal run is over before the function returns. The
// result is 1 after OK, else 0.
int run_alias_dialog(AppState &app, const QString &template_name, AliasTarget target) {
    platform::qt::DialogProc proc;
    proc.init = [&](TemplateDialog &d) {
        for (const DatabaseEntry &e : app.env.databases)
            d.add_item(kAliasName, platform::qt::from_ansi(e.alias.str()));
        limit_text(d, kAliasName, int(kAliasNameLength));
        for (int id : {kAliasTop, kAliasSkip, kAliasEnd})
            limit_text(d, id, int(kExpressionLength));
        show_field(d, kAliasName, target.alias.str());
        show_field(d, kAliasTop, target.top.text);
        show_field(d, kAliasSkip, target.skip.text);
        show_field(d, kAliasEnd, target.end.text);
        zoom_fields(app, d, {kAliasTop, kAliasSkip, kAliasEnd});
    };
    proc.command = [&](TemplateDialog &d, int id, int code) {
        if (code != platform::qt::BN_CLICKED)
            return false;
        if (id == platform::qt::IDOK) {
            // The chain stops at the first field that cannot be read. True then tells the caller
            // that the click is dealt with, while the dialog stays open.
            AliasForm f;
            if (!read_field(app, d, kAliasName, f.alias) || !read_field(app, d, kAliasTop, f.top) ||
                !read_field(app, d, kAliasSkip, f.skip) || !read_field(app, d, kAliasEnd, f.end))
                return true;
            store_alias(f, target.alias, target.top, target.skip, target.end);
            d.end(1);
            return true;
        }
        if (id == platform::qt::IDCANCEL) {
            d.end(0);
            return true;
        }
        return false;
    };
    return run_modal_dialog(app, nullptr, template_name, proc) == 1 ? 1 : 0;
}

// permission is read when the dialog opens and written on OK, so the caller's value must stay in
// place for the whole run.
int run_permission_dialog(AppState &app, TextWord &permission) {
    platform::qt::DialogProc proc;
    proc.init = [&](TemplateDialog &d) {
        limit_text(d, kPermissionText, int(kExpressionLength));
        show_field(d, kPermissionText, permission);
        zoom_fields(app, d, {kPermissionText});
    };
    proc.command = [&](TemplateDialog &d, int id, int code) {
        if (code != platform::qt::BN_CLICKED)
            return false;
        if (id == platform::qt::IDOK) {
            TextWord text;
            if (!read_field(app, d, kPermissionText, text))
                return true;
            permission = std::move(text);
            d.end(1);
            return true;
        }
        if (id == platform::qt::IDCANCEL) {
            d.end(0);
            return true;
        }
        return false;
    };
    return run_modal_dialog(app, nullptr, QStringLiteral("TOTPERMISSION"), proc) == 1 ? 1 : 0;
}

}  // namespace tess::app
