// "TOTEXPR" (Total Expressions...): the lines of a group row and the
// expressions of one total by label, with the fields of the selected one;
// "Alias to &Run", "&Permission" ("TOTPERMISSION") and "&Font" edit the
// rest of an expression.  The dialog works on a copy of the total's
// expressions and puts it in place on OK; the number of lines goes into
// the total with every Set.

#include <array>

#include <memory>

#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/definition_subdialogs.h"
#include "app/dialogs/fonts_dialog.h"
#include "app/dialogs/keyed_list_dialog.h"
#include "app/shell/modal_dialog.h"
#include "app/totals/total_controls.h"
#include "app/totals/total_dialogs.h"
#include "app/totals/total_fields.h"

namespace tess::app {
namespace {

using platform::qt::TemplateDialog;

// Edits the expressions of one total through a list and a set of fields. Selecting a line makes
// the view call show, which turns the expression into a form and the form into controls; store
// goes the other way, from controls through a form into the working copy. Set, OK and the three
// sub-dialog buttons all pass through store, so what the fields hold is taken in before anything
// else happens. The function at the end swaps the working copy into the total when the dialog
// ended with 1. The code and button arrays are matched by position and must change together.
constexpr int kNumberLength = 5;
// Position i belongs to kModeButtons[i]: 'V' is at 3, and so is kExprModeRaw. The blank at 4 is
// the code of kExprModeNone.
constexpr char kModeCodes[] = {'R', 'D', 'L', 'V', ' '};
constexpr char kAlignCodes[] = {'L', 'C', 'R'};
// A position in both kAlignCodes and kAlignButtons, used when no valid alignment is known.
constexpr int kRightAlign = 2;

// The position of code in codes; fallback when it is not there.
template <size_t N>
int code_position(const char (&codes)[N], char code, int fallback) {
    // N counts every element, so codes must be a plain list of characters; a string literal would
    // bring its closing zero in as a code. With kModeCodes, 'L' gives 2 and 'X' gives the
    // fallback.
    for (size_t i = 0; i < N; ++i)
        if (codes[i] == code)
            return int(i);
    return fallback;
}

// Finds the control that gets the blame when set_expression refuses a form. It is also called for
// accepted results, as the argument is worked out before accepted runs, so it has to return
// something for whatever value the field has.
int field_control(ExpressionField f) {
    switch (f) {
    case ExpressionField::Lines: return kExprLines;
    case ExpressionField::Label: return kExprLabel;
    case ExpressionField::AtLine: return kExprAtLine;
    case ExpressionField::Offset: return kExprOffset;
    case ExpressionField::Sub1: return kExprSub1;
    case ExpressionField::Sub2: return kExprSub2;
    case ExpressionField::Result: return kExprResult;
    case ExpressionField::Heading: return kExprHeading;
    case ExpressionField::RawGroup: return kExprRawGroup;
    case ExpressionField::Width: return kExprWidth;
    case ExpressionField::Decimals: return kExprDecimals;
    }
    return kExprLabel;
}

// The radio buttons in the order of the codes they stand for.
constexpr std::array<int, 5> kModeButtons{kExprModeResult, kExprModeData, kExprModeLevel, kExprModeRaw, kExprModeNone};
constexpr std::array<int, 3> kAlignButtons{kExprAlignLeft, kExprAlignCenter, kExprAlignRight};

// The state of one open dialog. The view's show callback holds this object's address, so the
// object must not be copied or moved while the view is in use; run_expressions_dialog keeps it on
// the heap behind one pointer.
struct ExpressionsDialog {
    AppState &app;
    TotalDefinition &total;
    // Must stay declared before view: members are initialised in the order of declaration, and
    // view is given this list.
    std::vector<TotalExpression> copy;
    KeyedListDialog<TotalExpression> view{
        {kExprList, kExprLabel, {kExprSet, kExprClear, kExprAlias, kExprPermission, kExprFont}},
        copy,
        [](const TotalExpression &e, size_t) { return e.label.str(); },
        [this](TemplateDialog &d, const TotalExpression *e) { show(d, e); }};

    ExpressionsDialog(AppState &a, TotalDefinition &t)
        : app(a), total(t), copy(copy_total_expressions(t.expressions)) {}

    // The raw group can be entered only in raw mode. Disabling leaves its text alone, and store
    // reads it in every mode.
    static void mode_changed(TemplateDialog &d) { d.enable(kExprRawGroup, d.check(kExprModeRaw) == 1); }

    // e may be null, and expression_form then supplies what the fields show. The number of lines
    // comes from the total, not from e, so it is the same whichever expression is selected.
    void show(TemplateDialog &d, const TotalExpression *e) const {
        const ExpressionForm f = expression_form(e, total.lines_per_row);
        show_field(d, kExprLines, f.lines);
        show_field(d, kExprLabel, f.label);
        show_field(d, kExprAtLine, f.at_line);
        show_field(d, kExprOffset, f.offset);
        show_field(d, kExprSub1, f.sub1);
        show_field(d, kExprSub2, f.sub2);
        show_field(d, kExprResult, f.result);
        show_field(d, kExprHeading, f.heading);
        // An unknown print mode checks the first button, so the next store turns it into 'R'.
        check_one(d, kModeButtons, code_position(kModeCodes, f.print_mode, 0));
        show_field(d, kExprRawGroup, f.raw_group);
        check_one(d, kAlignButtons, code_position(kAlignCodes, f.align, kRightAlign));
        show_field(d, kExprWidth, f.width);
        show_field(d, kExprDecimals, f.decimals);
        // Comes after check_one, because it reads the button that was just checked.
        mode_changed(d);
    }

