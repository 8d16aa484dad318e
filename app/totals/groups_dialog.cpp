// "TOTGROUPS" (Total Group Levels...): the groups of one total by label,
// indented by level, with the fields of the selected one; "&Alias to Run"
// and "&Options" ("TOTSORT", Total Group Options...) edit the rest of a
// group.  The dialog works on a copy of the total's groups and puts it in
// place on OK.

#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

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

// Edits the group levels of one total in a main dialog and the sort options of a single group in a
// second one. The main dialog works on a copy of the groups: the view calls show_group for the
// selected line, and store reads the fields back through set_group. Alias and Options first store
// the fields, then edit the stored group inside that copy, so even a confirmed sub-dialog is lost
// if the main dialog is cancelled. The sort dialog writes straight into the group it is given, but
// not before its own OK.
constexpr int kNumberLength = 5;
// A horizontal dialog unit is a quarter of the average character width of the dialog's font, so
// one level is indented by about one and a half characters.
constexpr int kLevelTabStop = 6;  // dialog units of one tab of a group's line

// Draws the group lines with each leading tab as one tab stop of the
// dialog's units (a list box with tab stops), not Qt's wide default.
class GroupLineDelegate : public QStyledItemDelegate {
public:
    GroupLineDelegate(int tab_pixels, QObject *parent) : QStyledItemDelegate(parent), tab_pixels_(tab_pixels) {}

    // Strips the leading tabs from the text and moves the left edge by their number instead. With
    // tab_pixels_ at 12, two tabs before "Region" draw "Region" 24 pixels further right. Tabs
    // later in the text are left as they are.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyleOptionViewItem opt = option;
        // Has to run before the tabs are counted, as it fills opt.text from the model. The changes
        // below touch only this local option, so the item itself keeps its tabs.
        initStyleOption(&opt, index);
        qsizetype tabs = 0;
        while (tabs < opt.text.size() && opt.text[tabs] == QLatin1Char('\t'))
            ++tabs;
        opt.text.remove(0, tabs);
        // Only the left edge moves, so the item gets narrower and does not run past the right side
        // of the list. The style draws the whole item in this rectangle, the selection included.
        opt.rect.adjust(int(tabs) * tab_pixels_, 0, 0, 0);
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }

private:
    int tab_pixels_;
};

// Names the control to blame for a refused group. The return after the switch covers values
// outside the enumeration, and the label serves for those.
int field_control(GroupField f) {
    switch (f) {
    case GroupField::Label: return kGroupLabel;
    case GroupField::Level: return kGroupLevel;
    case GroupField::Indent: return kGroupIndent;
    case GroupField::Width: return kGroupWidth;
    case GroupField::BlankAbove: return kGroupBlankAbove;
    case GroupField::BlankBelow: return kGroupBlankBelow;
    case GroupField::Expression: return kGroupExpression;
    case GroupField::Heading: return kGroupHeading;
    case GroupField::ToPrint: return kGroupToPrint;
    case GroupField::Relation: return kGroupRelation;
    case GroupField::RelationAlias: return kGroupRelationAlias;
    }
    return kGroupLabel;
}

// The state of one open dialog. copy stands before view because view is initialised with it, and
// members are set up in the order of declaration.
struct GroupsDialog {
    AppState &app;
    TotalDefinition &total;
    std::vector<TotalGroup> copy;
    KeyedListDialog<TotalGroup> view{{kGroupList, kGroupLabel, {kGroupSet, kGroupClear, kGroupAlias, kGroupOptions}},
                                     copy,
                                     [](const TotalGroup &g, size_t) { return group_line(g); },
                                     show_group};

    GroupsDialog(AppState &a, TotalDefinition &t) : app(a), total(t), copy(copy_total_groups(t.groups)) {}

    // The expression to print can be entered only while its button is checked. The text stays in
    // the disabled field and is still read by store.
    static void print_choice_changed(TemplateDialog &d) { d.enable(kGroupToPrint, d.check(kGroupPrintExpr) == 1); }

    // Static, as all it needs comes from g, so the view can call it without this object. With no
    // group selected it shows a default form, which clears out the values of the group shown
    // before.
    static void show_group(TemplateDialog &d, const TotalGroup *g) {
        const GroupForm f = g ? group_form(*g) : GroupForm{};
        show_field(d, kGroupLabel, f.label);
        show_field(d, kGroupLevel, f.level);
        show_field(d, kGroupIndent, f.indent);
        show_field(d, kGroupWidth, f.width);
        show_field(d, kGroupBlankAbove, f.blank_above);
        show_field(d, kGroupBlankBelow, f.blank_below);
        show_field(d, kGroupExpression, f.expression);
        show_field(d, kGroupHeading, f.heading);
        // The position in this list is the choice: 0 prints the result, 1 prints the expression.
        check_one(d, {kGroupPrintResult, kGroupPrintExpr}, f.print_result ? 0 : 1);
        show_field(d, kGroupToPrint, f.to_print);
        show_field(d, kGroupRelation, f.relation);
        select_item_text(d, kGroupRelationAlias, f.relation_alias);
        // Last, because it depends on the button that was checked above.
        print_choice_changed(d);
    }

