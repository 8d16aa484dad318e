/*
 * Opens a dialog record as a modal box and carries what the user entered into fields and memory
 * variables. run_dialog runs one dialog with its post-scriptum and the queued memo texts;
 * run_chain picks the next entry that may show. Both go through run_one, which sets the shared run
 * state, catches engine failures and lets a UserDialog serve the box. Opening fills the controls;
 * OK stores the values first, then updates relations and checks, so a refused check leaves the
 * values stored. In a chain, OK opens the next dialog on top of this one, so the dialogs nest.
 */
#include "app/userdialogs/dialog_runtime.h"

#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/dialogs/dialog_text.h"
#include "app/shell/engine_scopes.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "app/userdialogs/dialog_expressions.h"
#include "app/userdialogs/dialog_messages.h"
#include "app/userdialogs/dialog_model.h"
#include "app/userdialogs/field_store.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "tessdb.h"

namespace tess::app {

using namespace platform::qt;

namespace {

constexpr int kMaxValue = 511;          // characters a control's value gives at most
constexpr int kScrollPagePercent = 10;  // a page of a scroll bar: a tenth of its range
// First byte of a control's field alias that sends its value to a memory variable instead of a
// field.
constexpr char kMemoryVariable = '\x80';

// One state for the whole process. RunScope replaces its contents, not the object, so a reference
// to it shows whichever dialog is innermost at that moment.
DialogRun &run_state() {
    static DialogRun run;
    return run;
}

// The run state of a dialog set for its length, the previous one given
// back however it ends.
class RunScope {
public:
    // The initializer copies the old state before the body overwrites it; nested scopes thus
    // unwind like a stack.
    explicit RunScope(const DialogRun &next) : saved_(run_state()) { run_state() = next; }
    ~RunScope() { run_state() = saved_; }
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

private:
    DialogRun saved_;
};

bool has_text(const TextWord &t) { return t && !t->empty(); }

// A class byte outside the range from Button to ComboBox counts as a static, so that the switches
// on the class meet only values within that range.
ControlClass class_of(const ControlRecord &c) {
    if (c.control_class < static_cast<uint8_t>(ControlClass::Button) ||
        c.control_class > static_cast<uint8_t>(ControlClass::ComboBox))
        return ControlClass::Static;
    return static_cast<ControlClass>(c.control_class);
}

bool writes_memory_variable(const ControlRecord &c) { return c.field_alias.bytes[0] == kMemoryVariable; }

// The focus on a control that refused its value, an edit's text selected.
void refocus(TemplateDialog &d, int id) {
    d.set_focus(id);
    if (auto *e = qobject_cast<QLineEdit *>(d.control(id)))
        e->selectAll();
}

// The length goes along with the pointer, because a trimmed view need not end in a null.
int as_integer(std::string_view text) { return STRTOINT(text.data(), static_cast<int16_t>(text.size())); }

// The procedure of one open user dialog.
class UserDialog {
public:
    UserDialog(AppState &app, int dialog, int16_t area, std::vector<DialogChainEntry> *chain, int position)
        : app_(app), dialog_(dialog), area_(area), chain_(chain), position_(position) {}

    // Both handlers hold this object's address, so it must outlive the modal run; run_one keeps it
    // as a local around run_modal_template.
    DialogProc proc() {
        DialogProc p;
        p.init = [this](TemplateDialog &d) { open(d); };
        p.command = [this](TemplateDialog &d, int id, int code) { return command(d, id, code); };
        return p;
    }

private:
    DialogRecord &record() { return app_.env.dialogs[static_cast<size_t>(dialog_)]; }

    // The flag is set before the window ends, so that running_dialog() gives null from here on and
    // an expression can neither end nor refill a box that is already closing.
    void end(TemplateDialog &d, int result) {
        run_state().ended = true;
        d.end(result);
    }

