/*
 * Edits the user functions in a modal dialog that works on its own copy of the list, so the
 * environment changes only when the dialog closes with OK. The fields go through
 * FunctionsDialog::store, which has count_parameters compile the text to learn its argument count
 * and then lets function_set replace or insert the record. The count has to come first because it
 * is part of what identifies a function. After a stored or cleared entry the list box is refilled
 * from the copy, so box lines and list indexes stay equal.
 */
#include "app/dialogs/functions_dialog.h"

#include <new>
#include <vector>

#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/list_editor.h"
#include "app/run/run_expression.h"
#include "app/shell/commands.h"
#include "app/shell/engine_scopes.h"
#include "app/shell/file_dialogs_lists.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "tessdb.h"

namespace tess::app {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

namespace {

// The engine's "show errors" setting off for a scope.
class QuietErrors {
public:
    // The setting found here is saved before it is turned off, and the destructor puts that value
    // back rather than a fixed one, so these scopes can nest.
    explicit QuietErrors(uint16_t engine) : engine_(engine), saved_(DBGETDLL(engine, TESS_SET_SHOW_ERRORS)) {
        DBSETDLL(engine, TESS_SET_SHOW_ERRORS, 0);
    }
    ~QuietErrors() { DBSETDLL(engine_, TESS_SET_SHOW_ERRORS, saved_); }
    QuietErrors(const QuietErrors &) = delete;
    QuietErrors &operator=(const QuietErrors &) = delete;

private:
    uint16_t engine_;
    int16_t saved_;
};

// Compiles the text only for its effect on the parser environment, from which the parameter count
// is then read; the compiled slot is dropped on return. Gives 0 when the environment cannot be
// locked.
int counted(AppState &app, const std::string &text) {
    LockedEnvironment env(app.parser_env);
    if (!env.get())
        return 0;
    CompiledText slot{text, {}};
    compile_slot(env.get(), slot);
    return DBPARSERPARAMCOUNT(env.get());
}

// The dialog on an edit copy of the list.
class FunctionsDialog {
public:
    explicit FunctionsDialog(AppState &app) : app_(app), copy_(app.env.functions) {}

    platform::qt::DialogProc proc() {
        platform::qt::DialogProc p;
        p.init = [this](TemplateDialog &d) { open(d); };
        p.command = [this](TemplateDialog &d, int id, int code) { return command(d, id, code); };
        return p;
    }

    FunctionList &edited() { return copy_; }

private:
    void open(TemplateDialog &d) {
        limit_text(d, kFunctionName, int(kFunctionNameMax));
        zoom_fields(app_, d, {kFunctionText});
        fill(d);
        // The index one past the last function is the empty line, so the dialog opens ready for a
        // new entry.
        select(d, int(copy_.size()));
    }

    void fill(TemplateDialog &d) {
        d.clear_items(kFunctionList);
        for (const FunctionRecord &f : copy_)
            d.add_item(kFunctionList, from_ansi(function_line(f)));
        d.add_item(kFunctionList, QString());
    }

    // A function's line shows its fields; the empty line empties them.
    void select(TemplateDialog &d, int line) {
        d.set_selection(kFunctionList, line);
        const FunctionRecord *f = line >= 0 && size_t(line) < copy_.size() ? &copy_[size_t(line)] : nullptr;
        d.set_text(kFunctionName, f ? from_ansi(f->name.str()) : QString());
        d.set_text(kFunctionCount, f ? QString::number(f->argument_count) : QString());
        show_expression(d, kFunctionText, f ? f->text.text : TextWord());
        d.set_check(kFunctionRunnable, f && f->runnable ? 1 : 0);
        // The empty line has no count yet, so the box stays available there; function_set clears
        // the flag if the text turns out to take arguments.
        d.enable(kFunctionRunnable, !f || f->argument_count == 0);
        d.enable(kFunctionClear, f != nullptr);
    }

    // Set, and the Set that OK does first: false when the fields were
    // refused (the dialog then stays open).
    bool store(TemplateDialog &d, bool keep_selection) {
        const std::optional<std::string> name = read_ansi(app_, d, kFunctionName);
        if (!name)
            return false;
        const std::optional<std::string> text = read_ansi(app_, d, kFunctionText);
        if (!text)
            return false;
        FunctionFields fields{*name, *text, 0, d.check(kFunctionRunnable) == 1};
        // With a blank name there is nothing to store, and true lets OK close the dialog.
        if (trim_blanks(fields.name).empty())
            return true;
        if (!trim_blanks(fields.text).empty())
            fields.argument_count = count_parameters(app_, fields.text);
        // Read before fill below empties the list box, and the selection with it.
        const int selected = d.selection(kFunctionList);
        const FunctionStore s = function_set(copy_, selected, fields);
        switch (s.outcome) {
        case FunctionOutcome::NoName: return true;
        case FunctionOutcome::NoText:
            show_message(app_, kMsgInvalidInfo, TESS_MB_OK | TESS_MB_ICONASTERISK);
            d.set_focus(kFunctionText);
            return false;
        case FunctionOutcome::NoMemory:
            show_message(app_, kMsgNoMemory, TESS_MB_OK | TESS_MB_ICONASTERISK);
            return false;
        case FunctionOutcome::Stored: break;
        }
        fill(d);
        select(d, keep_selection ? s.stored : s.stored + 1);
        if (!keep_selection)
            d.set_focus(kFunctionName);
        return true;
    }