    void init(TemplateDialog &d) {
        limit_text(d, kExprLabel, int(kLabelLength));
        // Five characters are a limit on typing, not on value: 99999 still fits, and judging the
        // number is left to set_expression.
        for (int id : {kExprLines, kExprAtLine, kExprOffset, kExprWidth, kExprDecimals})
            limit_text(d, id, kNumberLength);
        for (int id : {kExprSub1, kExprSub2, kExprResult, kExprHeading})
            limit_text(d, id, int(kExpressionLength));
        limit_text(d, kExprRawGroup, int(kRawGroupLength));
        zoom_fields(app, d, {kExprSub1, kExprSub2, kExprResult, kExprHeading});
        for (const std::string &label : group_labels(total.groups))
            d.add_item(kExprRawGroup, platform::qt::from_ansi(label));
        view.fill(d);
        view.select(d, 0);
    }

    // Puts the fields into the copy and returns the position stored. Nothing at all means refused,
    // while a negative position means accepted without an expression to go on with; callers have
    // to keep the two apart. implicit is false only for the Set button.
    std::optional<int> store(TemplateDialog &d, bool implicit) {
        ExpressionForm f;
        if (!read_field(app, d, kExprLines, f.lines) || !read_field(app, d, kExprLabel, f.label) ||
            !read_field(app, d, kExprAtLine, f.at_line) || !read_field(app, d, kExprOffset, f.offset) ||
            !read_field(app, d, kExprSub1, f.sub1) || !read_field(app, d, kExprSub2, f.sub2) ||
            !read_field(app, d, kExprResult, f.result) || !read_field(app, d, kExprHeading, f.heading) ||
            !read_field(app, d, kExprRawGroup, f.raw_group) || !read_field(app, d, kExprWidth, f.width) ||
            !read_field(app, d, kExprDecimals, f.decimals))
            return std::nullopt;
        const int mode = checked_of(d, kModeButtons);
        // With no button checked the mode is blank, unlike show, which falls back to the first
        // button.
        f.print_mode = mode < 0 ? ' ' : kModeCodes[mode];
        const int align = checked_of(d, kAlignButtons);
        f.align = kAlignCodes[align < 0 ? kRightAlign : align];
        // The total's own line count is passed, not a copy. It can therefore change on OK and on
        // the sub-dialog buttons as well as on Set, and Cancel does not put the old number back.
        const SetResult<ExpressionField> r = set_expression(copy, total.lines_per_row, d.selection(kExprList), f);
        if (!accepted(app, d, r, field_control(r.field)))
            return std::nullopt;
        view.stored(d, r, !implicit);
        return r.stored;
    }

    void sub_dialog(TemplateDialog &d, int button) {
        // The expression has to be in the copy before its other parts can be edited. The position
        // comes from store rather than from the list's selection, since storing may have added a
        // new entry.
        const std::optional<int> at = store(d, true);
        if (!at || *at < 0)
            return;
        // Taken only after store, which may grow the vector and move its elements. The reference
        // must not be kept across another store.
        TotalExpression &e = copy[size_t(*at)];
        switch (button) {
        case kExprAlias:
            run_alias_dialog(app, QStringLiteral("TOTALIASTORUN"), {e.alias, e.top, e.skip, e.end},
                             int(kExpressionLength));
            break;
        case kExprPermission:
            run_permission_dialog(app, QStringLiteral("TOTPERMISSION"), e.permission, int(kExpressionLength));
            break;
        case kExprFont: run_total_fonts_dialog(app, e.font, total.name.str()); break;
        default: break;
        }
    }

    bool command(TemplateDialog &d, int id, int code) {
        // The list has to see the event first, because the test below lets nothing but button
        // clicks through.
        if (view.list_event(d, id, code))
            return true;
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kExprModeResult:
        case kExprModeData:
        case kExprModeLevel:
        case kExprModeRaw:
        case kExprModeNone: mode_changed(d); return true;
        case kExprSet: store(d, false); return true;
        case kExprClear: view.clear(d); return true;
        case kExprAlias:
        case kExprPermission:
        case kExprFont: sub_dialog(d, id); return true;
        case platform::qt::IDOK:
            // Tests whether there is a result, not its value: position 0 and a negative position
            // both close the dialog, and only a refused form keeps it open.
            if (store(d, true))
                d.end(1);
            return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }
};

}  // namespace

// Returns 1 when the total has its new expressions. If no state could be made or the dialog ended
// in another way, the copy is dropped and the result is 0.
int run_expressions_dialog(AppState &app, TotalDefinition &total) {
    const std::unique_ptr<ExpressionsDialog> state = make_dialog_state<ExpressionsDialog>(app, app, total);
    if (!state || run_dialog_state(app, QStringLiteral("TOTEXPR"), *state) != 1)
        return 0;
    total.expressions = std::move(state->copy);
    return 1;
}

}  // namespace tess::app
