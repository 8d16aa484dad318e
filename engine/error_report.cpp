// The error report.  A failing operation fills the message parameters,
// sets the result code and calls report() with its function number; the
// report composes the text from the string table, asks "Continue running
// the program", and on No unwinds to the caller's recovery point.  It
// records the failure it made, so that the boundary of the export reports
// each failure once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/boundary.h"
#include "engine/frame.h"
#include "platform/platform.h"

namespace tess::engine {

MessageParams &msg() {
    static MessageParams params;
    return params;
}

int16_t &reported_failure() {
    static int16_t code = 0;
    return code;
}

namespace {

constexpr size_t kMessageBuffer = 256;  // the composed text, NUL included

// Appends text to out without letting out grow past the message buffer.
void append_limited(std::string &out, const char *text, size_t max = kMessageBuffer) {
    for (; *text && out.size() + 1 < kMessageBuffer && max > 0; ++text, --max)
        out.push_back(*text);
}

void append_limited(std::string &out, const std::string &text, size_t max) { append_limited(out, text.c_str(), max); }

// The explanatory line: the string of the code with its placeholders
// replaced by the message parameters.
void append_expanded(std::string &out, const char *text) {
    const MessageParams &p = msg();
    char number[16];
    for (const char *c = text; *c; ++c) {
        if (*c != '%') {
            append_limited(out, std::string(1, *c), 1);
            continue;
        }
        if (!c[1])
            break;
        ++c;
        switch (*c) {
        case 'D': append_limited(out, p.D, 64); break;
        case 'F': append_limited(out, p.F, 64); break;
        case 'I': append_limited(out, p.I, 64); break;
        case 'T': append_limited(out, std::string(1, p.T), 1); break;
        case 'L':
            std::snprintf(number, sizeof number, "%6d", static_cast<int>(p.L));
            append_limited(out, number);
            break;
        case 'W':
            std::snprintf(number, sizeof number, "%6u", static_cast<unsigned>(p.W));
            append_limited(out, number);
            break;
        default: append_limited(out, std::string(1, *c), 1); break;
        }
    }
}

// Shows the composed message and acts on the answer.
void ask_and_unwind(uint16_t owner, const std::string &text, const char *caption, uint16_t recovery, int16_t code) {
    int answer = platform::message_box(owner, text.c_str(), caption, TESS_MB_YESNO | TESS_MB_ICONQUESTION);
    if (answer != TESS_IDNO)
        return;
    if (recovery)
        throw TessUnwind{recovery, code};
    std::fflush(nullptr);
    std::exit(1);
}

}  // namespace

std::string compose_message(int16_t code, int fn) {
    std::string out;
    append_limited(out, string_text(kStrErrorIn));
    const char *name = string_text(kStrFunctionNames + fn);
    append_limited(out, name ? name : "", 64);
    append_limited(out, string_text(kStrErrorNumber));
    char number[16];
    std::snprintf(number, sizeof number, "%3d\n", static_cast<int>(code));
    append_limited(out, number);
    if (const char *text = string_text(code)) {
        append_limited(out, "\n");
        append_expanded(out, text);
        append_limited(out, "\n");
    }
    append_limited(out, string_text(kStrContinue));
    return out;
}

void report(uint16_t engine, int16_t code, int fn) {
    Instance *in = instance_of(engine);
    if (!in) {
        report_without_instance(fn, kErrNoTable);
        reported_failure() = code;
        return;
    }
    reported_failure() = code;
    in->result = code;
    if (!in->show_errors)
        return;
    ask_and_unwind(in->owner_window, compose_message(code, fn), in->caption, in->recovery, code);
}

void report_without_instance(int fn, int16_t code) {
    reported_failure() = code;
    const char *caption = string_text(kStrDefaultCaption);
    ask_and_unwind(0, compose_message(code, fn), caption, 0, code);
}

void settle(const Call &call, int fn) {
    if (!call.failure)
        return;
    Instance *in = call.without_instance ? nullptr : instance_of(call.engine);
    if (call.quiet || fn == kNoFunction) {
        if (in)
            in->result = call.failure;
        return;
    }
    if (reported_failure() == call.failure) {
        // Reported by an inner routine; a nested export since then may
        // have set the result code to 0.
        if (in)
            in->result = call.failure;
        return;
    }
    try {
        // Without an instance every failure shows as 64, except running out
        // of memory, which says so (as DBINITDLL's failure does).
        if (call.without_instance || (!in && call.failure == kErrNoMemory))
            report_without_instance(fn, call.failure);
        else
            report(call.engine, call.failure, fn);
    } catch (const TessUnwind &) {
        throw;
    } catch (...) {
        // The message could not be composed or shown: the code stays for
        // the caller to read.
        reported_failure() = call.failure;
        if (in)
            in->result = call.failure;
    }
}

int16_t code_of_current_exception() {
    try {
        throw;
    } catch (const CodedError &e) {
        return e.code;
    } catch (...) {
        return kErrNoMemory;
    }
}

}  // namespace tess::engine

using tess::engine::unreported;
using tess::engine::unreported_void;

extern "C" TESS_API uint16_t TESSNEWCATCHDLL(void) {
    return unreported(uint16_t{0}, [] {
        // The block itself holds nothing: the unwind carries its handle and
        // the C++ handler that armed it recognises it.
        static char marker;
        return tess::platform::handle_new(tess::platform::HandleKind::Recovery, &marker);
    });
}

extern "C" TESS_API void TESSFREECATCHDLL(uint16_t recovery) {
    unreported_void([&] {
        if (tess::platform::handle_get(recovery, tess::platform::HandleKind::Recovery))
            tess::platform::handle_release(recovery);
    });
}
