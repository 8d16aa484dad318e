/*
 * Notes the selected area, swaps in the new settings while keeping the old values, then selects a
 * free area if there is one. The destructor restores the settings first, then closes the table,
 * then reselects the old area.
 */
#include "app/dialogs/scratch_area.h"

#include "tessdb.h"

namespace tess::app {

ScratchArea::ScratchArea(uint16_t engine, std::initializer_list<std::pair<int16_t, int16_t>> settings)
    : engine_(engine), previous_(DBAREADLL(engine)) {
    for (const auto &[setting, value] : settings) {
        saved_.emplace_back(setting, DBGETDLL(engine, setting));
        DBSETDLL(engine, setting, value);
    }
    const int16_t free = DBFREEDLL(engine);
    if (free >= 0 && DBSELECTDLL(engine, free) == 0)
        area_ = free;
}

ScratchArea::~ScratchArea() {
    // Backwards, so a setting listed twice ends on its oldest value: 1 then 2 set over 0 saves 0
    // and 1, and 0 is written last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
        DBSETDLL(engine_, it->first, it->second);
    // An empty name closes the table of the current area alone.
    if (opened_ && area_ >= 0) {
        DBSELECTDLL(engine_, area_);
        DBUSEDLL(engine_, "");
    }
    DBSELECTDLL(engine_, previous_);
}

int16_t ScratchArea::use(const char *table) {
    const int16_t rc = DBUSEDLL(engine_, table);
    opened_ = opened_ || rc == 0;
    return rc;
}

}  // namespace tess::app
