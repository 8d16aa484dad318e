/*
 * Maps widgets to 16-bit numbers, each one more than its index in a shared list, so that 0 can
 * mean no window. QPointer turns null when its widget is destroyed; that slot then goes to a later
 * window, which answers to the old number.
 */
#include "platform/qt/window_handles.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace tess::platform::qt {
namespace {

std::vector<QPointer<QWidget>> &windows() {
    static std::vector<QPointer<QWidget>> w;
    return w;
}

}  // namespace

uint16_t window_handle(QWidget *w) {
    if (!w)
        return 0;
    auto &list = windows();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == w)
            return static_cast<uint16_t>(i + 1);
    // Reuse the slot of a window that is gone before growing.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].isNull()) {
            list[i] = w;
            return static_cast<uint16_t>(i + 1);
        }
    // Index 0xFFFE gives handle 0xFFFF, the last that fits.
    if (list.size() >= 0xFFFF)
        return 0;
    list.emplace_back(w);
    return static_cast<uint16_t>(list.size());
}

QWidget *window_from_handle(uint16_t h) {
    auto &list = windows();
    if (h == 0 || h > list.size())
        return nullptr;
    return list[h - 1].data();
}

}  // namespace tess::platform::qt
