// "COPYTO": the chosen fields of the records within the scope that meet
// the condition, to a new table, a text file or the clipboard.  A file is
// written whole under a temporary name beside its destination, flushed,
// and renamed over it only when the copy ran to its end, so that a copy
// that fails, is stopped with Esc or dies midway leaves an existing file
// as it was.

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "app/dialogs/dialog_text.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "app/transfer/transfer_dialog.h"
#include "app/utilities/evaluation.h"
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

// Copies chosen fields of one open table to a new table, a text file or the clipboard. ok() asks
// for confirmation, checks that the target can be replaced and calls copy(), which opens a
// Destination while compiling, hands it one row of cells per accepted record and calls finish()
// only if the walk went through. The two Destination classes own their temporary files: finish()
// renames them into place, and the destructors delete whatever was not handed over. Source and new
// table share one engine with a single current area, so areas are selected again after each
// switch.
constexpr size_t kWriteBlock = 32000;  // text is written in blocks of this size
constexpr char kTableExtension[] = ".DBF";
constexpr char kTextExtension[] = ".TXT";
constexpr char kMemoExtension[] = ".dbt";
constexpr char kUpperMemoExtension[] = ".DBT";
constexpr char kTempExtension[] = ".$$$";
// The largest value an int16_t can hold, the type used for the buffer size and the returned
// length.
constexpr int16_t kMemoCapacity = 32767;

// Keeps the trailing separator: "data/out.dbf" gives "data/", and a bare "out.dbf" gives an empty
// string.
std::string directory_of(const std::string &name) {
    const size_t at = platform::base_name_start(name);
    return at == 0 ? std::string() : name.substr(0, at);
}

// Replaces only the last extension, so "a.b.dbf" with ".dbt" becomes "a.b.dbt". A name without an
// extension gets one added.
std::string with_extension(const std::string &name, const char *extension) {
    return std::filesystem::path(name).replace_extension(extension).string();
}

// A memo field's whole text, read in the current area.
std::string memo_text(uint16_t engine, int16_t field) {
    std::string text(size_t(kMemoCapacity), '\0');
    const int16_t n = DBGETFIELDDLL(engine, field, text.data(), kMemoCapacity);
    // A negative return from the engine gives an empty text instead of an enormous size.
    text.resize(size_t(std::max<int16_t>(n, 0)));
    return text;
}

// What the copy writes to.
struct Destination {
    // Virtual because copy() holds the destination through a base pointer and relies on the
    // derived destructor to remove the temporary files.
    virtual ~Destination() = default;
    // Takes the record of the source area; false on a write failure (the
    // user has been told).
    virtual bool put(const std::vector<Cell> &cells) = 0;
    // Makes the output the destination's own: true when it took.
    virtual bool finish() = 0;
};

// A new table from the chosen fields, made under a temporary name.
class TableDestination : public Destination {
public:
    TableDestination(AppState &app, std::string target) : app_(app), target_(std::move(target)) {}
    // Closes before removing, since the files may still be open in the engine. After a successful
    // finish() temp_ is empty and nothing is deleted.
    ~TableDestination() override {
        close();
        if (!temp_.empty()) {
            platform::file_remove(temp_);
            platform::file_remove(with_extension(temp_, kMemoExtension));
        }
    }

    // Leaves the new area selected on success, so the caller has to select the source again. After
    // a failure the destructor clears up whatever was made so far.
    bool open(int16_t source, const std::vector<int16_t> &fields) {
        const uint16_t engine = app_.engine;
        std::string description;
        // The definitions are joined in the order of the chosen fields, so field i of the new
        // table is cell i of each row; put() depends on that.
        for (int16_t f : fields) {
            char piece[64] = {};
            DBFIELDDEFDLL(engine, piece, source, f);
            description += piece;
        }
        // Made in the target's own directory, because a rename can only replace a file in one step
        // within the same file system.
        const int fd = platform::temp_file(directory_of(target_), temp_, kTempExtension);
        if (fd < 0)
            return fail_to_create();
        // The call is needed for its unique name; the engine then creates the table under that
        // name itself, so the handle is closed first.
        platform::file_close(fd);
        // Remembers whether there will be a memo file to rename along with the table.
        memo_ = std::any_of(fields.begin(), fields.end(),
                            [&](int16_t f) { return DBSELTYPEDLL(engine, source, f) == 'M'; });
        if (DBCREATEDLL(engine, temp_.c_str(), description.c_str()) != 0)
            return false;
        area_ = DBFREEDLL(engine);
        if (area_ < 0)
            return false;
        DBSELECTDLL(engine, area_);
        if (DBUSEDLL(engine, temp_.c_str()) != 0) {
            // Back to -1, as the area holds no table and close() must not try to close one there.
            area_ = -1;
            return false;
        }
        return true;
    }

