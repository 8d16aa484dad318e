// "CREATE": the fields of a table as a list of lines, one field edited
// at a time in the name, type, width and decimals controls, and the
// engine's creation or restructure on OK.

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "app/dialogs/dialog_text.h"
#include "app/dialogs/scratch_area.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "app/utilities/create_modify.h"
#include "app/utilities/field_lines.h"
#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

constexpr int kMsgNoMemory = 102;
constexpr int kMsgInvalidInfo = 103;
constexpr int kNameLength = 31;
constexpr int kNumberLength = 3;
constexpr int kTabStops[] = {44, 56, 72};  // dialog units
constexpr char kBlankLine[] = " ";
constexpr size_t kDescriptionBlock = 10240;  // what the description's block starts at

struct TypeButton {
    int id;
    char type;
};
constexpr TypeButton kTypeButtons[] = {
    {kCreateCharacter, 'C'}, {kCreateNumeric, 'N'}, {kCreateDate, 'D'},
    {kCreateLogical, 'L'},   {kCreateMemo, 'M'},    {kCreateReal, 'R'},
};

// Draws a list line's tab-separated parts at the list's tab stops.
class TabStopDelegate : public QStyledItemDelegate {
public:
    TabStopDelegate(std::vector<int> stops, QObject *parent) : QStyledItemDelegate(parent), stops_(std::move(stops)) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QStringList parts = o.text.split(u'\t');
        // With its text emptied, the style draws only the background and the selection. The parts
        // are then drawn below at their own positions.
        o.text.clear();
        const QWidget *w = o.widget;
        QStyle *style = w ? w->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
        // The saved state is restored at the end so that the pen set here does not reach the next
        // line drawn.
        painter->save();
        painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const int left = o.rect.left() + 2;
        for (int i = 0; i < parts.size(); ++i) {
            // Part 0 starts at the left edge and part i at stop i - 1; with three stops, parts 3,
            // 4 and later all use the last one. stops_ must not be empty for a line that has a
            // tab.
            const int x =
                left + (i == 0 ? 0 : stops_[size_t(std::min<qsizetype>(i - 1, qsizetype(stops_.size()) - 1))]);
            QRect r = o.rect;
            r.setLeft(x);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, parts[i]);
        }
        painter->restore();
    }

private:
    std::vector<int> stops_;
};

