// "APPEND": records appended to an open table from another table (its
// records within the scope), from a text file or from the clipboard's
// text, each new record filled into the chosen target fields and kept
// when the condition holds on it.

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/dialogs/dialog_text.h"
#include "app/shell/keyboard_pump.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "app/shell/recovery.h"
#include "app/transfer/transfer_dialog.h"
#include "app/utilities/evaluation.h"
#include "app/utilities/record_set.h"
#include "app/utilities/record_set_common.h"
#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

// Adds records to a table that is already open, taking them from another table or from text in a
// file or on the clipboard. ok() checks the choices and hands over to from_table() or from_text().
// Both use prepare() to look up the fields and compile the condition, then put each record through
// one cycle on a TargetRecord: start(), store() for each field, kept(), append(). Many engine
// calls act on whichever area is currently selected, so the DBSELECTDLL calls between the steps
// are part of the logic. Afterwards ok() restores the target's record position and refreshes the
// views that show it.
constexpr char kTableExtension[] = ".DBF";
constexpr char kTextExtension[] = ".TXT";
// The largest value an int16_t can hold, which is the type used for both the buffer size and the
// returned length of a field read.
constexpr int16_t kMemoCapacity = 32767;

// Reads from the currently selected area, since the call names no area; the caller must select the
// right one first. The buffer starts at full capacity and is cut to the returned length, and a
// negative return gives an empty string.
std::string field_text(uint16_t engine, int16_t field) {
    std::string text(size_t(kMemoCapacity), '\0');
    const int16_t n = DBGETFIELDDLL(engine, field, text.data(), kMemoCapacity);
    text.resize(size_t(std::max<int16_t>(n, 0)));
    return text;
}

// An empty string counts as blank too, because all_of holds on an empty range. In converted() this
// makes a source field without reachable bytes a blank number instead of a parsed one.
bool blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// The target fields and what each new record takes into them.
struct TargetRecord {
    uint16_t engine;
    int16_t area;
    // fields, kinds and memos run in parallel: index i means the same target field in each, in the
    // order of the names in the settings. prepare() fills the first two together, and from_table()
    // keeps its source fields in the same order.
    std::vector<int16_t> fields;
    std::vector<TextField> kinds;
    std::vector<std::string> memos;  // set once the record is appended

    // Must come before the store() calls of each record: it clears the record buffer, so fields
    // that are not chosen stay blank and nothing of the previous record remains.
    void start() {
        DBSELECTDLL(engine, area);
        DBBLANKDLL(engine);
        // Resized for every record, so a memo text of the last record cannot carry over and
        // store() can index any field.
        memos.assign(fields.size(), std::string());
    }
    // stored: exactly the field's length (a real's 8 bytes); a memo
    // field's text.
    void store(size_t i, const std::string &stored) {
        // A memo's text does not go into the record buffer; it waits here until append() has made
        // the record it belongs to.
        if (kinds[i].type == 'M') {
            memos[i] = stored;
            return;
        }
        // The copy is bounded by both lengths: a 12-byte value for a 10-byte field writes 10
        // bytes, and a 6-byte value writes 6 and leaves the blanks from start() behind it.
        if (char *at = DBSELADLL(engine, area, fields[i]))
            std::memcpy(at, stored.data(), std::min(stored.size(), size_t(kinds[i].length)));
    }
    // Appends the record from the record buffer, then its memo texts.
    bool append() {
        DBSELECTDLL(engine, area);
        if (DBINSERTRECORDDLL(engine) != 0)
            return false;
        // The new record has to exist before its memo texts can be attached. Empty texts are
        // skipped, and a nonzero return from the engine ends the append as failed.
        for (size_t i = 0; i < fields.size(); ++i)
            if (kinds[i].type == 'M' && !memos[i].empty() &&
                DBSETMEMFIELDDLL(engine, fields[i], memos[i].data(), int32_t(memos[i].size())) != 0)
                return false;
        return true;
    }
};

