// The menu commands of Copy To and Append From.

#include <memory>

#include "app/shell/commands.h"
#include "app/transfer/transfer.h"

namespace tess::app {
namespace {

// Both work on the running environment's tables.
bool running_with_databases(const AppState &app) { return app.running > 0 && !app.env.databases.empty(); }

}  // namespace

void install_transfer_commands(AppState &app, BrowseRefill refill) {
    // The last settings and the scope outlive New and Open.
    auto state = std::make_shared<TransferState>();
    set_command_handler(app, kCmdCopyTo, [state](AppState &a, int) {
        if (running_with_databases(a))
            run_copy_to_dialog(a, *state);
    });
    set_command_handler(app, kCmdAppendFrom, [state, refill](AppState &a, int) {
        if (running_with_databases(a))
            run_append_dialog(a, *state, refill);
    });
}

}  // namespace tess::app