    // Serves as the opening and as the refill behind fill_again. The window is registered before
    // any expression runs, so that the on-entry expression already finds this dialog as the
    // running one.
    void open(TemplateDialog &d) {
        run_state().window = &d;
        run_state().fill_again = [this, &d] { open(d); };
        // INITCONTROLS from an expression that the filling itself runs
        // (the on-entry expression, a value) would fill again without end.
        if (filling_)
            return;
        filling_ = true;
        // Clears filling_ on the early return below as well as at the end; left set, it would turn
        // every later refill into nothing.
        struct Filled {
            bool &flag;
            ~Filled() { flag = false; }
        } filled{filling_};
        // Runs before the controls are filled, so that what it changes is in place when their
        // value expressions are evaluated.
        if (has_text(record().on_entry.text) && !condition_met(app_, record().on_entry, area_)) {
            end(d, 0);
            return;
        }
        const char separator = list_separator();
        // After a failed value expression the loop goes on without filling, because the protected
        // controls still to come must be disabled all the same.
        bool filling = true;
        for (size_t i = 0; i < record().controls.size(); ++i) {
            const int id = control_id(record(), i);
            if (filling)
                filling = fill(d, i, id, separator);
            if (record().controls[i].is_protected)
                d.enable(id, false);
        }
        // What each control showed at the start, to tell a value the user
        // left alone from one typed.
        shown_.clear();
        // Read back through control_value, not kept from fill, so that store() compares texts
        // trimmed and cut in the same way. The index is the control's position in the record.
        for (size_t i = 0; i < record().controls.size(); ++i)
            shown_.push_back(control_value(d, control_id(record(), i)));
    }

    // Puts a control's content and value into it; false when its value
    // expression failed, which stops the filling.
    bool fill(TemplateDialog &d, size_t i, int id, char separator) {
        ControlRecord &c = record().controls[i];
        const ControlClass cls = class_of(c);
        if (cls == ControlClass::ScrollBar) {
            const ScrollRange r = scroll_range(c.content, separator);
            d.set_scroll_range(id, r.low, r.high);
            if (auto *s = qobject_cast<QScrollBar *>(d.control(id))) {
                s->setSingleStep(1);
                // A tenth of the range, whichever end is larger, and at least 1: 1 to 100 gives 99
                // * 10 / 100 = 9, while 1 to 5 gives 0, raised to 1.
                s->setPageStep(std::max(1, std::abs(r.high - r.low) * kScrollPagePercent / 100));
            }
        } else if ((cls == ControlClass::ListBox || cls == ControlClass::ComboBox) && has_text(c.content)) {
            // Filled again, the list holds its items once.
            d.clear_items(id);
            for (const std::string &item : content_items(*c.content, separator))
                d.add_item(id, from_ansi(item));
        }

        std::string text;
        // A button also takes a literal value here, as its check state. For the other classes a
        // literal is not shown again: dialog_template has already made it the control's text where
        // there was no content.
        if (cls == ControlClass::Button || c.value_is_expression) {
            if (!c.value_from.text)
                return true;
            if (c.value_is_expression) {
                // An empty expression leaves the control as it is and lets the filling go on; only
                // one that fails to evaluate stops it.
                if (c.value_from.text->empty())
                    return true;
                const std::optional<DialogValue> v = evaluate(app_, c.value_from, area_);
                if (!v)
                    return false;
                text = v->text;
            } else {
                text = *c.value_from.text;
            }
        } else {
            return true;
        }
        // A list's items are in by now, which the search for the text among them depends on.
        show_value(d, id, cls, c.style, text);
        return true;
    }

    void show_value(TemplateDialog &d, int id, ControlClass cls, uint32_t style, const std::string &text) {
        switch (cls) {
        case ControlClass::Button:
            if (starts_like_true(app_, text))
                d.set_check(id, 1);
            else if (starts_like_false(app_, text))
                d.set_check(id, 0);
            else
                d.set_check(id, std::clamp(as_integer(text), 0, 2));
            break;
        case ControlClass::ListBox: d.set_selection(id, d.find_item(id, from_ansi(trim_blanks(text)))); break;
        case ControlClass::ScrollBar: d.set_scroll_pos(id, as_integer(text)); break;
        case ControlClass::ComboBox: {
            const int at = d.find_item(id, from_ansi(trim_blanks(text)));
            d.set_selection(id, at);
            // A text that matches no item can still be shown in the edit part of a combo box; a
            // drop-down list has none, so there the text is dropped.
            if (at < 0 && (style & CBS_KIND_MASK) != CBS_DROPDOWNLIST)
                d.set_text(id, from_ansi(text));
            break;
        }
        default:
            d.set_text(id, from_ansi(text));
            // The start of a long text is what shows, as a text just put
            // into an edit shows it.
            if (auto *e = qobject_cast<QLineEdit *>(d.control(id)))
                e->setCursorPosition(0);
            break;
        }
    }

