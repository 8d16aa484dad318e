// The dialog-template builder: controls made from class and style bits,
// placed in dialog units, reached by id, and the dialog procedure's
// notifications.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/qt/dialog_builder.h"

namespace tess::platform::qt {
namespace {

// Takes the class-specific style bits from the caller and adds WS_CHILD and WS_VISIBLE itself, so
// the entries in sample() name just what sets them apart. Positions and sizes are dialog units,
// not pixels; TemplateDialog converts them.
ControlTemplate control(ControlClass cls, int id, const char *text, uint32_t style, int x, int y, int cx, int cy) {
    ControlTemplate c;
    c.cls = cls;
    c.id = id;
    c.text = QString::fromUtf8(text);
    c.style = WS_CHILD | WS_VISIBLE | style;
    c.x = x, c.y = y, c.cx = cx, c.cy = cy;
    return c;
}

// Builds the one template that the tests here share. Its ids, texts and style bits are what they
// assert on, so a change to an entry can break several of them.
DialogTemplate sample() {
    DialogTemplate t;
    t.name = QStringLiteral("SAMPLE");
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = 200, t.cy = 160;
    t.title = QStringLiteral("Sample");
    t.font_face = QStringLiteral("Helv");
    t.font_points = 8;
    // The order carries meaning. The label with id -1 stands directly before edit 101 because its
    // mnemonic goes to the control that follows it. WS_GROUP on 104 opens a radio group that 105
    // joins, and WS_GROUP on 106 opens another. Ids 1 and 2 are IDOK and IDCANCEL.
    t.controls = {
        control(ControlClass::Static, -1, "&Name:", SS_RIGHT, 4, 4, 40, 8),
        control(ControlClass::Edit, 101, "", ES_AUTOHSCROLL | ES_UPPERCASE | WS_BORDER | WS_TABSTOP, 48, 2, 80, 12),
        control(ControlClass::Button, 102, "&Auto", BS_AUTOCHECKBOX | WS_TABSTOP, 4, 20, 60, 10),
        control(ControlClass::Button, 103, "&Plain", BS_CHECKBOX | WS_TABSTOP, 70, 20, 60, 10),
        control(ControlClass::Button, 104, "One", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 4, 34, 40, 10),
        control(ControlClass::Button, 105, "Two", BS_AUTORADIOBUTTON, 50, 34, 40, 10),
        control(ControlClass::Button, 106, "Other", BS_AUTORADIOBUTTON | WS_GROUP, 100, 34, 40, 10),
        control(ControlClass::ListBox, 107, "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 4, 48, 80,
                40),
        control(ControlClass::ComboBox, 108, "", CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, 90, 48, 80, 50),
        control(ControlClass::ScrollBar, 109, "", SBS_HORZ, 4, 92, 120, 10),
        control(ControlClass::Edit, 110, "", ES_MULTILINE | WS_BORDER, 4, 106, 120, 24),
        control(ControlClass::Button, 1, "Ok", BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 140, 32, 14),
        control(ControlClass::Button, 2, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 100, 140, 32, 14),
    };
    return t;
}

// One recorded call of the command procedure, kept so that a test can check which control reported
// and with what code.
struct Notice {
    int id, code;
};

TEST(DialogBuilder, ControlsMatchTheirClassAndStyle) {
    // The empty braces stand for a dialog procedure with no callbacks; the controls must be built
    // without one.
    TemplateDialog d(sample(), {}, nullptr);
    EXPECT_TRUE(qobject_cast<QLabel *>(d.control(-1)));
    EXPECT_TRUE(qobject_cast<QLineEdit *>(d.control(101)));
    EXPECT_TRUE(qobject_cast<QCheckBox *>(d.control(102)));
    EXPECT_TRUE(qobject_cast<QRadioButton *>(d.control(104)));
    EXPECT_TRUE(qobject_cast<QListWidget *>(d.control(107)));
    auto *combo = qobject_cast<QComboBox *>(d.control(108));
    ASSERT_TRUE(combo);
    EXPECT_FALSE(combo->isEditable());  // a drop-down list takes no typing
    EXPECT_TRUE(qobject_cast<QScrollBar *>(d.control(109)));
    EXPECT_TRUE(qobject_cast<QPlainTextEdit *>(d.control(110)));
    auto *ok = qobject_cast<QPushButton *>(d.control(1));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->isDefault());
    // An id that no control carries gives a null pointer, so callers can probe for a control.
    EXPECT_EQ(d.control(999), nullptr);
    // The label hands its mnemonic to the edit after it.
    EXPECT_EQ(qobject_cast<QLabel *>(d.control(-1))->buddy(), d.control(101));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Sample"));
}

TEST(DialogBuilder, DialogUnitsComeFromTheDialogFont) {
    const DialogTemplate t = sample();
    TemplateDialog d(t, {}, nullptr);
    // The expected pixels are worked out from the font the dialog itself uses, so the test holds
    // whichever font the machine substitutes for the template's face.
    const DialogUnits u = DialogUnits::of(dialog_font(t));
    // These guards keep the comparisons below meaningful: with a character size of zero both sides
    // would be zero and agree whatever the conversion did.
    ASSERT_GT(u.char_width, 1);
    ASSERT_GT(u.char_height, 1);
    // A quarter of the average character width across, an eighth of the
    // height down.
    EXPECT_EQ(u.x(8), 2 * u.char_width);
    EXPECT_EQ(u.y(16), 2 * u.char_height);
    // With a character 6 pixels wide, for example, the dialog's 200 units become 200 * 6 / 4 = 300
    // pixels.
    EXPECT_EQ(d.size(), QSize(u.x(200), u.y(160)));
    EXPECT_EQ(d.control(101)->geometry(), QRect(u.x(48), u.y(2), u.x(80), u.y(12)));
    EXPECT_EQ(d.control(1)->geometry(), u.rect(60, 140, 32, 14));
}

TEST(DialogBuilder, TextChecksAndScrollByIdWithTheirNotifications) {
    std::vector<Notice> seen;
    DialogProc proc;
    // Records the notification and returns true to say it was handled. The lambda holds seen by
    // reference, so seen is declared before the dialog and outlives it.
    proc.command = [&](TemplateDialog &, int id, int code) {
        seen.push_back({id, code});
        return true;
    };
    TemplateDialog d(sample(), proc, nullptr);
    d.set_text(101, QStringLiteral("abc"));
    EXPECT_EQ(d.text(101), QStringLiteral("abc"));
    // Setting an edit's text from the program does report EN_CHANGE, unlike changes to list and
    // combo items, which are silent.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().id, 101);
    EXPECT_EQ(seen.back().code, EN_CHANGE);
    // Typing into an upper-case edit converts; the program's own text not.
    auto *edit = qobject_cast<QLineEdit *>(d.control(101));
    // Empties the field through the widget first; otherwise the typed letters would join the "abc"
    // already there.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("xy"));
    EXPECT_EQ(d.text(101), QStringLiteral("XY"));

    // An automatic check box toggles itself; a plain one only reports.
    seen.clear();
    d.press(102);
    EXPECT_EQ(d.check(102), 1);
    d.press(103);
    EXPECT_EQ(d.check(103), 0);
    // Two presses give two notices, so the self-toggling box reports its click as well. The plain
    // box stays at 0 until the program calls set_check.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].id, 103);
    EXPECT_EQ(seen[1].code, BN_CLICKED);
    d.set_check(103, 1);
    EXPECT_EQ(d.check(103), 1);

    // Automatic radio buttons clear the others of their group only.
    d.set_check(106, 1);
    // Pressing 105 after 104 must clear 104. Button 106 was checked beforehand and keeps its mark,
    // because its own WS_GROUP puts it in a different group.
    d.press(104);
    d.press(105);
    EXPECT_EQ(d.check(104), 0);
    EXPECT_EQ(d.check(105), 1);
    EXPECT_EQ(d.check(106), 1);

    d.set_scroll_range(109, 10, 20);
    d.set_scroll_pos(109, 15);
    EXPECT_EQ(d.scroll_pos(109), 15);
    // A position outside the range is clamped: 99 in the range 10 to 20 becomes 20.
    d.set_scroll_pos(109, 99);
    EXPECT_EQ(d.scroll_pos(109), 20);

    d.enable(101, false);
    EXPECT_FALSE(d.is_enabled(101));
    d.set_text(110, QStringLiteral("two\nlines"));
    EXPECT_EQ(d.text(110), QStringLiteral("two\nlines"));
}

TEST(DialogBuilder, ListAndComboItemsByIdSortedWhenTheStyleSays) {
    std::vector<Notice> seen;
    DialogProc proc;
    proc.command = [&](TemplateDialog &, int id, int code) {
        seen.push_back({id, code});
        return true;
    };
    TemplateDialog d(sample(), proc, nullptr);
    // The items go in out of order, so that only sorting can give apple, fig, pear at indexes 0, 1
    // and 2. Both lists carry their sort style.
    for (const char *s : {"pear", "apple", "fig"}) {
        d.add_item(107, QString::fromLatin1(s));
        d.add_item(108, QString::fromLatin1(s));
    }
    for (int id : {107, 108}) {
        ASSERT_EQ(d.item_count(id), 3) << id;
        EXPECT_EQ(d.item_text(id, 0), QStringLiteral("apple")) << id;
        EXPECT_EQ(d.item_text(id, 2), QStringLiteral("pear")) << id;
        // The search ignores case and accepts part of the text: "FI" finds "fig" at index 1.
        EXPECT_EQ(d.find_item(id, QStringLiteral("FI")), 1) << id;
        // An index past the end yields an empty string instead of failing.
        EXPECT_EQ(d.item_text(id, 7), QString()) << id;
    }
    // The program's own changes send no notification.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(d.selection(107), -1);
    d.set_selection(107, 1);
    EXPECT_EQ(d.selection(107), 1);
    // For a list box, text() gives the selected line, here index 1 of the sorted items.
    EXPECT_EQ(d.text(107), QStringLiteral("fig"));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(d.delete_item(107, 0));
    EXPECT_FALSE(d.delete_item(107, 5));
    EXPECT_EQ(d.item_count(107), 2);
    d.clear_items(108);
    EXPECT_EQ(d.item_count(108), 0);
    // After clear_items the list is empty, so an insert at -1 lands at index 0, which is the value
    // returned.
    EXPECT_EQ(d.insert_item(108, -1, QStringLiteral("z")), 0);
    // A user's click in a list box with LBS_NOTIFY is reported.
    auto *list = qobject_cast<QListWidget *>(d.control(107));
    // Goes through the Qt widget, not set_selection, to stand for the user. It picks a row other
    // than the current one, since setCurrentRow on the same row emits no signal.
    list->setCurrentRow(list->currentRow() == 0 ? 1 : 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().id, 107);
    EXPECT_EQ(seen.back().code, LBN_SELCHANGE);
}

TEST(DialogBuilder, TabLeavesAMultiLineEditAndEnterStaysInIt) {
    TemplateDialog d(sample(), {}, nullptr);
    // run() blocks until the dialog ends, so the steps are handed over beforehand as an observer
    // that gets the running dialog. It has to end the dialog, or run() would not return.
    set_dialog_observer([](TemplateDialog &dlg) {
        QWidget *edit = dlg.control(110);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(dlg.text(110), QStringLiteral("\n")) << "Tab is not typed into the text";
        EXPECT_NE(dlg.focusWidget(), edit);
        EXPECT_FALSE(dlg.ended()) << "Enter in a multi-line edit does not press Ok";
        dlg.end(IDCANCEL);
    });
    EXPECT_EQ(d.run(), IDCANCEL);
    // The observer is set outside any dialog object, so it is cleared here to keep it from acting
    // on dialogs of later tests.
    set_dialog_observer(nullptr);
}

TEST(DialogBuilder, EnterEscapeAndEndGiveTheResult) {
    // Without a procedure, Ok and Cancel end the dialog with their ids.
    {
        TemplateDialog d(sample(), {}, nullptr);
        // The key goes to the dialog itself, not to an edit, so the default button takes it.
        set_dialog_observer([](TemplateDialog &dlg) { QTest::keyClick(&dlg, Qt::Key_Return); });
        EXPECT_EQ(d.run(), IDOK);
    }
    {
        TemplateDialog d(sample(), {}, nullptr);
        set_dialog_observer([](TemplateDialog &dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); });
        EXPECT_EQ(d.run(), IDCANCEL);
    }
    // A procedure that refuses Cancel keeps the dialog open; end() decides.
    {
        int cancels = 0;
        DialogProc proc;
        // init leaves a mark in field 101 that the Ok branch reads back. The result 7 therefore
        // also proves that init ran before the commands.
        proc.init = [](TemplateDialog &dlg) { dlg.set_text(101, QStringLiteral("init")); };
        // Returning true without calling end() is what refuses Cancel. Other notifications, such
        // as the EN_CHANGE from init's set_text, return false and are left to the dialog.
        proc.command = [&](TemplateDialog &dlg, int id, int) {
            if (id == IDCANCEL) {
                ++cancels;
                return true;
            }
            if (id == IDOK)
                dlg.end(dlg.text(101) == QStringLiteral("init") ? 7 : 0);
            return id == IDOK;
        };
        TemplateDialog d(sample(), proc, nullptr);
        // Cancel is pressed first: had it closed the dialog, run() would give IDCANCEL instead of
        // 7.
        set_dialog_observer([](TemplateDialog &dlg) {
            dlg.press(IDCANCEL);
            dlg.press(IDOK);
        });
        EXPECT_EQ(d.run(), 7);
        EXPECT_EQ(cancels, 1);
    }
    set_dialog_observer(nullptr);
}

// Qt does not support exceptions passing through its event loop, so one thrown in the command
// callback has to reach the caller from run() itself, with the dialog already hidden.
TEST(DialogBuilder, ExceptionFromTheProcedureLeavesTheDialogAndIsThrownAgain) {
    DialogProc proc;
    proc.command = [](TemplateDialog &, int id, int) -> bool {
        if (id == IDOK)
            throw std::runtime_error("engine unwind");
        return false;
    };
    TemplateDialog d(sample(), proc, nullptr);
    set_dialog_observer([](TemplateDialog &dlg) { dlg.press(IDOK); });
    EXPECT_THROW(d.run(), std::runtime_error);
    EXPECT_FALSE(d.isVisible());
    set_dialog_observer(nullptr);
}

}  // namespace
}  // namespace tess::platform::qt
