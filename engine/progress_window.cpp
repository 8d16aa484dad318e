// The odometer: a small window with the source and target names, a
// message, the total and a bar that grows with the work done.  The bar is
// redrawn once every odometer-step items, so that counting stays cheap.
#include <cstdio>
#include <memory>

#include "engine/boundary.h"
#include "engine/progress.h"
#include "platform/platform.h"
#include "tessdb.h"

namespace tess::engine {
namespace {

struct Running {
    uint16_t handle = 0;
    uint16_t owner = 0;
    void *window = nullptr;       // the UI's window
    int bar_width = 0;            // pixels of the bar control
    double units_per_step = 1.0;  // bar width / total
    int16_t step = 0;             // odometer step
    int steps = 0;                // items since the last drawing
    double position = 0.0;        // current bar position
    int drawn = 0;                // right edge drawn last
};

Running *running_of(uint16_t h) { return h ? platform::handle_as<Running>(h, platform::HandleKind::Block) : nullptr; }

// items more counted: the bar grows by their share and is drawn again
// once step items have been counted since its last drawing.
void advance_running(Running *r, int items) {
    if (!r)
        return;
    r->position += r->units_per_step * items;
    if (r->position > r->bar_width)
        r->position = r->bar_width;
    if ((r->steps += items) < r->step)
        return;
    int edge = static_cast<int>(r->position);
    if (edge != r->drawn) {
        if (r->window)
            platform::ui().progressFill(r->window, r->drawn, edge);
        r->drawn = edge;
    }
    r->steps = 0;
}

double units_for(int width, int32_t total) { return total > 0 ? static_cast<double>(width) / total : 1.0; }

std::string total_text(int32_t total) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(total));
    return buf;
}

}  // namespace
}  // namespace tess::engine

using namespace tess::engine;
namespace platform = tess::platform;

// The odometer reports nothing: a window that cannot be drawn leaves the
// work it counts running.
extern "C" {

TESS_API uint16_t CREATERUNNING(uint16_t owner, int32_t total, int16_t step, const char *caption, const char *source,
                                const char *target, const char *message) {
    return unreported(uint16_t{0}, [&]() -> uint16_t {
        if (step == 0)
            return 0;
        auto r = std::make_unique<Running>();
        r->owner = owner;
        r->step = step;
        const TessUiServices &ui = platform::ui();
        r->window = ui.progressOpen(owner, caption, source ? source : "", target ? target : "", message ? message : "",
                                    total_text(total).c_str());
        r->bar_width = r->window ? ui.progressBarWidth(r->window) : 0;
        r->units_per_step = units_for(r->bar_width, total);
        // The handle comes last, so that a failure before it leaves none
        // behind that names a freed block.
        r->handle = platform::handle_new(platform::HandleKind::Block, r.get());
        if (!r->handle) {
            if (r->window)
                ui.progressClose(r->window);
            return 0;
        }
        return r.release()->handle;
    });
}

TESS_API void GORUNNING(uint16_t running) {
    unreported_void([&] { advance_running(running_of(running), 1); });
}

TESS_API void RESETRUNNING(uint16_t running, int32_t total, const char *message) {
    unreported_void([&] {
        Running *r = running_of(running);
        if (!r)
            return;
        if (r->window) {
            platform::ui().progressTexts(r->window, message ? message : "", total_text(total).c_str());
            platform::ui().progressClear(r->window);
        }
        r->units_per_step = units_for(r->bar_width, total);
        r->position = 0;
        r->drawn = 0;
        r->steps = 0;
    });
}

TESS_API void ENDRUNNING(uint16_t running) {
    unreported_void([&] {
        Running *r = running_of(running);
        if (!r)
            return;
        if (r->step && r->drawn < r->bar_width && r->window)
            platform::ui().progressFill(r->window, r->drawn, r->bar_width);
        r->position = 0;
        r->drawn = 0;
        r->steps = 0;
    });
}

TESS_API void DESTROYRUNNING(uint16_t running) {
    unreported_void([&] {
        Running *r = running_of(running);
        if (!r)
            return;
        if (r->window)
            platform::ui().progressClose(r->window);
        platform::handle_release(running);
        delete r;
    });
}

// The dialog procedure of the odometer's window: it takes no input, so
// only the initialisation message is answered.  Nothing in it can fail.
TESS_API int16_t INDEXDIALOGFUNC(uint16_t, uint16_t message, uint16_t, int32_t) {
    constexpr uint16_t kInitDialog = 0x0110;
    return message == kInitDialog ? 1 : 0;
}

}  // extern "C"

namespace tess::engine {

Odometer::~Odometer() { destroy(); }

void Odometer::open(Instance *in, uint32_t total, const std::string &source, const std::string &target,
                    const char *message) {
    destroy();
    step = in->odometer_step;
    handle = CREATERUNNING(in->owner_window, static_cast<int32_t>(total), in->odometer_step,
                           in->caption[0] ? in->caption : nullptr, source.substr(0, 64).c_str(),
                           target.substr(0, 64).c_str(), message);
}

void Odometer::destroy() {
    if (handle)
        DESTROYRUNNING(handle);
    handle = 0;
    pending = 0;
}

void Odometer::advance() {
    const int items = pending;
    pending = 0;
    unreported_void([&] { advance_running(running_of(handle), items); });
}

void Odometer::reset(int32_t total, const char *message) {
    pending = 0;
    RESETRUNNING(handle, total, message);
}

void Odometer::end() {
    pending = 0;
    ENDRUNNING(handle);
}

}  // namespace tess::engine
