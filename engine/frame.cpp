// The engine instance: creation and end, the settings by number, the work
// areas and their aliases, the result code, the recovery point, the caption
// and the name-to-path list.
#include "engine/frame.h"

#include <algorithm>
#include <cstring>

#include "engine/charset.h"
#include "engine/table.h"
#include "platform/platform.h"

namespace tess::engine {

Instance *instance_of(uint16_t engine) {
    return engine ? platform::handle_as<Instance>(engine, platform::HandleKind::Engine) : nullptr;
}

Area *area_at(Instance *in, int n) {
    if (!in || n < 0 || n >= in->area_count)
        return nullptr;
    return in->areas[static_cast<size_t>(n)].get();
}

Area *current_area(Instance *in) { return area_at(in, in ? in->current_area : -1); }

namespace {

// Copies at most max characters of src into a buffer of max + 1 bytes.
void copy_limited(char *dst, const char *src, size_t max) {
    size_t n = src ? strnlen(src, max) : 0;
    if (n)
        std::memcpy(dst, src, n);
    dst[n] = '\0';
}

const char *default_caption() {
    static char caption[33];
    if (!caption[0])
        copy_limited(caption, string_text(2004), 32);
    return caption;
}

// Settings 5 and 11 belong to the current area.
int16_t *area_setting(Area *a, int16_t setting) {
    if (setting == 5)
        return &a->commit_after_write;
    return &a->terminated;
}

}  // namespace

}  // namespace tess::engine

using namespace tess::engine;
namespace platform = tess::platform;

extern "C" {

TESS_API int16_t DBINITDLL(int16_t areaCount, int16_t skipDeleted, int16_t localNumbers, int16_t exclusive,
                           int16_t cachePages, int16_t shared, int16_t showErrors, uint16_t *engine) {
    std::unique_ptr<Instance> owned;
    uint16_t h = 0;
    try {
        owned = std::make_unique<Instance>();
        owned->areas.resize(static_cast<size_t>(std::max<int16_t>(areaCount, 0)));
        h = platform::handle_new(platform::HandleKind::Engine, owned.get());
        if (!h)
            throw std::bad_alloc();
    } catch (const std::bad_alloc &) {
        if (engine)
            *engine = 0;
        report_without_instance(kFnInit, 47);
        return 47;
    }
    platform::raise_file_limit();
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
    in->parser_env = DBPARSERALLOCENVDLL(h, 0, 1, nullptr, nullptr);
    if (engine)
        *engine = h;
    return 0;
}

TESS_API int16_t DBTHEENDDLL(uint16_t *engine) {
    if (!engine || !*engine)
        return 0;
    Instance *in = instance_of(*engine);
    if (!in) {
        *engine = 0;
        return 0;
    }
    int16_t rc = DBCLOSEDLL(*engine);
    in->page_cache.reset();
    in->paths.clear();
    if (in->parser_env)
        DBPARSERFREEENV(in->parser_env);
    in->parser_env = 0;
    platform::handle_release(*engine);
    delete in;
    *engine = 0;
    return rc;
}

TESS_API int16_t DBGETDLL(uint16_t engine, int16_t setting) {
    Instance *in = instance_of(engine);
    if (!in)
        return 0;
    switch (setting) {
    case 1: return in->exclusive;
    case 2: return in->show_errors;
    case 3: return in->local_numbers;
    case 4: return in->skip_deleted;
    case 6: return in->shared;
    case 10: return in->range_trimming;
    case 12: return in->terminated_default;
    case 13: return in->commit_default;
    case 14: return in->odometer_step;
    case 15: return static_cast<int16_t>(in->owner_window);
    case 5:
    case 11: {
        Area *a = current_area(in);
        if (!a) {
            msg().W = static_cast<uint16_t>(in->current_area);
            report(engine, 64, kFnGet);
            return 0;
        }
        return *area_setting(a, setting);
    }
    default: return 0;
    }
}

TESS_API int16_t DBSETDLL(uint16_t engine, int16_t setting, int16_t value) {
    Instance *in = instance_of(engine);
    if (!in)
        return 0;
    int16_t *field = nullptr;
    switch (setting) {
    case 1: field = &in->exclusive; break;
    case 2: field = &in->show_errors; break;
    case 3: field = &in->local_numbers; break;
    case 4: field = &in->skip_deleted; break;
    case 10: field = &in->range_trimming; break;
    case 12: field = &in->terminated_default; break;
    case 13: field = &in->commit_default; break;
    case 14: field = &in->odometer_step; break;
    case 15: {
        int16_t old = static_cast<int16_t>(in->owner_window);
        in->owner_window = static_cast<uint16_t>(value);
        return old;
    }
    case 5:
    case 11: {
        Area *a = current_area(in);
        if (!a) {
            msg().W = static_cast<uint16_t>(in->current_area);
            report(engine, 64, kFnSet);
            return 0;
        }
        field = area_setting(a, setting);
        break;
    }
    case 6: {
        int16_t old = in->shared;
        // Changing the mode: everything pending (records, and the index
        // pages of the cache that is about to go) reaches the files first.
        if ((old != 0) != (value != 0))
            DBRESETALLDLL(engine);
        in->shared = in->shared_copy = value;
        if (value)
            in->exclusive = 0;
        // The page cache is allocated again in the kind the new mode needs.
        if ((old != 0) != (value != 0))
            in->page_cache.reset();
        return old;
    }
    default: return 0;
    }
    int16_t old = *field;
    *field = value;
    return old;
}

TESS_API int16_t DBSELECTDLL(uint16_t engine, int16_t area) {
    Instance *in = instance_of(engine);
    if (!in)
        return 0;
    int16_t old = in->current_area;
    in->result = 0;
    if (area < 0 || area >= in->area_count) {
        msg().L = area;
        report(engine, 68, kFnSelect);
        return old;
    }
    in->current_area = area;
    return old;
}

TESS_API int16_t DBAREADLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    return in ? in->current_area : 0;
}

