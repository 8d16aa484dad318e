// The program's functions of the expression language, called from
// expressions compiled and run in the program's parser environment: the
// host function table, user functions of the environment (recursion
// included) and plug-in libraries named in the profile.
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/browse/browse_window.h"
#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/functions_dialog.h"
#include "app/run/run_expression.h"
#include "app/scripting/browse_keys.h"
#include "app/scripting/function_ids.h"
#include "app/scripting/host_functions.h"
#include "app/shell/commands.h"
#include "app/shell/engine_scopes.h"
#include "app/userdialogs/dialog_runtime.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/window_styles.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "support/script_value.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {
namespace {

using app::FunctionId;
using app::FunctionKind;

// Builds a function as the environment stores it, with the source text only. The compiled code
// stays empty, so the first call has to compile it. The count is given by hand and must agree with
// the PARAMETERS in the text, since calls are matched by name and count.
app::FunctionRecord user_function(const char *name, int argc, const char *text) {
    app::FunctionRecord f;
    f.name.set(name);
    f.argument_count = uint16_t(argc);
    f.text.text = text;
    return f;
}

// Gives each control the same size and the common child, visible and tab stop styles; the caller
// adds the style bits of its class. Ids and positions are narrowed to 16 bits, so the tests keep
// to small numbers.
app::ControlRecord control(platform::qt::ControlClass cls, int id, int x, int y, uint32_t style) {
    app::ControlRecord c;
    c.control_class = static_cast<uint8_t>(cls);
    c.id = int16_t(id);
    c.x = int16_t(x);
    c.y = int16_t(y);
    c.width = 40;
    c.height = 12;
    c.style = platform::qt::WS_CHILD | platform::qt::WS_VISIBLE | platform::qt::WS_TABSTOP | style;
    return c;
}

// A dialog with an edit (100), a check box (101), OK and Cancel.
app::DialogRecord controls_dialog(const char *name) {
    using platform::qt::ControlClass;
    // The order of the push_back calls is relied on: the edit control is controls[0], which a
    // later test changes by index to give it a value expression.
    app::DialogRecord d;
    d.name.set(name);
    d.title.set(name);
    d.style = platform::qt::WS_POPUP | platform::qt::WS_CAPTION;
    d.width = 160;
    d.height = 60;
    d.controls.push_back(control(ControlClass::Edit, 100, 4, 4, platform::qt::ES_AUTOHSCROLL));
    app::ControlRecord check = control(ControlClass::Button, 101, 4, 20, platform::qt::BS_AUTOCHECKBOX);
    check.content = "Paid";
    d.controls.push_back(check);
    app::ControlRecord ok = control(ControlClass::Button, platform::qt::IDOK, 4, 40, platform::qt::BS_DEFPUSHBUTTON);
    ok.content = "OK";
    d.controls.push_back(ok);
    app::ControlRecord cancel =
        control(ControlClass::Button, platform::qt::IDCANCEL, 60, 40, platform::qt::BS_PUSHBUTTON);
    cancel.content = "Cancel";
    d.controls.push_back(cancel);
    return d;
}

// Both texts must be in the same box, not spread over two. With b left out the second condition
// holds for any box, because a string contains the empty string, and only a is looked for.
bool some_box_says(const ProgramDriver &p, const QString &a, const QString &b = {}) {
    for (const auto &box : p.boxes())
        if (box.text.contains(a) && box.text.contains(b))
            return true;
    return false;
}

TEST(FunctionIds, EncodeAndDecode) {
    struct Case {
        FunctionId id;
        int16_t encoded;
    };
    // The low byte is the function's number and the high byte tells the kind: 0 for the host, 1
    // for user functions, and 2 plus the library's index for plug-ins. Library 3 with function 255
    // gives (2 + 3) * 256 + 255 = 0x05FF. Index 125 gives the high byte 0x7F, the last that keeps
    // a signed 16-bit value positive.
    const Case cases[] = {
        {{FunctionKind::host, 0, 0}, 0x0000},     {{FunctionKind::host, 0, 39}, 39},
        {{FunctionKind::user, 0, 0}, 0x0100},     {{FunctionKind::user, 0, 255}, 0x01FF},
        {{FunctionKind::plugin, 0, 7}, 0x0207},   {{FunctionKind::plugin, 3, 255}, 0x05FF},
        {{FunctionKind::plugin, 125, 1}, 0x7F01},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(app::encode_function_id(c.id), c.encoded) << c.encoded;
        EXPECT_EQ(app::decode_function_id(uint16_t(c.encoded)), c.id) << c.encoded;
    }
    // Parts that do not fit the encoding name no function.
    EXPECT_FALSE(app::encode_function_id({FunctionKind::user, 0, 256}));
    // Index 126 would need the high byte 0x80 and make the 16-bit value negative, so encoding
    // yields nothing for it. The same goes for a number above 255 or below 0, which would spill
    // out of the low byte.
    EXPECT_FALSE(app::encode_function_id({FunctionKind::plugin, 126, 0}));
    EXPECT_FALSE(app::encode_function_id({FunctionKind::host, 0, -1}));
}

TEST(HostFunctionTable, RowsFoundByNameAndCountIgnoringCase) {
    const auto table = app::host_function_table();
    // The row index is also the number that find_host_function returns, and the encoding carries
    // it in the low byte. Adding, removing or moving a row therefore shifts the numbers checked
    // here.
    ASSERT_EQ(table.size(), 40u);
    // Every row is reachable: no earlier row of the same name and count
    // hides it.
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(app::find_host_function(table[i].name, table[i].argc), int(i)) << table[i].name;
    // One name may have several rows that differ in the count of arguments: BUTTON is row 5 with
    // one argument and row 6 with two. With three there is no such row, and the answer is -1, as
    // for an unknown name.
    EXPECT_EQ(app::find_host_function("button", 1), 5);
    EXPECT_EQ(app::find_host_function("Button", 2), 6);
    EXPECT_EQ(app::find_host_function("STATUS", 1), 15);
    EXPECT_EQ(app::find_host_function("SETPY", 1), 39);
    EXPECT_EQ(app::find_host_function("BUTTON", 3), -1);
    EXPECT_EQ(app::find_host_function("NOSUCH", 1), -1);
}

TEST(HostFunctions, MessageBoxesStatusEraseConvert) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // Answers are used up in the order in which the boxes appear: OK for ERROR, Yes for the first
    // YES, No for the second.
    p.answer({TESS_IDOK, TESS_IDYES, TESS_IDNO});
    Value v = run(p, "ERROR(\"Disk is full\")");
    ASSERT_TRUE(v.ran);
    EXPECT_EQ(v.type, 'C');
    EXPECT_TRUE(v.bytes.empty());
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("Disk is full"));
    EXPECT_EQ(p.boxes()[0].icon, QStringLiteral("information"));

    v = run(p, "YES(\"Continue?\")");
    ASSERT_TRUE(v.ran);
    EXPECT_EQ(v.type, 'L');
    EXPECT_EQ(v.bytes.substr(0, 1), "T");
    // The No answer makes YES false, so IIF yields its third argument, 2. This shows that the
    // logical result can be used inside a larger expression and not only as a final value.
    v = run(p, "IIF(YES(\"Again?\"), 1, 2)");
    ASSERT_TRUE(v.ran);
    EXPECT_EQ(v.number(), 2);
    ASSERT_EQ(p.boxes().size(), 3u);
    EXPECT_EQ(p.boxes()[2].text, QStringLiteral("Again?"));
    EXPECT_EQ(p.boxes()[2].icon, QStringLiteral("question"));

    v = run(p, "STATUS(\"Posting invoices\")");
    ASSERT_TRUE(v.ran);
    EXPECT_EQ(p.status_text(), QStringLiteral("Posting invoices"));

    // The file is created empty and closed before it is erased. The same expression runs twice:
    // the first run removes the file and yields true, the second finds nothing to remove and
    // yields false, without an error that would stop the expression.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gone.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const std::string erase = "ERASE(\"" + file.toStdString() + "\")";
    EXPECT_EQ(run(p, erase).bytes.substr(0, 1), "T");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(run(p, erase).bytes.substr(0, 1), "F");
    EXPECT_EQ(run(p, "ERASE(\"\")").bytes.substr(0, 1), "F");

    struct Case {
        const char *text;
        double value;
    };
    // CONVERT turns a number into a text of two bytes, low byte first, and such a text back into a
    // signed number. 513 is 2 * 256 + 1, so it becomes the bytes 1 and 2 and returns as 513; -2
    // survives because the 16 bits are read back with their sign. "AB" gives 65 + 66 * 256 =
    // 16961, and the single byte of "A" counts as the low one.
    const Case numbers[] = {
        {"CONVERT(CONVERT(513))", 513},     {"CONVERT(CONVERT(-2))", -2}, {"CONVERT(\"A\")", 65},
        {"CONVERT(\"AB\")", 65 + 66 * 256}, {"LEN(CONVERT(7))", 2},
    };
    for (const Case &c : numbers) {
        v = run(p, c.text);
        ASSERT_TRUE(v.ran) << c.text;
        EXPECT_EQ(v.number(), c.value) << c.text;
    }
    // A logical value is neither of the two kinds CONVERT translates. The call still succeeds and
    // yields an empty text.
    v = run(p, "CONVERT(.T.)");
    ASSERT_TRUE(v.ran);
    EXPECT_EQ(v.type, 'C');
    EXPECT_TRUE(v.bytes.empty());
    // A number where a text is required is the type error.
    EXPECT_FALSE(run(p, "STATUS(5)").ran);
    EXPECT_EQ(p.unexpected_boxes(), 1);  // the engine's report of that error
}