// A field of the source table converted for a field of the target.
std::string converted(uint16_t engine, int16_t source_area, int16_t source_field, const TextField &target) {
    // The result has the layout store() expects for the target's type, whatever the source's type
    // is. The source area must be the selected one, because field_text() reads from the current
    // area.
    const TextField from = text_field(engine, source_area, source_field);
    const char *bytes = DBSELADLL(engine, source_area, source_field);
    const std::string stored = bytes ? std::string(bytes, size_t(from.length)) : std::string();
    double value = 0;
    switch (target.type) {
    case 'M': return field_text(engine, source_field);
    case 'N': {
        // A blank source stays blank in the target instead of turning into a zero. A real is
        // exempt from the test, since its bytes are a binary number and not characters.
        if (from.type != 'R' && blank(stored))
            return std::string(size_t(target.length), ' ');
        // The eight bytes are copied into a double rather than read through a cast pointer, which
        // the language's aliasing rules would not allow.
        if (from.type == 'R')
            std::memcpy(&value, stored.data(), std::min(stored.size(), sizeof value));
        else
            value = STRTOFLOAT(stored.data(), int16_t(stored.size()));
        // One byte more than the field, as room for the terminating null; the resize below drops
        // it again, so exactly the field's length is returned.
        std::string out(size_t(target.length) + 1, '\0');
        FLOATTOSTR(value, out.data(), int16_t(target.length), int16_t(target.decimals));
        out.resize(size_t(target.length));
        return out;
    }
    case 'R':
        if (from.type == 'R')
            return stored;
        // Text is parsed and the double's own bytes are returned, because a real field holds the
        // binary value.
        value = STRTOFLOAT(stored.data(), int16_t(stored.size()));
        return std::string(reinterpret_cast<const char *>(&value), sizeof value);
    default: {
        std::string text = from.type == 'M' ? field_text(engine, source_field) : stored;
        // Pads with blanks or cuts at the end: "Washington" for a field of 4 becomes "Wash", and
        // "Wash" for a field of 6 gets two blanks.
        text.resize(size_t(target.length), ' ');
        return text;
    }
    }
}

// A table opened in a free area for the length of the append.
class SourceTable {
public:
    // On failure, whether no area is free or the table does not open, area_ stays -1. Callers have
    // to test area() before using the object.
    SourceTable(uint16_t engine, const std::string &name) : engine_(engine) {
        const int16_t area = DBFREEDLL(engine);
        if (area < 0)
            return;
        DBSELECTDLL(engine, area);
        if (DBUSEDLL(engine, name.c_str()) == 0)
            area_ = area;
    }
    // Closing works on the current area, so the source has to be selected first. It is still
    // selected afterwards, which is why ok() selects the target again once the append returns.
    ~SourceTable() {
        if (area_ < 0)
            return;
        DBSELECTDLL(engine_, area_);
        DBUSEDLL(engine_, "");  // closes this area only
    }
    // A copy would close the same area a second time, by when another table might be open in it.
    SourceTable(const SourceTable &) = delete;
    SourceTable &operator=(const SourceTable &) = delete;
    int16_t area() const { return area_; }

private:
    uint16_t engine_;
    int16_t area_ = -1;
};

// The append's own part of the dialog: the OK path and the two ways of reading records. refill may
// be empty and is tested before it is called.
struct AppendDialog : TransferDialog {
    BrowseRefill refill;

    // The target fields looked up and the condition compiled, with the
    // target selected.
    bool prepare(TessParserEnv *env, const TransferSettings &s, TargetRecord &target, std::vector<char> &condition) {
        DBSELECTDLL(app.engine, target.area);
        for (const std::string &name : s.fields) {
            const int16_t f = DBFIELDDLL(app.engine, name.c_str());
            // A single unknown name fails the whole preparation, so no record is appended with
            // only some of its chosen fields.
            if (f < 0)
                return false;
            target.fields.push_back(f);
            target.kinds.push_back(text_field(app.engine, target.area, f));
        }
        // With no condition the code vector stays empty, and kept() takes that as "keep every
        // record".
        return s.condition.empty() || compile_text(env, s.condition, condition);
    }

