// Scripts printing through the printer functions: a two-page document to
// a PDF file (read back with pdftotext -bbox, positions compared), to the
// clipboard, and to the preview (its buttons pressed while it waits); the
// "Printing" dialog's Cancel; POPEN while another job is open.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/dialogs/fonts_create.h"
#include "app/output/output_job.h"
#include "app/output/output_job_state.h"
#include "app/output/output_windows.h"
#include "app/output/printer_functions.h"
#include "app/run/run_expression.h"
#include "app/shell/engine_scopes.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/printing.h"
#include "support/program_driver.h"
#include "support/script_value.h"
#include "tessdb.h"

namespace tess::test {
namespace {

constexpr int kCopies = 1701, kFromTo = 1703, kFromPage = 1704, kToPage = 1705, kPreview = 1707, kClipboard = 1708;

// A word of pdftotext -bbox: its box in points.
struct Word {
    double x_min, y_min, x_max, y_max;
};

// The words of each page by text (the first of a text on its page).
std::vector<std::map<std::string, Word>> words_of(const std::string &pdf) {
    QProcess tool;
    tool.start("pdftotext", {"-bbox", QString::fromStdString(pdf), "-"});
    tool.waitForFinished(30000);
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    std::vector<std::map<std::string, Word>> pages;
    static const QRegularExpression page_re("<page ");
    static const QRegularExpression word_re(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (const QString &page : html.split(page_re).mid(1)) {
        std::map<std::string, Word> words;
        for (auto it = word_re.globalMatch(page); it.hasNext();) {
            const auto m = it.next();
            words.emplace(m.captured(5).toStdString(), Word{m.captured(1).toDouble(), m.captured(2).toDouble(),
                                                            m.captured(3).toDouble(), m.captured(4).toDouble()});
        }
        pages.push_back(words);
    }
    return pages;
}

class OutputScriptTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string pdf = dir.file("script.pdf");
    PdfProfile profile{pdf};
    ProgramDriver p;

    OutputScriptTest() {
        app::print_settings() = {};
        app::FunctionRecord head;
        head.name.set("Head");
        head.text.text = "{PTEXT(0, 'Page'); PSKIP(PFONTHEIGHT() * 2)}";
        p.app().env.functions.push_back(head);
    }
    ~OutputScriptTest() override {
        app::release_output(p.app());
        EXPECT_EQ(p.unexpected_boxes(), 0) << "no script above failed with a report";
    }

    // POPEN with the dialog's settings changed by fill.
    bool popen(const std::string &args, std::function<void(platform::qt::TemplateDialog &)> fill = {}) {
        p.on_dialogs({[fill](platform::qt::TemplateDialog &d) {
            if (fill)
                fill(d);
            d.press(platform::qt::IDOK);
        }});
        return run(p, "POPEN(" + args + ")").is_true();
    }

    // The document: two cells on one line at chosen places, a second line
    // in a font of its own, an eject, one line on page 2.
    void print_document() {
        ASSERT_TRUE(run(p, "PTEXT(1200, 'Left')").ran);
        ASSERT_TRUE(run(p, "PTEXT(PCOL(), 'Next')").ran);
        ASSERT_TRUE(run(p, "PDRAWTEXT(6000, 'Right', 'R', 2400)").ran);
        ASSERT_TRUE(run(p, "PSKIP(PFONTHEIGHT())").ran);
        ASSERT_TRUE(run(p, "PDRAWLINE(0, PLIN(), PWIDTH(), PLIN(), 0, 5)").ran);
        ASSERT_TRUE(run(p, "PTEXT(2400, 'Serif', PCREATEFONT('DejaVu Serif', 24, .T., .F., .F.))").ran);
        ASSERT_TRUE(run(p, "PSKIP(600)").ran);
        ASSERT_TRUE(run(p, "PEJECT()").ran);
        ASSERT_TRUE(run(p, "PTEXT(3600, 'Second')").ran);
        ASSERT_TRUE(run(p, "PSKIP(PFONTHEIGHT())").ran);
    }
};

TEST_F(OutputScriptTest, ATwoPageScriptLandsInThePdfWhereItWasPut) {
    ASSERT_TRUE(popen("'Letters', 'Head', 0"));
    app::OutputJob *job = app::script_output();
    ASSERT_NE(job, nullptr);
    // Where the printable area starts on the sheet, in points.
    const QRect paint = job->printer->pageLayout().paintRectPixels(job->printer->resolution());
    const double dpi = job->printer->resolution();
    const auto points = [dpi](double units) { return units * 72.0 / dpi; };
    const int line = int(run(p, "PFONTHEIGHT()").number());
    ASSERT_GT(line, 0);
    print_document();
    EXPECT_EQ(run(p, "CURPAGE").number(), 2);
    run(p, "PCLOSE()");
    EXPECT_EQ(app::script_output(), nullptr);

    const auto pages = words_of(pdf);
    ASSERT_EQ(pages.size(), 2u);
    const auto &one = pages[0];
    for (const char *w : {"Page", "LeftNext", "Right", "Serif"})
        ASSERT_TRUE(one.count(w)) << w;
    constexpr double kTolerance = 3.0;  // points
    // The heading's "Page" at x 0; the first line two heading lines down.
    EXPECT_NEAR(one.at("Page").x_min, points(paint.left()), kTolerance);
    // The second PTEXT goes on right after the first, on the same line:
    // one word to the reader.
    EXPECT_NEAR(one.at("LeftNext").x_min, points(paint.left() + 1200), kTolerance);
    EXPECT_NEAR(one.at("LeftNext").y_max, points(paint.top() + 3 * line), kTolerance);
    // Right-aligned in the cell 6000 .. 8400.
    EXPECT_NEAR(one.at("Right").x_max, points(paint.left() + 8400), kTolerance);
    EXPECT_GT(one.at("Serif").y_max - one.at("Serif").y_min, one.at("LeftNext").y_max - one.at("LeftNext").y_min);
    EXPECT_NEAR(one.at("Serif").x_min, points(paint.left() + 2400), kTolerance);
    ASSERT_TRUE(pages[1].count("Second"));
    EXPECT_NEAR(pages[1].at("Second").x_min, points(paint.left() + 3600), kTolerance);
    EXPECT_NEAR(pages[1].at("Page").y_max, points(paint.top() + line), kTolerance);

    // The PDF renders: a page of pixels with ink on it.
    QProcess render;
    render.start("pdftoppm", {"-r", "30", "-png", "-f", "1", "-l", "1", QString::fromStdString(pdf),
                              QString::fromStdString(dir.file("page"))});
    ASSERT_TRUE(render.waitForFinished(30000));
    QImage image(QString::fromStdString(dir.file("page-1.png")));
    ASSERT_FALSE(image.isNull());
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);
}

TEST_F(OutputScriptTest, TheSameScriptToTheClipboard) {
    ASSERT_TRUE(popen("'Letters', 'Head', 0", [](auto &d) { d.press(kClipboard); }));
    print_document();
    run(p, "PCLOSE()");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "\tPage\r\n\tLeft\tNext\tRight\r\n\tSerif\r\n\tPage\r\n\tSecond\r\n");
}

