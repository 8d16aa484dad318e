// The frame window of the program: a QMainWindow whose client area holds
// the MDI client and, along the bottom, the status line.  It owns the menu
// bar and the accelerators built from the resource scripts and hands
// every message that the program gives meaning to back to the shell
// through a table of handlers.
#pragma once

#include <QKeySequence>
#include <QMainWindow>

#include <functional>
#include <vector>

#include "platform/qt/menu_resource.h"

class QMdiArea;
class QMdiSubWindow;
class QShortcut;
class QVBoxLayout;

namespace tess::platform::qt {

// First command number of the window list of the "&Window" popup.
constexpr int kFirstWindowListCommand = 4100;

struct FrameHandlers {
    std::function<bool()> close;           // WM_CLOSE: true lets the frame go
    std::function<void(int)> command;      // WM_COMMAND from the menu
    std::function<void(int)> accelerator;  // an accelerator key, by command number
    std::function<void()> init_menu;       // WM_INITMENU: the menu bar is about to open
    std::function<bool(QKeyEvent *)> key;  // a key at the frame; true when taken
    std::function<void(QSize)> resized;    // WM_SIZE
    std::function<void()> destroyed;       // WM_DESTROY
};

class MdiFrame : public QMainWindow {
public:
    explicit MdiFrame(FrameHandlers handlers);
    ~MdiFrame() override;

    QMdiArea *mdi() const { return mdi_; }

    // The menu bar from its script; the "window menu" is the top-level
    // popup at window_menu_position, which gains the window list.
    void set_menu(const std::vector<MenuItem> &menu, int window_menu_position);
    const BuiltMenu &menu() const { return built_; }
    QAction *action(int command) const;
    QMenu *popup(const QString &text) const;

    void set_accelerators(const std::vector<Accelerator> &table);
    const std::vector<Accelerator> &accelerators() const { return accelerators_; }
    // Acts as the key of an accelerator: false when no accelerator has it.
    bool press_key(const QKeySequence &key);

    // The status line along the bottom, height pixels tall.
    void set_status_line(QWidget *line, int height);

    // The MDI client's own commands.
    void tile();
    void cascade();
    void arrange_icons();
    // Commands the frame handles itself (the window list); true when taken.
    bool default_command(int command);
    // The entries of the window list as they would be shown now.
    std::vector<QMdiSubWindow *> window_list() const;

    // Destroys the frame without asking anybody (after the save question).
    void destroy_frame();
    bool destroying() const { return destroying_; }

    // Height of one line of the menu bar, the unit of the frame's layout.
    int menu_bar_height() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void rebuild_window_list();

    FrameHandlers handlers_;
    QMdiArea *mdi_ = nullptr;
    QVBoxLayout *layout_ = nullptr;
    QWidget *status_ = nullptr;
    BuiltMenu built_;
    QMenu *window_menu_ = nullptr;
    std::vector<QAction *> window_list_actions_;
    std::vector<Accelerator> accelerators_;
    std::vector<QShortcut *> shortcuts_;
    bool destroying_ = false;
    bool destroyed_ = false;
};

}  // namespace tess::platform::qt
