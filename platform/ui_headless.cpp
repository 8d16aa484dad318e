// The UI services the library starts with, for batch callers, the
// command-line front end and tests: no window system at all.
//
// A message box prints "caption: text" on stderr and takes its answer from
// what the caller set beforehand: the queued answers, oldest first, then
// the default answer, and with no default the box's first button, which is
// what pressing Enter on a fresh box would give.  The last message is kept
// so that a caller can read what the library said.
//
// The progress window is a text bar redrawn on one line of a terminal;
// when stderr is a file or a pipe nothing is written, so logs of batch
// runs stay free of carriage-return noise.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "engine/boundary.h"
#include "platform/platform.h"

namespace tess::platform {
namespace {

struct HeadlessState {
    std::mutex lock;
    std::deque<int> answers;  // queued by TESSPUSHANSWERDLL
    int defaultAnswer = 0;    // 0: the box's first button
    std::string lastMessage;  // "caption\ntext"
};

HeadlessState &state() {
    static HeadlessState s;
    return s;
}

int first_button(unsigned style) {
    switch (style & 0x0Fu) {
    case TESS_MB_OKCANCEL: return TESS_IDOK;
    case TESS_MB_ABORTRETRYIGNORE: return TESS_IDABORT;
    case TESS_MB_YESNOCANCEL:
    case TESS_MB_YESNO: return TESS_IDYES;
    case TESS_MB_RETRYCANCEL: return TESS_IDRETRY;
    case TESS_MB_OK:
    default: return TESS_IDOK;
    }
}

int headless_message_box(uint16_t, const char *text, const char *caption, unsigned style) {
    const char *t = text ? text : "";
    const char *c = caption ? caption : "";
    std::fprintf(stderr, "%s: %s\n", c, t);
    std::fflush(stderr);
    HeadlessState &s = state();
    std::lock_guard guard(s.lock);
    s.lastMessage = std::string(c) + "\n" + t;
    if (!s.answers.empty()) {
        int answer = s.answers.front();
        s.answers.pop_front();
        return answer;
    }
    return s.defaultAnswer != 0 ? s.defaultAnswer : first_button(style);
}

// ---------------------------------------------------------------------
// The text progress bar.
// ---------------------------------------------------------------------

// Characters of the bar on the terminal; the bar itself has
// kHeadlessBarWidth units, as the window's bar has pixels.
constexpr int kBarChars = 40;

struct HeadlessProgress {
    bool terminal = false;  // stderr is a terminal: draw, else stay silent
    bool drawn = false;     // a line is on the screen and wants a newline
    std::string caption;
    std::string message;
    std::string total;
    int filled = 0;  // units filled, 0 .. kHeadlessBarWidth
};

void draw(HeadlessProgress &p) {
    if (!p.terminal)
        return;
    int chars = p.filled * kBarChars / kHeadlessBarWidth;
    std::string bar(static_cast<size_t>(chars), '#');
    bar.resize(kBarChars, '.');
    // "\033[K" clears what a longer earlier line left on the right.
    std::fprintf(stderr, "\r%s%s%s [%s] %s Records\033[K", p.caption.c_str(), p.caption.empty() ? "" : ": ",
                 p.message.c_str(), bar.c_str(), p.total.c_str());
    std::fflush(stderr);
    p.drawn = true;
}

void *progress_open(uint16_t, const char *caption, const char *source, const char *target, const char *message,
                    const char *total) {
    auto *p = new HeadlessProgress;
    p->terminal = isatty(STDERR_FILENO) == 1;
    p->caption = caption ? caption : "";
    p->message = message ? message : "";
    p->total = total ? total : "";
    if (p->terminal && ((source && *source) || (target && *target))) {
        std::fprintf(stderr, "From: %s  Creating: %s\n", source ? source : "", target ? target : "");
    }
    draw(*p);
    return p;
}

int progress_bar_width(void *) { return kHeadlessBarWidth; }

void progress_fill(void *window, int, int to) {
    auto *p = static_cast<HeadlessProgress *>(window);
    if (!p)
        return;
    if (to < 0)
        to = 0;
    if (to > kHeadlessBarWidth)
        to = kHeadlessBarWidth;
    if (to > p->filled) {
        p->filled = to;
        draw(*p);
    }
}

void progress_clear(void *window) {
    auto *p = static_cast<HeadlessProgress *>(window);
    if (!p)
        return;
    p->filled = 0;
    draw(*p);
}

void progress_texts(void *window, const char *message, const char *total) {
    auto *p = static_cast<HeadlessProgress *>(window);
    if (!p)
        return;
    p->message = message ? message : "";
    p->total = total ? total : "";
    draw(*p);
}

void progress_close(void *window) {
    auto *p = static_cast<HeadlessProgress *>(window);
    if (!p)
        return;
    if (p->drawn) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    delete p;
}

// Without a screen there is no cursor to show.
void wait_cursor(int) {}

const TessUiServices kHeadless = {
    headless_message_box, progress_open,  progress_bar_width, progress_fill,
    progress_clear,       progress_texts, progress_close,     wait_cursor,
};

}  // namespace

const TessUiServices &headless_ui() { return kHeadless; }

}  // namespace tess::platform

// The answers and the last message are test and batch conveniences: a
// failure (no memory for the queue) drops the answer, reported nowhere.
extern "C" {

TESS_API void TESSPUSHANSWERDLL(int16_t answer) {
    tess::engine::unreported_void([&] {
        auto &s = tess::platform::state();
        std::lock_guard guard(s.lock);
        s.answers.push_back(answer);
    });
}

TESS_API void TESSSETDEFAULTANSWERDLL(int16_t answer) {
    tess::engine::unreported_void([&] {
        auto &s = tess::platform::state();
        std::lock_guard guard(s.lock);
        s.defaultAnswer = answer;
    });
}

TESS_API int16_t TESSLASTMESSAGEDLL(char *buf, int16_t size) {
    return tess::engine::unreported(int16_t{0}, [&]() -> int16_t {
        if (!buf || size <= 0)
            return 0;
        auto &s = tess::platform::state();
        std::lock_guard guard(s.lock);
        size_t n = s.lastMessage.size();
        if (n > static_cast<size_t>(size - 1))
            n = static_cast<size_t>(size - 1);
        std::memcpy(buf, s.lastMessage.data(), n);
        buf[n] = '\0';
        // The count copied, so that a caller may use it to index buf.
        return static_cast<int16_t>(n);
    });
}

}  // extern "C"
