/*
 * Turns a dialog template into live Qt widgets and runs the result modally the way the Windows
 * dialog manager would. The constructor picks the font, derives the dialog units from it and
 * builds the controls in template order. Signals from the widgets then become id and code pairs
 * that notify() hands to the caller's procedure, with guard() holding back exceptions until run()
 * can throw them again. The accessors in between look controls up by id and act on the widget's
 * real Qt type. Most changes made through them block signals, so that the procedure hears of the
 * user's actions rather than its own.
 */
#include "platform/qt/dialog_builder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

namespace tess::platform::qt {
namespace {

// One observer serves every dialog in the process. It is built on first use, and while it is empty
// run() simply waits for the user.
DialogObserver &observer() {
    static DialogObserver o;
    return o;
}

// "&Name" as a label shows it: single "&" marks the mnemonic, "&&" is one
// ampersand.  Used where no buddy takes the mnemonic.
QString without_mnemonic(const QString &s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Looks one character ahead, so a pair is taken as a unit: "&Save && E&xit" comes out as
        // "Save & Exit". A lone ampersand at the very end is dropped.
        if (s[i] == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&')
                out += u'&', ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

// Decides three things that must agree: which control a label's mnemonic goes to, who joins the
// tab chain, and which focus policy a widget gets. Labels and group boxes are passed over in all
// three.
bool focusable(const ControlTemplate &c) {
    switch (c.cls) {
    case ControlClass::Static: return false;
    case ControlClass::Button: return (c.style & BS_KIND_MASK) != BS_GROUPBOX;
    default: return true;
    }
}

// The button kinds are numbers under a mask, not separate flags, so the masked value must be
// compared whole. Testing single bits would mix them up, as BS_AUTOCHECKBOX (3) contains the bit
// of BS_CHECKBOX (2).
bool is_check_box(uint32_t style) {
    const uint32_t k = style & BS_KIND_MASK;
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
}

bool is_radio(uint32_t style) {
    const uint32_t k = style & BS_KIND_MASK;
    return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON;
}

}  // namespace

DialogUnits DialogUnits::of(const QFont &font) {
    // The average width of the letters, as the dialog manager measures
    // its base unit.
    QFontMetrics fm(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    DialogUnits u;
    // There are 52 letters, so dividing by 26 gives twice the average width, and adding 1 before
    // halving rounds to the nearest pixel. An advance of 364 gives 14, then 15 / 2 = 7; an advance
    // of 390 gives 15, then 16 / 2 = 8. The lower bound of 1 keeps a degenerate font from
    // collapsing the whole layout to nothing.
    u.char_width = std::max(1, (fm.horizontalAdvance(letters) / 26 + 1) / 2);
    u.char_height = std::max(1, fm.height());
    return u;
}

// Without a face name the application's font is used. A point size of zero or less leaves whatever
// size the chosen font already has.
QFont dialog_font(const DialogTemplate &t) {
    QFont f = QApplication::font();
    if (!t.font_face.isEmpty()) {
        // The faces of the old system ("Helv", "Tms Rmn") are not installed
        // here; fontconfig's substitutes stand in, and the point size holds.
        QFont wanted(t.font_face);
        wanted.setStyleHint(QFont::SansSerif);
        f = wanted;
    }
    if (t.font_points > 0)
        f.setPointSize(t.font_points);
    return f;
}

void set_dialog_observer(DialogObserver o) { observer() = std::move(o); }

TemplateDialog::TemplateDialog(const DialogTemplate &t, DialogProc proc, QWidget *parent)
    : QDialog(parent), name_(t.name), proc_(std::move(proc)) {
    // CustomizeWindowHint switches off Qt's default title bar decorations, so the window gets just
    // those that the template's style asks for below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    // WS_CAPTION is made of two bits, one of them WS_BORDER. Comparing against the full value
    // keeps a dialog that has only a border from being given a title bar.
    if ((t.style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    else
        flags |= Qt::FramelessWindowHint;
    if (t.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(t.title);
    setObjectName(t.name);
    const QFont f = dialog_font(t);
    setFont(f);
    // The units must come from the same font that the dialog was just given, and must be set
    // before the size, the position and create_controls(), which all convert through them.
    units_ = DialogUnits::of(f);
    setFixedSize(units_.x(t.cx), units_.y(t.cy));
    if (parent) {
        // The template's origin is relative to the owner's client area.
        QWidget *owner = parent->window();
        move(owner->mapToGlobal(QPoint(units_.x(t.x), units_.y(t.y))));
    }
    create_controls(t);
}

TemplateDialog::~TemplateDialog() {
    // The children outlive this part of the object; their focus changes
    // while they go must not reach the procedure any more.
    for (Control &c : controls_)
        c.widget->removeEventFilter(this);
    proc_ = {};
}

void TemplateDialog::create_controls(const DialogTemplate &t) {
    controls_.reserve(t.controls.size());
    for (size_t i = 0; i < t.controls.size(); ++i) {
        // The first pass only creates widgets. Position i in controls_ equals position i in the
        // template, and the radio button handlers rely on that because they keep the index, not a
        // pointer.
        Control c;
        c.t = t.controls[i];
        c.widget = make_control(c.t, i, t);
        controls_.push_back(c);
    }
    // Tab order is template order; labels hand their mnemonic to the next
    // control that can take the focus, as the dialog manager does.
    QWidget *prev = nullptr;
    // A second pass is needed because a label's buddy comes after it in the template, so every
    // widget must exist before labels can be linked.
    for (size_t i = 0; i < controls_.size(); ++i) {
        Control &c = controls_[i];
        if (auto *label = qobject_cast<QLabel *>(c.widget)) {
            // Only the kinds up to SS_RIGHT are plain text labels that take a mnemonic. Icons have
            // a higher kind number, so the code below never replaces their picture with text.
            const bool prefix = !(c.t.style & SS_NOPREFIX) && (c.t.style & SS_KIND_MASK) <= SS_RIGHT;
            QWidget *buddy = nullptr;
            for (size_t j = i + 1; prefix && j < controls_.size() && !buddy; ++j)
                if (focusable(controls_[j].t))
                    buddy = controls_[j].widget;
            if (buddy) {
                // QLabel treats "&" as a mnemonic only when it has a buddy, so here the text keeps
                // its ampersands. Without a buddy they would be shown literally and are stripped
                // instead.
                label->setText(c.t.text);
                label->setBuddy(buddy);
            } else if ((c.t.style & SS_KIND_MASK) <= SS_RIGHT) {
                label->setText(prefix ? without_mnemonic(c.t.text) : c.t.text);
            }
        }
        // Controls without WS_TABSTOP are chained too, but their click-only focus policy makes Tab
        // pass over them.
        if (focusable(c.t) && c.widget->focusPolicy() != Qt::NoFocus) {
            if (prev)
                setTabOrder(prev, c.widget);
            prev = c.widget;
        }
    }
    // Group boxes are frames behind the controls they surround.
    for (Control &c : controls_)
        if (qobject_cast<QGroupBox *>(c.widget))
            c.widget->lower();
}

QWidget *TemplateDialog::make_control(const ControlTemplate &c, size_t index, const DialogTemplate &) {
    QWidget *w = nullptr;
    const int id = c.id;
    // The low word holds the styles that belong to the control's class, and the same bit means
    // different things in different classes. The WS_ styles lie in the high word, so those are
    // tested on c.style.
    const uint32_t low = c.style & 0xFFFF;
    switch (c.cls) {
    case ControlClass::Button: {
        const uint32_t kind = low & BS_KIND_MASK;
        if (kind == BS_GROUPBOX) {
            w = new QGroupBox(c.text, this);
        } else if (is_check_box(low)) {
            auto *b = new QCheckBox(c.text, this);
            b->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
            if (low & BS_LEFTTEXT)
                b->setLayoutDirection(Qt::RightToLeft);
            const bool automatic = kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE;
            // A plain check box only reports the click; its owner sets the
            // state.  Qt toggles every check box, so that toggle is undone.
            QObject::connect(b, &QCheckBox::clicked, this, [this, b, automatic, id, kind] {
                // Example for a plain three-state box: Qt moves from unchecked (0) to partial (1)
                // before this runs, and (1 + 2) % 3 = 0 puts it back. From checked (2) Qt wraps to
                // 0, and (0 + 2) % 3 restores 2. The blocker keeps the correction from emitting
                // signals of its own, and the procedure is told only once the old state is back.
                if (!automatic) {
                    QSignalBlocker block(b);
                    if (kind == BS_3STATE) {
                        // Qt cycled to the next state: go back one.
                        const int s = b->checkState();
                        b->setCheckState(Qt::CheckState((s + 2) % 3));
                    } else {
                        b->setChecked(!b->isChecked());
                    }
                }
                notify(id, BN_CLICKED);
            });
            w = b;
        } else if (is_radio(low)) {
            auto *b = new QRadioButton(c.text, this);
            // All controls share the dialog as parent, so Qt's own exclusivity would treat every
            // radio button in it as one group. auto_radio() applies the template's groups instead.
            b->setAutoExclusive(false);
            if (low & BS_LEFTTEXT)
                b->setLayoutDirection(Qt::RightToLeft);
            const bool automatic = kind == BS_AUTORADIOBUTTON;
            QObject::connect(b, &QRadioButton::clicked, this, [this, b, automatic, id, index] {
                // With exclusivity off, Qt unchecks a radio button that is clicked while checked.
                // auto_radio() sets it again, so a click on the chosen button leaves it chosen.
                if (automatic)
                    auto_radio(index);
                else {
                    QSignalBlocker block(b);
                    b->setChecked(!b->isChecked());
                }
                notify(id, BN_CLICKED);
            });
            w = b;
        } else {
            auto *b = new QPushButton(c.text, this);
            // An auto-default button would become the default as soon as it got the focus, and
            // Enter would then press it instead of the one marked BS_DEFPUSHBUTTON.
            b->setAutoDefault(false);
            b->setDefault(kind == BS_DEFPUSHBUTTON);
            QObject::connect(b, &QPushButton::clicked, this, [this, id] { notify(id, BN_CLICKED); });
            w = b;
        }
        break;
    }
    case ControlClass::Edit: {
        if (low & ES_MULTILINE) {
            auto *e = new QPlainTextEdit(this);
            // The text goes in before textChanged is connected, so building the dialog does not
            // send EN_CHANGE to the procedure.
            e->setPlainText(c.text);
            e->setReadOnly(low & ES_READONLY);
            // Tab goes on to the next control, as in every field of a dialog;
            // Enter is what starts a new line.
            e->setTabChangesFocus(true);
            e->setLineWrapMode((low & ES_AUTOHSCROLL) || (c.style & WS_HSCROLL) ? QPlainTextEdit::NoWrap
                                                                                : QPlainTextEdit::WidgetWidth);
            e->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            e->setHorizontalScrollBarPolicy((c.style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            QObject::connect(e, &QPlainTextEdit::textChanged, this, [this, id] { notify(id, EN_CHANGE); });
            w = e;
        } else {
            auto *e = new QLineEdit(c.text, this);
            e->setFrame(c.style & WS_BORDER);
            if (low & ES_PASSWORD)
                e->setEchoMode(QLineEdit::Password);
            e->setReadOnly(low & ES_READONLY);
            if (low & ES_CENTER)
                e->setAlignment(Qt::AlignCenter);
            else if (low & ES_RIGHT)
                e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            const bool upper = low & ES_UPPERCASE, lower = low & ES_LOWERCASE;
            QObject::connect(e, &QLineEdit::textEdited, this, [e, upper, lower](const QString &s) {
                // The case styles convert what is typed, not what the
                // program puts into the field.
                if (!upper && !lower)
                    return;
                const QString conv = upper ? s.toUpper() : s.toLower();
                // Replacing the text moves the cursor to the end, so its position is saved and
                // restored; otherwise typing in the middle of a word would jump. setText() does
                // not emit textEdited, so this handler does not call itself.
                if (conv != s) {
                    const int pos = e->cursorPosition();
                    e->setText(conv);
                    e->setCursorPosition(pos);
                }
            });
            QObject::connect(e, &QLineEdit::textChanged, this, [this, id] { notify(id, EN_CHANGE); });
            w = e;
        }
        // Only edit controls are watched, so they are the only ones that report EN_SETFOCUS and
        // EN_KILLFOCUS through eventFilter().
        w->installEventFilter(this);
        break;
    }
    case ControlClass::Static: {
        const uint32_t kind = low & SS_KIND_MASK;
        if (kind == SS_ICON) {
            auto *l = new QLabel(this);
            // The static's text names the picture, in lower case, among the program's built-in
            // resources. If there is none, the label stays empty.
            QPixmap pm(QStringLiteral(":/icons/%1.png").arg(c.text.toLower()));
            if (!pm.isNull())
                l->setPixmap(pm.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            w = l;
        } else if (kind >= SS_BLACKRECT && kind <= SS_WHITEFRAME) {
            auto *f = new QFrame(this);
            const bool frame = kind >= SS_BLACKFRAME;
            // Rectangles and frames each come as a run of three in the order black, gray, white,
            // so the distance from the start of the run picks the colour: SS_GRAYFRAME -
            // SS_BLACKFRAME = 1, gray.
            const int shade = (kind - (frame ? SS_BLACKFRAME : SS_BLACKRECT));
            const char *colour = shade == 0 ? "black" : shade == 1 ? "gray" : "white";
            f->setStyleSheet(frame ? QStringLiteral("QFrame { border: 1px solid %1; }").arg(colour)
                                   : QStringLiteral("QFrame { background: %1; }").arg(colour));
            w = f;
        } else {
            auto *l = new QLabel(this);
            // Plain text keeps a caption that happens to look like markup from being rendered as
            // HTML.
            l->setTextFormat(Qt::PlainText);
            l->setWordWrap(kind != SS_SIMPLE && kind != SS_LEFTNOWORDWRAP);
            l->setAlignment((kind == SS_CENTER  ? Qt::AlignHCenter
                             : kind == SS_RIGHT ? Qt::AlignRight
                                                : Qt::AlignLeft) |
                            Qt::AlignTop);
            l->setText(c.text);
            w = l;
        }
        break;
    }
    case ControlClass::ListBox: {
        auto *l = new QListWidget(this);
        l->setSortingEnabled(low & LBS_SORT);
        // Extended selection is tested first and so wins when a template sets both styles. With
        // neither, the widget keeps Qt's single selection.
        if (low & LBS_EXTENDEDSEL)
            l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        else if (low & LBS_MULTIPLESEL)
            l->setSelectionMode(QAbstractItemView::MultiSelection);
        if (low & LBS_MULTICOLUMN) {
            l->setFlow(QListView::TopToBottom);
            l->setWrapping(true);
        }
        l->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        l->setFrameShape((c.style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
        // Only a list box with LBS_NOTIFY tells its owner about clicks.
        if (low & LBS_NOTIFY) {
            QObject::connect(l, &QListWidget::currentRowChanged, this, [this, id] { notify(id, LBN_SELCHANGE); });
            QObject::connect(l, &QListWidget::itemDoubleClicked, this, [this, id] { notify(id, LBN_DBLCLK); });
        }
        w = l;
        break;
    }
    case ControlClass::ComboBox: {
        auto *cb = new QComboBox(this);
        const uint32_t kind = low & CBS_KIND_MASK;
        cb->setEditable(kind == CBS_SIMPLE || kind == CBS_DROPDOWN);
        // Otherwise Enter in an editable box would add the typed text to the list, which is for
        // the procedure to decide.
        cb->setInsertPolicy(QComboBox::NoInsert);
        // activated fires only when the user picks an entry, even the one already shown, and not
        // when set_selection() changes the index.
        QObject::connect(cb, &QComboBox::activated, this, [this, id] { notify(id, CBN_SELCHANGE); });
        if (cb->lineEdit())
            QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, this, [this, id] { notify(id, CBN_EDITCHANGE); });
        // The template's height includes the drop-down list; the closed
        // box takes its natural height.
        w = cb;
        break;
    }
    case ControlClass::ScrollBar: {
        if (low & SBS_SIZEBOX) {
            // A size box is only an empty placeholder. It is not a QScrollBar, so the scroll
            // methods ignore it and scroll_pos() gives 0.
            w = new QWidget(this);
        } else {
            auto *s = new QScrollBar((low & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, this);
            s->setRange(0, 100);
            QObject::connect(s, &QScrollBar::valueChanged, this, [this, id] { notify(id, SBN_POSITION); });
            w = s;
        }
        break;
    }
    }
    QRect r = units_.rect(c.x, c.y, c.cx, c.cy);
    // A template height of 120 pixels with a natural height of 24 gives a box of 24. A template
    // that asks for less than the natural height is followed.
    if (c.cls == ControlClass::ComboBox)
        r.setHeight(std::min(r.height(), w->sizeHint().height()));
    w->setGeometry(r);
    w->setObjectName(QStringLiteral("control%1").arg(c.id));
    // A control without WS_TABSTOP can still be focused with the mouse. run() looks for
    // StrongFocus, so such a control is never given the first focus there.
    if (!focusable(c))
        w->setFocusPolicy(Qt::NoFocus);
    else if (!(c.style & WS_TABSTOP))
        w->setFocusPolicy(Qt::ClickFocus);
    else
        w->setFocusPolicy(Qt::StrongFocus);
    w->setEnabled(!(c.style & WS_DISABLED));
    // Hiding must be explicit: Qt shows a child along with its parent unless it was hidden by
    // name, so an invisible control would otherwise appear with the dialog.
    w->setVisible(c.style & WS_VISIBLE);
    return w;
}

void TemplateDialog::auto_radio(size_t index) {
    // The group runs from the last control with WS_GROUP at or before this
    // one up to the next control with WS_GROUP.
    size_t first = index;
    // With WS_GROUP on controls 2 and 5, a click on 4 walks back to 2 and then updates 2 to 4,
    // stopping at 5. If no earlier control has the style, the group starts at 0.
    while (first > 0 && !(controls_[first].t.style & WS_GROUP))
        --first;
    for (size_t i = first; i < controls_.size(); ++i) {
        if (i > first && (controls_[i].t.style & WS_GROUP))
            break;
        if (auto *r = qobject_cast<QRadioButton *>(controls_[i].widget)) {
            // Blocked so that the buttons being cleared stay silent; the one click is reported by
            // the caller.
            QSignalBlocker block(r);
            r->setChecked(i == index);
        }
    }
}

// When several controls share an id, the first in template order wins and the rest cannot be
// reached by id. An unknown id gives null, which the accessors turn into a neutral result or no
// action.
const TemplateDialog::Control *TemplateDialog::find(int id) const {
    for (const Control &c : controls_)
        if (c.t.id == id)
            return &c;
    return nullptr;
}

QWidget *TemplateDialog::control(int id) const {
    const Control *c = find(id);
    return c ? c->widget : nullptr;
}

// An unknown id also reads as Static, so this cannot be used to test whether a control exists.
ControlClass TemplateDialog::control_class(int id) const {
    const Control *c = find(id);
    return c ? c->t.cls : ControlClass::Static;
}

uint32_t TemplateDialog::control_style(int id) const {
    const Control *c = find(id);
    return c ? c->t.style : 0;
}

std::vector<int> TemplateDialog::control_ids() const {
    std::vector<int> ids;
    for (const Control &c : controls_)
        ids.push_back(c.t.id);
    return ids;
}

QString TemplateDialog::text(int id) const {
    QWidget *w = control(id);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        return e->toPlainText();
    if (auto *cb = qobject_cast<QComboBox *>(w))
        return cb->currentText();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    // A label returns its stored text, not what it displays, because the display may have lost its
    // ampersands. "&Name" without a buddy shows "Name" but is returned as "&Name".
    if (const Control *c = find(id); c && qobject_cast<QLabel *>(w))
        return c->t.text;
    if (auto *l = qobject_cast<QListWidget *>(w))
        return l->currentItem() ? l->currentItem()->text() : QString();
    return {};
}

void TemplateDialog::set_text(int id, const QString &s) {
    QWidget *w = control(id);
    // Signals are not blocked here, so setting the text of an edit control to something new sends
    // EN_CHANGE to the procedure, possibly while it is still inside another call.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(s);
    else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        e->setPlainText(s);
    else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        if (cb->isEditable())
            cb->setEditText(s);
    } else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(s);
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(s);
    else if (auto *l = qobject_cast<QLabel *>(w)) {
        // Keeps the stored copy in step, since text() reads labels from there.
        for (Control &c : controls_)
            if (c.t.id == id)
                c.t.text = s;
        const Control *c = find(id);
        const bool prefix = c && !(c->t.style & SS_NOPREFIX);
        l->setText(l->buddy() || !prefix ? s : without_mnemonic(s));
    }
}

int TemplateDialog::check(int id) const {
    QWidget *w = control(id);
    if (auto *b = qobject_cast<QCheckBox *>(w))
        return b->checkState() == Qt::Checked ? 1 : b->checkState() == Qt::PartiallyChecked ? 2 : 0;
    if (auto *r = qobject_cast<QRadioButton *>(w))
        return r->isChecked() ? 1 : 0;
    return 0;
}

void TemplateDialog::set_check(int id, int state) {
    QWidget *w = control(id);
    if (auto *b = qobject_cast<QCheckBox *>(w)) {
        QSignalBlocker block(b);
        // State 2 is accepted only by a three-state box; on an ordinary one it clears the mark, as
        // does any value other than 1.
        b->setCheckState(state == 1                      ? Qt::Checked
                         : state == 2 && b->isTristate() ? Qt::PartiallyChecked
                                                         : Qt::Unchecked);
    } else if (auto *r = qobject_cast<QRadioButton *>(w)) {
        QSignalBlocker block(r);
        r->setChecked(state != 0);
    }
}

int TemplateDialog::add_item(int id, const QString &s) {
    QWidget *w = control(id);
    if (auto *l = qobject_cast<QListWidget *>(w)) {
        QSignalBlocker block(l);
        auto *item = new QListWidgetItem(s);
        l->addItem(item);
        // In a sorted list the item may land anywhere, so the row is asked for after insertion.
        return l->row(item);
    }
    if (auto *cb = qobject_cast<QComboBox *>(w)) {
        QSignalBlocker block(cb);
        int at = cb->count();
        // The combo box is kept sorted by hand. Adding "beta" to "Alpha", "Gamma" steps past
        // "Alpha" and stops at 1. Equal entries are stepped over, so a new one goes after them.
        // This relies on the existing entries being in order already.
        if (control_style(id) & CBS_SORT) {
            at = 0;
            while (at < cb->count() && QString::compare(cb->itemText(at), s, Qt::CaseInsensitive) <= 0)
                ++at;
        }
        cb->insertItem(at, s);
        // Qt selects the first entry put into an empty combo box. That is undone, so that nothing
        // is chosen until the user or set_selection() does so.
        if (cb->isEditable() && cb->count() == 1)
            cb->setEditText(QString());
        if (!cb->isEditable() && cb->count() == 1)
            cb->setCurrentIndex(-1);
        return at;
    }
    return -1;
}

int TemplateDialog::insert_item(int id, int index, const QString &s) {
    QWidget *w = control(id);
    if (auto *l = qobject_cast<QListWidget *>(w)) {
        QSignalBlocker block(l);
        // Any index out of range, such as -1, means append. The position is taken as given, with
        // no search for the sorted place in a combo box.
        if (index < 0 || index > l->count())
            index = l->count();
        l->insertItem(index, s);
        return index;
    }
    if (auto *cb = qobject_cast<QComboBox *>(w)) {
        QSignalBlocker block(cb);
        if (index < 0 || index > cb->count())
            index = cb->count();
        cb->insertItem(index, s);
        return index;
    }
    return -1;
}

bool TemplateDialog::delete_item(int id, int index) {
    QWidget *w = control(id);
    if (auto *l = qobject_cast<QListWidget *>(w)) {
        if (index < 0 || index >= l->count())
            return false;
        QSignalBlocker block(l);
        // takeItem() hands ownership to the caller, so the item must be deleted here.
        delete l->takeItem(index);
        return true;
    }
    if (auto *cb = qobject_cast<QComboBox *>(w)) {
        if (index < 0 || index >= cb->count())
            return false;
        QSignalBlocker block(cb);
        cb->removeItem(index);
        return true;
    }
    return false;
}

void TemplateDialog::clear_items(int id) {
    QWidget *w = control(id);
    if (auto *l = qobject_cast<QListWidget *>(w)) {
        QSignalBlocker block(l);
        l->clear();
    } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        QSignalBlocker block(cb);
        cb->clear();
    }
}

int TemplateDialog::item_count(int id) const {
    QWidget *w = control(id);
    if (auto *l = qobject_cast<QListWidget *>(w))
        return l->count();
    if (auto *cb = qobject_cast<QComboBox *>(w))
        return cb->count();
    return 0;
}

QString TemplateDialog::item_text(int id, int index) const {
    QWidget *w = control(id);
    if (auto *l = qobject_cast<QListWidget *>(w))
        return index >= 0 && index < l->count() ? l->item(index)->text() : QString();
    if (auto *cb = qobject_cast<QComboBox *>(w))
        return index >= 0 && index < cb->count() ? cb->itemText(index) : QString();
    return {};
}

// The first match in list order wins, even over a later exact one: "te" finds "Text" at 0 before
// "Te" at 1. Controls without items have a count of 0 and give -1.
int TemplateDialog::find_item(int id, const QString &prefix) const {
    for (int i = 0, n = item_count(id); i < n; ++i)
        if (item_text(id, i).startsWith(prefix, Qt::CaseInsensitive))
            return i;
    return -1;
}

int TemplateDialog::selection(int id) const {
    QWidget *w = control(id);
    // The current row can be unselected, for instance after a toggle in a multiple selection list,
    // and then counts as no selection.
    if (auto *l = qobject_cast<QListWidget *>(w))
        return l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : -1;
    if (auto *cb = qobject_cast<QComboBox *>(w))
        return cb->currentIndex();
    return -1;
}

void TemplateDialog::set_selection(int id, int index) {
    QWidget *w = control(id);
    if (auto *l = qobject_cast<QListWidget *>(w)) {
        QSignalBlocker block(l);
        if (index < 0 || index >= l->count()) {
            l->clearSelection();
            l->setCurrentRow(-1);
        } else {
            l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        }
    } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        QSignalBlocker block(cb);
        cb->setCurrentIndex(index >= 0 && index < cb->count() ? index : -1);
    }
}

void TemplateDialog::set_scroll_range(int id, int low, int high) {
    if (auto *s = qobject_cast<QScrollBar *>(control(id))) {
        QSignalBlocker block(s);
        // The ends may come in either order: 50 and 10 give the range 10 to 50. Qt pulls the
        // current value into the new range, and the blocker keeps that from being reported as a
        // move by the user.
        s->setRange(std::min(low, high), std::max(low, high));
    }
}

void TemplateDialog::set_scroll_pos(int id, int pos) {
    if (auto *s = qobject_cast<QScrollBar *>(control(id))) {
        QSignalBlocker block(s);
        s->setValue(pos);
    }
}

int TemplateDialog::scroll_pos(int id) const {
    auto *s = qobject_cast<QScrollBar *>(control(id));
    return s ? s->value() : 0;
}

void TemplateDialog::enable(int id, bool on) {
    if (QWidget *w = control(id))
        w->setEnabled(on);
}

bool TemplateDialog::is_enabled(int id) const {
    QWidget *w = control(id);
    return w && w->isEnabled();
}

void TemplateDialog::set_focus(int id) {
    if (QWidget *w = control(id))
        w->setFocus(Qt::OtherFocusReason);
}

int TemplateDialog::focus_id() const {
    QWidget *f = focusWidget();
    // The focus may sit in a part of a control, such as the line edit inside an editable combo
    // box, so ancestors count as well. 0 means that no control has it.
    for (const Control &c : controls_)
        if (c.widget == f || (f && c.widget->isAncestorOf(f)))
            return c.t.id;
    return 0;
}

void TemplateDialog::end(int result) {
    // Set before done(), so that notify() and run() can tell a deliberate end from a dialog that
    // was merely closed, also when the procedure ends it from init.
    ended_ = true;
    result_ = result;
    done(result);
}

void TemplateDialog::press(int id) {
    if (auto *b = qobject_cast<QAbstractButton *>(control(id))) {
        if (b->isEnabled())
            b->click();
        return;
    }
    // Ids without a button (IDOK or IDCANCEL in a dialog that has none)
    // still reach the procedure, as the keyboard sends them.
    notify(id, BN_CLICKED);
}

void TemplateDialog::notify(int id, int code) {
    guard([&] {
        const bool handled = proc_.command && proc_.command(*this, id, code);
        // IDOK and IDCANCEL close the dialog by default unless the procedure returns true. The
        // ended_ test protects its own result: if it calls end(5) on IDOK and returns false, the
        // result stays 5.
        if (!handled && code == BN_CLICKED && (id == IDOK || id == IDCANCEL) && !ended_)
            end(id);
    });
}

void TemplateDialog::guard(const std::function<void()> &work) {
    // After a first exception, further notifications are dropped until run() has dealt with it, so
    // the procedure is not called again while the dialog is closing and the first exception is the
    // one kept.
    if (pending_)
        return;
    try {
        work();
    } catch (...) {
        // Nothing may travel through Qt's event loop: keep the exception,
        // leave the dialog, and let run() throw it again.
        pending_ = std::current_exception();
        done(IDCANCEL);
    }
}

void TemplateDialog::reject() {
    // Esc and the close box: the IDCANCEL command, which the procedure
    // may refuse.
    notify(IDCANCEL, BN_CLICKED);
}

void TemplateDialog::keyPressEvent(QKeyEvent *e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        // Enter in a multi-line edit is a new line; elsewhere it presses the
        // default button, or sends IDOK when there is none.
        if (qobject_cast<QPlainTextEdit *>(focusWidget()))
            return QDialog::keyPressEvent(e);
        // The search takes the first default button in template order and goes through press(), so
        // a disabled default button swallows Enter without sending IDOK.
        for (const Control &c : controls_)
            if (auto *b = qobject_cast<QPushButton *>(c.widget); b && b->isDefault()) {
                press(c.t.id);
                return;
            }
        notify(IDOK, BN_CLICKED);
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TemplateDialog::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        for (const Control &c : controls_)
            if (c.widget == watched) {
                notify(c.t.id, e->type() == QEvent::FocusIn ? EN_SETFOCUS : EN_KILLFOCUS);
                break;
            }
    }
    // The event is only observed; the base class decides whether it goes on to the edit control.
    return QDialog::eventFilter(watched, e);
}

int TemplateDialog::run() {
    // Clears what an earlier run left behind, so the same dialog can be run again.
    ended_ = false;
    pending_ = nullptr;
    // Focus the first control that takes it unless init chose one.
    for (const Control &c : controls_)
        if (c.widget->focusPolicy() == Qt::StrongFocus && c.widget->isEnabled() && c.widget->isVisibleTo(this)) {
            c.widget->setFocus(Qt::TabFocusReason);
            break;
        }
    // Runs after the default focus is set, so a set_focus() in init takes precedence. No event
    // loop lies between here and the caller, so an exception thrown by init itself leaves run()
    // directly.
    if (proc_.init)
        proc_.init(*this);
    // init may already have ended the dialog; entering exec() would show it again and wait for the
    // user.
    if (ended_)
        return result_;
    if (observer()) {
        // A zero timer fires once exec() is processing events, so the observer works on a dialog
        // that is already running. Exceptions are caught for the same reason as in guard().
        QTimer::singleShot(0, this, [this] {
            try {
                if (observer())
                    observer()(*this);
                // Nothing else will drive the dialog once the observer
                // is through: a dialog it left open would wait for ever.
                if (!ended_ && isVisible())
                    done(IDCANCEL);
            } catch (...) {
                pending_ = std::current_exception();
                done(IDCANCEL);
            }
        });
    }
    const int r = exec();
    if (pending_) {
        // Cleared before the throw, because guard() ignores all work while an exception is
        // pending.
        std::exception_ptr p = pending_;
        pending_ = nullptr;
        std::rethrow_exception(p);
    }
    // r counts only when the dialog was closed without end(), as when the observer leaves it open
    // and it is cancelled.
    return ended_ ? result_ : r;
}

}  // namespace tess::platform::qt