    void init(TemplateDialog &d) {
        limit_text(d, kGroupLabel, int(kLabelLength));
        for (int id : {kGroupLevel, kGroupIndent, kGroupWidth, kGroupBlankAbove, kGroupBlankBelow})
            limit_text(d, id, kNumberLength);
        for (int id : {kGroupExpression, kGroupHeading, kGroupToPrint, kGroupRelation})
            limit_text(d, id, int(kExpressionLength));
        zoom_fields(app, d, {kGroupExpression, kGroupHeading, kGroupToPrint, kGroupRelation});
        // The aliases have to be in the control before the first group is selected, since
        // show_group picks the relation's alias among them.
        for (const DatabaseEntry &e : app.env.databases)
            d.add_item(kGroupRelationAlias, platform::qt::from_ansi(e.alias.str()));
        // A list does not take ownership of its delegate, so the delegate gets the list as its
        // parent and is deleted with it. If the control is no QListWidget, the cast gives null and
        // the drawing stays as it is.
        if (auto *list = qobject_cast<QListWidget *>(d.control(kGroupList)))
            list->setItemDelegate(new GroupLineDelegate(d.units().x(kLevelTabStop), list));
        view.fill(d);
        view.select(d, 0);
    }

    // Reads the fields into a form and sets it in the copy. No value means that a field could not
    // be read or the group was refused; otherwise the value is the stored position, which is
    // negative when there is no group to go on with.
    std::optional<int> store(TemplateDialog &d, bool implicit) {
        GroupForm f;
        if (!read_field(app, d, kGroupLabel, f.label) || !read_field(app, d, kGroupLevel, f.level) ||
            !read_field(app, d, kGroupIndent, f.indent) || !read_field(app, d, kGroupWidth, f.width) ||
            !read_field(app, d, kGroupBlankAbove, f.blank_above) ||
            !read_field(app, d, kGroupBlankBelow, f.blank_below) ||
            !read_field(app, d, kGroupExpression, f.expression) || !read_field(app, d, kGroupHeading, f.heading) ||
            !read_field(app, d, kGroupToPrint, f.to_print) || !read_field(app, d, kGroupRelation, f.relation) ||
            !read_field(app, d, kGroupRelationAlias, f.relation_alias))
            return std::nullopt;
        // Stated through the other button, so that with neither checked the group prints its
        // result.
        f.print_result = d.check(kGroupPrintExpr) != 1;
        // The selection goes along with the form, and set_group decides from both where the group
        // belongs; the position to use afterwards is the one in r.
        const SetResult<GroupField> r = set_group(copy, d.selection(kGroupList), f);
        if (!accepted(app, d, r, field_control(r.field)))
            return std::nullopt;
        view.stored(d, r, !implicit);
        return r.stored;
    }

    // Stores the fields first, so that the sub-dialog works on the group as it is now shown. It
    // opens nothing if the fields were refused or gave no group.
    void sub_dialog(TemplateDialog &d, int button) {
        const std::optional<int> at = store(d, true);
        if (!at || *at < 0)
            return;
        // A reference into the vector, valid only until the next store, which may move the groups.
        TotalGroup &g = copy[size_t(*at)];
        // command sends just two buttons here, so whatever is not the alias button means the
        // options. The expressions passed there are the total's own, since this dialog has no copy
        // of them.
        if (button == kGroupAlias)
            run_alias_dialog(app, QStringLiteral("TOTALIASTORUN"), {g.alias, g.top, g.skip, g.end},
                             int(kExpressionLength));
        else
            run_sort_dialog(app, g, total.expressions, total.name.str());
    }

    bool command(TemplateDialog &d, int id, int code) {
        // Comes before the click test, which would turn away other notifications of the list.
        if (view.list_event(d, id, code))
            return true;
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kGroupPrintResult:
        case kGroupPrintExpr: print_choice_changed(d); return true;
        case kGroupSet: store(d, false); return true;
        case kGroupClear: view.clear(d); return true;
        case kGroupAlias:
        case kGroupOptions: sub_dialog(d, id); return true;
        case platform::qt::IDOK:
            // Asks only whether store gave a value. Position 0 is a success like any other, and so
            // is a negative one.
            if (store(d, true))
                d.end(1);
            return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }
};