    bool command(TemplateDialog &d, int id, int code) {
        switch (id) {
        case kFunctionList:
            if (code == platform::qt::LBN_SELCHANGE)
                on_chosen_line(d, id, [&](int line) { select(d, line); });
            return true;
        case kFunctionSet:
            if (code == platform::qt::BN_CLICKED)
                store(d, false);
            return true;
        case kFunctionClear:
            if (code == platform::qt::BN_CLICKED) {
                const int line = d.selection(kFunctionList);
                if (list_clear(copy_, line)) {
                    fill(d);
                    select(d, line);
                }
            }
            return true;
        case platform::qt::IDOK:
            if (code == platform::qt::BN_CLICKED && store(d, true))
                d.end(1);
            return true;
        default: return false;
        }
    }

    AppState &app_;
    FunctionList copy_;
};

}  // namespace

FunctionStore function_set(FunctionList &list, int selected, FunctionFields fields) {
    // Trimmed and cut to length before the search, so that the name compared is the one that would
    // be stored.
    std::string name = trim_blanks(fields.name);
    if (name.size() > kFunctionNameMax)
        name.resize(kFunctionNameMax);
    if (name.empty())
        return {FunctionOutcome::NoName};
    if (trim_blanks(fields.text).empty())
        return {FunctionOutcome::NoText};
    const auto fill = [&](FunctionRecord &f) {
        f.name.set(name);
        f.argument_count = uint16_t(fields.argument_count);
        set_text(f.text, fields.text);
        f.runnable = fields.runnable && fields.argument_count == 0 ? 1 : 0;
    };
    // The whole list is searched, not just the selected line, since name and count together are
    // the key. Selecting area/1 and giving its text a second parameter finds no area/2, so a new
    // record goes in before area/1, which stays.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].argument_count == fields.argument_count && same_key(list[i].name.str(), name)) {
            fill(list[i]);
            return {FunctionOutcome::Stored, int(i), false};
        }
    const size_t at = selected >= 0 && size_t(selected) < list.size() ? size_t(selected) : list.size();
    try {
        FunctionRecord f;
        // The record is filled before it enters the list, so memory running out at this step
        // leaves no half-filled entry behind.
        fill(f);
        list.insert(list.begin() + std::ptrdiff_t(at), std::move(f));
    } catch (const std::bad_alloc &) {
        return {FunctionOutcome::NoMemory};
    }
    return {FunctionOutcome::Stored, int(at), true};
}

std::string function_line(const FunctionRecord &f) { return f.name.str() + "/" + std::to_string(f.argument_count); }

int count_parameters(AppState &app, const std::string &text) {
    QuietErrors quiet(app.engine);
    NestedRecoveryPoint point(app.engine);
    if (!point.block())
        return counted(app, text);
    int count = 0;
    // An error inside the compile skips the assignment and leaves count at 0, so after the parser
    // is reset the count is read from the environment itself.
    if (TessCatch(point.block(), [&] { count = counted(app, text); }) != 0) {
        DBPARSERRESET(app.parser_env);
        LockedEnvironment env(app.parser_env);
        count = env.get() ? DBPARSERPARAMCOUNT(env.get()) : 0;
    }
    return count;
}

int run_functions_dialog(AppState &app) {
    FunctionsDialog dialog(app);
    if (run_modal_dialog(app, nullptr, QStringLiteral("FUNCTION"), dialog.proc()) != 1)
        return 0;
    // The copy is moved out rather than duplicated, as the dialog object is not used again.
    app.env.functions = std::move(dialog.edited());
    // Code compiled before calls user functions by their place in the
    // list, which the edit may have moved: it is compiled again on use.
    discard_definition_code(app.env);
    app.dirty = true;
    return 1;
}

void install_functions_dialog(AppState &app) {
    set_command_handler(app, kCmdFunction, [](AppState &a, int) { run_functions_dialog(a); });
}

}  // namespace tess::app
