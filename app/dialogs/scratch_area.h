// A look at a table on the side: a free work area with engine settings of
// its own for the length of a scope.  The settings, the table and the
// area that was selected are all put back when the scope ends, however
// it ends.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tess::app {

class ScratchArea {
public:
    // settings: {setting, value} pairs, set after the area is selected.
    ScratchArea(uint16_t engine, std::initializer_list<std::pair<int16_t, int16_t>> settings);
    ~ScratchArea();
    ScratchArea(const ScratchArea &) = delete;
    ScratchArea &operator=(const ScratchArea &) = delete;

    // False when no area was free.
    bool ready() const { return area_ >= 0; }
    // DBUSEDLL in the area: its result code.
    int16_t use(const char *table);

private:
    uint16_t engine_;
    int16_t previous_;
    int16_t area_ = -1;
    bool opened_ = false;
    std::vector<std::pair<int16_t, int16_t>> saved_;
};

}  // namespace tess::app
