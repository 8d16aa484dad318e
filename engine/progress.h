// The progress window of one long operation of the engine, destroyed when
// it goes (progress_window.cpp draws it).
#pragma once

#include <cstdint>
#include <string>

#include "engine/frame.h"

namespace tess::engine {

struct Odometer {
    uint16_t handle = 0;
    int step = 0;     // items between two drawings of the bar
    int pending = 0;  // items counted here since the bar last moved

    Odometer() = default;
    Odometer(const Odometer &) = delete;
    Odometer &operator=(const Odometer &) = delete;
    ~Odometer();

    // Opens the window over total items with the instance's owner, step
    // and caption: source and target as its two names (at most 64
    // characters each), message as its text.
    void open(Instance *in, uint32_t total, const std::string &source, const std::string &target, const char *message);
    void destroy();

    // One more item.  The bar moves once every step items, as that many
    // calls of GORUNNING would move it, without an export call per item.
    void tick() {
        if (handle && ++pending >= step)
            advance();
    }
    // RESETRUNNING and ENDRUNNING, the items not yet shown dropped as
    // those calls drop them.
    void reset(int32_t total, const char *message);
    void end();

private:
    void advance();
};

}  // namespace tess::engine