    // Whether the filled record is kept: the condition on it, with the
    // relations it drives evaluated.  A failed run sets failed.
    bool kept(TessParserEnv *env, const TargetRecord &target, const std::vector<char> &condition,
              std::vector<char> &value, bool &failed) {
        if (condition.empty())
            return true;
        DBSELECTDLL(app.engine, target.area);
        DBUPDATERELATIONDLL(app.engine);
        // Selected again so that the condition runs with the target current, whatever area the
        // relation update left selected.
        DBSELECTDLL(app.engine, target.area);
        RunValue v;
        // A failed run is reported through failed and not just by the result, because false alone
        // also means that the record did not meet the condition.
        if (!run_code(env, condition, value, v)) {
            failed = true;
            return false;
        }
        return text_begins_with_t(app, v);
    }

    // Everything the two lambdas capture by reference lives in this function, which also runs the
    // walk. The SourceTable is declared first, so it is destroyed last and the table stays open
    // throughout.
    bool from_table(const TransferSettings &s, int16_t target_area, const std::string &name) {
        const uint16_t engine = app.engine;
        SourceTable source(engine, name);
        if (source.area() < 0)
            return false;
        TargetRecord target{engine, target_area, {}, {}, {}};
        std::vector<int16_t> source_fields;
        std::vector<char> condition, value;
        bool append_failed = false;
        ScopeRun work;
        work.compile = [&](TessParserEnv *env) {
            if (!prepare(env, s, target, condition))
                return false;
            // prepare() left the target selected, and field names are looked up in the current
            // area. Without this the target's own field numbers would be used on the source.
            DBSELECTDLL(engine, source.area());
            for (const std::string &field : s.fields) {
                const int16_t f = DBFIELDDLL(engine, field.c_str());
                // Fields are matched by name and not by position, so the source needs every chosen
                // target field, though possibly under another number or with another type.
                if (f < 0)
                    return false;
                source_fields.push_back(f);
            }
            return true;
        };
        // Appending a table to itself (open twice in shared use) would
        // walk into the records it appends: the walk takes at most the
        // records there were at its start.
        DBSELECTDLL(engine, source.area());
        const int32_t records = DBRECCOUNTDLL(engine);
        int32_t visited = 0;
        work.visit = [&](TessParserEnv *env) {
            // With 100 records at the start, visits 1 to 100 go through and the 101st ends the
            // walk. Neither failure flag is set here, so this is not counted as an error.
            if (++visited > records)
                return false;
            target.start();
            for (size_t i = 0; i < source_fields.size(); ++i) {
                // start() selected the target, while converted() may read a memo from the current
                // area, so the source is selected again before each field.
                DBSELECTDLL(engine, source.area());
                target.store(i, converted(engine, source.area(), source_fields[i], target.kinds[i]));
            }
            // The condition sees the filled target buffer before anything is inserted, so a
            // rejected record is simply never appended; the next start() clears it.
            const bool keep = kept(env, target, condition, value, work.run_failed);
            if (work.run_failed)
                return false;
            if (keep && !target.append()) {
                append_failed = true;
                return false;
            }
            return true;
        };
        WalkEnd walk_end = WalkEnd::Completed;
        const RunEnd end = run_over_scope(app, state.scope, source.area(),
                                          to_ansi(platform::qt::load_string(kMsgAppending)), work, &walk_end);
        // A stop by the user or a failed insert makes the result false, but records appended up to
        // then are not taken out again here.
        return end == RunEnd::Walked && walk_end != WalkEnd::Aborted && !append_failed;
    }

