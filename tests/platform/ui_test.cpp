/*
 * Checks the user interface services that the library calls through a replaceable table, and the
 * headless table used when none is installed. Message boxes are answered from a queue and then
 * from a default, while their text goes to stderr and is kept for later retrieval. The answers,
 * the kept message and the installed table are state shared by the whole process, so tests set the
 * default answer they depend on and remove any table they install. The progress functions are run
 * with stderr captured and then on a pseudo-terminal.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "support/fixtures.h"

namespace tess::platform {
namespace {

using tess::test::run_child;

// The buffer is filled with a non-zero byte, so a missing terminator would make strlen run on to
// the end of the buffer and differ from the returned length.
std::string last_message(int16_t size = 256) {
    std::string buf(static_cast<size_t>(size), '\x7f');
    int16_t n = TESSLASTMESSAGEDLL(buf.data(), size);
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(buf.c_str()));
    return buf.substr(0, static_cast<size_t>(n));
}

TEST(HeadlessUi, WithoutAnswersABoxGetsItsFirstButton) {
    TESSSETDEFAULTANSWERDLL(0);
    const struct {
        unsigned style;
        int expected;
    } cases[] = {
        {TESS_MB_OK, TESS_IDOK},
        {TESS_MB_OKCANCEL | TESS_MB_ICONEXCLAMATION, TESS_IDOK},
        {TESS_MB_ABORTRETRYIGNORE, TESS_IDABORT},
        {TESS_MB_YESNOCANCEL | TESS_MB_DEFBUTTON2, TESS_IDYES},
        {TESS_MB_YESNO | TESS_MB_ICONQUESTION, TESS_IDYES},
        {TESS_MB_RETRYCANCEL, TESS_IDRETRY},
    };
    // The answer depends on the set of buttons alone: the icon flags change nothing, and
    // TESS_MB_DEFBUTTON2 still gives Yes, the first button.
    for (const auto &c : cases)
        EXPECT_EQ(message_box(0, "text", "caption", c.style), c.expected) << c.style;
}

TEST(HeadlessUi, QueuedAnswersFirstThenTheDefault) {
    TESSSETDEFAULTANSWERDLL(TESS_IDNO);
    TESSPUSHANSWERDLL(TESS_IDCANCEL);
    TESSPUSHANSWERDLL(TESS_IDYES);
    EXPECT_EQ(message_box(0, "a", "c", TESS_MB_YESNOCANCEL), TESS_IDCANCEL);
    EXPECT_EQ(message_box(0, "b", "c", TESS_MB_YESNO), TESS_IDYES);
    // The queue held two answers and is now empty, so the default No applies, and it stays in
    // force for the box after this one.
    EXPECT_EQ(message_box(0, "c", "c", TESS_MB_YESNO), TESS_IDNO);
    EXPECT_EQ(message_box(0, "d", "c", TESS_MB_YESNO), TESS_IDNO);
    // Zero removes the default, which brings back the first-button rule.
    TESSSETDEFAULTANSWERDLL(0);
    EXPECT_EQ(message_box(0, "e", "c", TESS_MB_YESNO), TESS_IDYES);
}

TEST(HeadlessUi, MessageGoesToStderrAndIsKept) {
    ::testing::internal::CaptureStderr();
    message_box(0, "Error in function\nDBUSEDLL", "Tessary", TESS_MB_YESNO | TESS_MB_ICONQUESTION);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Tessary: Error in function\nDBUSEDLL\n");
    // The kept message separates caption and text with a newline, where stderr has a colon and a
    // blank. With a size of 5 there is room for four characters and the terminator.
    EXPECT_EQ(last_message(), "Tessary\nError in function\nDBUSEDLL");
    // Truncated to the buffer, always terminated.
    EXPECT_EQ(last_message(5), "Tess");
    EXPECT_EQ(last_message(1), "");
    EXPECT_EQ(TESSLASTMESSAGEDLL(nullptr, 10), 0);

    ::testing::internal::CaptureStderr();
    // A null text or caption counts as empty, which leaves just the separators.
    message_box(0, nullptr, nullptr, TESS_MB_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ": \n");
    EXPECT_EQ(last_message(), "\n");
}

// A table of our own, as the desktop program installs one.
int g_boxes = 0;
// The count shows whether a box reached this table, and No differs from the Yes that the headless
// table gives for the same box.
int counting_box(uint16_t, const char *, const char *, unsigned) {
    ++g_boxes;
    return TESS_IDNO;
}

TEST(UiServices, InstalledTableIsUsedUntilRemoved) {
    TessUiServices mine{};
    mine.messageBox = counting_box;  // no progress functions of its own
    const TessUiServices *before = TESSSETUIDLL(&mine);
    EXPECT_EQ(before, &headless_ui());
    g_boxes = 0;
    EXPECT_EQ(message_box(0, "t", "c", TESS_MB_YESNO), TESS_IDNO);
    EXPECT_EQ(g_boxes, 1);
    // An incomplete progress part is taken whole from the headless table.
    EXPECT_EQ(ui().progressOpen, headless_ui().progressOpen);
    EXPECT_EQ(ui().progressFill, headless_ui().progressFill);

    // The call returns the table that was in use before it, so the second removal reports the
    // headless one. The table is a local variable and must be uninstalled before the test returns.
    EXPECT_EQ(TESSSETUIDLL(nullptr), &mine);
    EXPECT_EQ(TESSSETUIDLL(nullptr), &headless_ui());
    EXPECT_EQ(ui().messageBox, headless_ui().messageBox);
    TESSSETDEFAULTANSWERDLL(0);
    EXPECT_EQ(message_box(0, "t", "c", TESS_MB_YESNO), TESS_IDYES);
    // Still 1, so the last box was not passed to the removed table.
    EXPECT_EQ(g_boxes, 1);
}

TEST(HeadlessProgress, SilentWhenStderrIsNoTerminal) {
    const TessUiServices &h = headless_ui();
    ::testing::internal::CaptureStderr();
    void *w = h.progressOpen(0, "Tessary", "CUSTOMER.DBF", "CUSTOMER.NTX", "Indexing", "200");
    ASSERT_NE(w, nullptr);
    // The window reports its width even though nothing is drawn, so callers can compute fill
    // positions as usual.
    EXPECT_EQ(h.progressBarWidth(w), kHeadlessBarWidth);
    h.progressFill(w, 0, 89);
    h.progressTexts(w, "Sorting", "300");
    h.progressClear(w);
    h.progressClose(w);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(HeadlessProgress, DrawsABarOnATerminal) {
    // The child replaces its own stderr with the terminal, which leaves the stderr of the test
    // program alone.
    int rc = run_child([] {
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return 1;
        int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0 || dup2(slave, STDERR_FILENO) < 0)
            return 2;
        const TessUiServices &h = headless_ui();
        void *w = h.progressOpen(0, "Tessary", "A.DBF", "A.NTX", "Indexing", "200");
        int width = h.progressBarWidth(w);
        h.progressFill(w, 0, width / 2);
        // The second fill continues where the first ended, so the output should hold a partly
        // filled bar followed by a full one.
        h.progressFill(w, width / 2, width);
        h.progressClose(w);

        std::string seen;
        char buf[4096];
        // The child still has the slave side open, so a blocking read would wait forever once the
        // output is used up. Now it fails instead and ends the loop.
        fcntl(master, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
            seen.append(buf, static_cast<size_t>(n));
        // Some bar of 40 characters partly filled, and then a full one.
        bool partly = false;
        // The exact point reached by half the width is left open: any bar with 1 to 39 filled
        // characters will do.
        for (int k = 1; k < 40 && !partly; ++k)
            partly = seen.find("[" + std::string(k, '#') + std::string(40 - k, '.') + "]") != std::string::npos;
        const std::string full = "[" + std::string(40, '#') + "]";
        if (seen.find("A.DBF") == std::string::npos || seen.find("Indexing") == std::string::npos)
            return 3;
        if (!partly || seen.find(full) == std::string::npos)
            return 4;
        return seen.find("200") == std::string::npos ? 5 : 0;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace tess::platform