// In the order of the buttons kSortAscending, kSortDescending and kSortNone as both handlers list
// them, so 'D' goes with position 1 and the blank with 2.
constexpr char kSortCodes[] = {'A', 'D', ' '};

}  // namespace

// The groups are replaced as a whole and only after OK. In every other case the copy goes away
// with the state.
int run_groups_dialog(AppState &app, TotalDefinition &total) {
    const std::unique_ptr<GroupsDialog> state = make_dialog_state<GroupsDialog>(app, app, total);
    if (!state || run_dialog_state(app, QStringLiteral("TOTGROUPS"), *state) != 1)
        return 0;
    total.groups = std::move(state->copy);
    return 1;
}

int run_sort_dialog(AppState &app, TotalGroup &group, const std::vector<TotalExpression> &expressions,
                    const std::string &total_name) {
    // The font is edited on a copy too: Cancel keeps the group's.
    FontSpec font = group.font;
    // Only "none" closes the sort field; either direction leaves it open.
    const auto sort_changed = [](TemplateDialog &d) { d.enable(kSortBy, d.check(kSortNone) != 1); };
    const auto aggregate_changed = [](TemplateDialog &d) {
        d.enable(kSortAggregateLabel, d.check(kSortAggregate) == 1);
    };
    platform::qt::DialogProc proc;
    proc.init = [&](TemplateDialog &d) {
        const SortForm f = sort_form(group);
        // The choices depend on the group and the expressions passed in and are added once, as
        // neither changes while this dialog is open.
        for (const std::string &label : sort_by_choices(group, expressions))
            d.add_item(kSortBy, platform::qt::from_ansi(label));
        for (int id : {kSortBy, kSortFilter, kSortAggregateLabel})
            limit_text(d, id, int(kExpressionLength));
        limit_text(d, kSortTop, kNumberLength);
        zoom_fields(app, d, {kSortFilter, kSortAggregateLabel});
        int mode = 0;
        while (kSortCodes[mode] != f.sort)
            ++mode;
        check_one(d, {kSortAscending, kSortDescending, kSortNone}, mode);
        show_field(d, kSortBy, f.sort_by);
        show_field(d, kSortTop, f.top_count);
        show_field(d, kSortFilter, f.filter);
        d.set_check(kSortAggregate, f.aggregate ? 1 : 0);
        show_field(d, kSortAggregateLabel, f.aggregate_label);
        d.set_check(kSortBorder, f.border ? 1 : 0);
        d.set_check(kSortOnlyIfMore, f.only_if_more ? 1 : 0);
        d.set_check(kSortEject, f.eject ? 1 : 0);
        // Both run after the buttons and boxes are set, so that the fields start out enabled or
        // disabled to match the group.
        sort_changed(d);
        aggregate_changed(d);
    };
    proc.command = [&](TemplateDialog &d, int id, int code) {
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kSortAscending:
        case kSortDescending:
        case kSortNone: sort_changed(d); return true;
        case kSortAggregate: aggregate_changed(d); return true;
        // Changes the local font only, so the font dialog may be used several times before OK
        // decides.
        case kSortFont: run_total_fonts_dialog(app, font, total_name); return true;
        case platform::qt::IDOK: {
            SortForm f;
            // The sort and aggregate texts are read even while their fields are disabled.
            if (!read_field(app, d, kSortBy, f.sort_by) || !read_field(app, d, kSortTop, f.top_count) ||
                !read_field(app, d, kSortFilter, f.filter) ||
                !read_field(app, d, kSortAggregateLabel, f.aggregate_label))
                return true;
            const int mode = checked_of(d, {kSortAscending, kSortDescending, kSortNone});
            // With no button checked the position is negative, and 2 selects the blank code of
            // kSortNone.
            f.sort = kSortCodes[mode < 0 ? 2 : mode];
            f.aggregate = d.check(kSortAggregate) == 1;
            f.border = d.check(kSortBorder) == 1;
            f.only_if_more = d.check(kSortOnlyIfMore) == 1;
            f.eject = d.check(kSortEject) == 1;
            SortField refused = SortField::TopCount;
            if (!store_sort(group, f, refused)) {
                show_message(app, kMsgInvalidInfo, TESS_MB_OK | TESS_MB_ICONASTERISK);
                d.set_focus(kSortTop);
                return true;
            }
            // Taken over only once store_sort has accepted the form, so a refused form leaves the
            // group's font as it was.
            group.font = font;
            d.end(1);
            return true;
        }
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    };
    return run_modal_dialog(app, nullptr, QStringLiteral("TOTSORT"), proc) == 1 ? 1 : 0;
}

}  // namespace tess::app