TEST_F(OutputScriptTest, ThePreviewShowsPageOneThenNextShowsPageTwo) {
    ASSERT_TRUE(popen("'Letters', 'Head', 0", [](auto &d) { d.press(kPreview); }));
    app::OutputJob *job = app::script_output();
    ASSERT_NE(job, nullptr);
    std::vector<std::vector<QString>> seen;  // the texts of each page the preview waited on
    std::vector<bool> zoomed;
    // While the preview waits on a page: note its texts, zoom once on the
    // first page, then press Next.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!job->waiting)
            return;
        std::vector<QString> texts;
        for (const app::PageItem &item : job->page.items)
            if (item.kind == app::PageItem::Text)
                texts.push_back(item.text);
        seen.push_back(texts);
        const auto buttons = app::preview_window(*job)->findChildren<QPushButton *>();
        for (QPushButton *b : buttons)
            if (seen.size() == 1 && b->text() == "Zoom")
                b->click();
        zoomed.push_back(app::preview_zoomed(*job));
        for (QPushButton *b : buttons)
            if (b->text() == "Next")
                b->click();
    });
    poll.start(5);
    print_document();
    EXPECT_TRUE(p.app().output_active);
    run(p, "PCLOSE()");
    poll.stop();
    EXPECT_FALSE(p.app().output_active);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(zoomed, (std::vector<bool>{true, true})) << "zoom stays on for the next page";
    EXPECT_EQ(seen[0], (std::vector<QString>{"Page", "Left", "Next", "Right", "Serif"}));
    EXPECT_EQ(seen[1], (std::vector<QString>{"Page", "Second"}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf))) << "a preview prints nothing";
}

