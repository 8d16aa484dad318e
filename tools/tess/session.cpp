// The engine instance a command runs in, and the UI services the tool
// installs for it.
//
// The library's message box asks "Continue running the program" after an
// engine error.  A batch tool has nobody to ask: the box prints the
// engine's composed message on stderr and answers as a user who wants the
// work stopped would (No, Cancel, Abort), so the error unwinds to the
// session's recovery point and the command ends with status 1.  The
// progress functions stay the library's own text bar, drawn on stderr
// when it is a terminal and silent otherwise.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tess.h"

namespace tess::cli {
namespace {

// Where the engine instance comes from: room for a script's tables, a
// page cache of the program's size.
constexpr int16_t kAreaCount = 32;
constexpr int16_t kCachePages = 20;

// The answer that stops the work, for each button set of a box.
int stopping_answer(unsigned style) {
    switch (style & 0x0Fu) {
    case TESS_MB_OKCANCEL: return TESS_IDCANCEL;
    case TESS_MB_ABORTRETRYIGNORE: return TESS_IDABORT;
    case TESS_MB_YESNOCANCEL:
    case TESS_MB_YESNO: return TESS_IDNO;
    case TESS_MB_RETRYCANCEL: return TESS_IDCANCEL;
    default: return TESS_IDOK;
    }
}

int stderr_message_box(uint16_t, const char *text, const char *caption, unsigned style) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "tess", text ? ansi_to_utf8(text).c_str() : "");
    std::fflush(stderr);
    return stopping_answer(style);
}

// The library's headless services with the tool's message box; installed
// once per process, before the first engine instance.
void install_ui() {
    static TessUiServices services;
    static bool installed = false;
    if (installed)
        return;
    const TessUiServices *headless = TESSSETUIDLL(nullptr);
    services = *headless;
    services.messageBox = stderr_message_box;
    TESSSETUIDLL(&services);
    installed = true;
}

}  // namespace

Session::Session(const SessionOptions &options) {
    // The profile is read once, on first use: it must be named before the
    // engine exists.
    if (!options.profile.empty())
        setenv("TESSARY_PROFILE", options.profile.c_str(), 1);
    install_ui();
    if (DBINITDLL(kAreaCount, 0, options.local_numbers ? 1 : 0, options.exclusive ? 1 : 0, kCachePages,
                  options.shared ? 1 : 0, 1, &engine_) != 0) {
        engine_ = 0;
        return;
    }
    DBSETCAPTIONDLL(engine_, "tess");
    recovery_ = TESSNEWCATCHDLL();
    previous_recovery_ = DBSETCATCHDLL(engine_, recovery_);
}

Session::~Session() {
    if (!engine_)
        return;
    DBSETCATCHDLL(engine_, previous_recovery_);
    TESSFREECATCHDLL(recovery_);
    // Closing writes pending records and headers; an error there is still
    // shown, and with no recovery point armed it would end the process:
    // answered the same way, it ends this call only.
    uint16_t closing = TESSNEWCATCHDLL();
    DBSETCATCHDLL(engine_, closing);
    TessCatch(closing, [&] { DBTHEENDDLL(&engine_); });
    TESSFREECATCHDLL(closing);
}

int Session::run(const std::function<int()> &work, const std::function<void()> &on_unwind) {
    if (!engine_)
        return kExitFailed;
    int status = kExitOk;
    int16_t code = 0;
    try {
        code = TessCatch(recovery_, [&] { status = work(); });
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "tess: out of memory\n");
        return kExitFailed;
    }
    if (code != 0) {
        if (on_unwind)
            on_unwind();
        return kExitFailed;
    }
    return status;
}

bool Session::use(const std::string &table) {
    // An empty name would only close the area: a command needs a table.
    if (table.empty()) {
        std::fprintf(stderr, "tess: no table named\n");
        return false;
    }
    DBSELECTDLL(engine_, DBFREEDLL(engine_));
    return DBUSEDLL(engine_, table.c_str()) == 0;
}

std::vector<FieldInfo> fields_of(uint16_t engine) {
    std::vector<FieldInfo> fields;
    int16_t count = DBFIELDCOUNTDLL(engine);
    for (int16_t i = 0; i < count; ++i) {
        char name[11] = "";
        DBFIELDNAMEDLL(engine, i, name);
        fields.push_back({i, name, DBTYPEDLL(engine, i), DBLDLL(engine, i), DBDECDLL(engine, i)});
    }
    return fields;
}

std::optional<std::vector<FieldInfo>> select_fields(const std::vector<FieldInfo> &fields,
                                                    const std::string &comma_list) {
    std::vector<FieldInfo> chosen;
    size_t start = 0;
    while (start <= comma_list.size()) {
        size_t end = comma_list.find(',', start);
        if (end == std::string::npos)
            end = comma_list.size();
        std::string name = comma_list.substr(start, end - start);
        const FieldInfo *found = nullptr;
        for (const FieldInfo &f : fields)
            if (strcasecmp(f.name.c_str(), name.c_str()) == 0)
                found = &f;
        if (!found) {
            std::fprintf(stderr, "tess: no field named \"%s\"\n", name.c_str());
            return std::nullopt;
        }
        chosen.push_back(*found);
        start = end + 1;
    }
    return chosen;
}

std::string memo_text(uint16_t engine, int16_t field) {
    // The library hands a memo's text only to an open file: one anonymous
    // in-memory file, emptied for every text, serves the whole process.
    static int file = memfd_create("tess-memo", MFD_CLOEXEC);
    if (file < 0 || ftruncate(file, 0) != 0 || lseek(file, 0, SEEK_SET) != 0)
        return {};
    int32_t n = DBCOPYFIELDTOFILEDLL(engine, field, static_cast<int16_t>(file));
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0 && pread(file, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        text.clear();
    return text;
}

std::string value_text(char type, const char *data, int length, int decimals) {
    switch (type) {
    case 'D': {
        char text[11] = "";
        DATETOSTR(data, text);
        return text;
    }
    case 'L': return length > 0 && data[0] == 'T' ? "TRUE " : "FALSE";
    case 'R': {
        double value = 0;
        if (length >= static_cast<int>(sizeof value))
            std::memcpy(&value, data, sizeof value);
        int width = decimals > 0 ? decimals + 11 : 10;
        std::string text(static_cast<size_t>(width), ' ');
        FLOATTOSTR(value, text.data(), static_cast<int16_t>(width), static_cast<int16_t>(decimals));
        return text;
    }
    default: return std::string(data ? data : "", data && length > 0 ? static_cast<size_t>(length) : 0);
    }
}

}  // namespace tess::cli
