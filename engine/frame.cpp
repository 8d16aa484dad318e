// The engine instance: creation and end, the settings by number, the work
// areas and their aliases, the result code, the recovery point, the caption
// and the name-to-path list.
#include "engine/frame.h"

#include <algorithm>
#include <cstring>

#include "engine/boundary.h"
#include "engine/charset.h"
#include "engine/table.h"
#include "platform/platform.h"

namespace tess::engine {

// Handle 0 means no engine and gives null without a lookup. Any other number is looked up as an
// Engine handle, so the result is borrowed and lasts only until DBTHEENDDLL releases and deletes
// the instance.
Instance *instance_of(uint16_t engine) {
    return engine ? platform::handle_as<Instance>(engine, platform::HandleKind::Engine) : nullptr;
}

// The bound checked is area_count, not the vector's size, so the two must stay equal as DBINITDLL
// sets them. With 10 areas, 9 is the last number that reaches the vector; 10 and -1 give null,
// just as an empty area does. The area stays owned by the vector.
Area *area_at(Instance *in, int n) {
    if (!in || n < 0 || n >= in->area_count)
        return nullptr;
    return in->areas[static_cast<size_t>(n)].get();
}

Area *current_area(Instance *in) { return area_at(in, in ? in->current_area : -1); }

namespace {

// Copies at most max characters of src into a buffer of max + 1 bytes.
void copy_limited(char *dst, const char *src, size_t max) {
    // strnlen stops at max, so src need not be terminated within that length, and a null src
    // counts as empty. With max 32, a name of 40 bytes gives n = 32 and the terminator goes to
    // dst[32], the last byte of a 33-byte buffer.
    size_t n = src ? strnlen(src, max) : 0;
    // With n = 0 src may be null, and memcpy must not be given a null pointer even for zero bytes.
    if (n)
        std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// The text is fetched on the first call and kept in one static buffer for all instances. While the
// string is empty or absent, caption[0] stays 0 and the next call fetches it again.
const char *default_caption() {
    static char caption[33];
    if (!caption[0])
        copy_limited(caption, string_text(kStrDefaultCaption), 32);
    return caption;
}

// The setting of that number kept in the instance, or null: settings 5
// and 11 belong to the current area, 6 and 15 are not plain numbers, and
// any other number is no setting.
int16_t *instance_setting(Instance *in, int16_t setting) {
    // The pointer leads into the instance itself: DBGETDLL reads through it and DBSETDLL both
    // reads the old value and writes the new one.
    switch (setting) {
    case TESS_SET_EXCLUSIVE: return &in->exclusive;
    case TESS_SET_SHOW_ERRORS: return &in->show_errors;
    case TESS_SET_LOCAL_NUMBERS: return &in->local_numbers;
    case TESS_SET_SKIP_DELETED: return &in->skip_deleted;
    case TESS_SET_SHARED: return &in->shared;
    case TESS_SET_RANGE_TRIMMING: return &in->range_trimming;
    case TESS_SET_TERMINATED_DEFAULT: return &in->terminated_default;
    case TESS_SET_COMMIT_DEFAULT: return &in->commit_default;
    case TESS_SET_ODOMETER_STEP: return &in->odometer_step;
    default: return nullptr;
    }
}

// The same two settings are named as cases in DBSETDLL; a new area setting has to be added in both
// places and in area_setting.
bool is_area_setting(int16_t setting) {
    return setting == TESS_SET_COMMIT_AFTER_WRITE || setting == TESS_SET_TERMINATED;
}

int16_t *area_setting(Area *a, int16_t setting) {
    if (setting == TESS_SET_COMMIT_AFTER_WRITE)
        return &a->commit_after_write;
    // Whatever is not TESS_SET_COMMIT_AFTER_WRITE ends here, so callers must first make sure that
    // the setting is an area setting.
    return &a->terminated;
}

}  // namespace

}  // namespace tess::engine

using namespace tess::engine;
namespace platform = tess::platform;

extern "C" {

TESS_API int16_t DBINITDLL(int16_t areaCount, int16_t skipDeleted, int16_t localNumbers, int16_t exclusive,
                           int16_t cachePages, int16_t shared, int16_t showErrors, uint16_t *engine) {
    if (engine)
        *engine = 0;
    // There is no instance yet: a failure is reported without one.
    return enter_result(0, {kFnInit, Needs::Nothing, false}, [&](Call &) -> int16_t {
        platform::raise_file_limit();
        auto owned = std::make_unique<Instance>();
        // A negative count becomes 0 before the cast; -1 converted straight to size_t would ask
        // for an enormous vector. All entries start null, which means empty.
        owned->areas.resize(static_cast<size_t>(std::max<int16_t>(areaCount, 0)));
        uint16_t h = platform::handle_new(platform::HandleKind::Engine, owned.get());
        // The unique_ptr still owns the instance here, so the exception frees it on its way out.
        if (!h)
            throw std::bad_alloc();
        // From here the instance is held through its handle alone, until DBTHEENDDLL deletes it.
        Instance *in = owned.release();
        in->handle = h;
        in->area_count = std::max<int16_t>(areaCount, 0);
        in->skip_deleted = skipDeleted;
        in->local_numbers = localNumbers;
        in->exclusive = exclusive;
        in->cache_pages = cachePages;
        in->shared = in->shared_copy = shared;
        in->show_errors = showErrors;
        in->range_trimming = 1;
        in->odometer_step = 100;
        in->terminated_default = 0;
        in->commit_default = 0;
        copy_limited(in->caption, default_caption(), 64);
        // The parser environment is made for an engine given by handle, so this has to follow the
        // registration of h.
        in->parser_env = DBPARSERALLOCENVDLL(h, 0, 1, nullptr, nullptr);
        if (engine)
            *engine = h;
        return kOk;
    });
}

TESS_API int16_t DBTHEENDDLL(uint16_t *engine) {
    // The instance goes during the body: the boundary keeps no hold on it.
    return enter_result(0, {kFnClose, Needs::Nothing, false}, [&](Call &) -> int16_t {
        // A null pointer or a handle already set to 0 counts as success, so ending the same
        // variable twice does nothing the second time.
        if (!engine || !*engine)
            return kOk;
        Instance *in = instance_of(*engine);
        // The handle no longer leads to an engine: the caller's variable is cleared and nothing
        // else is left to do.
        if (!in) {
            *engine = 0;
            return kOk;
        }
        // Closing works through the handle, so it comes first, while the handle and the instance's
        // members are all still in place.
        int16_t rc = DBCLOSEDLL(*engine);
        in->page_cache.reset();
        in->paths.clear();
        // This frees the environment set now, which DBSETPARSERENVDLL may have put in place of the
        // one made by DBINITDLL.
        if (in->parser_env)
            DBPARSERFREEENV(in->parser_env);
        in->parser_env = 0;
        // The handle goes before the memory, so that it never leads to a deleted instance.
        platform::handle_release(*engine);
        delete in;
        *engine = 0;
        // Closing reported its own failure; it is returned, not reported again.
        return rc;
    });
}

TESS_API int16_t DBGETDLL(uint16_t engine, int16_t setting) {
    return enter<int16_t>(engine, {kFnGet, Needs::Instance, false}, 0, [&](Call &c) -> int16_t {
        // The window is stored unsigned but returned signed: 40000 comes back as -25536, and
        // DBSETDLL's opposite cast turns that into 40000 again.
        if (setting == TESS_SET_OWNER_WINDOW)
            return static_cast<int16_t>(c.in->owner_window);
        if (is_area_setting(setting)) {
            Area *a = c.need_area();
            return a ? *area_setting(a, setting) : 0;
        }
        int16_t *value = instance_setting(c.in, setting);
        // An unknown setting gives 0, which the caller cannot tell from a setting whose value is
        // 0.
        return value ? *value : 0;
    });
}

TESS_API int16_t DBSETDLL(uint16_t engine, int16_t setting, int16_t value) {
    return enter<int16_t>(engine, {kFnSet, Needs::Instance, false}, 0, [&](Call &c) -> int16_t {
        Instance *in = c.in;
        int16_t *field = nullptr;
        switch (setting) {
        case TESS_SET_OWNER_WINDOW: {
            int16_t old = static_cast<int16_t>(in->owner_window);
            in->owner_window = static_cast<uint16_t>(value);
            return old;
        }
        case TESS_SET_COMMIT_AFTER_WRITE:
        case TESS_SET_TERMINATED: {
            Area *a = c.need_area();
            if (!a)
                return 0;
            field = area_setting(a, setting);
            break;
        }
        case TESS_SET_SHARED: {
            // Only a change between zero and nonzero counts as a change of mode: 0 to 1 writes out
            // pending data and drops the cache, 1 to 2 merely stores the value. The write-out runs
            // before the new value is stored, so it still sees the old mode.
            int16_t old = in->shared;
            // Changing the mode: everything pending (records, and the index
            // pages of the cache that is about to go) reaches the files first.
            if ((old != 0) != (value != 0))
                DBRESETALLDLL(engine);
            in->shared = in->shared_copy = value;
            // Sharing switches exclusive opening off; going back to unshared does not switch it on
            // again.
            if (value)
                in->exclusive = 0;
            // The page cache is allocated again in the kind the new mode needs.
            if ((old != 0) != (value != 0))
                in->page_cache.reset();
            return old;
        }
        default:
            field = instance_setting(in, setting);
            // An unknown number changes nothing and returns 0.
            if (!field)
                return 0;
            break;
        }
        int16_t old = *field;
        *field = value;
        return old;
    });
}

TESS_API int16_t DBSELECTDLL(uint16_t engine, int16_t area) {
    return enter<int16_t>(engine, {kFnSelect}, 0, [&](Call &c) -> int16_t {
        int16_t old = c.in->current_area;
        // Only the range is checked, so an empty area can be selected, as is needed before opening
        // a table in it. A number out of range goes into the message parameters before the failure
        // is reported, and the selection stays as it was.
        if (area < 0 || area >= c.in->area_count) {
            msg().L = area;
            return c.fail(kErrAreaRange, old);
        }
        c.in->current_area = area;
        return old;
    });
}

TESS_API int16_t DBAREADLL(uint16_t engine) {
    return enter<int16_t>(engine, kInquiry, 0, [](Call &c) -> int16_t { return c.in->current_area; });
}

TESS_API int16_t DBNEXTAREADLL(uint16_t engine, int16_t area) {
    return enter<int16_t>(engine, kInquiry, -1, [&](Call &c) -> int16_t {
        // The sum is computed as int, so area 32767 gives 32768 and ends the search instead of
        // wrapping. Passing -1 starts at area 0, and passing each result back in visits the open
        // areas in ascending order.
        for (int n = std::max<int>(area + 1, 0); n < c.in->area_count; ++n)
            if (c.in->areas[static_cast<size_t>(n)])
                return static_cast<int16_t>(n);
        return -1;
    });
}

TESS_API int16_t DBFREEDLL(uint16_t engine) {
    return enter<int16_t>(engine, {kFnFree}, -1, [](Call &c) -> int16_t {
        // The lowest empty area is returned but not reserved: a second call gives the same number
        // until something is opened there.
        for (int n = 0; n < c.in->area_count; ++n)
            if (!c.in->areas[static_cast<size_t>(n)])
                return static_cast<int16_t>(n);
        return c.fail(kErrNoFreeArea, int16_t{-1});
    });
}

TESS_API int16_t DBFILESOPENEDDLL(uint16_t engine) {
    return enter<int16_t>(engine, kInquiry, 0, [](Call &c) -> int16_t {
        return static_cast<int16_t>(
            std::count_if(c.in->areas.begin(), c.in->areas.end(), [](auto &a) { return a != nullptr; }));
    });
}

TESS_API int16_t DBSETALIASDLL(uint16_t engine, const char *alias) {
    return enter_result(engine, {kFnSetAlias, Needs::Area}, [&](Call &c) -> int16_t {
        // A null alias empties the name. Other areas are not checked for the same alias;
        // DBSEARCHALIASDLL then finds the lowest-numbered one.
        copy_limited(c.a->alias, alias, 32);
        upper_in_place(c.a->alias);
        return kOk;
    });
}

TESS_API int16_t DBGETALIASDLL(uint16_t engine, char *alias33) {
    return enter<int16_t>(engine, {kNoFunction, Needs::Nothing, false}, 0, [&](Call &c) -> int16_t {
        // This call also runs without an instance; current_area accepts null, and the caller's
        // buffer, which must hold 33 bytes, then receives an empty string.
        Area *a = current_area(c.in);
        if (alias33)
            copy_limited(alias33, a ? a->alias : "", 32);
        return 0;
    });
}

TESS_API int16_t DBSEARCHALIASDLL(uint16_t engine, const char *alias) {
    return enter<int16_t>(engine, kInquiry, -1, [&](Call &c) -> int16_t {
        for (int n = 0; alias && n < c.in->area_count; ++n) {
            Area *a = c.in->areas[static_cast<size_t>(n)].get();
            if (a && equal_ignoring_case(a->alias, alias))
                return static_cast<int16_t>(n);
        }
        return -1;
    });
}

TESS_API int16_t DBGETRESULTDLL(uint16_t engine) {
    return enter<int16_t>(engine, kInquiry, kErrNoTable, [](Call &c) -> int16_t { return c.in->result; });
}

TESS_API int16_t DBSETRESULTDLL(uint16_t engine, int16_t code) {
    return enter<int16_t>(engine, kInquiry, kErrNoTable, [&](Call &c) -> int16_t {
        // The old code is returned so that a caller can put it back after operations that
        // overwrite it.
        int16_t old = c.in->result;
        c.in->result = code;
        return old;
    });
}

// Only a probe: nothing in it can fail.
TESS_API int16_t DBOK(void) { return 1; }

TESS_API uint16_t DBSETCATCHDLL(uint16_t engine, uint16_t recovery) {
    return enter<uint16_t>(engine, kInquiry, 0, [&](Call &c) -> uint16_t {
        // Handing back the previous recovery block lets nested users restore the outer one when
        // they finish.
        uint16_t old = c.in->recovery;
        c.in->recovery = recovery;
        return old;
    });
}

TESS_API uint16_t DBGETCATCHDLL(uint16_t engine) {
    return enter<uint16_t>(engine, kInquiry, 0, [](Call &c) -> uint16_t { return c.in->recovery; });
}

TESS_API int16_t DBSETCAPTIONDLL(uint16_t engine, const char *caption) {
    return enter<int16_t>(engine, kInquiry, 0, [&](Call &c) -> int16_t {
        // A null caption leaves an empty one; the default text is not brought back.
        copy_limited(c.in->caption, caption, 64);
        return 0;
    });
}

TESS_API int16_t DBGETCAPTIONDLL(uint16_t engine, char *caption65) {
    return enter<int16_t>(engine, {kNoFunction, Needs::Nothing, false}, 0, [&](Call &c) -> int16_t {
        if (caption65)
            copy_limited(caption65, c.in ? c.in->caption : "", 64);
        return 0;
    });
}

TESS_API uint16_t DBSETPARSERENVDLL(uint16_t engine, uint16_t env) {
    return enter<uint16_t>(engine, kInquiry, 0, [&](Call &c) -> uint16_t {
        // The replaced environment is not freed here: it passes to the caller, while the new one
        // will be freed by DBTHEENDDLL.
        uint16_t old = c.in->parser_env;
        c.in->parser_env = env;
        return old;
    });
}

TESS_API uint16_t DBGETPARSERENVDLL(uint16_t engine) {
    return enter<uint16_t>(engine, kInquiry, 0, [](Call &c) -> uint16_t { return c.in->parser_env; });
}

TESS_API int16_t DBSETPATHDLL(uint16_t engine, const char *name, const char *path) {
    return enter_result(
        engine, {kFnSetPath, Needs::Instance, false},
        [&](Call &c) -> int16_t {
            PathNode node;
            node.name.assign(name ? name : "", name ? strnlen(name, 64) : 0);
            // The 64-byte cut matters to DBGETPATHDLL, which copies the path and its terminator
            // into a buffer of 65 bytes.
            node.path.assign(path ? path : "", path ? strnlen(path, 64) : 0);
            // Lookups run from the front, so a newer entry hides an older one of the same name,
            // which stays in the list.
            c.in->paths.insert(c.in->paths.begin(), std::move(node));
            return kOk;
        },
        kOk);
}

TESS_API int16_t DBGETPATHDLL(uint16_t engine, char *name65) {
    return enter<int16_t>(engine, kInquiry, 0, [&](Call &c) -> int16_t {
        if (!name65)
            return 0;
        for (const PathNode &node : c.in->paths) {
            if (equal_ignoring_case(node.name.c_str(), name65)) {
                // name65 is both the name sought and the place for the answer, so it must hold 65
                // bytes whatever the name's length. When no entry matches, it keeps the name and
                // the result is 0.
                std::memcpy(name65, node.path.c_str(), node.path.size() + 1);
                return static_cast<int16_t>(node.path.size());
            }
        }
        return 0;
    });
}

TESS_API int16_t DBCLEARPATHDLL(uint16_t engine) {
    return enter<int16_t>(engine, kInquiry, 0, [](Call &c) -> int16_t {
        c.in->paths.clear();
        return 0;
    });
}

// The library's exit procedure does nothing.
TESS_API int16_t WEP(int16_t) { return 1; }

}  // extern "C"
