// The zoom editor on the expression fields of the program's dialogs, and
// the Expression Constructor it opens.
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include "app/dialogs/expression_constructor.h"
#include "app/dialogs/zoom_editor.h"
#include "app/shell/commands.h"
#include "app/shell/file_dialogs.h"
#include "platform/qt/string_table.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {
namespace {

using platform::qt::TemplateDialog;

// The status line is expected to show this while the constructor is open, and the program's usual
// prompt once the dialogs are gone.
const QString kZoomHint = QStringLiteral("Press <F5> or Right Mouse Button in edit fields to Zoom In");

app::DatabaseEntry database(const char *alias) {
    app::DatabaseEntry db;
    db.alias.set(alias);
    return db;
}

// F5 and the right mouse button in the Preface field: Cancel leaves the
// field as it was, OK writes the edited text back.
TEST(ZoomEditor, OpensTheConstructorOnTheFieldsText) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().env.databases.push_back(database("CUSTOMER"));
    p.app().env.preface = "CUSTOMER->AMOUNT > 100";
    QString seen;
    // Makes the handler for one visit to the constructor. It notes the text the constructor was
    // opened with before overwriting it, then leaves by the button given. The answer and the
    // button are copied into the handler, because it runs long after this call has returned; the
    // noted text is shared by reference so that the outer handler can check it.
    auto constructor = [&](const QString &answer, int button) {
        return [&seen, &p, answer, button](TemplateDialog &d) {
            EXPECT_EQ(d.name(), QStringLiteral("CONSTRUCTOR"));
            seen = d.text(app::kConstructorExpression);
            EXPECT_EQ(p.status_text(), kZoomHint);
            d.set_text(app::kConstructorExpression, answer);
            d.press(button);
        };
    };
    // Handlers are used up in the order in which dialogs open: first the Preface dialog, then
    // three constructors opened from inside it. Each key press or click returns only after its
    // constructor has closed, so the checks can follow directly.
    p.on_dialogs({[&](TemplateDialog &d) {
                      QWidget *field = d.control(app::kPrefaceText);
                      QTest::keyClick(field, Qt::Key_F5);
                      EXPECT_EQ(seen, QStringLiteral("CUSTOMER->AMOUNT > 100"));
                      EXPECT_EQ(d.text(app::kPrefaceText), QStringLiteral("CUSTOMER->AMOUNT > 100"));
                      // The second visit leaves by OK, so its answer replaces the field's text.
                      // The first answer, "changed", was cancelled and must not show up.
                      QTest::keyClick(field, Qt::Key_F5);
                      EXPECT_EQ(d.text(app::kPrefaceText), QStringLiteral("RECCOUNT() > 0"));
                      // The right mouse button in the Wrap-up field, empty.
                      QTest::mouseClick(d.control(app::kWrapupText), Qt::RightButton);
                      EXPECT_EQ(seen, QString());
                      EXPECT_EQ(d.text(app::kWrapupText), QString());
                      d.press(platform::qt::IDOK);
                  },
                  constructor(QStringLiteral("changed"), platform::qt::IDCANCEL),
                  constructor(QStringLiteral("RECCOUNT() > 0"), platform::qt::IDOK),
                  constructor(QStringLiteral("other"), platform::qt::IDCANCEL)});
    p.send(app::kCmdPreface);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
    // One Preface dialog and three constructors.
    EXPECT_EQ(p.dialogs_seen().size(), 4u);
    EXPECT_EQ(p.app().env.preface, app::TextWord("RECCOUNT() > 0"));
    // The Wrap-up field was left empty, and the environment then holds no wrap-up text at all
    // rather than an empty one.
    EXPECT_FALSE(p.app().env.wrapup.has_value());
    // The status line is back from both dialogs.
    EXPECT_EQ(p.status_text(), QStringLiteral("Use mouse or press ALT and the underlined character"));
}

