// Allocation failures inside the exports: whichever allocation of a call
// fails, the export returns its failure value with error 47 and no C++
// exception leaves it.  The test program's own operator new fails the n-th
// allocation after it is armed, for every n the call reaches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace {

// Allocations left before the one that fails; negative while disarmed.
long allocations_left = -1;
bool failure_injected = false;

void *allocate(std::size_t size) {
    if (allocations_left == 0) {
        allocations_left = -1;
        failure_injected = true;
        throw std::bad_alloc();
    }
    if (allocations_left > 0)
        --allocations_left;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

// Replaces the program's allocator (this test program is alone in its
// own for that reason); disarmed it is plain malloc and free.
void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

using namespace tess::test;

namespace {

struct Outcome {
    bool escaped = false;   // an exception left the export
    bool injected = false;  // the armed allocation was reached
    int32_t value = 0;
    int16_t result = 0;
};

// Runs call with the n-th allocation failing.
Outcome with_failing_allocation(uint16_t h, long n, const std::function<int32_t()> &call) {
    Outcome out;
    failure_injected = false;
    allocations_left = n;
    try {
        out.value = call();
    } catch (...) {
        out.escaped = true;
    }
    allocations_left = -1;
    out.injected = failure_injected;
    out.result = DBGETRESULTDLL(h);
    return out;
}

// A shared table with an index and a record just appended, whose keys go
// in with its next write: every one of the calls below has keys to write
// or a record and its place in the index to read again.  The keys are
// longer than a short string holds in place, so that computing one
// allocates.
struct AllocationFailure : ::testing::Test {
    TempDir dir;
    Engine engine{16, 1};
    uint16_t h = engine.h;
    bool append = true;

    void prepare() {
        std::string table = dir.file("A.DBF");
        write_rows(table, {{"NAME", 'C', 24}, {"N", 'N', 3}}, {{"Ann", "1"}, {"Bob", "2"}, {"Cid", "3"}});
        ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
        ASSERT_EQ(DBINDEXDLL(h, dir.file("A.NTX").c_str(), "NAME"), 0);
        ASSERT_EQ(DBGOTODLL(h, 2), 0);
        if (append) {
            ASSERT_EQ(DBAPPENDDLL(h), 0);
        }
    }

    // Fails each allocation of call in turn, on a fresh table every time.
    void sweep(const char *name, const std::function<int32_t()> &call) {
        int injected = 0;
        for (long n = 0; n < 400; ++n) {
            prepare();
            if (HasFatalFailure())
                return;
            Outcome o = with_failing_allocation(h, n, call);
            EXPECT_FALSE(o.escaped) << name << ": an exception left at allocation " << n;
            if (!o.injected) {
                DBCLOSEDLL(h);
                break;
            }
            ++injected;
            if (!o.escaped) {
                EXPECT_EQ(o.result, 47) << name << " at allocation " << n;
            }
            DBSETRESULTDLL(h, 0);
            DBCLOSEDLL(h);
        }
        EXPECT_GT(injected, 0) << name << " allocates nothing: the sweep showed nothing";
    }
};

TEST_F(AllocationFailure, RecordCount) {
    sweep("DBRECCOUNTDLL", [&] { return DBRECCOUNTDLL(h); });
}

TEST_F(AllocationFailure, ResetAll) {
    sweep("DBRESETALLDLL", [&] { return DBRESETALLDLL(h); });
}

TEST_F(AllocationFailure, Lock) {
    append = false;
    sweep("DBLOCKDLL", [&] { return DBLOCKDLL(h); });
}

TEST_F(AllocationFailure, Unlock) {
    sweep("DBUNLOCKDLL", [&] { return DBUNLOCKDLL(h); });
}

}  // namespace
