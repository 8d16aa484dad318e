// The output job on its headless destinations: a PDF file chosen by the
// profile's device entry, and the clipboard.  Pages, headings, the page
// range, CURPAGE, cells and their widths.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/output/output_job.h"
#include "app/shell/engine_scopes.h"
#include "platform/platform.h"
#include "platform/qt/mdi_frame.h"
#include "support/fixtures.h"
#include "support/printing.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {
namespace {

using app::OutputJob;
using app::OutputOptions;

// CURPAGE as the heading finds it, or -1 when there is no such variable.
double page_variable(app::AppState &app) {
    app::LockedEnvironment env(app.parser_env);
    const int16_t index = DBPARSERSEEKVAR(env.get(), "CURPAGE");
    if (index < 0)
        return -1;
    char buffer[16] = {};
    // The call reports the length of the value, so a variable that holds something other than a
    // double gives -2. That keeps it apart from an absent one (-1), and neither can pass for a
    // page number.
    if (DBPARSERGETVAR(env.get(), index, buffer, sizeof buffer) != int16_t(sizeof(double)))
        return -2;
    double d;
    // Copied rather than read through a cast pointer, since a char buffer has no guaranteed
    // alignment for a double.
    std::memcpy(&d, buffer, sizeof d);
    return d;
}

// Points the profile at one whose device entry prints to path, for the
// life of the object.
class OutputJobTest : public ::testing::Test {
protected:
    // The order of these members matters, as they are built from top to bottom: pdf needs dir,
    // profile needs pdf, and the program starts with the profile already in place. They go in
    // reverse, so the program ends before its profile and folder do.
    TempDir dir;
    std::string pdf = dir.file("out.pdf");
    PdfProfile profile{pdf};
    ProgramDriver p;
    std::vector<double> headings;  // CURPAGE at each heading

    OutputOptions options(bool clipboard) {
        OutputOptions o;
        o.clipboard = clipboard;
        o.title = "Two pages";
        // The job calls this back at the start of a page. Reading CURPAGE before anything is drawn
        // shows that the variable is already set when a heading runs. The lambda holds the fixture
        // by pointer, so the options must not outlive the test.
        o.heading = [this](OutputJob &job) {
            headings.push_back(page_variable(p.app()));
            app::FontSpec f;
            app::realize_font(job, f, nullptr);
            app::text_cell(job, f, 'L', "Heading " + std::to_string(app::page_number(job)), -1, 0);
            // Two line heights leave a blank line under the heading on paper; on the clipboard
            // this is still one line end.
            app::advance(job, f.line_height * 2, true);
        };
        return o;
    }

