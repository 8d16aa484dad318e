// Print Source through the program: the sample environment's listing to
// the clipboard against the listing checked in beside this test, the same
// to a PDF file over several pages, and the section choices and fonts of
// "PRINTSOURCE2" with an environment that has nothing but its home
// directory.
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/listing/print_source.h"
#include "app/shell/commands.h"
#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "run_fixture.h"
#include "support/printing.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using platform::qt::IDOK;
using platform::qt::TemplateDialog;

const fs::path kSamples = fs::path(TESS_SOURCE_DIR) / "samples";
const fs::path kExpected = fs::path(TESS_SOURCE_DIR) / "tests/app/data/print_source_sample.txt";

// Points the profile at one whose device entry prints to a PDF file, for
// the life of the object.
class PrintSource : public RunFixture {
protected:
    std::string pdf = dir.file("source.pdf");
    PdfProfile profile{pdf};

    void run_samples() {
        for (const auto &e : fs::directory_iterator(kSamples))
            if (e.is_regular_file())
                fs::copy_file(e.path(), fs::path(dir.path()) / e.path().filename());
        start({dir.file("SAMPLE.TPR")});
        ASSERT_EQ(app().env.databases.size(), 3u);
    }

    // Print Source with the first dialog worked by step, then OK.
    void print(const std::function<void(TemplateDialog &)> &step) {
        p->on_dialogs({[&](TemplateDialog &d) {
            step(d);
            d.press(IDOK);
        }});
        p->send(app::kCmdPrintSource);
    }

    static std::string clipboard() { return platform::qt::to_ansi(QGuiApplication::clipboard()->text()); }
};