    // OK and Cancel count as handled even when their processing keeps the box open, since closing
    // is left to end().
    bool command(TemplateDialog &d, int id, int code) {
        if (code != BN_CLICKED)
            return false;
        if (id == IDOK) {
            ok(d);
            return true;
        }
        if (id == IDCANCEL) {
            // Without an on-cancel expression Cancel closes at once; with one, a condition that is
            // not met keeps the dialog open.
            if (!has_text(record().on_cancel.text) || condition_met(app_, record().on_cancel, area_))
                end(d, 0);
            return true;
        }
        click(d, id);
        return false;
    }

    // A button whose record carries a validation runs it as its action.
    void click(TemplateDialog &d, int id) {
        for (size_t i = 0; i < record().controls.size(); ++i) {
            ControlRecord &c = record().controls[i];
            // The search passes over controls with the same id that are no buttons or have no
            // validation, and stops at the first that fits.
            if (control_id(record(), i) != id || class_of(c) != ControlClass::Button || !has_text(c.validation.text))
                continue;
            const std::optional<DialogValue> v = evaluate(app_, c.validation, area_);
            if (!v)
                return;
            // A logical result becomes checked or unchecked; any other is read as a number from 0
            // to 2, and a blank one leaves the state alone.
            if (v->type == 'L')
                d.set_check(id, yields_false(app_, *v) ? 0 : 1);
            else if (!trim_blanks(v->text).empty())
                d.set_check(id, std::clamp(as_integer(trim_blanks(v->text)), 0, 2));
            return;
        }
    }

    // The order matters: validations and the on-OK expression run on values already stored, and
    // the next dialog of a chain opens only after all of them have passed. Each failure returns
    // with the box still open.
    void ok(TemplateDialog &d) {
        if (!store(d))
            return;
        {
            // Relations are updated with the dialog's own area selected; afterwards the area that
            // was current before is selected again.
            const int16_t previous = DBSELECTDLL(app_.engine, area_);
            DBUPDATERELATIONDLL(app_.engine);
            DBSELECTDLL(app_.engine, previous);
        }
        if (!check(d))
            return;
        if (has_text(record().on_ok.text) && !condition_met(app_, record().on_ok, area_))
            return;
        // This box stays open beneath the rest of the chain and closes only when that returns 1,
        // so cancelling a later dialog comes back here. With three entries, position 1 runs the
        // chain from 2, and position 2 skips this branch and ends directly.
        if (chain_ && position_ + 1 < static_cast<int>(chain_->size())) {
            if (run_chain(app_, &d, area_, *chain_, position_ + 1) == 1)
                end(d, 1);
            return;
        }
        end(d, 1);
    }

    // Stores every control that names a target; false when a value was
    // refused (the control then has the focus).
    bool store(TemplateDialog &d) {
        for (size_t i = 0; i < record().controls.size(); ++i) {
            const ControlRecord &c = record().controls[i];
            // A control without a field name is for show or for expressions only and stores
            // nothing.
            if (c.field_name.empty())
                continue;
            const int id = control_id(record(), i);
            const bool button = class_of(c) == ControlClass::Button;
            std::optional<std::string> text;
            if (!button) {
                // A refused text stops the storing here; the controls before this one have already
                // been stored.
                text = ansi_or_refused(app_, control_value(d, id));
                if (!text) {
                    refocus(d, id);
                    return false;
                }
            }
            StoreResult result = StoreResult::Stored;
            if (writes_memory_variable(c))
                store_variable(app_, c.field_name.str(), button, d.check(id), text ? *text : std::string());
            else
                result = store_field(app_, area_, c.field_alias.str(), c.field_name.str(), button, d.check(id),
                                     text ? *text : std::string(),
                                     !button && i < shown_.size() && control_value(d, id) == shown_[i]);
            if (result != StoreResult::Stored) {
                show_message(app_, result == StoreResult::TooWide ? kMsgDataLost : kMsgInvalidInformation,
                             TESS_MB_OK | TESS_MB_ICONASTERISK);
                refocus(d, id);
                return false;
            }
        }
        return true;
    }

