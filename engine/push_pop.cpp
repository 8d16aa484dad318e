// Taking a whole table out of its area and putting it back: a long
// operation frees an area for another table and returns the first one,
// at the same record, afterwards.
#include "engine/files.h"
#include "engine/navigation.h"
#include "engine/ntx.h"
#include "engine/table.h"
#include "platform/platform.h"

using namespace tess::engine;
namespace platform = tess::platform;

extern "C" {

TESS_API uint16_t DBPUSHDLL(uint16_t engine) {
    return enter<uint16_t>(engine, {kFnPush}, 0, [](Call &c) -> uint16_t {
        Instance *in = c.in;
        if (!current_area(in))
            return 0;
        std::unique_ptr<Area> block;
        int16_t rc = close_area(in, in->current_area, &block);
        uint16_t h = platform::handle_new(platform::HandleKind::PushedArea, block.get());
        if (!h)
            return c.fail(kErrNoMemory, uint16_t{0});
        block.release();
        if (rc)
            c.fail(rc);
        return h;
    });
}

TESS_API int16_t DBPOPDLL(uint16_t engine, uint16_t block) {
    return enter_result(engine, {kFnPop, Needs::InstanceReported}, [&](Call &c) -> int16_t {
        Instance *in = c.in;
        int16_t n = in->current_area;
        if (n < 0 || n >= in->area_count) {
            msg().L = n;
            return kErrAreaRange;
        }
        if (int16_t rc = close_area(in, n))
            return rc;
        Area *a = platform::handle_as<Area>(block, platform::HandleKind::PushedArea);
        if (!a)
            return kOk;
        platform::handle_release(block);
        // The block goes into the area even when a file cannot be reopened,
        // so that closing the area later frees it.
        in->areas[static_cast<size_t>(n)].reset(a);
        a->number = n;
        int fd = share_open(in, a->file.name, a->file.open_mode, &a->file, nullptr);
        if (fd < 0) {
            msg().D = table_name_for_message(a);
            return kErrTableOpen;
        }
        a->file.fd = fd;
        if (in->shared)
            recompute_count(in, a);
        if (a->has_memo)
            if (int16_t rc = open_memo(in, a))
                return rc;
        // Keys are compiled for the area they live in, which may not be
        // the one the block came from: every index is opened again by name.
        if (int16_t rc = reopen_indexes(in, a))
            return rc;
        uint32_t record = a->record_number;
        return (record >= 1 && record <= a->record_count) ? go_to(in, a, static_cast<int32_t>(record)) : go_top(in, a);
    });
}

}  // extern "C"
