// Which UI services the library uses: the headless table until the
// program installs its own.
//
// The engine calls through ui() without testing members for null, so an
// installed table is completed from the headless one: the message box on
// its own, the six progress functions only all together, since a progress
// window opened by one table cannot be drawn by another, the waiting
// cursor on its own.

#include <mutex>

#include "engine/boundary.h"
#include "platform/platform.h"

namespace tess::platform {
namespace {

struct Installed {
    std::mutex lock;
    const TessUiServices *given = nullptr;  // as the caller passed it; null = headless
    TessUiServices effective = headless_ui();
};

Installed &installed() {
    static Installed i;
    return i;
}

TessUiServices completed(const TessUiServices &t) {
    const TessUiServices &h = headless_ui();
    TessUiServices out = t;
    if (!out.messageBox)
        out.messageBox = h.messageBox;
    if (!t.progressOpen || !t.progressBarWidth || !t.progressFill || !t.progressClear || !t.progressTexts ||
        !t.progressClose) {
        out.progressOpen = h.progressOpen;
        out.progressBarWidth = h.progressBarWidth;
        out.progressFill = h.progressFill;
        out.progressClear = h.progressClear;
        out.progressTexts = h.progressTexts;
        out.progressClose = h.progressClose;
    }
    if (!out.waitCursor)
        out.waitCursor = h.waitCursor;
    return out;
}

}  // namespace

const TessUiServices &ui() { return installed().effective; }

int message_box(uint16_t owner, const char *text, const char *caption, unsigned style) {
    return ui().messageBox(owner, text ? text : "", caption ? caption : "", style);
}

WaitCursor::WaitCursor() { ui().waitCursor(1); }
WaitCursor::~WaitCursor() { ui().waitCursor(0); }

}  // namespace tess::platform

extern "C" TESS_API const TessUiServices *TESSSETUIDLL(const TessUiServices *services) {
    return tess::engine::unreported(static_cast<const TessUiServices *>(nullptr), [&] {
        auto &i = tess::platform::installed();
        std::lock_guard guard(i.lock);
        const TessUiServices *previous = i.given ? i.given : &tess::platform::headless_ui();
        if (services == &tess::platform::headless_ui())
            services = nullptr;
        i.given = services;
        i.effective = services ? tess::platform::completed(*services) : tess::platform::headless_ui();
        return previous;
    });
}