TEST(HostFunctions, ControlsOfTheOpenUserDialog) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().env.dialogs.push_back(controls_dialog("HOST"));
    // Without an open dialog the control functions change nothing.
    EXPECT_EQ(run(p, "BUTTON(101)").number(), 0);
    EXPECT_TRUE(run(p, "WRITE(100, \"x\")").ran);

    // The expressions run inside the callback, while the dialog is open, because the control
    // functions act on the running dialog. The same functions called before it opened had nothing
    // to act on.
    p.on_dialogs({[&](platform::qt::TemplateDialog &d) {
        struct Read {
            const char *write;
            const char *read;
            char type;
            std::string bytes;
        };
        // Each row writes a value into the edit control and reads it back as the type named by the
        // letter. An empty letter and a lower-case m both read as text. Text that is no date reads
        // as eight blanks, and text that is no number reads as 0, which STR prints in four columns
        // with one decimal as " 0.0".
        const Read reads[] = {
            {"WRITE(100, \"abc\")", "READ(100, \"C\")", 'C', "abc"},
            {"WRITE(100, \"abc\")", "READ(100, \"\")", 'C', "abc"},
            {"WRITE(100, \"abc\")", "READ(100, \"m\")", 'C', "abc"},
            {"WRITE(100, .T.)", "READ(100, \"L\")", 'L', "T"},
            {"WRITE(100, .F.)", "READ(100, \"L\")", 'L', "F"},
            {"WRITE(100, \"xyz\")", "READ(100, \"D\")", 'D', "        "},
            {"WRITE(100, CTOD(\"03/15/1998\"))", "DTOS(READ(100, \"D\"))", 'C', "19980315"},
            {"WRITE(100, \"42.50\")", "STR(READ(100, \"N\"), 6, 2)", 'C', " 42.50"},
            {"WRITE(100, \"none\")", "STR(READ(100, \"R\"), 4, 1)", 'C', " 0.0"},
        };
        // The write and the read are two separate runs, so the value has to pass through the
        // control itself. Each row overwrites the control's text, so a row does not depend on the
        // one above it.
        for (const Read &r : reads) {
            ASSERT_TRUE(run(p, r.write).ran) << r.write;
            const Value v = run(p, r.read);
            ASSERT_TRUE(v.ran) << r.write << " " << r.read;
            EXPECT_EQ(v.type, r.type) << r.write << " " << r.read;
            // For a logical value only the first byte is compared, the T or F; the rest of the
            // returned bytes is not looked at. Other types must match in full length, blanks
            // included.
            EXPECT_EQ(v.type == 'L' ? v.bytes.substr(0, 1) : v.bytes, r.bytes) << r.write << " " << r.read;
        }
        EXPECT_TRUE(run(p, "WRITE(100, .T.)").ran);
        EXPECT_EQ(d.text(100), QStringLiteral("TRUE "));

        // The form with two arguments sets the check box and the form with one reads it. The first
        // call yields 0 although the box is set to 1 afterwards, so its result must not be taken
        // for the new state.
        EXPECT_EQ(run(p, "BUTTON(101, 1)").number(), 0);
        EXPECT_EQ(d.check(101), 1);
        EXPECT_EQ(run(p, "BUTTON(101)").number(), 1);
        EXPECT_TRUE(run(p, "PROTECT(100, .T.)").ran);
        EXPECT_FALSE(d.is_enabled(100));
        EXPECT_TRUE(run(p, "PROTECT(100, .F.)").ran);
        EXPECT_TRUE(d.is_enabled(100));
        // Ending the dialog with true makes run_dialog return 1 below, the same result as pressing
        // OK.
        EXPECT_TRUE(run(p, "ENDDIALOG(.T.)").ran);
    }});
    EXPECT_EQ(app::run_dialog(p.app(), nullptr, "HOST", 0), 1);
    EXPECT_EQ(p.unexpected_dialogs(), 0);

    // DIALOG runs a user dialog by name: true for OK.
    p.on_dialogs({[](platform::qt::TemplateDialog &d) { d.press(platform::qt::IDCANCEL); },
                  [](platform::qt::TemplateDialog &d) { d.press(platform::qt::IDOK); }});
    EXPECT_EQ(run(p, "DIALOG(\"host\")").bytes.substr(0, 1), "F");
    EXPECT_EQ(run(p, "DIALOG(\"HOST\")").bytes.substr(0, 1), "T");
    EXPECT_EQ(run(p, "DIALOG(\"\")").bytes.substr(0, 1), "F");
    // The empty name opened nothing, so the count is the dialog of run_dialog and the two opened
    // by DIALOG.
    EXPECT_EQ(p.dialogs_seen().size(), 3u);  // the first run included
}