// Changes only the letters A to Z, whatever the locale; accented characters of the code page keep
// their case in comparisons.
std::string lower_ansi(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The fields of the table as list lines, read in a free area; the area
// that was selected is selected again.
std::vector<std::string> table_lines(AppState &app, const std::string &table) {
    std::vector<std::string> lines;
    ScratchArea area(app.engine, {});
    // A table that cannot be opened gives no lines, and the dialog then starts with just its blank
    // line.
    if (!area.ready() || area.use(table.c_str()) != 0)
        return lines;
    for (int16_t i = 0, n = DBFIELDCOUNTDLL(app.engine); i < n; ++i) {
        char name[11] = {};
        DBFIELDNAMEDLL(app.engine, i, name);
        lines.push_back(field_line({name, DBTYPEDLL(app.engine, i), DBLDLL(app.engine, i), DBDECDLL(app.engine, i)}));
    }
    return lines;
}

// The same file, however each name is spelled.
std::string file_identity(const std::string &name, std::string_view extension) {
    const std::string native = platform::native_name(platform::with_default_extension(name, extension));
    std::error_code ec;
    // weakly_canonical resolves links and ".." parts even when the end of the path does not exist.
    // The error_code form reports failure without throwing, and the qualified name is then used
    // instead.
    const std::filesystem::path p = std::filesystem::weakly_canonical(platform::qualified_name(native), ec);
    return ec ? platform::qualified_name(native) : p.string();
}

// The index files the environment keeps for the table, those that exist,
// as the blank-separated list the engine attaches.
std::string environment_indexes(const AppState &app, const std::string &table) {
    const std::string target = file_identity(table, ".dbf");
    std::string list;
    std::vector<std::string> seen;
    for (const DatabaseEntry &db : app.env.databases) {
        // Several databases of the environment may use the same table, so the loop goes through
        // all of them and compares file identities rather than spellings.
        if (db.table.empty() || file_identity(db.table.str(), ".dbf") != target)
            continue;
        for (const IndexEntry &ix : db.indexes) {
            const std::string name = ix.file_name.str();
            const std::string id = file_identity(name, ".ntx");
            // An index named by two databases, or spelled in two ways, is listed once. Entries
            // with files A, B and A again give "A B ", in the environment's own spelling.
            if (name.empty() || !platform::file_exists(id) || std::find(seen.begin(), seen.end(), id) != seen.end())
                continue;
            seen.push_back(id);
            list += name + ' ';
        }
    }
    return list;
}

// Nothing means that no name was given, which ok accepts as no pending field. Rejected means that
// the controls hold something that cannot be stored, and it stops ok.
enum class SetResult { Stored, Nothing, Rejected };

// While the dialog is open, the list control holds the fields as text lines and the editing
// controls hold one of them. load copies the selected line into the controls, set puts the
// controls back into the list, and ok turns the list into description. Only apply, which runs
// after the dialog has closed, changes the table.
struct CreateDialog {
    AppState &app;
    std::string table;
    bool create;
    std::string description;  // the fields, as OK leaves them for the engine

    // The blank last line is not a field, so it is left out of the count.
    int field_count(const TemplateDialog &d) const { return std::max(0, d.item_count(kCreateFields) - 1); }

    void init(TemplateDialog &d) {
        if (auto *list = qobject_cast<QListWidget *>(d.control(kCreateFields))) {
            std::vector<int> stops;
            for (int du : kTabStops)
                stops.push_back(d.units().x(du));
            // The list is the delegate's parent and deletes it; setItemDelegate does not take
            // ownership.
            list->setItemDelegate(new TabStopDelegate(std::move(stops), list));
        }
        d.setWindowTitle(from_ansi(table));
        limit_text(d, kCreateName, kNameLength);
        limit_text(d, kCreateWidth, kNumberLength);
        limit_text(d, kCreateDecimals, kNumberLength);
        if (create) {
            // A new table starts without a name in the controls, so both buttons wait until
            // command sees one typed.
            d.enable(kCreateSet, false);
            d.enable(kCreateClear, false);
        } else {
            for (const std::string &line : table_lines(app, table))
                d.add_item(kCreateFields, from_ansi(line));
        }
        // This line gives new fields a place to be inserted before, and clear refuses to delete
        // it.
        d.add_item(kCreateFields, QString::fromLatin1(kBlankLine));
        d.set_selection(kCreateFields, 0);
        load(d);
        zoom_fields(app, d, {kCreateName, kCreateWidth, kCreateDecimals});
    }

    void check_type(TemplateDialog &d, char type) {
        for (const TypeButton &b : kTypeButtons)
            d.set_check(b.id, b.type == type);
    }

    // What a type allows: a typed width for C and N, decimals for N; the
    // other types show their fixed width.
    void type_chosen(TemplateDialog &d, char type) {
        const bool width = type == 'C' || type == 'N';
        d.enable(kCreateWidth, width);
        d.enable(kCreateDecimals, type == 'N');
        // Overwrites whatever width was shown, so callers that set the width text must do so
        // before calling this.
        if (!width)
            d.set_text(kCreateWidth, QString::number(fixed_width(type)));
        if (type != 'N')
            d.set_text(kCreateDecimals, QString());
    }

    // The selected line into the editing controls.
    void load(TemplateDialog &d) {
        const int at = d.selection(kCreateFields);
        const std::optional<FieldDef> f =
            at < 0 ? std::nullopt : parse_field_line(to_ansi(d.item_text(kCreateFields, at)));
        // The blank line, or no selection, empties the controls for a new field of type C and puts
        // the cursor in the name.
        if (!f) {
            d.set_text(kCreateName, QString());
            check_type(d, 'C');
            d.set_text(kCreateWidth, QString());
            type_chosen(d, 'C');
            d.set_focus(kCreateName);
            return;
        }
        d.set_text(kCreateName, from_ansi(f->name));
        check_type(d, f->type);
        d.set_text(kCreateWidth, QString::number(f->length));
        d.set_text(kCreateDecimals, f->type == 'N' && f->decimals ? QString::number(f->decimals) : QString());
        // Comes last because it enables the controls for the type and replaces the width of a
        // fixed type, whatever the line said.
        type_chosen(d, f->type);
    }

    char checked_type(const TemplateDialog &d) const {
        for (const TypeButton &b : kTypeButtons)
            if (d.check(b.id))
                return b.type;
        // With no button checked the type is 0, which check_field is left to judge.
        return 0;
    }

    static int number_in(const TemplateDialog &d, int id) {
        bool ok = false;
        // Blanks around the number are ignored, and a text that is not wholly a number gives 0: "
        // 12 " is 12, while "1x" and an empty text are 0.
        const int n = d.text(id).trimmed().toInt(&ok);
        return ok ? n : 0;
    }

    void select_name(TemplateDialog &d) {
        d.set_focus(kCreateName);
        if (auto *e = qobject_cast<QLineEdit *>(d.control(kCreateName)))
            e->selectAll();
    }

    // Checks the field in the controls and stores it in the list, then moves the selection on.
    // When the result is not Stored, the list is unchanged.
    SetResult set(TemplateDialog &d) {
        std::optional<std::string> name = read_ansi(app, d, kCreateName);
        if (!name)
            return SetResult::Rejected;
        FieldDef f;
        f.name = trim_blanks(*name);
        f.type = checked_type(d);
        // A type with a fixed width ignores the width control; fixed_width gives 0 for the types
        // whose width is typed.
        f.length = fixed_width(f.type) ? fixed_width(f.type) : number_in(d, kCreateWidth);
        f.decimals = f.type == 'N' ? number_in(d, kCreateDecimals) : 0;
        switch (check_field(f)) {
        case FieldCheck::NoName: return SetResult::Nothing;
        case FieldCheck::InvalidName:
            show_message(app, kMsgFieldInvalid, TESS_MB_OK | TESS_MB_ICONASTERISK, from_ansi(f.name));
            select_name(d);
            return SetResult::Rejected;
        case FieldCheck::NoType:
            show_message(app, kMsgInvalidInfo, TESS_MB_OK | TESS_MB_ICONASTERISK);
            return SetResult::Rejected;
        case FieldCheck::InvalidWidth:
            show_message(app, kMsgInvalidInfo, TESS_MB_OK | TESS_MB_ICONASTERISK);
            d.set_focus(kCreateWidth);
            return SetResult::Rejected;
        case FieldCheck::Ok: break;
        }
        int at = d.selection(kCreateFields);
        if (at < 0)
            at = d.item_count(kCreateFields) - 1;
        const QString line = from_ansi(field_line(f));
        const std::optional<FieldDef> target = parse_field_line(to_ansi(d.item_text(kCreateFields, at)));
        // The same name, in any case, replaces the selected line; another name is inserted before
        // it. With NAME selected, "name" changes that field, while "CITY" becomes a new field
        // above it.
        if (target && lower_ansi(target->name) == lower_ansi(f.name)) {
            d.delete_item(kCreateFields, at);
            d.insert_item(kCreateFields, at, line);
        } else {
            d.insert_item(kCreateFields, at, line);
        }
        // After a replacement this is the next line, and after an insertion the line that was
        // selected before, now one further down. On the blank line the selection thus stays there,
        // ready for another field.
        d.set_selection(kCreateFields, at + 1);
        load(d);
        return SetResult::Stored;
    }

    void clear(TemplateDialog &d) {
        const int at = d.selection(kCreateFields);
        if (at < 0 || at >= field_count(d))
            return;
        d.delete_item(kCreateFields, at);
        // The same index is now the field that followed, or the blank line when the last field was
        // deleted.
        d.set_selection(kCreateFields, at);
        load(d);
    }

    void ok(TemplateDialog &d) {
        // Stores the field still in the controls first, so that one typed without pressing Set is
        // not left out. It stays in the list even if the question below is answered with no.
        if (set(d) == SetResult::Rejected)
            return;
        if (show_message(app, kMsgAreYouSure, TESS_MB_YESNO | TESS_MB_ICONQUESTION) != TESS_IDYES)
            return;
        if (field_count(d) == 0) {
            show_message(app, kMsgNoField, TESS_MB_OK | TESS_MB_ICONASTERISK);
            return;
        }
        try {
            std::vector<std::string> lines;
            for (int i = 0, n = field_count(d); i < n; ++i)
                lines.push_back(to_ansi(d.item_text(kCreateFields, i)));
            description.reserve(kDescriptionBlock);
            description = structure_description(lines);
        } catch (const std::bad_alloc &) {
            show_message(app, kMsgNoMemory, TESS_MB_OK | TESS_MB_ICONASTERISK);
            return;
        }
        d.end(1);
    }

    bool command(TemplateDialog &d, int id, int code) {
        if (id == kCreateFields && code == platform::qt::LBN_SELCHANGE) {
            load(d);
            return true;
        }
        // Set and Clear follow the name control: both are enabled exactly while it holds some
        // text.
        if (id == kCreateName && code == platform::qt::EN_CHANGE) {
            const bool named = !d.text(kCreateName).isEmpty();
            d.enable(kCreateSet, named);
            d.enable(kCreateClear, named);
            return true;
        }
        if (code != platform::qt::BN_CLICKED)
            return false;
        // Clicking a type button only adjusts the width and decimals controls; the list changes
        // when set is called.
        for (const TypeButton &b : kTypeButtons)
            if (id == b.id) {
                type_chosen(d, b.type);
                return true;
            }
        switch (id) {
        case kCreateSet: set(d); return true;
        case kCreateClear: clear(d); return true;
        case platform::qt::IDOK: ok(d); return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }

    // After OK: the engine creates the table, or restructures it in a
    // free area with the environment's indexes of it attached.
    void apply() {
        ScratchArea area(app.engine, {});
        if (!area.ready())
            return;
        // Each step below runs only while rc is 0, so a failed open or index attachment keeps the
        // restructure from starting, and the closing message appears only after full success.
        int16_t rc = 0;
        if (create) {
            rc = DBCREATEDLL(app.engine, table.c_str(), description.c_str());
        } else {
            rc = area.use(table.c_str());
            if (rc == 0) {
                const std::string indexes = environment_indexes(app, table);
                // The engine call is skipped when the environment keeps no existing index for the
                // table.
                if (!indexes.empty())
                    rc = DBUSEINDEXDLL(app.engine, indexes.c_str());
            }
            if (rc == 0)
                rc = DBMODIFYSTRUCTDLL(app.engine, description.c_str());
        }
        if (rc == 0)
            show_message(app, kMsgCreated, TESS_MB_OK | TESS_MB_ICONASTERISK, from_ansi(table));
    }
};

}  // namespace

int run_create_dialog(AppState &app, const std::string &table, bool create) {
    if (!app.engine)
        return 0;
    // Held here as well as by the two callbacks, so the description made by ok is still there for
    // apply once the dialog has closed.
    auto dialog = std::make_shared<CreateDialog>(CreateDialog{app, table, create, {}});
    platform::qt::DialogProc proc;
    proc.init = [dialog](TemplateDialog &d) { dialog->init(d); };
    proc.command = [dialog](TemplateDialog &d, int id, int code) { return dialog->command(d, id, code); };
    // Only ok ends the dialog with 1; any other end returns here without touching the table.
    if (run_modal_dialog(app, nullptr, QStringLiteral("CREATE"), proc) != 1)
        return 0;
    dialog->apply();
    // Tells that the user confirmed the dialog. The engine's own result stays inside apply.
    return 1;
}

}  // namespace tess::app