TESS_API int16_t DBNEXTAREADLL(uint16_t engine, int16_t area) {
    Instance *in = instance_of(engine);
    if (!in)
        return -1;
    for (int n = std::max<int>(area + 1, 0); n < in->area_count; ++n)
        if (in->areas[static_cast<size_t>(n)])
            return static_cast<int16_t>(n);
    return -1;
}

TESS_API int16_t DBFREEDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    if (!in)
        return -1;
    in->result = 0;
    for (int n = 0; n < in->area_count; ++n)
        if (!in->areas[static_cast<size_t>(n)])
            return static_cast<int16_t>(n);
    report(engine, 98, kFnFree);
    return -1;
}

TESS_API int16_t DBFILESOPENEDDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    if (!in)
        return 0;
    return static_cast<int16_t>(std::count_if(in->areas.begin(), in->areas.end(), [](auto &a) { return a != nullptr; }));
}

TESS_API int16_t DBSETALIASDLL(uint16_t engine, const char *alias) {
    Instance *in = instance_of(engine);
    if (!in) {
        report_without_instance(kFnSetAlias);
        return 64;
    }
    in->result = 0;
    Area *a = current_area(in);
    if (!a) {
        msg().W = static_cast<uint16_t>(in->current_area);
        report(engine, 64, kFnSetAlias);
        return 64;
    }
    copy_limited(a->alias, alias, 32);
    upper_in_place(a->alias);
    return 0;
}

TESS_API int16_t DBGETALIASDLL(uint16_t engine, char *alias33) {
    if (!alias33)
        return 0;
    Area *a = current_area(instance_of(engine));
    copy_limited(alias33, a ? a->alias : "", 32);
    return 0;
}

TESS_API int16_t DBSEARCHALIASDLL(uint16_t engine, const char *alias) {
    Instance *in = instance_of(engine);
    if (!in || !alias)
        return -1;
    for (int n = 0; n < in->area_count; ++n) {
        Area *a = in->areas[static_cast<size_t>(n)].get();
        if (a && equal_ignoring_case(a->alias, alias))
            return static_cast<int16_t>(n);
    }
    return -1;
}

TESS_API int16_t DBGETRESULTDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    return in ? in->result : 64;
}

TESS_API int16_t DBSETRESULTDLL(uint16_t engine, int16_t code) {
    Instance *in = instance_of(engine);
    if (!in)
        return 64;
    int16_t old = in->result;
    in->result = code;
    return old;
}

TESS_API int16_t DBOK(void) { return 1; }

TESS_API uint16_t DBSETCATCHDLL(uint16_t engine, uint16_t recovery) {
    Instance *in = instance_of(engine);
    if (!in)
        return 0;
    uint16_t old = in->recovery;
    in->recovery = recovery;
    return old;
}

TESS_API uint16_t DBGETCATCHDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    return in ? in->recovery : 0;
}

TESS_API int16_t DBSETCAPTIONDLL(uint16_t engine, const char *caption) {
    Instance *in = instance_of(engine);
    if (in)
        copy_limited(in->caption, caption, 64);
    return 0;
}

TESS_API int16_t DBGETCAPTIONDLL(uint16_t engine, char *caption65) {
    Instance *in = instance_of(engine);
    if (caption65)
        copy_limited(caption65, in ? in->caption : "", 64);
    return 0;
}

TESS_API uint16_t DBSETPARSERENVDLL(uint16_t engine, uint16_t env) {
    Instance *in = instance_of(engine);
    if (!in)
        return 0;
    uint16_t old = in->parser_env;
    in->parser_env = env;
    return old;
}

TESS_API uint16_t DBGETPARSERENVDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    return in ? in->parser_env : 0;
}

TESS_API int16_t DBSETPATHDLL(uint16_t engine, const char *name, const char *path) {
    Instance *in = instance_of(engine);
    if (!in)
        return 0;
    return guarded<int16_t>(engine, kFnSetPath, 47, [&]() -> int16_t {
        PathNode node;
        node.name.assign(name ? name : "", name ? strnlen(name, 64) : 0);
        node.path.assign(path ? path : "", path ? strnlen(path, 64) : 0);
        in->paths.insert(in->paths.begin(), std::move(node));
        return 0;
    });
}

TESS_API int16_t DBGETPATHDLL(uint16_t engine, char *name65) {
    Instance *in = instance_of(engine);
    if (!in || !name65)
        return 0;
    for (const PathNode &node : in->paths) {
        if (equal_ignoring_case(node.name.c_str(), name65)) {
            std::memcpy(name65, node.path.c_str(), node.path.size() + 1);
            return static_cast<int16_t>(node.path.size());
        }
    }
    return 0;
}

TESS_API int16_t DBCLEARPATHDLL(uint16_t engine) {
    Instance *in = instance_of(engine);
    if (in)
        in->paths.clear();
    return 0;
}

TESS_API int16_t WEP(int16_t) { return 1; }

}  // extern "C"