TEST(HostFunctions, InitControlsFillsTheRunningDialogAgain) {
    using platform::qt::ControlClass;
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // Variables assigned in one run stay in the parser environment for the next ones. That is how
    // the dialog's expressions can read SHOWN and MAYOPEN, and how the callback can change them
    // while the dialog is open.
    ASSERT_TRUE(run(p, "{SHOWN := \"first\"; MAYOPEN := .T.}").ran);
    app::DialogRecord d = controls_dialog("INIT");
    // The edit control takes its content from an expression instead of fixed text, so filling the
    // controls again evaluates SHOWN anew.
    d.controls[0].value_is_expression = 1;
    d.controls[0].value_from.text = "SHOWN";
    app::ControlRecord list = control(ControlClass::ListBox, 102, 60, 4, platform::qt::WS_BORDER);
    list.content = "North,South";
    d.controls.push_back(list);
    d.on_entry.text = "MAYOPEN";
    p.app().env.dialogs.push_back(d);
    // Without a dialog it does nothing.
    EXPECT_TRUE(run(p, "INITCONTROLS()").ran);

    p.on_dialogs({[&](platform::qt::TemplateDialog &dlg) {
        EXPECT_EQ(dlg.text(100), QStringLiteral("first"));
        // The typed text differs from both values of SHOWN. If the controls were not filled again,
        // the check below would find "typed", and if an old value had been kept it would find
        // "first".
        dlg.set_text(100, QStringLiteral("typed"));
        ASSERT_TRUE(run(p, "SHOWN := \"second\"").ran);
        EXPECT_TRUE(run(p, "INITCONTROLS()").ran);
        EXPECT_EQ(dlg.text(100), QStringLiteral("second"));
        // The list's items are there once, not added again.
        EXPECT_EQ(list_items(dlg, 102), (QStringList{QStringLiteral("North"), QStringLiteral("South")}));
        EXPECT_FALSE(dlg.ended());
        // An on-entry expression that now yields false ends the dialog.
        ASSERT_TRUE(run(p, "MAYOPEN := .F.").ran);
        EXPECT_TRUE(run(p, "INITCONTROLS()").ran);
        EXPECT_TRUE(dlg.ended());
    }});
    EXPECT_EQ(app::run_dialog(p.app(), nullptr, "INIT", 0), 0);

    // Called while the controls are being filled, it does not fill them
    // again without end.
    p.app().env.dialogs[0].on_entry.text = "{INITCONTROLS(); MAYOPEN := .T.}";
    // The code belongs to the earlier text. It is cleared together with the change of text, so
    // that the new expression is compiled instead of the old code being used.
    p.app().env.dialogs[0].on_entry.code.clear();
    p.on_dialogs({[](platform::qt::TemplateDialog &dlg) { dlg.press(platform::qt::IDOK); }});
    EXPECT_EQ(app::run_dialog(p.app(), nullptr, "INIT", 0), 1);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

TEST(HostFunctions, DialogAndEndDialogHonourTheRunningDialog) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().env.dialogs.push_back(controls_dialog("OUTER"));
    p.app().env.dialogs.push_back(controls_dialog("INNER"));
    std::vector<QWidget *> owners;
    // Used for both openings of INNER. It records the parent before the dialog closes, because the
    // owner is what the test compares afterwards, once the dialogs are gone.
    const auto inner = [&](platform::qt::TemplateDialog &d) {
        owners.push_back(d.parentWidget());
        d.press(platform::qt::IDOK);
    };
    QWidget *outer_window = nullptr;
    // The callbacks nest: OUTER's runs first and, from within it, the two DIALOG calls each use up
    // one of the inner callbacks. OUTER has been ended but its callback has not returned yet when
    // the second INNER opens.
    p.on_dialogs({[&](platform::qt::TemplateDialog &d) {
                      outer_window = &d;
                      EXPECT_EQ(run(p, "DIALOG(\"INNER\")").bytes.substr(0, 1), "T");
                      // Ended, the outer dialog is no longer running: a
                      // second ENDDIALOG changes nothing, and a dialog
                      // opened now belongs to the frame.
                      EXPECT_TRUE(run(p, "ENDDIALOG(.T.)").ran);
                      EXPECT_TRUE(run(p, "ENDDIALOG(.F.)").ran);
                      EXPECT_EQ(run(p, "DIALOG(\"INNER\")").bytes.substr(0, 1), "T");
                  },
                  inner, inner});
    // The result is 1 from the first ENDDIALOG; the later call with false came after the dialog
    // had ended and did not replace it.
    EXPECT_EQ(app::run_dialog(p.app(), nullptr, "OUTER", 0), 1);
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0], outer_window);
    EXPECT_EQ(owners[1], static_cast<QWidget *>(p.app().frame));
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