    // A second pass, made once everything is stored. Buttons are left out because their validation
    // is the action of a click. A required control holding only blanks counts as empty, as
    // control_value trims them.
    bool check(TemplateDialog &d) {
        for (size_t i = 0; i < record().controls.size(); ++i) {
            ControlRecord &c = record().controls[i];
            if (class_of(c) == ControlClass::Button)
                continue;
            const int id = control_id(record(), i);
            if (c.required && control_value(d, id).isEmpty()) {
                show_message(app_, kMsgMustBeInformed, TESS_MB_OK | TESS_MB_ICONASTERISK);
                refocus(d, id);
                return false;
            }
            if (!has_text(c.validation.text))
                continue;
            const std::optional<DialogValue> v = evaluate(app_, c.validation, area_);
            // A validation that cannot be evaluated checks nothing further.
            if (!v)
                return true;
            if (yields_false(app_, *v)) {
                refocus(d, id);
                return false;
            }
        }
        return true;
    }

    AppState &app_;
    int dialog_;
    int16_t area_;
    std::vector<DialogChainEntry> *chain_;
    int position_;
    std::vector<QString> shown_;
    bool filling_ = false;
};

// Opens exactly one dialog and gives 1 for OK, 0 for anything else. A null chain means the dialog
// runs alone, and position is then not used to find an entry.
int run_one(AppState &app, QWidget *owner, int dialog, int16_t area, std::vector<DialogChainEntry> *chain,
            int position) {
    DialogRun next;
    next.dialog = dialog;
    next.area = area;
    next.chain = chain;
    next.chain_position = position;
    next.chain_length = chain ? static_cast<int>(chain->size()) : 0;
    // Stands outside the caught part below, so that the previous run state comes back after an
    // engine failure too.
    RunScope scope(next);
    // Records the dialog's number counted from 1, as 0 means not shown: dialog 0 gives 1, and from
    // dialog 254 on the value stays at 255.
    if (chain)
        (*chain)[static_cast<size_t>(position)].shown = static_cast<uint8_t>(std::min(dialog + 1, 0xFF));

    NestedRecoveryPoint point(app.engine);
    int result = 0;
    const int16_t code = TessCatch(point.block(), [&] {
        UserDialog procedure(app, dialog, area, chain, position);
        const DialogTemplate t = dialog_template(app.env.dialogs[static_cast<size_t>(dialog)]);
        result = run_modal_template(app, owner, t, procedure.proc());
    });
    if (code != 0) {
        // The failure ended the dialog; what it left on the parser's
        // stack goes with it.
        DBPARSERRESET(app.parser_env);
        return 0;
    }
    // end_running_dialog can pass any number, so all but 1 is brought down to 0.
    return result == 1 ? 1 : 0;
}

}  // namespace

const DialogRun &current_dialog_run() { return run_state(); }

TemplateDialog *running_dialog() {
    const DialogRun &run = run_state();
    // The window is still null between run_one's setting of the state and open(), so a box being
    // built does not count as running.
    return run.window && !run.ended ? run.window : nullptr;
}

void end_running_dialog(int result) {
    if (TemplateDialog *d = running_dialog()) {
        run_state().ended = true;
        d->end(result);
    }
}

bool fill_running_dialog_again() {
    if (!running_dialog() || !run_state().fill_again)
        return false;
    // A copy: the filling may open a nested dialog, whose run replaces
    // the state for its length.
    const std::function<void()> fill = run_state().fill_again;
    fill();
    // True also when open() returned at once because a filling was under way, or when the on-entry
    // expression ended the dialog.
    return true;
}

int control_id(const DialogRecord &dialog, size_t index) {
    const int id = dialog.controls[index].id;
    // The id follows from the position: index 0 gives -1000, index 3 gives -1003. Template and
    // runtime must therefore use the same control order while the box is open.
    return id == -1 ? kUnaddressedId - static_cast<int>(index) : id;
}

DialogTemplate dialog_template(const DialogRecord &dialog) {
    DialogTemplate t;
    t.name = from_ansi(dialog.name.str());
    t.style = dialog.style;
    t.x = dialog.x;
    t.y = dialog.y;
    t.cx = dialog.width;
    t.cy = dialog.height;
    t.title = from_ansi(dialog.title.str());
    for (size_t i = 0; i < dialog.controls.size(); ++i) {
        const ControlRecord &r = dialog.controls[i];
        ControlTemplate c;
        c.cls = class_of(r);
        c.id = control_id(dialog, i);
        // Content goes before a literal value. The text of a value expression is not shown; fill()
        // puts in its result.
        if (r.content)
            c.text = from_ansi(*r.content);
        else if (!r.value_is_expression && r.value_from.text)
            c.text = from_ansi(*r.value_from.text);
        // A list box takes the height it is given, not whole lines.
        c.style = c.cls == ControlClass::ListBox ? r.style & ~LBS_NOINTEGRALHEIGHT : r.style;
        c.x = r.x;
        c.y = r.y;
        c.cx = r.width;
        c.cy = r.height;
        t.controls.push_back(std::move(c));
    }
    return t;
}

QString control_value(const TemplateDialog &d, int id) {
    QString text;
    switch (d.control_class(id)) {
    case ControlClass::ListBox: {
        const int at = d.selection(id);
        text = at >= 0 ? d.item_text(id, at) : QString();
        break;
    }
    case ControlClass::ScrollBar: text = QString::number(d.scroll_pos(id)); break;
    case ControlClass::ComboBox:
        if ((d.control_style(id) & CBS_KIND_MASK) == CBS_DROPDOWNLIST) {
            const int at = d.selection(id);
            text = at >= 0 ? d.item_text(id, at) : QString();
            break;
        }
        text = d.text(id);
        break;
    default: text = d.text(id); break;
    }
    // Trimmed before it is cut, so that leading blanks take nothing from the 511 characters. Only
    // spaces are trimmed, not tabs.
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, std::min<qsizetype>(last - first, kMaxValue));
}