    bool put(const std::vector<Cell> &cells) override {
        const uint16_t engine = app_.engine;
        DBSELECTDLL(engine, area_);
        // Blanks the work record first, so that a cell without stored bytes leaves its field blank
        // instead of repeating the last record.
        DBWRKBLANKDLL(engine);
        for (size_t i = 0; i < cells.size(); ++i) {
            // Memo texts can only be attached to a record that exists, so they are left for the
            // second loop, after the insert.
            if (cells[i].field.type == 'M')
                continue;
            char *at = DBWRKADLL(engine, int16_t(i));
            if (!at)
                return false;
            // Copies the source field's full length without a check against the new field; that
            // fits because the new table was defined from the same source fields.
            std::memcpy(at, cells[i].stored.data(), cells[i].stored.size());
        }
        if (DBINSERTDLL(engine) != 0)
            return false;
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].field.type == 'M' && !cells[i].memo.empty() &&
                DBSETMEMFIELDDLL(engine, int16_t(i), cells[i].memo.data(), int32_t(cells[i].memo.size())) != 0)
                return false;
        return true;
    }

    bool finish() override {
        // The table has to be closed before it is renamed. If closing fails, nothing is renamed
        // and the destructor removes the temporary files.
        if (!close())
            return false;
        // The memo file first: a table is never left beside a memo file
        // that is not its own once its own is in place.
        if (memo_ && !platform::file_rename(with_extension(temp_, kMemoExtension), memo_name()))
            return false;
        if (!platform::file_rename(temp_, platform::native_name(target_)))
            return false;
        // An empty name marks the files as handed over, so the destructor leaves them alone.
        temp_.clear();
        return true;
    }

private:
    // The memo file beside the table, its extension in the case of the
    // table's, as readers that look for the one spelling expect; an
    // existing one of either case is replaced.
    std::string memo_name() const {
        const std::string ext = std::filesystem::path(target_).extension().string();
        // The search starts after the dot and looks for any lower-case letter: "OUT.DBF" gets
        // ".DBT", while "out.dbf" and "Out.Dbf" get ".dbt". The cast is needed because islower is
        // undefined for negative char values.
        const bool upper = !ext.empty() && std::all_of(ext.begin() + 1, ext.end(), [](char c) {
            return !std::islower(static_cast<unsigned char>(c));
        });
        return platform::native_name(with_extension(target_, upper ? kUpperMemoExtension : kMemoExtension));
    }
    bool fail_to_create() {
        show_message(app_, kMsgTransferCreateFailed, TESS_MB_OK | TESS_MB_ICONEXCLAMATION, from_ansi(target_));
        // No file was made, so the name is dropped to give the destructor nothing to remove.
        temp_.clear();
        return false;
    }
    bool close() {
        if (area_ < 0)
            return true;
        const int16_t area = area_;
        // Cleared before the engine call, so the destructor does not close the area a second time
        // after finish(), even when this close fails.
        area_ = -1;
        DBSELECTDLL(app_.engine, area);
        return DBUSEDLL(app_.engine, "") == 0;  // closes this area only
    }

    AppState &app_;
    std::string target_;
    std::string temp_;
    bool memo_ = false;
    int16_t area_ = -1;
};

// Delimited or fixed-column text, to a file or collected for the clipboard.
class TextDestination : public Destination {
public:
    TextDestination(AppState &app, std::string target, std::optional<char> delimiter)
        : app_(app), target_(std::move(target)), delimiter_(delimiter) {}
    // The file is closed before it is removed, which Windows requires.
    ~TextDestination() override {
        if (fd_ >= 0)
            platform::file_close(fd_);
        if (!temp_.empty())
            platform::file_remove(temp_);
    }

    // A file that cannot be created can be tried again.
    bool open() {
        if (target_.empty())
            return true;
        for (;;) {
            fd_ = platform::temp_file(directory_of(target_), temp_, kTempExtension);
            if (fd_ >= 0)
                return true;
            // The failed attempt left no file, so the name is dropped before the user decides;
            // after Cancel the destructor then has nothing to remove.
            temp_.clear();
            if (show_message(app_, kMsgTransferCreateFailed, TESS_MB_RETRYCANCEL | TESS_MB_ICONEXCLAMATION,
                             from_ansi(target_)) != TESS_IDRETRY)
                return false;
        }
    }