TEST(HostFunctions, TotalsAndReportsOfUnknownNamesRunNothing) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // Their arguments are taken: the value around them is the right one,
    // and nothing is said about a name the environment does not have.
    Value v = run(p, "{REPORT(\"SALES\"); TOTAL(\"SALES\"); 7}");
    ASSERT_TRUE(v.ran);
    EXPECT_EQ(v.number(), 7);
    EXPECT_TRUE(p.boxes().empty());
}

TEST(UserFunctions, CalledByNameAndCountRecursively) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    auto &functions = p.app().env.functions;
    // IIF evaluates both branches, so the recursion stops only with the
    // IF construct.
    functions.push_back(user_function("Fact", 1, "{PARAMETERS(N); IF(N < 2) 1 ELSE N * FACT(N - 1)}"));
    functions.push_back(user_function("SQUARE", 1, "{PARAMETERS(X); X * X}"));
    functions.push_back(user_function("ANSWER", 0, "42"));
    // The function was stored as Fact and calls itself as FACT, while this expression says fact,
    // so the lookup has to ignore case in both places.
    Value v = run(p, "fact(5)");
    ASSERT_TRUE(v.ran);
    EXPECT_EQ(v.number(), 120);
    EXPECT_FALSE(functions[0].text.code.empty());  // compiled on first use, kept
    // Runs on the code kept from the first call. 10! is 3628800, and SQUARE(4) adds 16, so two
    // user functions share one expression.
    EXPECT_EQ(run(p, "FACT(10) + SQUARE(4)").number(), 3628800 + 16);
    EXPECT_EQ(run(p, "SQUARE(ANSWER()) - 1").number(), 42 * 42 - 1);
    // The count must match: ANSWER with an argument is no function.
    EXPECT_FALSE(run(p, "ANSWER(1)").ran);
}

TEST(UserFunctions, RecursionWithoutEndIsTheFullStackError) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // The same factorial with IIF in place of the IF construct. IIF evaluates N * FACT(N - 1) even
    // when N < 2, so the calls go on with 0, -1 and so forth and stop only when the stack is full.
    p.app().env.functions.push_back(user_function("FACT", 1, "{PARAMETERS(N); IIF(N < 2, 1, N * FACT(N - 1))}"));
    // The error report needs an answer, and its text must contain 514. The simple sum afterwards
    // shows that the stack and the locks were put back, since a leftover from the deep recursion
    // would disturb the next evaluation.
    p.answer({TESS_IDOK});
    EXPECT_FALSE(run(p, "FACT(5)").ran);
    EXPECT_TRUE(some_box_says(p, QStringLiteral("514")));
    // The environment is whole afterwards.
    EXPECT_EQ(run(p, "2 + 3").number(), 5);
}

TEST(UserFunctions, HideBuiltinsOfTheSameNameAndCountOnly) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    auto &functions = p.app().env.functions;
    // The three replacements differ in what they hide: len/1 takes the place of the language's own
    // function, STATUS/1 that of a host function, and LEN/2 adds a count which the built-in does
    // not have. Their constant results cannot be mistaken for the real ones.
    functions.push_back(user_function("len", 1, "{PARAMETERS(S); 99}"));
    functions.push_back(user_function("STATUS", 1, "{PARAMETERS(S); 5}"));
    functions.push_back(user_function("LEN", 2, "{PARAMETERS(A, B); -1}"));
    EXPECT_EQ(run(p, "LEN(\"abc\")").number(), 99);
    EXPECT_EQ(run(p, "STATUS(\"x\")").number(), 5);  // before the program's own table
    // Called again from its compiled slot, the constant it returns is whole.
    EXPECT_EQ(run(p, "STATUS(\"y\") + LEN(\"z\")").number(), 5 + 99);
    // Removes len/1 only. The one-argument call falls back to the built-in and yields 3 for "abc",
    // while LEN with two arguments still finds the user function, since name and count are matched
    // together. The next lookup must see the changed list at once.
    functions.erase(functions.begin());
    EXPECT_EQ(run(p, "LEN(\"abc\")").number(), 3);
    EXPECT_EQ(run(p, "LEN(\"abc\", 1)").number(), -1);
}

TEST(UserFunctions, TextThatDoesNotCompileLeavesTheStackSound) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // Two broken texts, one with an argument and one without: in the first the value 7 is already
    // on the stack when the compilation fails and has to be removed, in the second there is
    // nothing to take away.
    p.app().env.functions.push_back(user_function("BROKEN", 1, "{PARAMETERS(X); X +}"));
    p.app().env.functions.push_back(user_function("BROKEN", 0, "(1 +"));
    p.answer({TESS_IDOK, TESS_IDOK});
    // The arguments are taken and the call stands for an empty text.
    for (const char *text : {"LEN(BROKEN(7))", "LEN(BROKEN())"}) {
        const Value v = run(p, text);
        ASSERT_TRUE(v.ran) << text;
        // LEN of the empty text is 0. If the argument 7 had been left on the stack, LEN would meet
        // a number, or a value too many would remain.
        EXPECT_EQ(v.number(), 0) << text;
    }
    EXPECT_GE(p.boxes().size(), 1u);  // the compiler's report
}

