// The progress window of one long operation of the engine, destroyed when
// it goes (progress_window.cpp draws it).
#pragma once

#include <cstdint>
#include <string>

#include "engine/frame.h"

namespace tess::engine {

struct Odometer {
    uint16_t handle = 0;

    Odometer() = default;
    Odometer(const Odometer &) = delete;
    Odometer &operator=(const Odometer &) = delete;
    ~Odometer();

    // Opens the window over total items with the instance's owner, step
    // and caption: source and target as its two names (at most 64
    // characters each), message as its text.
    void open(Instance *in, uint32_t total, const std::string &source, const std::string &target, const char *message);
    void destroy();
};

}  // namespace tess::engine