// A multi-line field takes the mouse on its viewport; outside a dialog the
// frame's guard runs the constructor.
TEST(ZoomEditor, MultiLineFieldZoomsFromItsViewport) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    QPlainTextEdit field;
    field.setPlainText(QStringLiteral("{LOCAL(A);\nA := 1}"));
    app::install_zoom_editor(p.app(), &field);
    // A second installation must have no effect. Otherwise one click could open two constructors,
    // which the counts of seen and unexpected dialogs below would show.
    app::install_zoom_editor(p.app(), &field);  // once only
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.text(app::kConstructorExpression), QStringLiteral("{LOCAL(A);\nA := 1}"));
        d.set_text(app::kConstructorExpression, QStringLiteral("2 * 3"));
        d.press(platform::qt::IDOK);
    }});
    // A QPlainTextEdit is a scroll area, and mouse events reach its viewport rather than the
    // widget itself, so the click has to be aimed there.
    QTest::mouseClick(field.viewport(), Qt::RightButton);
    EXPECT_EQ(field.toPlainText(), QStringLiteral("2 * 3"));
    EXPECT_EQ(p.dialogs_seen().size(), 1u);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
    // Other keys are the field's own.
    QTest::keyClick(&field, Qt::Key_A);
    EXPECT_EQ(p.dialogs_seen().size(), 1u);
}