TEST(UserFunctions, RunFunctionListsRunnableOnesAndRunsTheChosen) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    auto &functions = p.app().env.functions;
    functions.push_back(user_function("POST", 0, "STATUS(\"posted\")"));
    functions.push_back(user_function("SQUARE", 1, "{PARAMETERS(X); X * X}"));
    functions.push_back(user_function("BAD", 0, "1 / \"x\""));
    // POST and BAD are marked, SQUARE is not, so the list is expected to hold entries 0 and 2 in
    // the order of the environment. The chosen line must therefore be traced back to the right
    // function although line numbers and indexes differ.
    functions[0].runnable = 1;
    functions[2].runnable = 1;
    QStringList listed;
    // Makes a callback that notes the whole list and then chooses one entry. The returned function
    // refers to the local listed, so it may be used only within this test; the name is a string
    // literal and is kept as a pointer.
    const auto choose = [&](const char *name) {
        return [&listed, name](platform::qt::TemplateDialog &d) {
            listed = list_items(d, app::kSelectFunctionList);
            ASSERT_TRUE(choose_item(d, app::kSelectFunctionList, QString::fromLatin1(name)));
            d.press(platform::qt::IDOK);
        };
    };
    p.on_dialogs({choose("POST")});
    p.answer({TESS_IDOK});
    p.send(223);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("POST"), QStringLiteral("BAD")}));
    EXPECT_EQ(p.status_text(), QStringLiteral("posted"));
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("Function POST was executed successfully."));
    // A run that fails shows the engine's report and no success.
    p.on_dialogs({choose("BAD")});
    // Dividing by a text is a type error, raised only when the function runs. Two answers are
    // queued, and the check asks for at least one more box than before instead of fixing the exact
    // number.
    p.answer({TESS_IDOK, TESS_IDOK});
    p.send(223);
    EXPECT_GE(p.boxes().size(), 2u);
    EXPECT_FALSE(some_box_says(p, QStringLiteral("BAD was executed")));
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

// Each test gets a program of its own and sets libraries after start-up, so the list is not taken
// from the profile. The assertion in SetUp keeps a test from running on a program that did not
// start.
class PluginLibraries : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(p.started()); }
    ProgramDriver p;
};

TEST_F(PluginLibraries, SamplePluginFunctionsRun) {
    p.app().libraries = {TESS_SAMPLE_PLUGIN};
    // Uses the plug-in's result inside a sum: 21 doubled is 42, plus 1 is 43. The value must
    // therefore be a proper number on the parser's stack, as from any other function.
    Value v = run(p, "TWICE(21) + 1");
    ASSERT_TRUE(v.ran);
    EXPECT_EQ(v.number(), 43);
    v = run(p, "GREETING()");
    ASSERT_TRUE(v.ran);
    EXPECT_EQ(v.bytes, "hello from a plug-in");
    // A non-zero return is raised as that error.
    p.answer({TESS_IDOK});
    EXPECT_FALSE(run(p, "FAIL()").ran);
    EXPECT_EQ(p.boxes().size(), 1u);
    // Names the library does not have go on to the program's table.
    p.answer({TESS_IDOK});
    // The library is still in the list, but ERROR is not one of its functions. The lookup must go
    // on past the plug-ins to the host table instead of ending with an unknown name.
    EXPECT_TRUE(run(p, "ERROR(\"x\")").ran);
}