int run_dialog(AppState &app, QWidget *owner, const std::string &name, int16_t area) {
    const int dialog = find_dialog(app.env.dialogs, name);
    if (dialog < 0) {
        show_message(app, kMsgDialogNotFound, TESS_MB_OK | TESS_MB_ICONASTERISK, from_ansi(name));
        return 0;
    }
    const int result = run_one(app, owner, dialog, area, nullptr, 0);
    if (result == 1) {
        DialogRecord &d = app.env.dialogs[static_cast<size_t>(dialog)];
        // The run state is already restored here, so the post-scriptum no longer sees this dialog
        // as running. It comes before the memo texts, which can depend on what it does.
        if (has_text(d.post_scriptum.text))
            evaluate(app, d.post_scriptum, area);
        apply_memo_writes(app);
    }
    // After OK the queue is already empty; after Cancel this drops texts queued by an earlier OK
    // that a check had refused.
    discard_memo_writes();
    return result;
}

int run_chain(AppState &app, QWidget *owner, int16_t area, std::vector<DialogChainEntry> &chain, int position) {
    // A negative position starts at the first entry.
    for (size_t i = static_cast<size_t>(std::max(position, 0)); i < chain.size(); ++i) {
        DialogChainEntry &entry = chain[i];
        entry.shown = 0;
        if (entry.disabled)
            continue;
        if (has_text(entry.permission.text)) {
            const std::optional<DialogValue> v = evaluate(app, entry.permission, area);
            // A permission that fails to evaluate ends the chain with 0, whereas a false one only
            // skips its entry.
            if (!v)
                return 0;
            if (yields_false(app, *v))
                continue;
        }
        const int dialog = find_dialog(app.env.dialogs, entry.dialog.str());
        if (dialog < 0) {
            show_message(app, kMsgDialogNotFound, TESS_MB_OK | TESS_MB_ICONASTERISK, from_ansi(entry.dialog.str()));
            return 0;
        }
        return run_one(app, owner, dialog, area, &chain, static_cast<int>(i));
    }
    // Running out of entries counts as success: when all entries after a dialog are disabled, its
    // OK gets 1 from here and closes it.
    return 1;
}

}  // namespace tess::app