// Reads the names out of the source of the language's own table, so a built-in added there is
// demanded of the constructor as well. A file that cannot be opened gives an empty list, which the
// caller's count of 106 turns into a failure.
QStringList builtin_names() {
    QFile f(QStringLiteral(TESS_SOURCE_DIR "/language/builtin_table.cpp"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList names;
    static const QRegularExpression entry(QString::fromLatin1("\\{\"([A-Z]+)\", "));
    for (auto it = entry.globalMatch(QString::fromLatin1(f.readAll())); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

TEST(ExpressionConstructor, ListsEveryEntryOfTheStringsWithItsHelp) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    const QStringList entries = app::constructor_entries();
    ASSERT_FALSE(entries.isEmpty());
    // Entries are numbered strings in one unbroken run: the list starts at the first number and
    // ends just before the first number without a string. A gap in the numbers would cut the list
    // short.
    EXPECT_EQ(entries.front(), platform::qt::load_string(app::kFirstConstructorEntry));
    EXPECT_FALSE(platform::qt::has_string(app::kFirstConstructorEntry + int(entries.size())));
    for (int i = 0; i < entries.size(); ++i) {
        // The help of entry i is the string at the first help number plus i, so both runs must
        // keep the same order and length.
        EXPECT_FALSE(platform::qt::load_string(app::kFirstConstructorHelp + i).isEmpty()) << entries[i].toStdString();
        if (i > 0) {
            // Strictly ascending with case ignored, which also rules out the same entry twice.
            EXPECT_LT(entries[i - 1].compare(entries[i], Qt::CaseInsensitive), 0) << entries[i].toStdString();
        }
    }
    // Every built-in of the language, and the keywords.
    const QStringList names = builtin_names();
    EXPECT_EQ(names.size(), 106);
    QStringList expected = names;
    expected << QStringLiteral("IF") << QStringLiteral("WHILE") << QStringLiteral("FOR") << QStringLiteral("LOCAL")
             << QStringLiteral("PARAMETERS") << QStringLiteral("BREAK") << QStringLiteral("CONTINUE")
             << QStringLiteral("RETURN") << QStringLiteral("YES") << QStringLiteral("POPEN");
    for (const QString &name : expected) {
        // A name counts as listed when an entry begins with it and no letter or digit follows.
        // "IF(cond) then [ELSE else]" answers for IF, but a longer word that merely starts with IF
        // would not. The size is compared first so that the index stays inside the entry.
        const bool listed = std::any_of(entries.begin(), entries.end(), [&](const QString &e) {
            return e.startsWith(name) && (e.size() == name.size() || !e[name.size()].isLetterOrNumber());
        });
        EXPECT_TRUE(listed) << name.toStdString();
    }
}

TEST(ExpressionConstructor, AliasesHelpTextsAndInsertion) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().env.databases.push_back(database("CUSTOMER"));
    p.app().env.databases.push_back(database("ORDERS"));
    const QStringList entries = app::constructor_entries();
    const QString substr = QStringLiteral("SUBSTR(c, start [, count])");
    // The position in the list is kept because it is also the offset of the entry's help string.
    const int at = int(entries.indexOf(substr));
    ASSERT_GE(at, 0);
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Expression Constructor"));
        EXPECT_EQ(list_items(d, app::kConstructorAliases), (QStringList{"CUSTOMER", "ORDERS"}));
        EXPECT_EQ(list_items(d, app::kConstructorEntries), entries);
        EXPECT_EQ(d.text(app::kConstructorExpression), QStringLiteral("1 + "));
        // The help of the entry chosen, read only.
        ASSERT_TRUE(choose_item(d, app::kConstructorEntries, substr));
        EXPECT_EQ(d.text(app::kConstructorHelp), platform::qt::load_string(app::kFirstConstructorHelp + at));
        EXPECT_TRUE(d.text(app::kConstructorHelp).startsWith(QStringLiteral("Part of c")));
        auto *help = qobject_cast<QPlainTextEdit *>(d.control(app::kConstructorHelp));
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isReadOnly());
        // A double click puts the name into the expression where the
        // cursor is; an alias goes in with its arrow.
        auto *expression = qobject_cast<QPlainTextEdit *>(d.control(app::kConstructorExpression));
        ASSERT_NE(expression, nullptr);
        // Insertion happens at the cursor, so it is moved behind "1 + " first. The two double
        // clicks then add "SUBSTR(" and "ORDERS->" one after the other.
        expression->moveCursor(QTextCursor::End);
        ASSERT_TRUE(double_click_item(d, app::kConstructorEntries, substr));
        ASSERT_TRUE(double_click_item(d, app::kConstructorAliases, QStringLiteral("ORDERS")));
        EXPECT_EQ(d.text(app::kConstructorExpression), QStringLiteral("1 + SUBSTR(ORDERS->"));
        // The structure of the chosen database: not built yet, and said so.
        EXPECT_TRUE(d.is_enabled(app::kConstructorViewStructure));
        // The message box this raises takes the answer queued below, before the constructor is
        // run. The dialog itself must stay open afterwards.
        d.press(app::kConstructorViewStructure);
        EXPECT_FALSE(d.ended());
        d.press(platform::qt::IDOK);
    }});
    p.answer({TESS_IDOK});
    QString text = QStringLiteral("1 + ");
    // 1 reports OK and the edited text is written back through the last argument; the cancelled
    // run below returns 0 and leaves the text as it was.
    EXPECT_EQ(app::run_expression_constructor(p.app(), nullptr, text), 1);
    EXPECT_EQ(text, QStringLiteral("1 + SUBSTR(ORDERS->"));
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("Sorry! This option is not implemented yet"));

    // Nothing chosen: View Structure is grayed.
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_FALSE(d.is_enabled(app::kConstructorViewStructure));
        d.press(platform::qt::IDCANCEL);
    }});
    EXPECT_EQ(app::run_expression_constructor(p.app(), nullptr, text), 0);
    EXPECT_EQ(text, QStringLiteral("1 + SUBSTR(ORDERS->"));
}

TEST(ExpressionConstructor, WhatADoubleClickInserts) {
    // A function goes in up to and including its opening parenthesis, a dotted operator or
    // constant with a space on either side. Entries with neither form, such as CONTINUE or the
    // list of signs, insert nothing.
    const std::pair<const char *, const char *> cases[] = {
        {"SUBSTR(c, start [, count])", "SUBSTR("},
        {"IF(cond) then [ELSE else]", "IF("},
        {"DATE()", "DATE("},
        {".AND.", " .AND. "},
        {".T.", " .T. "},
        {"CONTINUE", ""},
        {"+ - * / % ^", ""},
        {"{statement; ...}", ""},
        {"alias->field", ""},
        {"", ""},
    };
    for (const auto &[entry, inserted] : cases)
        EXPECT_EQ(app::constructor_insertion(QString::fromLatin1(entry)), QString::fromLatin1(inserted)) << entry;
}

}  // namespace
}  // namespace tess::test