    // Two pages: two cells on a line, a centred and a right-aligned cell,
    // and a page broken by eject.
    static void print_two_pages(OutputJob &job) {
        app::FontSpec font;
        app::realize_font(job, font, nullptr);
        // The column width is worked out from char_width, which realize_font fills in, so the font
        // has to be realized first.
        font.column_width = int16_t(font.char_width * 10);
        app::text_cell(job, font, 'L', "Alpha", 0, 0);
        // The second cell begins where the first ended. With no advance between them both stay on
        // one line, which the clipboard shows as "\tAlpha\tBeta\r\n".
        font.left = int16_t(app::current_x(job));
        app::text_cell(job, font, 'R', "Beta", 0, 0);
        app::advance(job, font.line_height, true);
        // Back to the left edge, or the centred cell, as wide as the page, would start after
        // Alpha.
        font.left = 0;
        app::text_cell(job, font, 'C', "Centred", app::printable_width(job), 0);
        app::advance(job, font.line_height, true);
        app::eject(job);
        app::text_cell(job, font, 'L', "Gamma", -1, 0);
        app::advance(job, font.line_height, true);
        app::release_font(font);
    }
};

TEST_F(OutputJobTest, TwoPagesToThePdfFileTheProfileNames) {
    OutputJob *job = app::open_output(p.app(), options(false));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(app::current_output(), job);
    EXPECT_TRUE(p.app().output_active);
    print_two_pages(*job);
    EXPECT_EQ(app::page_number(*job), 2);
    EXPECT_FALSE(app::close_output(job));
    EXPECT_EQ(app::current_output(), nullptr);
    EXPECT_FALSE(p.app().output_active);

    EXPECT_EQ(headings, (std::vector<double>{1, 2}));
    EXPECT_EQ(page_variable(p.app()), -1) << "CURPAGE is deleted at close";

    ASSERT_TRUE(QFile::exists(QString::fromStdString(pdf))) << pdf;
    EXPECT_TRUE(QString::fromStdString(tool_output("pdfinfo", {QString::fromStdString(pdf)}))
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    // pdftotext puts a form feed after each page, so the text before the first one is page 1 and
    // the rest, feed included, begins with page 2. Gamma absent from the first part shows that
    // eject broke the page.
    const std::string text = tool_output("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    const size_t feed = text.find('\f');
    ASSERT_NE(feed, std::string::npos);
    const std::string page1 = text.substr(0, feed), page2 = text.substr(feed);
    EXPECT_NE(page1.find("Heading 1"), std::string::npos);
    EXPECT_NE(page1.find("Alpha"), std::string::npos);
    EXPECT_NE(page1.find("Beta"), std::string::npos);
    EXPECT_NE(page1.find("Centred"), std::string::npos);
    EXPECT_EQ(page1.find("Gamma"), std::string::npos);
    EXPECT_NE(page2.find("Heading 2"), std::string::npos);
    EXPECT_NE(page2.find("Gamma"), std::string::npos);
}

TEST_F(OutputJobTest, TheStatusLineSaysWhereThePdfWentAndTheActiveWindowComesBack) {
    QMdiArea *mdi = p.app().frame->mdi();
    QMdiSubWindow *first = mdi->addSubWindow(new QWidget);
    QMdiSubWindow *second = mdi->addSubWindow(new QWidget);
    first->show();
    second->show();
    // This is the window active when the job opens. The test activates the other one just before
    // the close, so second can come back only if the job noted it earlier.
    mdi->setActiveSubWindow(second);
    OutputJob *job = app::open_output(p.app(), options(false));
    ASSERT_NE(job, nullptr);
    print_two_pages(*job);
    // The job's windows take the focus; the user's window is given back.
    mdi->setActiveSubWindow(first);
    app::close_output(job);
    EXPECT_EQ(mdi->activeSubWindow(), second);
    EXPECT_EQ(p.status_text(), QStringLiteral("Printed to ") + QString::fromStdString(pdf));
}

TEST_F(OutputJobTest, TheClipboardGetsATabBeforeEachCellAndCrLfPerLine) {
    OutputJob *job = app::open_output(p.app(), options(true));
    ASSERT_NE(job, nullptr);
    print_two_pages(*job);
    app::rule(*job, 0, 0, 100, 100, {});  // not part of the text
    app::close_output(job);
    // Alignment adds no padding here, and the page break leaves no mark: "Centred\r\n" is followed
    // directly by the second heading.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "\tHeading 1\r\n\tAlpha\tBeta\r\n\tCentred\r\n\tHeading 2\r\n\tGamma\r\n");
    EXPECT_EQ(headings, (std::vector<double>{1, 2}));
}

TEST_F(OutputJobTest, RangeFromTwoToThreeOfFivePages) {
    OutputOptions o = options(true);
    o.page_range = 'F';
    o.from_page = 2;
    o.to_page = 3;
    OutputJob *job = app::open_output(p.app(), o);
    ASSERT_NE(job, nullptr);
    app::FontSpec font;
    app::realize_font(*job, font, nullptr);
    // The loop would go on to page 5, so a stop at page 4 has to come from the job itself. Page 1
    // is still laid out and its heading runs, which is why headings begins with 1 although the
    // clipboard text begins with page 2.
    for (int page = 1; page <= 5 && !app::output_aborted(*job); ++page) {
        app::text_cell(*job, font, 'L', "Body " + std::to_string(page), -1, 0);
        app::advance(*job, font.line_height, true);
        app::eject(*job);
    }
    // Page 4 is started, finds itself past the range and stops the output.
    EXPECT_TRUE(app::output_aborted(*job));
    EXPECT_EQ(app::page_number(*job), 4);
    app::close_output(job);
    EXPECT_EQ(headings, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "\tHeading 2\r\n\tBody 2\r\n\tHeading 3\r\n\tBody 3\r\n");
}

TEST_F(OutputJobTest, ARowTallerThanThePageGoesOnANewPageAfterItsHeading) {
    OutputJob *job = app::open_output(p.app(), options(true));
    ASSERT_NE(job, nullptr);
    app::FontSpec font;
    app::realize_font(*job, font, nullptr);
    app::text_cell(*job, font, 'L', "Short", -1, 0);
    app::advance(*job, font.line_height, true);
    // Twice the printable height fits on no page, so breaking until the row fits would not end.
    // The row gets one new page and is placed there under the heading; the cell after it goes to
    // page 3.
    const int tall = app::printable_height(*job) * 2;
    EXPECT_EQ(app::text_cell(*job, font, 'L', "Tall", -1, tall), tall);
    EXPECT_EQ(app::page_number(*job), 2);
    app::advance(*job, tall, true);
    app::text_cell(*job, font, 'L', "After", -1, 0);
    EXPECT_EQ(app::page_number(*job), 3);
    app::advance(*job, font.line_height, true);
    app::close_output(job);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "\tHeading 1\r\n\tShort\r\n\tHeading 2\r\n\tTall\r\n\tHeading 3\r\n\tAfter\r\n");
}

TEST_F(OutputJobTest, CellWidthsMarginsAndTheRightEdge) {
    OutputJob *job = app::open_output(p.app(), options(true));
    ASSERT_NE(job, nullptr);
    const int width = app::printable_width(*job), height = app::printable_height(*job);
    // The first and third margins come off the width (100 + 300 = 400), the second and fourth off
    // the height (200 + 400 = 600).
    app::set_margins(*job, 100, 200, 300, 400);
    EXPECT_EQ(app::printable_width(*job), width - 400);
    EXPECT_EQ(app::printable_height(*job), height - 600);
    app::set_right_edge(*job, 1000);
    EXPECT_EQ(app::printable_width(*job), 1000);

    app::FontSpec font;
    app::realize_font(*job, font, nullptr);
    ASSERT_GT(font.char_width, 0);
    ASSERT_GT(font.line_height, 0);
    font.column_width = 777;
    font.left = 50;
    app::text_cell(*job, font, 'L', "x", 0, 0);
    EXPECT_EQ(app::current_x(*job), 50 + 777) << "width 0 is the column width";
    // Width -1: the cell is the text plus one character, and x ends after the text.
    app::text_cell(*job, font, 'L', "", -1, 0);
    // font.left is still 50, so this cell starts there again and not at 827; empty text adds
    // nothing to x.
    EXPECT_EQ(app::current_x(*job), 50);
    EXPECT_EQ(app::text_cell(*job, font, 'L', "x", 10, 0), font.line_height) << "row height 0 is the line height";

    // A font without face takes its parent's.
    app::FontSpec parent;
    parent.face.set("DejaVu Serif");
    parent.point_size = 24;
    app::realize_font(*job, parent, nullptr);
    app::FontSpec child;
    app::realize_font(*job, child, &parent);
    EXPECT_EQ(child.line_height, parent.line_height);
    EXPECT_GT(child.line_height, font.line_height);
    // The result tells whether there was a font to release, so a second call on the same spec
    // gives false.
    EXPECT_TRUE(app::release_font(child));
    EXPECT_FALSE(app::release_font(child));
    app::release_font(parent);
    app::release_font(font);
    app::close_output(job);
}

TEST_F(OutputJobTest, RecoveryClosesTheJobsAndEndsAPreviewsWait) {
    // A job that is not waiting is closed at once, with its CURPAGE.
    OutputJob *job = app::open_output(p.app(), options(true));
    ASSERT_NE(job, nullptr);
    // The job is now known in two places, as the current output and as the script's; recovery has
    // to clear both.
    app::set_script_output(job);
    print_two_pages(*job);
    ASSERT_TRUE(p.app().parts.release_output);
    p.app().parts.release_output(p.app());
    EXPECT_EQ(app::current_output(), nullptr);
    EXPECT_EQ(app::script_output(), nullptr);
    EXPECT_FALSE(p.app().output_active);
    EXPECT_EQ(page_variable(p.app()), -1);

    // A preview waiting on its page is in use below the wait: the wait
    // ends as Cancel, and the owner closes the job.
    OutputOptions o = options(false);
    o.preview = true;
    job = app::open_output(p.app(), o);
    ASSERT_NE(job, nullptr);
    // Queued before printing because print_two_pages does not return while the preview waits. The
    // timer fires from the event loop of that wait, so the release arrives while the job is still
    // in use further up the stack.
    QTimer::singleShot(0, [this] { p.app().parts.release_output(p.app()); });
    print_two_pages(*job);
    EXPECT_TRUE(app::output_aborted(*job));
    EXPECT_EQ(app::page_number(*job), 2) << "the second page is not laid out";
    // The first job left 1 and 2 in headings, so a last entry of 1 comes from the preview: page 2
    // was counted, but its heading did not run.
    EXPECT_EQ(headings.back(), 1);
    EXPECT_FALSE(app::close_output(job));
    EXPECT_EQ(app::current_output(), nullptr);
}

TEST(OutputPrinterChoice, WhenThePrinterIsAPdfFile) {
    using app::DeviceEntry;
    const std::string fallback = "/home/u/tessary-output.pdf";
    struct Case {
        std::optional<DeviceEntry> entry;
        bool installed;
        std::optional<std::string> pdf;
    } cases[] = {
        {DeviceEntry{"Office", "PDF", "/tmp/a.pdf"}, true, "/tmp/a.pdf"},
        {DeviceEntry{"Office", "pdf", "LPT1:"}, true, fallback},
        {DeviceEntry{"Office", "HPPCL", "/tmp/B.PDF"}, true, "/tmp/B.PDF"},
        {DeviceEntry{"Office", "HPPCL", "LPT1:"}, true, std::nullopt},
        {DeviceEntry{"Office", "HPPCL", "LPT1:"}, false, fallback},
        {std::nullopt, true, std::nullopt},
        {std::nullopt, false, fallback},
    };
    // A port naming a .pdf file wins whatever the driver, with its spelling kept ("/tmp/B.PDF"). A
    // PDF driver on another port gives the fallback. Otherwise the installed flag decides: no PDF
    // when a printer is there, the fallback when none is, and the same holds without an entry.
    for (const Case &c : cases)
        EXPECT_EQ(app::pdf_target(c.entry, c.installed, fallback), c.pdf)
            << (c.entry ? c.entry->driver + "," + c.entry->port : "no entry");
}

}  // namespace
}  // namespace tess::test
