// "REPALIASTORUN" (Report Alias to Run...): the alias of the table a
// report walks, chosen among the environment's databases or typed, and the
// expressions that start, advance and end the walk.

#include <optional>

#include "app/dialogs/dialog_text.h"
#include "app/reports/report_definitions.h"
#include "app/reports/report_dialogs.h"
#include "app/reports/report_controls.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"

namespace tess::app {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

// Returns 1 when OK was accepted and 0 otherwise. Both callbacks capture by reference, which holds
// because the dialog ends before this function returns.
int run_report_alias_dialog(AppState &app, ReportDefinition &report) {
    platform::qt::DialogProc proc;
    proc.init = [&](TemplateDialog &d) {
        // The aliases are only suggestions: OK takes whatever text the field holds and does not
        // compare it with this list.
        for (const DatabaseEntry &db : app.env.databases)
            d.add_item(kAliasRunAlias, from_ansi(db.alias.str()));
        limit_text(d, kAliasRunAlias, int(kReportAliasLength));
        d.set_text(kAliasRunAlias, from_ansi(report.alias.str()));
        show_expression(d, kAliasRunTop, report.top.text);
        show_expression(d, kAliasRunSkip, report.skip.text);
        show_expression(d, kAliasRunEnd, report.end.text);
        zoom_fields(app, d, {kAliasRunTop, kAliasRunSkip, kAliasRunEnd});
    };
    proc.command = [&](TemplateDialog &d, int id, int code) {
        if (code != platform::qt::BN_CLICKED)
            return false;
        if (id == platform::qt::IDCANCEL) {
            d.end(0);
            return true;
        }
        if (id != platform::qt::IDOK)
            return false;
        const std::optional<std::string> alias = read_ansi(app, d, kAliasRunAlias);
        // Returning true without d.end keeps the dialog open, so the entry can be corrected.
        if (!alias)
            return true;
        // All three expressions are read before the report is touched. If the second cannot be
        // read, the alias and the first are not stored either, and a later Cancel leaves the
        // report as it was.
        std::optional<TextWord> texts[3];
        const int ids[3] = {kAliasRunTop, kAliasRunSkip, kAliasRunEnd};
        for (int i = 0; i < 3; ++i)
            if (!(texts[i] = read_expression(app, d, ids[i])))
                return true;
        // Outer blanks are dropped, so " orders " is stored as "orders".
        report.alias.set(trim_blanks(*alias));
        set_text(report.top, *texts[0]);
        set_text(report.skip, *texts[1]);
        set_text(report.end, *texts[2]);
        d.end(1);
        return true;
    };
    return run_modal_dialog(app, nullptr, QStringLiteral("REPALIASTORUN"), proc) == 1 ? 1 : 0;
}

// Follows the same pattern for one text: the permission is replaced only after a successful read
// on OK, and the result is 1 in that case alone.
int run_report_permission_dialog(AppState &app, ReportExpression &expression) {
    platform::qt::DialogProc proc;
    proc.init = [&](TemplateDialog &d) {
        show_expression(d, kPermissionText, expression.permission);
        zoom_fields(app, d, {kPermissionText});
    };
    proc.command = [&](TemplateDialog &d, int id, int code) {
        if (code != platform::qt::BN_CLICKED)
            return false;
        if (id == platform::qt::IDCANCEL) {
            d.end(0);
            return true;
        }
        if (id != platform::qt::IDOK)
            return false;
        // An empty optional means the text could not be read; the dialog then stays open and the
        // old permission remains.
        if (std::optional<TextWord> text = read_expression(app, d, kPermissionText)) {
            expression.permission = std::move(*text);
            d.end(1);
        }
        return true;
    };
    return run_modal_dialog(app, nullptr, QStringLiteral("REPPERMISSION"), proc) == 1 ? 1 : 0;
}

}  // namespace tess::app
