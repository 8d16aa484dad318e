// "TOTAL" (Totals...): the environment's totals by name, and for the
// selected one its name, description, group column width, total table
// and "Print Total" flag, with the buttons of the sub-dialogs that edit
// the rest of it.  The dialog works on an edit copy of the list; OK and
// "&Run" put the copy in place, Cancel drops it.

#include <QApplication>
#include <QMetaObject>
#include <QPlainTextEdit>

#include <memory>
#include <utility>

#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/definition_subdialogs.h"
#include "app/dialogs/fonts_dialog.h"
#include "app/dialogs/keyed_list_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/modal_dialog.h"
#include "app/totals/total_controls.h"
#include "app/totals/total_dialogs.h"
#include "app/totals/total_fields.h"

namespace tess::app {
namespace {

using platform::qt::TemplateDialog;

enum class Ending { Cancel, Ok, Run };

int field_control(TotalField f) {
    switch (f) {
    case TotalField::Name: return kTotalName;
    case TotalField::GroupColumnWidth: return kTotalColumnWidth;
    case TotalField::Description: return kTotalDescription;
    case TotalField::Output: return kTotalOutput;
    }
    return kTotalName;
}

// The labels a headline's span may name: the groups', then the
// expressions'.
std::vector<std::string> span_labels(const TotalDefinition &t) {
    std::vector<std::string> labels = group_labels(t.groups);
    for (const TotalExpression &e : t.expressions)
        labels.push_back(e.label.str());
    return labels;
}

struct TotalsDialog {
    AppState &app;
    TotalList copy;
    Ending ending = Ending::Cancel;
    KeyedListDialog<TotalDefinition> view{{kTotalList,
                                           kTotalName,
                                           {kTotalSet, kTotalClear, kTotalAlias, kTotalGroups, kTotalExpressions,
                                            kTotalHeadlines, kTotalPreface, kTotalFont}},
                                          copy,
                                          [](const TotalDefinition &t, size_t) { return t.name.str(); },
                                          show_total};

    TotalsDialog(AppState &a, const TotalList &list) : app(a), copy(copy_total_list(list)) {}

    static void show_total(TemplateDialog &d, const TotalDefinition *t) {
        const TotalForm f = t ? total_form(*t) : TotalForm{};
        show_field(d, kTotalName, f.name);
        show_field(d, kTotalColumnWidth, f.group_column_width);
        show_field(d, kTotalDescription, f.description);
        show_field(d, kTotalOutput, f.output);
        d.set_check(kTotalPrintTotal, f.print_total ? 1 : 0);
    }

    void init(TemplateDialog &d) {
        limit_text(d, kTotalName, int(kTotalNameLength));
        limit_text(d, kTotalColumnWidth, 5);
        limit_text(d, kTotalOutput, int(kOutputNameLength));
        // Tab moves on from the description, as in every field of a dialog.
        if (auto *e = qobject_cast<QPlainTextEdit *>(d.control(kTotalDescription)))
            e->setTabChangesFocus(true);
        view.fill(d);
        view.select(d, 0);
    }

    // "&Set", and the implicit Set before OK, "&Run" and the sub-dialogs.
    // The position stored (or -1 for nothing to store), or none when the
    // fields were refused.
    std::optional<int> store(TemplateDialog &d, bool implicit) {
        TotalForm f;
        if (!read_field(app, d, kTotalName, f.name) || !read_field(app, d, kTotalColumnWidth, f.group_column_width) ||
            !read_field(app, d, kTotalDescription, f.description) || !read_field(app, d, kTotalOutput, f.output))
            return std::nullopt;
        f.print_total = d.check(kTotalPrintTotal) == 1;
        const SetResult<TotalField> r = set_total(copy, d.selection(kTotalList), f);
        if (!accepted(app, d, r, field_control(r.field)))
            return std::nullopt;
        view.stored(d, r, !implicit);
        return r.stored;
    }

    void sub_dialog(TemplateDialog &d, int button) {
        const std::optional<int> at = store(d, true);
        if (!at || *at < 0)
            return;
        TotalDefinition &t = copy[size_t(*at)];
        switch (button) {
        case kTotalAlias:
            run_alias_dialog(app, QStringLiteral("TOTALIASTORUN"), {t.alias, t.top, t.skip, t.end},
                             int(kExpressionLength));
            break;
        case kTotalGroups: run_groups_dialog(app, t); break;
        case kTotalExpressions: run_expressions_dialog(app, t); break;
        case kTotalHeadlines:
            run_headlines_dialog(app, QStringLiteral("TOTHEADLINES"), {t.headline_lines, t.headlines, span_labels(t)});
            break;
        case kTotalPreface: run_preface_dialog_on(app, t.preface, t.wrapup); break;
        case kTotalFont: run_total_fonts_dialog(app, t.font, t.name.str()); break;
        default: break;
        }
    }

    bool command(TemplateDialog &d, int id, int code) {
        if (view.list_event(d, id, code))
            return true;
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kTotalSet: store(d, false); return true;
        case kTotalClear: view.clear(d); return true;
        case kTotalAlias:
        case kTotalGroups:
        case kTotalExpressions:
        case kTotalHeadlines:
        case kTotalPreface:
        case kTotalFont: sub_dialog(d, id); return true;
        case kTotalRun:
        case platform::qt::IDOK:
            if (store(d, true)) {
                ending = id == kTotalRun ? Ending::Run : Ending::Ok;
                d.end(1);
            }
            return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }

    // OK and "&Run", once the dialog is gone.
    void install() {
        if (ending == Ending::Cancel)
            return;
        free_total_list(app.env.totals);
        app.env.totals = std::move(copy);
        app.dirty = true;
        if (ending == Ending::Run) {
            AppState *a = &app;
            QMetaObject::invokeMethod(
                qApp, [a] { dispatch_command(*a, kCmdRunTotal); }, Qt::QueuedConnection);
        }
    }
};

}  // namespace

void run_totals_dialog(AppState &app) {
    // The copy is made inside the state's construction, so that running
    // out of memory while copying shows string 102 too.
    const std::unique_ptr<TotalsDialog> state = make_dialog_state<TotalsDialog>(app, app, app.env.totals);
    if (!state)
        return;
    run_dialog_state(app, QStringLiteral("TOTAL"), *state);
    state->install();
}

void install_total_definitions(AppState &app) {
    set_command_handler(app, kCmdTotal, [](AppState &a, int) { run_totals_dialog(a); });
}

}  // namespace tess::app