TEST_F(PluginLibraries, BrokenLibrariesAreNamedAndSkipped) {
    QTemporaryDir dir;
    const QString text_file = dir.filePath(QStringLiteral("notes.so"));
    QFile f(text_file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a shared library\n");
    f.close();
    const std::string missing = dir.filePath(QStringLiteral("missing.so")).toStdString();
    // The working library stands last on purpose, so the lookup has to get past three failures: a
    // file that does not exist, a file that is not a library, and a library that loads but lacks
    // the contract.
    p.app().libraries = {missing, text_file.toStdString(), TESS_NO_CONTRACT_PLUGIN, TESS_SAMPLE_PLUGIN};
    // Five answers for both lookups together: three boxes at the first and two at the second, when
    // the two failed loads are tried again.
    p.answer({TESS_IDOK, TESS_IDOK, TESS_IDOK, TESS_IDOK, TESS_IDOK});
    // The working library behind them still answers.
    Value v = run(p, "TWICE(4)");
    ASSERT_TRUE(v.ran);
    EXPECT_EQ(v.number(), 8);
    ASSERT_EQ(p.boxes().size(), 3u);
    EXPECT_TRUE(some_box_says(p, QStringLiteral("Error loading library"), QString::fromStdString(missing)));
    EXPECT_TRUE(some_box_says(p, QStringLiteral("Error loading library"), text_file));
    EXPECT_TRUE(some_box_says(p, QStringLiteral("not a Tessary plug-in"), QStringLiteral(TESS_NO_CONTRACT_PLUGIN)));
    // A failed load is tried again at the next lookup; the library without
    // the contract stays loaded and is not named again.
    v = run(p, "TWICE(5)");
    EXPECT_EQ(v.number(), 10);
    // Three boxes from before plus one each for the missing file and the text file. A count of 6
    // would mean that the library without the contract was named again.
    EXPECT_EQ(p.boxes().size(), 5u);
    EXPECT_EQ(p.unexpected_boxes(), 0);
}

// --- The Functions dialog ----------------------------------------------

TEST(FunctionsDialog, SetReplacesByNameAndCountIgnoringCaseElseInsertsBeforeTheSelection) {
    using app::FunctionOutcome;
    // The fields are name, text, count and runnable mark, in that order. A stored value of -1
    // means that nothing was stored, and lines shows each function as its name, a slash and its
    // count.
    struct Case {
        const char *what;
        int selected;
        app::FunctionFields fields;
        FunctionOutcome outcome;
        int stored;
        std::vector<std::string> lines;  // the list afterwards
    };
    // Forty letters, more than a name can hold; 31 of them are kept. The last case expects the
    // name to be cut and stored, not refused.
    const std::string long_name(40, 'L');
    const Case cases[] = {
        {"appended without a selection",
         -1,
         {"NEW", "1", 0, false},
         FunctionOutcome::Stored,
         2,
         {"SQUARE/1", "ANSWER/0", "NEW/0"}},
        {"inserted before the selected line",
         1,
         {" NEW ", "1", 0, false},
         FunctionOutcome::Stored,
         1,
         {"SQUARE/1", "NEW/0", "ANSWER/0"}},
        {"the empty line after the list appends",
         2,
         {"NEW", "1", 0, false},
         FunctionOutcome::Stored,
         2,
         {"SQUARE/1", "ANSWER/0", "NEW/0"}},
        {"same name ignoring case, same count: replaced",
         1,
         {"square", "{PARAMETERS(Y); Y}", 1, false},
         FunctionOutcome::Stored,
         0,
         {"square/1", "ANSWER/0"}},
        {"same name, other count: a new function",
         -1,
         {"Square", "2", 0, false},
         FunctionOutcome::Stored,
         2,
         {"SQUARE/1", "ANSWER/0", "Square/0"}},
        {"a blank name does nothing", 0, {"   ", "1", 0, false}, FunctionOutcome::NoName, -1, {"SQUARE/1", "ANSWER/0"}},
        {"an empty expression is refused",
         0,
         {"NEW", "  ", 0, false},
         FunctionOutcome::NoText,
         -1,
         {"SQUARE/1", "ANSWER/0"}},
        {"a long name is cut",
         -1,
         {long_name, "1", 0, false},
         FunctionOutcome::Stored,
         2,
         {"SQUARE/1", "ANSWER/0", std::string(31, 'L') + "/0"}},
    };
    // The list is made anew for each case, because function_set changes it in place.
    for (const Case &c : cases) {
        app::FunctionList list{user_function("SQUARE", 1, "{PARAMETERS(X); X * X}"), user_function("ANSWER", 0, "42")};
        // Stands for code compiled from the old text. When the entry is replaced this code must
        // go, or calls would still run the former function; the empty code is checked below for
        // each stored case.
        list[0].text.code = {1, 2, 3};  // code compiled earlier
        const app::FunctionStore s = app::function_set(list, c.selected, c.fields);
        EXPECT_EQ(s.outcome, c.outcome) << c.what;
        EXPECT_EQ(s.stored, c.stored) << c.what;
        std::vector<std::string> lines;
        for (const app::FunctionRecord &f : list)
            lines.push_back(app::function_line(f));
        EXPECT_EQ(lines, c.lines) << c.what;
        if (c.outcome == FunctionOutcome::Stored) {
            EXPECT_EQ(list[size_t(s.stored)].text.text, c.fields.text) << c.what;
            EXPECT_TRUE(list[size_t(s.stored)].text.code.empty()) << c.what;
        }
    }
    // Runnable only without arguments.
    app::FunctionList list;
    // The mark is asked for in both calls. It is dropped for TWICE, which takes one argument, and
    // kept for POST, which takes none: a function started from the list has nobody to supply its
    // arguments.
    app::function_set(list, -1, {"TWICE", "{PARAMETERS(X); X * 2}", 1, true});
    app::function_set(list, -1, {"POST", "1", 0, true});
    EXPECT_EQ(list[0].runnable, 0);
    EXPECT_EQ(list[1].runnable, 1);
}

TEST(FunctionsDialog, ArgumentCountComesFromParametersQuietly) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    struct Case {
        const char *text;
        int count;
    };
    // The count comes from compiling the text, not from the number of calls in it. The last two
    // texts fail to compile, at the unknown NOTYET and at the missing operand, yet PARAMETERS was
    // read before that, so 1 and 3 are still reported.
    const Case cases[] = {
        {"{PARAMETERS(X); X * X}", 1},
        {"{PARAMETERS(A, B); A * B}", 2},
        {"42", 0},
        // A text that does not compile declares what came before the error:
        // a recursive function calls itself before it is defined.
        {"{PARAMETERS(N); IF(N < 2) 1 ELSE N * NOTYET(N - 1)}", 1},
        {"{PARAMETERS(A, B, C); A +", 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::count_parameters(p.app(), c.text), c.count) << c.text;
    // The compile errors were not shown, and the environment is sound.
    EXPECT_TRUE(p.boxes().empty());
    // The engine's error messages must be on again after the count; left off, later errors in the
    // user's expressions would go unreported. The sum then shows that the failed compilations left
    // nothing on the stack.
    EXPECT_EQ(DBGETDLL(p.app().engine, TESS_SET_SHOW_ERRORS), 1);
    EXPECT_EQ(run(p, "2 + 3").number(), 5);
}

// The dialog's fields typed and Set pressed.
void define(platform::qt::TemplateDialog &d, const char *name, const char *text, bool runnable = false) {
    // Only the name, the text and the mark are filled in. The argument count is not typed; the
    // dialog works it out from the text when Set is pressed.
    d.set_text(app::kFunctionName, QString::fromLatin1(name));
    d.set_text(app::kFunctionText, QString::fromLatin1(text));
    d.set_check(app::kFunctionRunnable, runnable ? 1 : 0);
    d.press(app::kFunctionSet);
}

TEST(FunctionsDialog, DefinesFunctionsThatExpressionsAndRunFunctionFind) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // An existing function makes the list start with one line and the empty one after it, and
    // gives the Clear step below something to remove.
    p.app().env.functions.push_back(user_function("OLD", 0, "1"));
    p.app().env.databases.emplace_back();  // the menu's rules need a database
    p.on_dialogs({[&](platform::qt::TemplateDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Functions"));
        EXPECT_EQ(list_items(d, app::kFunctionList), (QStringList{QStringLiteral("OLD/0"), QString()}));
        define(d, "SQUARE", "{PARAMETERS(X); X * X}", true);
        // Counted, stored without the runnable mark, and the empty line
        // after it selected for the next one.
        EXPECT_EQ(list_items(d, app::kFunctionList),
                  (QStringList{QStringLiteral("OLD/0"), QStringLiteral("SQUARE/1"), QString()}));
        EXPECT_EQ(d.selection(app::kFunctionList), 2);
        EXPECT_TRUE(d.text(app::kFunctionName).isEmpty());
        // Choosing a line loads its function into the fields. The runnable box is found unticked
        // and disabled, because the count of 1 rules it out, although it was ticked when Set was
        // pressed.
        ASSERT_TRUE(choose_item(d, app::kFunctionList, QStringLiteral("SQUARE/1")));
        EXPECT_EQ(d.text(app::kFunctionCount), QStringLiteral("1"));
        EXPECT_EQ(d.check(app::kFunctionRunnable), 0);
        EXPECT_FALSE(d.is_enabled(app::kFunctionRunnable));
        // The same name in other letters with the same count replaces it.
        define(d, "square", "{PARAMETERS(Y); Y * Y * Y}");
        EXPECT_EQ(list_items(d, app::kFunctionList),
                  (QStringList{QStringLiteral("OLD/0"), QStringLiteral("square/1"), QString()}));
        // OLD must be selected first, since Clear acts on the selected line. The run of OLD()
        // after the dialog then fails, which shows that the removal reached the environment.
        ASSERT_TRUE(choose_item(d, app::kFunctionList, QStringLiteral("OLD/0")));
        d.press(app::kFunctionClear);
        // An empty expression is refused and the dialog stays open.
        define(d, "POST", "");
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(d.focus_id(), app::kFunctionText);
        // OK stores the fields first.
        d.set_text(app::kFunctionText, QStringLiteral("STATUS(\"posted\")"));
        d.set_check(app::kFunctionRunnable, 1);
        d.press(platform::qt::IDOK);
    }});
    // The answer is queued before the command is sent, because the box for the empty expression
    // appears while the dialog is still running inside send.
    p.answer({TESS_IDOK});
    p.send(app::kCmdFunction);
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("Invalid Information"));
    EXPECT_TRUE(p.app().dirty);
    const auto &functions = p.app().env.functions;
    ASSERT_EQ(functions.size(), 2u);
    // The cube 4 * 4 * 4 = 64 shows that the second definition is in force; the first would have
    // given 16. The two functions left are square and POST.
    EXPECT_EQ(run(p, "SQUARE(4)").number(), 64);
    EXPECT_FALSE(run(p, "OLD()").ran);

    // Run Function lists the runnable function only, not the one with an
    // argument, whose box was ticked in vain.
    QStringList listed;
    p.on_dialogs({[&](platform::qt::TemplateDialog &d) {
        listed = list_items(d, app::kSelectFunctionList);
        d.press(platform::qt::IDOK);
    }});
    // Only the flag is set, with no real run behind it: it satisfies the menu rule so that the
    // command is let through. It is put back right after, so that the rest of the test and the
    // shutdown do not take the environment for a running one.
    p.app().running = 1;  // Run Function is a command of a running environment
    p.answer({TESS_IDOK});
    p.send(app::kCmdRunFunction);
    p.app().running = 0;
    EXPECT_EQ(listed, QStringList{QStringLiteral("POST")});
    EXPECT_EQ(p.status_text(), QStringLiteral("posted"));
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