TEST_F(PrintSource, TheSampleEnvironmentToTheClipboardIsTheExpectedListing) {
    run_samples();
    print([&](TemplateDialog &d) {
        EXPECT_EQ(d.text(app::kPrintPrinter).toStdString(), "Tessary PDF on " + pdf);
        d.press(app::kPrintClipboard);
        EXPECT_EQ(d.check(app::kPrintPreview), 0);
    });
    const std::string listing = clipboard();
    std::ifstream in(kExpected, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    ASSERT_FALSE(expected.str().empty()) << kExpected;
    // The listing starts with the page heading, which comes again at the
    // top of every page; where the pages break depends on the printer's
    // fonts, so the headings are compared apart from the listing.
    const std::string heading = "\tTessary Source printing of SAMPLE.TPR\tPage ";
    EXPECT_EQ(listing.substr(0, heading.size() + 3), heading + "1\r\n");
    std::istringstream got_lines(listing), want_lines(expected.str());
    std::string got, want;
    int line = 0, pages = 0;
    while (std::getline(want_lines, want)) {
        ++line;
        do {
            ASSERT_TRUE(std::getline(got_lines, got)) << "the listing ends before line " << line;
        } while (got.rfind(heading, 0) == 0 && ++pages);
        EXPECT_EQ(got, want) << "line " << line;
    }
    EXPECT_GE(pages, 1);
    EXPECT_FALSE(std::getline(got_lines, got)) << "more lines than expected: " << got;
    EXPECT_EQ(p->unexpected_boxes(), 0);
}

TEST_F(PrintSource, ToAPdfFileTheListingRunsOverSeveralPagesEachWithItsHeading) {
    run_samples();
    // Wide top and bottom margins leave few lines to a page.
    print([](TemplateDialog &d) {
        d.press(app::kPrintPreview);  // off
        d.set_text(app::kPrintTop, QStringLiteral("15"));
        d.set_text(app::kPrintBottom, QStringLiteral("15"));
    });
    const std::string text = tool_output("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    ASSERT_FALSE(text.empty());
    std::vector<std::string> pages;
    std::stringstream all(text);
    for (std::string page; std::getline(all, page, '\f');)
        if (page.find_first_not_of(" \n") != std::string::npos)
            pages.push_back(page);
    ASSERT_GE(pages.size(), 2u);
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_NE(pages[i].find("Tessary Source printing of SAMPLE.TPR"), std::string::npos);
        EXPECT_NE(pages[i].find("Page " + std::to_string(i + 1)), std::string::npos);
    }
    EXPECT_NE(pages.front().find("Database Selection"), std::string::npos);
    // The labels go on over the pages.
    int with_columns = 0;
    for (const std::string &page : pages)
        with_columns += page.find("Column Expr.:") != std::string::npos ? 1 : 0;
    EXPECT_GE(with_columns, 2);
}

TEST_F(PrintSource, DefinitionsAreListedWithTheirItemsAndMultiLineTextsUnderTheirFirstLine) {
    start();
    app::Environment &env = app().env;
    env.preface = "x := 1";
    app::DialogRecord dialog;
    dialog.name.set("EDIT");
    dialog.x = 10, dialog.y = 20, dialog.width = 100, dialog.height = 50;
    app::ControlRecord control;
    control.x = 1, control.y = 2, control.width = 30, control.height = 12;
    control.id = 101;
    control.control_class = 0x81;
    control.validation.text = "Len(Trim(NAME)) > 0";
    dialog.controls.push_back(control);
    env.dialogs.push_back(dialog);
    app::TotalDefinition total;
    total.name.set("SALES");
    total.alias.set("ORDERS");
    total.group_column_width = 12;
    app::TotalGroup group;
    group.label.set("cust");
    group.level = 1;
    group.sort = 'D';
    group.font.face.set("Serif");
    group.font.point_size = 9;
    group.font.style = 1 | 4;
    total.groups.push_back(group);
    env.totals.push_back(total);
    app::FunctionRecord function;
    function.name.set("Twice");
    function.argument_count = 1;
    function.text.text = "a := Arg(1)\r\nRETURN a * 2";
    env.functions.push_back(function);
    p->on_dialogs({[&](TemplateDialog &d) {
        d.press(app::kPrintClipboard);
        d.press(IDOK);
    }});
    p->send(app::kCmdPrintSource);
    const std::string listing = clipboard();
    const std::string expected_parts[] = {
        "\tPreface Expr.:\tx := 1\r\n",
        "\tDialog Selection\r\n\r\n\tDialog Name:\tEDIT\r\n\r\n\tDefined at:\t(10,20) - (110,70)\r\n",
        "\tDialog Items\r\n\r\n\tDefined at:\t(1,2) - (31,14)\r\n\tID Number:\t101\r\n\tClass:\tEdit\r\n"
        "\tValidation Expr.:\tLen(Trim(NAME)) > 0\r\n",
        "\tTotal Name:\tSALES\r\n\r\n\tMain Alias To Run:\tORDERS\r\n\tGroup width:\t12\r\n"
        "\t# of printable lines:\t0\r\n",
        "\tLabel:\tcust\r\n\tLevel:\t1\r\n\tIndent:\t0\r\n\tField Width:\t0\r\n\tLines above:\t0\r\n"
        "\tSorting:\tDescending\r\n\tFont Selection\r\n\tFont Name:\tSerif\r\n\tFont Size:\t9\r\n"
        "\tFont Style:\tBold, Underline\r\n",
        "\tFunction Name:\tTwice\r\n\r\n\t# of arguments:\t1\r\n\tExpression:\ta := Arg(1)\r\n\tRETURN a * 2\r\n",
    };
    size_t at = 0;
    for (const std::string &part : expected_parts) {
        const size_t found = listing.find(part, at);
        EXPECT_NE(found, std::string::npos) << part << "\nin\n" << listing;
        if (found != std::string::npos)
            at = found + part.size();
    }
}

TEST_F(PrintSource, SectionsOffLeaveTheHomeDirectoryAndFontsWithoutAFaceAreNotListed) {
    run_samples();
    app().env.home.set("C:\\DATA");
    app().env.databases[0].font_face.set("");
    // With every section off only the heading and the home directory.
    p->on_dialogs({[&](TemplateDialog &d) { d.press(app::kPrintOptions); },
                   [&](TemplateDialog &d) {
                       for (int i = 0; i < 9; ++i)
                           d.set_check(app::kPrintFirstSection + i, 0);
                       d.press(app::kPrintClipboard);
                       d.press(IDOK);
                   }});
    p->send(app::kCmdPrintSource);
    EXPECT_EQ(clipboard(), "\tTessary Source printing of SAMPLE.TPR\tPage 1\r\n\tHome Directory:\tC:\\DATA\r\n\r\n");
    // Databases and fonts on: a database without a face has no font item.
    p->on_dialogs({[&](TemplateDialog &d) { d.press(app::kPrintOptions); },
                   [&](TemplateDialog &d) {
                       d.set_check(app::kPrintFirstSection, 1);      // Databases
                       d.set_check(app::kPrintFirstSection + 3, 1);  // Fonts
                       d.press(IDOK);
                   }});
    p->send(app::kCmdPrintSource);
    const std::string listing = clipboard();
    EXPECT_NE(listing.find("\tDatabase Selection"), std::string::npos);
    EXPECT_EQ(listing.find("\tColumn Definition"), std::string::npos);
    const size_t first = listing.find("\tAlias name:");
    const size_t second = listing.find("\tAlias name:", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(listing.substr(first, second - first).find("Font Selection"), std::string::npos);
}

}  // namespace
}  // namespace tess::test