    bool put(const std::vector<Cell> &cells) override {
        text_ += delimiter_ ? delimited_line(cells, *delimiter_) : fixed_line(cells);
        // Text is written once it reaches the block size: with lines of 100 bytes, the 320th
        // brings it to 32000 and triggers the write. The last line is never split, so a block can
        // be somewhat larger.
        return text_.size() < kWriteBlock || write_out();
    }

    bool finish() override {
        if (target_.empty()) {
            // The clipboard is set once, at the very end, so a copy that is stopped leaves its old
            // contents in place.
            QGuiApplication::clipboard()->setText(from_ansi(text_));
            return true;
        }
        // Writes the remainder shorter than a block and has it committed before the rename, so the
        // final name never refers to data that is still unwritten.
        if (!write_out() || !platform::file_commit(fd_)) {
            write_failed();
            return false;
        }
        platform::file_close(fd_);
        // Marked as closed so that the destructor does not close the same number again, which
        // might by then belong to another file.
        fd_ = -1;
        if (!platform::file_rename(temp_, platform::native_name(target_)))
            return write_failed();
        temp_.clear();
        return true;
    }

private:
    bool write_out() {
        // For the clipboard this succeeds without clearing the text, since finish() still needs
        // all of it.
        if (target_.empty() || text_.empty())
            return true;
        const long n = platform::file_write(fd_, text_.data(), text_.size());
        // A short write, such as on a full disk, counts as a failure just like an error return.
        if (n != long(text_.size()))
            return write_failed();
        text_.clear();
        return true;
    }
    // Always returns false, so callers can report the failure and return it in one statement.
    bool write_failed() {
        show_message(app_, kMsgTransferWriteFailed, TESS_MB_OK | TESS_MB_ICONEXCLAMATION, from_ansi(target_));
        return false;
    }

    AppState &app_;
    std::string target_;  // empty: the clipboard
    std::optional<char> delimiter_;
    std::string temp_;
    int fd_ = -1;
    std::string text_;
};

struct CopyDialog : TransferDialog {
    // The question before the copy: Overwrite for a file that exists.
    bool confirmed(const TransferSettings &s, std::string &target) {
        // For the clipboard target is left empty, and target_free() and TextDestination both take
        // that to mean there is no file.
        if (s.destination == 'C')
            return show_message(app, kMsgTransferSure, TESS_MB_YESNO | TESS_MB_ICONQUESTION) == TESS_IDYES;
        target = platform::with_default_extension(s.file_name, s.format == 'D' ? kTableExtension : kTextExtension);
        if (platform::file_exists(platform::native_name(target)))
            return show_message(app, kMsgTransferOverwrite, TESS_MB_YESNO | TESS_MB_ICONQUESTION, from_ansi(target)) ==
                   TESS_IDYES;
        return show_message(app, kMsgTransferSure, TESS_MB_YESNO | TESS_MB_ICONQUESTION) == TESS_IDYES;
    }

    // A file that is open (a table of the environment, or in another
    // program) is not replaced: its openers would go on with the old one.
    bool target_free(const std::string &target) {
        const std::string name = platform::native_name(target);
        if (target.empty() || !platform::file_exists(name))
            return true;
        // Tries to open the file for exclusive use and closes it at once. A file that cannot be
        // opened for writing for some other reason is reported as in use as well.
        const int fd = platform::file_open(name, TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE);
        if (fd >= 0) {
            platform::file_close(fd);
            return true;
        }
        show_message(app, kMsgTransferInUse, TESS_MB_OK | TESS_MB_ICONEXCLAMATION, from_ansi(target));
        return false;
    }

