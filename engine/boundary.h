// The one way in and out of the library.  Every export hands its body to
// enter() (enter_result() when its value is the result code; the language's
// exports go through lang::on_env()), which
//   - finds the instance behind the engine handle; without one the export
//     returns its failure value, and one that works on a table reports 64
//     without an instance;
//   - checks the current area when the export works on it (64, %W);
//   - sets the result code to 0, except for the inquiries that leave it;
//   - runs the body and turns any C++ exception into its engine error: an
//     error that carries a code (the language's) gives that code,
//     std::bad_alloc and every other exception 47, since the operation
//     could not get what it needed and stopped with the data as it was;
//   - reports a failure once: the report records the failure it has made
//     during the current export, so one that an inner routine or a nested
//     export reported already is not reported again;
//   - returns the export's own failure value.
// Only TessUnwind, the unwind of a report answered No, passes through.
#pragma once

#include <cstdint>

#include "engine/errors.h"
#include "engine/frame.h"

namespace tess::engine {

// What an export needs before its body runs.
enum class Needs : uint8_t {
    Nothing,           // runs with or without an instance (Call::in may be null)
    Instance,          // without an instance: the failure value, silently
    InstanceReported,  // without an instance: 64 reported without one
    Area,              // an open table in the current area, else 64 (%W)
};

// An export that never reports (the conversions, the UI table).
constexpr int kNoFunction = -1;

struct Export {
    int fn = kNoFunction;  // function number the report names
    Needs needs = Needs::Instance;
    bool reset = true;  // the result code starts at 0
    // A language export inside a compile or execution: its errors go on to
    // the point that armed it instead of stopping here.
    bool inside_armed_point = false;
};

// An inquiry or accessor: silent without an instance, never reported, and
// the result code of the last operation stays.
constexpr Export kInquiry{kNoFunction, Needs::Instance, false};

// What the body of an export works with.
struct Call {
    uint16_t engine = 0;
    Instance *in = nullptr;         // null only with Needs::Nothing
    Area *a = nullptr;              // the current area; never null with Needs::Area
    int16_t failure = 0;            // reported as the export's failure after the body
    bool quiet = false;             // the failure is the caller's to handle: no report
    bool without_instance = false;  // reported as a failure with no instance

    // Hands code to the boundary to report when the body returns.
    int16_t fail(int16_t code) {
        failure = code;
        return code;
    }
    template <typename T>
    T fail(int16_t code, T value) {
        failure = code;
        return value;
    }
    // Reports code as a failure with no instance: always shown, under the
    // library's caption, and no result code set.
    int16_t fail_without_instance(int16_t code) {
        without_instance = true;
        return fail(code);
    }
    // Sets the result code without a report.
    int16_t fail_quietly(int16_t code) {
        quiet = true;
        return fail(code);
    }
    // The current area, for an export that needs a table on some of its
    // paths only: null, with 64 (%W) handed to the boundary, when empty or
    // when there is no instance.
    Area *need_area() {
        a = current_area(in);
        if (!a) {
            if (in)
                msg().W = static_cast<uint16_t>(in->current_area);
            fail(kErrNoTable);
        }
        return a;
    }
};

// The failure the report has made during the current export, 0 for none
// (error_report.cpp).  Library-wide, as the message parameters are, so
// that a report made without an instance counts too.
int16_t &reported_failure();

// Gives every export a record of its own and hands a failure that a
// nested export reported on to the export around it.
class ReportScope {
public:
    ReportScope() : outer_(reported_failure()) { reported_failure() = 0; }
    ~ReportScope() {
        if (!reported_failure())
            reported_failure() = outer_;
    }
    ReportScope(const ReportScope &) = delete;
    ReportScope &operator=(const ReportScope &) = delete;

private:
    int16_t outer_;
};

// Reports the failure of call as function fn, unless it is quiet, has
// been reported during this export, or fn is kNoFunction (then only the
// result code is set).  Nothing but the unwind leaves it.
void settle(const Call &call, int fn);

// The engine error for the exception being handled; only from a handler.
int16_t code_of_current_exception();

namespace detail {

template <bool kReturnsCode, typename R, typename Body>
R run(uint16_t engine, const Export &e, R fail, Body &&body) {
    ReportScope scope;
    Call c;
    c.engine = engine;
    c.in = instance_of(engine);
    try {
        if (!c.in && e.needs != Needs::Nothing) {
            if (e.needs != Needs::Instance) {
                c.failure = kErrNoTable;
                settle(c, e.fn);
            }
            return fail;
        }
        if (c.in && e.reset)
            c.in->result = kOk;
        if (e.needs == Needs::Area && !c.need_area()) {
            settle(c, e.fn);
            if constexpr (kReturnsCode)
                return kErrNoTable;
            return fail;
        }
        R r = body(c);
        if constexpr (kReturnsCode)
            if (r && !c.failure)
                c.failure = r;
        settle(c, e.fn);
        return r;
    } catch (const TessUnwind &) {
        throw;
    } catch (...) {
        if (e.inside_armed_point)
            throw;
        c.failure = code_of_current_exception();
        c.quiet = false;
        settle(c, e.fn);
        if constexpr (kReturnsCode)
            return c.failure;
        return fail;
    }
}

}  // namespace detail

// An export that returns a value: fail after any failure, the body's value
// otherwise (a body that fails through Call::fail chooses its own).
template <typename R, typename Body>
R enter(uint16_t engine, const Export &e, R fail, Body &&body) {
    return detail::run<false>(engine, e, fail, body);
}

// An export that returns nothing.
template <typename Body>
void enter_void(uint16_t engine, const Export &e, Body &&body) {
    detail::run<false>(engine, e, 0, [&](Call &c) {
        body(c);
        return 0;
    });
}

// An export whose value is its result code: the body returns 0 or a code,
// which is reported; an empty area gives 64 and an exception its code.
// Without an instance the export returns no_instance.
template <typename Body>
int16_t enter_result(uint16_t engine, const Export &e, Body &&body, int16_t no_instance = kErrNoTable) {
    return detail::run<true>(engine, e, no_instance, [&](Call &c) -> int16_t { return body(c); });
}

// A library-wide export with no instance and nothing to report: an
// exception gives fail.
template <typename R, typename Body>
R unreported(R fail, Body &&body) {
    return detail::run<false>(0, Export{kNoFunction, Needs::Nothing, false}, fail, [&](Call &) { return body(); });
}

template <typename Body>
void unreported_void(Body &&body) {
    enter_void(0, Export{kNoFunction, Needs::Nothing, false}, [&](Call &) { body(); });
}

// The common case: a result-code export on the table of the current area.
template <typename Body>
int16_t on_current_area(uint16_t engine, int fn, Body &&body) {
    return enter_result(engine, Export{fn, Needs::Area}, [&](Call &c) -> int16_t { return body(c.in, c.a); });
}

}  // namespace tess::engine
