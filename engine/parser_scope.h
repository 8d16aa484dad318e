// Scopes around a run of the language on behalf of the engine: the area
// whose fields an expression reads, and the instance's parser environment
// held for the run.
#pragma once

#include "engine/frame.h"
#include "language/parser_env.h"

namespace tess::engine {

// Makes a the current area for the life of the object: an expression
// reads the fields of its own table, whichever area the caller has
// selected.  An error report answered No unwinds through here, so the old
// area comes back in the destructor.
struct SelectedArea {
    Instance *in;
    int16_t saved;
    SelectedArea(Instance *instance, const Area *a) : in(instance), saved(instance->current_area) {
        in->current_area = a->number;
    }
    ~SelectedArea() { in->current_area = saved; }
    SelectedArea(const SelectedArea &) = delete;
    SelectedArea &operator=(const SelectedArea &) = delete;
};

// The instance's parser environment locked, in index mode, for the life
// of the object.
struct LockedEnv {
    uint16_t handle;
    TessParserEnv *env;
    int16_t saved_mode = 0;
    explicit LockedEnv(uint16_t h) : handle(h), env(DBPARSERLOCKENV(h)) {
        if (env) {
            saved_mode = env->index_mode;
            env->index_mode = 1;
        }
    }
    ~LockedEnv() {
        if (!env)
            return;
        env->index_mode = saved_mode;
        DBPARSERUNLOCKENV(handle);
    }
    LockedEnv(const LockedEnv &) = delete;
    LockedEnv &operator=(const LockedEnv &) = delete;
};

}  // namespace tess::engine