    // Returns true only when every record went through and finish() succeeded. On each other path
    // the destination is destroyed on return, and its temporary files with it.
    bool copy(const TransferChoice &choice, const std::string &target) {
        const TransferSettings &s = choice.settings;
        const uint16_t engine = app.engine;
        const int16_t source = choice.area;
        std::vector<int16_t> fields;
        std::vector<TextField> kinds;
        std::vector<char> condition, value;
        std::unique_ptr<Destination> destination;
        bool put_failed = false;
        // Only a table and delimited text carry memo texts. Fixed-column text skips them, which
        // saves reading up to 32767 bytes per memo field and record.
        const bool needs_memo = s.format == 'D' || delimiter_char(s.delimiter).has_value();

        ScopeRun work;
        work.compile = [&](TessParserEnv *env) {
            // Fields and condition are checked before the destination is opened, so a bad name or
            // condition creates no file.
            for (const std::string &name : s.fields) {
                const int16_t f = DBFIELDDLL(engine, name.c_str());
                if (f < 0)
                    return false;
                fields.push_back(f);
                kinds.push_back(text_field(engine, source, f));
            }
            if (!s.condition.empty() && !compile_text(env, s.condition, condition))
                return false;
            if (s.format == 'D') {
                auto table = std::make_unique<TableDestination>(app, target);
                const bool opened = table->open(source, fields);
                // Handed over even if opening failed, so that the destination lives until copy()
                // returns and its destructor can clear up.
                destination = std::move(table);
                // Opening the new table selected its area, while the walk and the memo reads need
                // the source to be current.
                DBSELECTDLL(engine, source);
                return opened;
            }
            auto text = std::make_unique<TextDestination>(app, target, delimiter_char(s.delimiter));
            const bool opened = text->open();
            destination = std::move(text);
            return opened;
        };
        work.visit = [&](TessParserEnv *env) {
            if (!condition.empty()) {
                RunValue v;
                if (!run_code(env, condition, value, v)) {
                    // Set on the work object itself, so that run_over_scope() can tell a failed
                    // condition from an ordinary end of the walk.
                    work.run_failed = true;
                    return false;
                }
                // A record that does not meet the condition is skipped by returning true, since
                // false would end the whole walk.
                if (!text_begins_with_t(app, v))
                    return true;
                // Evaluating the condition may leave another area selected, and memo_text() reads
                // from the current one.
                DBSELECTDLL(engine, source);
            }
            std::vector<Cell> cells(fields.size());
            for (size_t i = 0; i < fields.size(); ++i) {
                cells[i].field = kinds[i];
                const char *bytes = DBSELADLL(engine, source, fields[i]);
                // Without bytes the cell's stored value stays empty instead of being read through
                // a null pointer.
                if (bytes)
                    cells[i].stored.assign(bytes, size_t(kinds[i].length));
                if (kinds[i].type == 'M' && needs_memo)
                    cells[i].memo = memo_text(engine, fields[i]);
            }
            if (!destination->put(cells)) {
                // Recorded separately, because a walk ended by returning false does not by itself
                // say that writing failed.
                put_failed = true;
                return false;
            }
            return true;
        };
        WalkEnd walk_end = WalkEnd::Completed;
        const RunEnd end =
            run_over_scope(app, state.scope, source, to_ansi(platform::qt::load_string(kMsgCopying)), work, &walk_end);
        // After a failed compile the walk never began, so there is no position to return from.
        if (end != RunEnd::CompileFailed)
            return_from_walk(engine, state.scope);
        // The file under the final name is touched only past this point; a stop, a failed
        // condition or a failed write all leave it as it was.
        if (end != RunEnd::Walked || walk_end == WalkEnd::Aborted || put_failed || !destination)
            return false;
        return destination->finish();
    }

    void ok(TemplateDialog &d) {
        std::optional<TransferChoice> choice = read_choice(d);
        if (!choice)
            return;
        const TransferSettings &s = choice->settings;
        if (s.destination == 'F' && s.file_name.empty()) {
            show_message(app, kMsgTransferInvalid, TESS_MB_OK | TESS_MB_ICONEXCLAMATION);
            d.set_focus(id(kTransferFileName));
            return;
        }
        std::string target;
        // The order matters: confirmed() fills in target, target_free() tests it, and copy()
        // starts only when both agree. On failure the dialog stays open.
        if (!confirmed(s, target) || !target_free(target) || !copy(*choice, target))
            return;
        if (s.destination == 'C')
            show_message(app, kMsgCopiedToClipboard, TESS_MB_OK | TESS_MB_ICONASTERISK);
        else
            show_message(app, kMsgCopied, TESS_MB_OK | TESS_MB_ICONASTERISK, from_ansi(target));
        // Only a completed copy becomes the remembered settings.
        state.last = s;
        d.end(1);
    }
};

}  // namespace

int run_copy_to_dialog(AppState &app, TransferState &state) {
    if (app.env.databases.empty())
        return 0;
    // Both callbacks hold the dialog state, which therefore lives as long as either of them does.
    auto dialog = std::make_shared<CopyDialog>(CopyDialog{{app, state, kCopyToBase, false}});
    platform::qt::DialogProc proc;
    proc.init = [dialog](TemplateDialog &d) { dialog->init(d); };
    proc.command = [dialog](TemplateDialog &d, int id, int code) {
        // OK is handled here and not passed on; all other commands go to the shared handler.
        if (id == platform::qt::IDOK && code == platform::qt::BN_CLICKED) {
            dialog->ok(d);
            return true;
        }
        return dialog->command(d, id, code);
    };
    // A negative dialog result is turned into 0, so callers see 1 for a completed copy and 0 when
    // nothing was copied.
    return std::max(0, run_modal_dialog(app, nullptr, QStringLiteral("COPYTO"), proc));
}

}  // namespace tess::app