TEST(FunctionsDialog, CancelLeavesTheListAsItWas) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().env.functions.push_back(user_function("KEEP", 0, "1"));
    p.app().env.databases.emplace_back();
    // Replaces one function and adds another, each confirmed with Set, so the changes had been
    // accepted inside the dialog. Cancel must drop them all the same: the environment keeps KEEP
    // with its old text and is not marked as changed.
    p.on_dialogs({[](platform::qt::TemplateDialog &d) {
        define(d, "KEEP", "2");
        define(d, "MORE", "3");
        d.press(platform::qt::IDCANCEL);
    }});
    p.send(app::kCmdFunction);
    ASSERT_EQ(p.app().env.functions.size(), 1u);
    EXPECT_EQ(p.app().env.functions[0].text.text, std::string("1"));
    EXPECT_FALSE(p.app().dirty);
}

// --- SENDKEY on a running environment's browse window ---------------------

class SendKey : public ::testing::Test {
protected:
    static constexpr int kRecords = 300;  // more than a window shows
    void SetUp() override {
        // The current directory may no longer exist if an earlier test removed it. The form with
        // an error code reports this instead of throwing, and the temporary directory then serves
        // as the place to go back to.
        std::error_code gone;
        saved_ = std::filesystem::current_path(gone);
        if (gone)
            saved_ = std::filesystem::temp_directory_path();
        // The database entry names its table as plain CUST.DBF, which is looked for in the current
        // directory. The change of directory must come before the program starts and the run opens
        // the table.
        std::filesystem::current_path(dir.path());
        std::vector<RecordSpec> records;
        // Record n holds the text n in its only field, and the records are written in rising
        // order, so record numbers run from 1 to 300.
        for (int i = 1; i <= kRecords; ++i)
            records.push_back({{std::to_string(i)}});
        write_table(dir.file("CUST.DBF"), {{"ID", 'C', 4}}, records);
        p = std::make_unique<ProgramDriver>();
        ASSERT_TRUE(p->started());
    }
    void TearDown() override {
        // The program is ended first, while its table is still in reach, and the directory is left
        // after that. The TempDir member is destroyed later still, when the process no longer
        // stands in the directory it held.
        p.reset();
        std::filesystem::current_path(saved_);
    }
    void start() {
        app::DatabaseEntry db;
        db.table.set("CUST.DBF");
        db.alias.set("CUST");
        // Marks the entry as the main database of the environment. Running it opens the table and
        // makes the browse window that the tests move about in.
        db.main = 1;
        p->app().env.databases.push_back(db);
        p->send(app::kCmdRun);
        ASSERT_EQ(p->app().running, 1);
        app::BrowseWindow *w = app::browse_window_of(p->app(), 0);
        ASSERT_NE(w, nullptr);
        // SENDKEY acts on the browse window last active, so the window is activated explicitly and
        // the events are pumped. last_browse must be set before any key is sent; the closing call
        // to current then has the rows filled.
        p->app().frame->mdi()->setActiveSubWindow(w->subwindow());
        p->pump();
        ASSERT_TRUE(p->app().last_browse);
        current();
    }
    // The record of the window's current row once it has painted.
    int32_t current() {
        // The rows are filled by painting, so pending events are handled first and the window is
        // then repainted at once. Without this the table of rows could still show the state before
        // the last key.
        p->pump();
        if (app::BrowseWindow *w = app::browse_window_of(p->app(), 0))
            w->repaint_now();
        const app::DatabaseEntry &db = p->app().env.databases[0];
        // current_row is a position in the window and rows translates it into a record number.
        // With no rows filled there is nothing to look up, and -1 is returned, which no record
        // has.
        return db.rows_filled > 0 ? db.rows[size_t(db.current_row)] : -1;
    }
    // Runs the expression and returns the record it led to. SENDKEY yields a text, which is
    // checked for each call; the events pumped in current also deliver keys that were only posted.
    int32_t after(const std::string &text) {
        const Value v = run(*p, text);
        EXPECT_TRUE(v.ran) << text;
        EXPECT_EQ(v.type, 'C') << text;
        return current();
    }

