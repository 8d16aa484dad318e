// Taking a whole table out of its area and putting it back: a long
// operation frees an area for another table and returns the first one,
// at the same record, afterwards.
#include "engine/files.h"
#include "engine/ntx.h"
#include "engine/navigation.h"
#include "engine/table.h"
#include "platform/platform.h"

using namespace tess::engine;
namespace platform = tess::platform;

extern "C" {

TESS_API uint16_t DBPUSHDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    if (!in)
        return 0;
    in->result = 0;
    if (!current_area(in))
        return 0;
    return guarded<uint16_t>(engine, kFnPush, 0, [&]() -> uint16_t {
        std::unique_ptr<Area> block;
        int16_t rc = close_area(in, in->current_area, &block);
        uint16_t h = platform::handle_new(platform::HandleKind::PushedArea, block.get());
        if (!h) {
            report(engine, 47, kFnPush);
            return 0;
        }
        block.release();
        if (rc)
            report(engine, rc, kFnPush);
        return h;
    });
}

TESS_API int16_t DBPOPDLL(uint16_t engine, uint16_t block) {
    Instance *in = instance_of(engine);
    if (!in) {
        report_without_instance(kFnPop);
        return 64;
    }
    in->result = 0;
    int16_t n = in->current_area;
    if (n < 0 || n >= in->area_count) {
        msg().L = n;
        report(engine, 68, kFnPop);
        return 68;
    }
    int16_t rc = close_area(in, n);
    if (rc) {
        report(engine, rc, kFnPop);
        return rc;
    }
    Area *a = platform::handle_as<Area>(block, platform::HandleKind::PushedArea);
    if (!a)
        return 0;
    platform::handle_release(block);
    // The block goes into the area even when a file cannot be reopened, so
    // that closing the area later frees it.
    in->areas[static_cast<size_t>(n)].reset(a);
    a->number = n;
    return guarded<int16_t>(engine, kFnPop, 47, [&]() -> int16_t {
        int fd = share_open(in, a->file.name, a->file.open_mode, &a->file, nullptr);
        if (fd < 0) {
            msg().D = table_name_for_message(a);
            report(engine, 56, kFnPop);
            return 56;
        }
        a->file.fd = fd;
        if (in->shared)
            recompute_count(in, a);
        if (a->has_memo && (rc = open_memo(in, a)) != 0) {
            report(engine, rc, kFnPop);
            return rc;
        }
        // Keys are compiled for the area they live in, which may not be
        // the one the block came from: every index is opened again by name.
        if ((rc = reopen_indexes(in, a)) != 0) {
            report(engine, rc, kFnPop);
            return rc;
        }
        uint32_t record = a->record_number;
        rc = (record >= 1 && record <= a->record_count) ? go_to(in, a, static_cast<int32_t>(record)) : go_top(in, a);
        if (rc)
            report(engine, rc, kFnPop);
        return rc;
    });
}

}  // extern "C"
