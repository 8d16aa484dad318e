/*
 * Turns dialog scripts into DialogTemplate records and keeps the program's own set in one map.
 * parse_dialog_templates has the text split into tokens, then walks them with one TokenCursor that
 * read_numbers and read_style advance too, so statements are consumed strictly in script order and
 * the first error ends the parse. load_dialog_templates parses into a scratch map and replaces the
 * shared one only on success. find_dialog_template reads that shared map, so it finds nothing
 * until a load has succeeded.
 */
#include "platform/qt/dialog_template.h"

#include "platform/qt/resource_lexer.h"

namespace tess::platform::qt {
namespace {

struct StyleName {
    const char *name;
    uint32_t value;
};

// One identifier yields both the spelling looked up in scripts and the constant, so the two cannot
// drift apart. A style absent from the table is rejected by read_style as unknown, though a script
// can still give its number.
#define TESS_STYLE(n) \
    { #n, n }
constexpr StyleName kStyles[] = {
    TESS_STYLE(WS_POPUP),
    TESS_STYLE(WS_CHILD),
    TESS_STYLE(WS_VISIBLE),
    TESS_STYLE(WS_DISABLED),
    TESS_STYLE(WS_CAPTION),
    TESS_STYLE(WS_BORDER),
    TESS_STYLE(WS_DLGFRAME),
    TESS_STYLE(WS_VSCROLL),
    TESS_STYLE(WS_HSCROLL),
    TESS_STYLE(WS_SYSMENU),
    TESS_STYLE(WS_THICKFRAME),
    TESS_STYLE(WS_GROUP),
    TESS_STYLE(WS_TABSTOP),
    TESS_STYLE(DS_ABSALIGN),
    TESS_STYLE(DS_SYSMODAL),
    TESS_STYLE(DS_LOCALEDIT),
    TESS_STYLE(DS_SETFONT),
    TESS_STYLE(DS_MODALFRAME),
    TESS_STYLE(ES_LEFT),
    TESS_STYLE(ES_CENTER),
    TESS_STYLE(ES_RIGHT),
    TESS_STYLE(ES_MULTILINE),
    TESS_STYLE(ES_UPPERCASE),
    TESS_STYLE(ES_LOWERCASE),
    TESS_STYLE(ES_PASSWORD),
    TESS_STYLE(ES_AUTOVSCROLL),
    TESS_STYLE(ES_AUTOHSCROLL),
    TESS_STYLE(ES_NOHIDESEL),
    TESS_STYLE(ES_OEMCONVERT),
    TESS_STYLE(ES_READONLY),
    TESS_STYLE(SS_LEFT),
    TESS_STYLE(SS_CENTER),
    TESS_STYLE(SS_RIGHT),
    TESS_STYLE(SS_ICON),
    TESS_STYLE(SS_BLACKRECT),
    TESS_STYLE(SS_GRAYRECT),
    TESS_STYLE(SS_WHITERECT),
    TESS_STYLE(SS_BLACKFRAME),
    TESS_STYLE(SS_GRAYFRAME),
    TESS_STYLE(SS_WHITEFRAME),
    TESS_STYLE(SS_SIMPLE),
    TESS_STYLE(SS_LEFTNOWORDWRAP),
    TESS_STYLE(SS_NOPREFIX),
    TESS_STYLE(BS_PUSHBUTTON),
    TESS_STYLE(BS_DEFPUSHBUTTON),
    TESS_STYLE(BS_CHECKBOX),
    TESS_STYLE(BS_AUTOCHECKBOX),
    TESS_STYLE(BS_RADIOBUTTON),
    TESS_STYLE(BS_3STATE),
    TESS_STYLE(BS_AUTO3STATE),
    TESS_STYLE(BS_GROUPBOX),
    TESS_STYLE(BS_USERBUTTON),
    TESS_STYLE(BS_AUTORADIOBUTTON),
    TESS_STYLE(BS_OWNERDRAW),
    TESS_STYLE(BS_LEFTTEXT),
    TESS_STYLE(LBS_NOTIFY),
    TESS_STYLE(LBS_SORT),
    TESS_STYLE(LBS_NOREDRAW),
    TESS_STYLE(LBS_MULTIPLESEL),
    TESS_STYLE(LBS_HASSTRINGS),
    TESS_STYLE(LBS_USETABSTOPS),
    TESS_STYLE(LBS_NOINTEGRALHEIGHT),
    TESS_STYLE(LBS_MULTICOLUMN),
    TESS_STYLE(LBS_WANTKEYBOARDINPUT),
    TESS_STYLE(LBS_EXTENDEDSEL),
    TESS_STYLE(LBS_STANDARD),
    TESS_STYLE(CBS_SIMPLE),
    TESS_STYLE(CBS_DROPDOWN),
    TESS_STYLE(CBS_DROPDOWNLIST),
    TESS_STYLE(CBS_AUTOHSCROLL),
    TESS_STYLE(CBS_OEMCONVERT),
    TESS_STYLE(CBS_SORT),
    TESS_STYLE(CBS_HASSTRINGS),
    TESS_STYLE(CBS_NOINTEGRALHEIGHT),
    TESS_STYLE(SBS_HORZ),
    TESS_STYLE(SBS_VERT),
    TESS_STYLE(SBS_TOPALIGN),
    TESS_STYLE(SBS_LEFTALIGN),
    TESS_STYLE(SBS_BOTTOMALIGN),
    TESS_STYLE(SBS_RIGHTALIGN),
    TESS_STYLE(SBS_SIZEBOXTOPLEFTALIGN),
    TESS_STYLE(SBS_SIZEBOXBOTTOMRIGHTALIGN),
    TESS_STYLE(SBS_SIZEBOX),
};
#undef TESS_STYLE

struct ClassName {
    const char *name;
    ControlClass cls;
};

// Matched exactly against the token's text. A name not listed here fails the parse instead of
// falling back to ControlClass::Static, the template's default.
constexpr ClassName kClasses[] = {
    {"BUTTON", ControlClass::Button},   {"EDIT", ControlClass::Edit},           {"STATIC", ControlClass::Static},
    {"LISTBOX", ControlClass::ListBox}, {"SCROLLBAR", ControlClass::ScrollBar}, {"COMBOBOX", ControlClass::ComboBox},
};

bool fail(QString *error, int line, const QString &why) {
    if (error)
        *error = QStringLiteral("line %1: %2").arg(line).arg(why);
    return false;
}

// Reads "name | name | 0x10 ..." up to the end of the line.
bool read_style(TokenCursor &cur, uint32_t &style, QString *error) {
    // Zeroed before reading, so whatever the caller had is replaced, not added to. With nothing
    // left on the line the loop never runs and the result is 0 with success, which lets a CONTROL
    // statement omit its styles.
    style = 0;
    bool want_term = true;
    while (!cur.at_end_of_line()) {
        const Token t = cur.next();
        // want_term is true at the start and after a bar, so a leading bar or two bars in a row
        // fail here. In "0x10 | 0x02" the bar follows a term and is accepted, and the two numbers
        // combine to 0x12.
        if (t.kind == Token::Bar) {
            if (want_term)
                return fail(error, t.line, QStringLiteral("\"|\" without a style before it"));
            want_term = true;
            continue;
        }
        uint32_t v = 0;
        if (t.kind == Token::Number)
            v = static_cast<uint32_t>(t.number);
        else if (t.kind != Token::Word || !style_value(t.text, v))
            return fail(error, t.line, QStringLiteral("unknown style %1").arg(t.text));
        style |= v;
        want_term = false;
    }
    return true;
}

// Errors carry the line the caller passes, which is the statement's own line, not the offending
// token's. On failure the numbers read so far are already in out, so callers must not use it.
bool read_numbers(TokenCursor &cur, int *out, int count, int line, QString *error) {
    for (int i = 0; i < count; ++i) {
        const Token t = cur.next();
        if (t.kind != Token::Number)
            return fail(error, line, QStringLiteral("expected a number"));
        out[i] = int(t.number);
    }
    return true;
}

}  // namespace

// Returns the first match in tab order when ids repeat; asking for -1 gives the first control that
// has no id of its own. The pointer goes into the controls vector, so adding controls may
// invalidate it.
const ControlTemplate *DialogTemplate::control(int id) const {
    for (const ControlTemplate &c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

// The comparison is case-sensitive, and value is left untouched when the name is not found.
bool style_value(const QString &name, uint32_t &value) {
    for (const StyleName &s : kStyles)
        if (name == QLatin1String(s.name)) {
            value = s.value;
            return true;
        }
    return false;
}

bool parse_dialog_templates(const QString &script, std::map<QString, DialogTemplate> &out, QString *error) {
    std::vector<Token> tokens;
    if (!tokenize(script, tokens, error))
        return false;
    TokenCursor cur{tokens};
    // Cleared only after the text has been split, so a tokenize failure leaves out as it was. A
    // later error leaves the dialogs completed before it in out, which is why
    // load_dialog_templates passes a scratch map.
    out.clear();
    for (cur.skip_blank_lines(); !cur.done(); cur.skip_blank_lines()) {
        const Token head = cur.next();
        if (head.kind != Token::Word || head.text != QLatin1String("DIALOG"))
            return fail(error, head.line, QStringLiteral("expected DIALOG"));
        DialogTemplate d;
        const Token name = cur.next();
        if (name.kind != Token::Word)
            return fail(error, head.line, QStringLiteral("DIALOG needs a name"));
        // Upper-cased here and again in find_dialog_template; both sides must fold the same way or
        // lookups in any case would miss.
        d.name = name.text.toUpper();
        int r[4];
        if (!read_numbers(cur, r, 4, head.line, error))
            return false;
        d.x = r[0], d.y = r[1], d.cx = r[2], d.cy = r[3];
        if (!cur.at_end_of_line())
            return fail(error, head.line, QStringLiteral("text after the dialog's rectangle"));
        // Tells a dialog closed by END from one whose tokens simply ran out, since the loop below
        // stops in both cases.
        bool ended = false;
        for (cur.skip_blank_lines(); !cur.done(); cur.skip_blank_lines()) {
            const Token w = cur.next();
            if (w.kind != Token::Word)
                return fail(error, w.line, QStringLiteral("expected a statement"));
            // Leaves before the end-of-line check at the bottom of the loop. Whatever follows END
            // is met by the outer loop, which accepts nothing but another DIALOG.
            if (w.text == QLatin1String("END")) {
                ended = true;
                break;
            }
            if (w.text == QLatin1String("STYLE")) {
                // A STYLE statement replaces the default popup, caption, system menu and modal
                // frame bits as a whole, so a script that wants them must name them again.
                if (!read_style(cur, d.style, error))
                    return false;
            } else if (w.text == QLatin1String("CAPTION")) {
                const Token t = cur.next();
                if (t.kind != Token::Text)
                    return fail(error, w.line, QStringLiteral("CAPTION needs a text"));
                d.title = t.text;
            } else if (w.text == QLatin1String("FONT")) {
                // Both tokens are taken before either is checked, so the size must come first and
                // the face second. A repeated FONT, like a repeated STYLE or CAPTION, overrides
                // the earlier one.
                const Token pts = cur.next();
                const Token face = cur.next();
                if (pts.kind != Token::Number || face.kind != Token::Text)
                    return fail(error, w.line, QStringLiteral("FONT needs a size and a face"));
                d.font_points = int(pts.number);
                d.font_face = face.text;
            } else if (w.text == QLatin1String("CONTROL")) {
                ControlTemplate c;
                const Token cls = cur.next();
                bool known = false;
                for (const ClassName &k : kClasses)
                    if (cls.kind == Token::Word && cls.text == QLatin1String(k.name)) {
                        c.cls = k.cls;
                        known = true;
                    }
                if (!known)
                    return fail(error, w.line, QStringLiteral("unknown control class %1").arg(cls.text));
                const Token id = cur.next();
                const Token text = cur.next();
                if (id.kind != Token::Number || text.kind != Token::Text)
                    return fail(error, w.line, QStringLiteral("CONTROL needs an id and a text"));
                c.id = int(id.number);
                c.text = text.text;
                // r is reused from the dialog's rectangle, which was copied into d before the
                // statements began.
                if (!read_numbers(cur, r, 4, w.line, error))
                    return false;
                c.x = r[0], c.y = r[1], c.cx = r[2], c.cy = r[3];
                uint32_t style = 0;
                if (!read_style(cur, style, error))
                    return false;
                // Every control of a template is a visible child.
                c.style = style | WS_CHILD | WS_VISIBLE;
                // Script order becomes the tab order of the template, so moving a CONTROL line
                // changes how the dialog is walked.
                d.controls.push_back(c);
            } else {
                return fail(error, w.line, QStringLiteral("unknown statement %1").arg(w.text));
            }
            if (!cur.at_end_of_line())
                return fail(error, w.line, QStringLiteral("text after the statement"));
        }
        if (!ended)
            return fail(error, head.line, QStringLiteral("DIALOG %1 without END").arg(d.name));
        // Names are already upper-cased, so "About" and "ABOUT" count as the same dialog. Without
        // this test emplace would silently keep the first one.
        if (out.count(d.name))
            return fail(error, head.line, QStringLiteral("DIALOG %1 given twice").arg(d.name));
        // The key is copied from d.name before d is moved from, because a map entry builds its key
        // ahead of its value.
        out.emplace(d.name, std::move(d));
    }
    return true;
}

namespace {
// Built on first use, so a lookup made before any load sees an empty map rather than one not yet
// constructed.
std::map<QString, DialogTemplate> &templates() {
    static std::map<QString, DialogTemplate> t;
    return t;
}
}  // namespace

bool load_dialog_templates(const QString &path, QString *error) {
    QString script;
    if (!read_resource_text(path.isEmpty() ? QStringLiteral(":/dialogs.txt") : path, script, error))
        return false;
    std::map<QString, DialogTemplate> parsed;
    if (!parse_dialog_templates(script, parsed, error))
        return false;
    // Reached only when the whole script parsed, so a bad file leaves the previous templates in
    // force. The assignment discards the old entries, and pointers handed out by
    // find_dialog_template must not be kept across it.
    templates() = std::move(parsed);
    return true;
}

// The pointer refers to the shared map's own entry, which the caller does not own; it stays good
// until the next successful load.
const DialogTemplate *find_dialog_template(const QString &name) {
    auto it = templates().find(name.toUpper());
    return it == templates().end() ? nullptr : &it->second;
}

}  // namespace tess::platform::qt