    TempDir dir;
    std::unique_ptr<ProgramDriver> p;

private:
    std::filesystem::path saved_;
};

TEST_F(SendKey, MovesTheBrowseWindowAndOpensItsRecords) {
    // Without a browse window it does nothing.
    EXPECT_TRUE(run(*p, "SENDKEY(2)").ran);
    start();
    EXPECT_EQ(current(), 1);
    // 2 goes to the bottom and 1 to the top; 4 and 3 move one line down and up; 6 and 5 move one
    // page down and up. The records follow as 300, 1, 2, 3 and 2. The size of a page depends on
    // the window, so it is only compared, not fixed.
    EXPECT_EQ(after("SENDKEY(2)"), kRecords);
    EXPECT_EQ(after("SENDKEY(1)"), 1);
    EXPECT_EQ(after("SENDKEY(4)"), 2);
    EXPECT_EQ(after("SENDKEY(4)"), 3);
    EXPECT_EQ(after("SENDKEY(3)"), 2);
    const int32_t page = after("SENDKEY(6)");
    EXPECT_GT(page, 3);
    EXPECT_LT(after("SENDKEY(5)"), page);
    // Top fills the rows from the first record.
    const int32_t row = after("SENDKEY(1)");
    EXPECT_EQ(p->app().env.databases[0].rows[0], 1);
    // Any other number is a key press, posted: it arrives from the loop.
    EXPECT_EQ(after("SENDKEY(40)"), row + 1);  // the down arrow

    // 7 opens the current record, 8 a new one, in the database's dialogs.
    std::vector<std::string> modes;
    // MODE is evaluated while the record dialog is open and yields U for an existing record and N
    // for a new one. Each dialog is then cancelled, so neither changes the table.
    const auto cancel = [&](platform::qt::TemplateDialog &d) {
        modes.push_back(run(*p, "MODE").bytes);
        d.press(platform::qt::IDCANCEL);
    };
    p->on_dialogs({cancel, cancel});
    // The down arrow has left record 2 current. Both dialogs return to that same record, the
    // cancelled new record included.
    EXPECT_EQ(after("SENDKEY(7)"), row + 1);
    EXPECT_EQ(after("SENDKEY(8)"), row + 1);
    EXPECT_EQ(modes, (std::vector<std::string>{"U", "N"}));
    EXPECT_EQ(p->unexpected_dialogs(), 0);
    EXPECT_EQ(p->unexpected_boxes(), 0);
}

TEST(BrowseKeys, RequestsAndVirtualKeyCodes) {
    using app::BrowseRequest;
    // The index in this list is the number given to SENDKEY. 1 to 8 are the named requests; 0 and
    // 9, just outside that range, both stand for a plain key press.
    const BrowseRequest requests[] = {BrowseRequest::key,       BrowseRequest::top,         BrowseRequest::bottom,
                                      BrowseRequest::line_up,   BrowseRequest::line_down,   BrowseRequest::page_up,
                                      BrowseRequest::page_down, BrowseRequest::edit_record, BrowseRequest::new_record,
                                      BrowseRequest::key};
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(app::browse_request(n), requests[n]) << n;
    struct Case {
        int code;
        Qt::Key key;
        char text;
    };
    // Letters and digits have the same code as their character, so 0x41 gives A as key and as
    // text. Keys that type nothing, such as the arrows and function keys, have the text 0, while
    // Return and Space carry a character. A code without a key gives Key_unknown and no text.
    const Case cases[] = {
        {0x28, Qt::Key_Down, 0},    {0x21, Qt::Key_PageUp, 0},  {0x0D, Qt::Key_Return, '\r'}, {0x41, Qt::Key_A, 'A'},
        {0x5A, Qt::Key_Z, 'Z'},     {0x30, Qt::Key_0, '0'},     {0x70, Qt::Key_F1, 0},        {0x7B, Qt::Key_F12, 0},
        {0x20, Qt::Key_Space, ' '}, {0xFF, Qt::Key_unknown, 0},
    };
    for (const Case &c : cases) {
        const app::KeyOfCode k = app::key_of_virtual_code(c.code);
        EXPECT_EQ(k.key, c.key) << c.code;
        EXPECT_EQ(k.text, c.text) << c.code;
    }
}

}  // namespace
}  // namespace tess::test