TEST_F(OutputScriptTest, CancelInThePrintingDialogStopsALongJob) {
    ASSERT_TRUE(popen("'Long', '', 0"));
    app::OutputJob *job = app::script_output();
    ASSERT_NE(job, nullptr);
    ASSERT_NE(job->printing_dialog, nullptr);
    auto *dialog = static_cast<platform::qt::TemplateDialog *>(job->printing_dialog.data());
    EXPECT_EQ(dialog->text(100), "Long");
    QTimer::singleShot(200, [dialog] { dialog->press(platform::qt::IDCANCEL); });
    int lines = 0;
    while (!run(p, "PABORTED()").is_true() && lines < 1000000) {
        run(p, "{PTEXT(0, 'line'); PSKIP(PFONTHEIGHT())}");
        ++lines;
    }
    EXPECT_TRUE(run(p, "PABORTED()").is_true());
    EXPECT_LT(lines, 1000000);
    const int pages = app::page_number(*job);
    run(p, "{PTEXT(0, 'after'); PEJECT(); PTEXT(0, 'more')}");
    EXPECT_EQ(app::page_number(*job), pages) << "nothing more is laid out after the abort";
    run(p, "PCLOSE()");
    EXPECT_EQ(app::current_output(), nullptr);
    EXPECT_FALSE(p.app().output_active);
}

TEST_F(OutputScriptTest, RangeTwoToThreeAndPopenWhileAJobIsOpen) {
    ASSERT_TRUE(popen("'Range', '', 0", [](auto &d) {
        d.press(kClipboard);
        d.press(kFromTo);
        d.set_text(kFromPage, "2");
        d.set_text(kToPage, "3");
        d.set_text(kCopies, "1");
    }));
    // A second POPEN while the job is open is refused without a dialog.
    const size_t dialogs = p.dialogs_seen().size();
    EXPECT_FALSE(run(p, "POPEN('Again', '', 0)").is_true());
    EXPECT_EQ(p.dialogs_seen().size(), dialogs);
    for (int page = 1; page <= 5; ++page)
        run(p, "{PTEXT(0, 'p" + std::to_string(page) + "'); PSKIP(10); PEJECT()}");
    EXPECT_TRUE(run(p, "PABORTED()").is_true());
    run(p, "PCLOSE()");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "\tp2\r\n\tp3\r\n");
    // The dialog keeps its settings for the next POPEN.
    EXPECT_EQ(app::print_settings().page_range, 'F');
    EXPECT_EQ(app::print_settings().from_page, 2);

    // Without a job the functions do nothing and give 0, FALSE or empty.
    EXPECT_TRUE(run(p, "PABORTED()").is_true());
    EXPECT_EQ(run(p, "PCOL()").number(), 0);
    EXPECT_EQ(run(p, "PCREATEFONT('DejaVu Sans', 10, .F., .F., .F.)").bytes, "");
}

TEST_F(OutputScriptTest, FontValuesRoundTripAndSetTheirHeight) {
    ASSERT_TRUE(popen("'Fonts', '', 0", [](auto &d) { d.press(kClipboard); }));
    const Value font = run(p, "PCREATEFONT('DejaVu Sans', 20, .F., .T., .F.)");
    ASSERT_EQ(font.bytes.size(), 56u);
    app::FontSpec spec;
    ASSERT_TRUE(app::decode_font(font.bytes, spec));
    EXPECT_EQ(spec.face.str(), "DejaVu Sans");
    EXPECT_EQ(spec.point_size, 20);
    EXPECT_EQ(spec.style, unsigned(app::kFontItalic));
    EXPECT_NE(spec.font_object, 0);
    EXPECT_EQ(app::encode_font(spec), font.bytes);
    EXPECT_GT(spec.line_height, run(p, "PFONTHEIGHT()").number());
    EXPECT_FALSE(app::decode_font(font.bytes.substr(0, 55), spec)) << "a shorter value is no font";
    EXPECT_EQ(run(p, "PFONTHEIGHT('short')").number(), run(p, "PFONTHEIGHT()").number());

    // A font kept in a variable gets the new height there.
    {
        app::LockedEnvironment env(p.app().parser_env);
        DBPARSERADDVAR(env.get(), "FNT", 'C', font.bytes.data(), int16_t(font.bytes.size()), 0);
    }
    run(p, "SETPFONTHEIGHT(FNT, 99)");
    EXPECT_EQ(run(p, "PFONTHEIGHT(FNT)").number(), 99);
    EXPECT_TRUE(run(p, "PDELETEFONT(FNT)").is_true());
    EXPECT_FALSE(run(p, "PDELETEFONT(FNT)").is_true());

    run(p, "SETPFONTHEIGHT(77)");
    EXPECT_EQ(run(p, "PFONTHEIGHT()").number(), 77);
    run(p, "PCLOSE()");
}

}  // namespace
}  // namespace tess::test
