// Scopes the program's work with the engine keeps for its own length and
// puts back however it ends, an unwind of an error answered No included:
// the parser environment locked, a work area selected, a recovery point
// of its own registered.
#pragma once

#include <cstdint>

#include "tessdb.h"

namespace tess::app {

// The program's parser environment, locked for the length of a scope.
class LockedEnvironment {
public:
    explicit LockedEnvironment(uint16_t handle) : handle_(handle), env_(handle ? DBPARSERLOCKENV(handle) : nullptr) {}
    ~LockedEnvironment() {
        if (env_)
            DBPARSERUNLOCKENV(handle_);
    }
    LockedEnvironment(const LockedEnvironment &) = delete;
    LockedEnvironment &operator=(const LockedEnvironment &) = delete;
    TessParserEnv *get() const { return env_; }

private:
    uint16_t handle_;
    TessParserEnv *env_;
};

// A work area selected for the length of a scope; the area that was
// current is selected again afterwards.
class SelectedArea {
public:
    SelectedArea(uint16_t engine, int16_t area) : engine_(engine), previous_(DBSELECTDLL(engine, area)) {}
    ~SelectedArea() { DBSELECTDLL(engine_, previous_); }
    SelectedArea(const SelectedArea &) = delete;
    SelectedArea &operator=(const SelectedArea &) = delete;

private:
    uint16_t engine_;
    int16_t previous_;
};

// A recovery point of its own, registered for the length of a scope, so
// that an error answered No ends the work inside it (TessCatch on block())
// and not the work around it; the point it replaced is registered again.
// block() is 0 when no recovery block could be had.
class NestedRecoveryPoint {
public:
    explicit NestedRecoveryPoint(uint16_t engine)
        : engine_(engine), block_(TESSNEWCATCHDLL()), outer_(block_ ? DBSETCATCHDLL(engine, block_) : 0) {}
    ~NestedRecoveryPoint() {
        if (!block_)
            return;
        DBSETCATCHDLL(engine_, outer_);
        TESSFREECATCHDLL(block_);
    }
    NestedRecoveryPoint(const NestedRecoveryPoint &) = delete;
    NestedRecoveryPoint &operator=(const NestedRecoveryPoint &) = delete;
    uint16_t block() const { return block_; }

private:
    uint16_t engine_;
    uint16_t block_;
    uint16_t outer_;
};

}  // namespace tess::app