    // Reads delimited or fixed-column text. fd stays -1 for the clipboard, and the code below uses
    // that to tell the two sources apart.
    bool from_text(const TransferSettings &s, int16_t target_area, const std::string &name) {
        const uint16_t engine = app.engine;
        std::string clipboard;
        int fd = -1;
        if (s.destination == 'C') {
            clipboard = to_ansi(QGuiApplication::clipboard()->text());
        } else {
            // Writers are shut out while the file is read. A file that cannot be opened can be
            // tried again, and Cancel ends the append before anything is changed.
            for (;;) {
                fd = platform::file_open(platform::native_name(name), TESS_OF_READ | TESS_OF_SHARE_DENY_WRITE);
                if (fd >= 0)
                    break;
                if (show_message(app, kMsgTransferNotFound, TESS_MB_RETRYCANCEL | TESS_MB_ICONEXCLAMATION,
                                 from_ansi(name)) != TESS_IDRETRY)
                    return false;
            }
        }
        // Set up only after the retry loop, when fd has its final value. It sits outside the
        // protected run, so the file is closed on each return from here on.
        struct Closer {
            int fd;
            ~Closer() {
                if (fd >= 0)
                    platform::file_close(fd);
            }
        } closer{fd};
        size_t clipboard_at = 0;
        // One reading function for both sources, returning 0 at the end. A clipboard of 100 bytes
        // read 64 at a time gives 64, 36 and then 0. A file read error also gives 0, so the
        // readers see it as the end of the text.
        ByteSource bytes = [&](char *buf, size_t n) -> size_t {
            if (fd < 0) {
                const size_t k = std::min(n, clipboard.size() - clipboard_at);
                std::memcpy(buf, clipboard.data() + clipboard_at, k);
                clipboard_at += k;
                return k;
            }
            const long k = platform::file_read(fd, buf, n);
            return k > 0 ? size_t(k) : 0;
        };
        const int64_t length = fd < 0 ? int64_t(clipboard.size()) : platform::file_size(fd);
        const std::optional<char> delimiter = delimiter_char(s.delimiter);

        TargetRecord target{engine, target_area, {}, {}, {}};
        std::vector<char> condition, value;
        // These flags carry the outcome out of the lambda, which returns nothing. compiled stays
        // false if the environment or the preparation fails, so that counts as failure even though
        // run() itself ended normally.
        bool failed = false, run_failed = false, compiled = false;
        BusyScope busy(app);
        NestedRecovery point(app);
        if (!point.armed())
            return false;
        const int16_t code = point.run([&] {
            LockedEnvironment env(app.parser_env);
            if (!env.get() || !prepare(env.get(), s, target, condition))
                return;
            compiled = true;
            const size_t line_length = fixed_line_length(target.kinds);
            // The record count is an estimate from the fixed line length: 10500 bytes with lines
            // of 42 give 250. Delimited text has lines of varying length, so there it only scales
            // the progress display. The cap keeps the value within int32_t.
            TransferProgress progress(engine, int32_t(std::min<int64_t>(length / int64_t(line_length), INT32_MAX)),
                                      name, std::string(), to_ansi(platform::qt::load_string(kMsgAppending)));
            // Both readers stand on the same byte source, but the loop draws from only one of
            // them, chosen by whether there is a delimiter. The tab is just a filler for the
            // reader that goes unused.
            TokenReader tokens(bytes, delimiter.value_or('\t'));
            FixedLineReader lines(bytes, line_length);
            // Cleared before the loop so that an earlier stop does not end this append at once,
            // and cleared after it so that this one does not reach the next operation.
            app.abort = false;
            for (;;) {
                let_keyboard_through(app);
                if (app.abort) {
                    failed = true;
                    break;
                }
                if (delimiter) {
                    if (tokens.at_end())
                        break;
                    target.start();
                    // A record is the next run of tokens, one per chosen field: with three fields,
                    // tokens 1 to 3 fill the first record and 4 to 6 the second.
                    for (size_t i = 0; i < target.kinds.size(); ++i)
                        target.store(i, stored_from_token(target.kinds[i], tokens.next()));
                } else {
                    std::optional<std::string> line = lines.next();
                    if (!line)
                        break;
                    target.start();
                    const std::vector<std::string_view> pieces = fixed_pieces(*line, target.kinds);
                    // Fixed-column text carries no memo texts, so memo fields are passed over and
                    // stay empty.
                    for (size_t i = 0; i < target.kinds.size(); ++i)
                        if (target.kinds[i].type != 'M')
                            target.store(i, stored_from_fixed(target.kinds[i], pieces[i]));
                }
                progress.advance();
                const bool keep = kept(env.get(), target, condition, value, run_failed);
                if (run_failed)
                    break;
                if (keep && !target.append()) {
                    failed = true;
                    break;
                }
            }
            app.abort = false;
        });
        // A failed run left its stack in the environment.
        if (code == 0 && run_failed)
            reset_parser(app);
        return code == 0 && compiled && !failed && !run_failed;
    }

    // Sends each main view of the target back to its first row and marks its rows as unfilled
    // before the refill, so that rows read before the append are not shown again.
    void show_appended(int16_t area) {
        for (size_t i = 0; i < app.env.databases.size(); ++i) {
            DatabaseEntry &db = app.env.databases[i];
            if (!db.main || db.area != area)
                continue;
            db.current_row = 0;
            db.rows_filled = 0;
            if (refill)
                refill(app, int(i));
        }
    }

    void ok(TemplateDialog &d) {
        std::optional<TransferChoice> choice = read_choice(d);
        if (!choice)
            return;
        const TransferSettings &s = choice->settings;
        const uint16_t engine = app.engine;
        DBSELECTDLL(engine, choice->area);
        // 0 stands for a position past either end, where there is no record to return to; the
        // restore below then leaves the position alone.
        const int32_t remembered = DBEOFDLL(engine) || DBBOFDLL(engine) ? 0 : DBRECNODLL(engine);
        std::string name;
        if (s.destination == 'F') {
            if (s.file_name.empty()) {
                show_message(app, kMsgTransferInvalid, TESS_MB_OK | TESS_MB_ICONEXCLAMATION);
                d.set_focus(id(kTransferFileName));
                return;
            }
            name = platform::with_default_extension(s.file_name, s.format == 'D' ? kTableExtension : kTextExtension);
            // Only a probe, closed at once, so that a missing file is reported before the question
            // is asked. The real opening happens later and has its own error path.
            const int fd = platform::file_open(platform::native_name(name), TESS_OF_READ | TESS_OF_SHARE_DENY_NONE);
            if (fd < 0) {
                show_message(app, kMsgTransferNotFound, TESS_MB_OK | TESS_MB_ICONEXCLAMATION, from_ansi(name));
                return;
            }
            platform::file_close(fd);
        }
        if (show_message(app, kMsgTransferSure, TESS_MB_YESNO | TESS_MB_ICONQUESTION) != TESS_IDYES)
            return;
        // Only a table in a file is read as a table; every other combination goes through the text
        // reader.
        const bool done = s.format == 'D' && s.destination == 'F' ? from_table(s, choice->area, name)
                                                                  : from_text(s, choice->area, name);
        // Position and views are restored before the result is looked at, because a failed append
        // may already have added records.
        DBSELECTDLL(engine, choice->area);
        if (remembered > 0)
            DBGOTODLL(engine, remembered);
        show_appended(choice->area);
        if (!done)
            return;
        if (s.destination == 'C')
            show_message(app, kMsgAppendedFromClipboard, TESS_MB_OK | TESS_MB_ICONASTERISK);
        else
            show_message(app, kMsgAppended, TESS_MB_OK | TESS_MB_ICONASTERISK, from_ansi(name));
        // Remembered only after a successful append. On failure the dialog stays open with its
        // fields as they are.
        state.last = s;
        d.end(1);
    }
};

}  // namespace

int run_append_dialog(AppState &app, TransferState &state, const BrowseRefill &refill) {
    if (app.env.databases.empty())
        return 0;
    // Shared ownership keeps the dialog state alive for as long as either callback holds it.
    auto dialog = std::make_shared<AppendDialog>(AppendDialog{{app, state, kAppendBase, true}, refill});
    platform::qt::DialogProc proc;
    proc.init = [dialog](TemplateDialog &d) { dialog->init(d); };
    proc.command = [dialog](TemplateDialog &d, int id, int code) {
        // OK is taken here before the shared command handler sees it; everything else goes on to
        // that handler.
        if (id == platform::qt::IDOK && code == platform::qt::BN_CLICKED) {
            dialog->ok(d);
            return true;
        }
        return dialog->command(d, id, code);
    };
    // A negative result from the dialog is reported as 0, the same as Cancel or no open table.
    return std::max(0, run_modal_dialog(app, nullptr, QStringLiteral("APPEND"), proc));
}

}  // namespace tess::app
