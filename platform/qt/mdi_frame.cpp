/*
 * A main window that holds an MDI area with an optional status line below it and passes user input
 * to the callbacks in FrameHandlers, any of which may be empty. Menu choices, shortcuts, keys,
 * resizing and closing each reach their own callback. The open windows are listed in the window
 * menu under commands counted from kFirstWindowListCommand, and default_command turns such a
 * command back into a window; both rely on the order given by window_list. Closing is decided in
 * closeEvent, whether the user or destroy_frame starts it.
 */
#include "platform/qt/mdi_frame.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace tess::platform::qt {

MdiFrame::MdiFrame(FrameHandlers handlers) : handlers_(std::move(handlers)) {
    auto *client = new QWidget(this);
    layout_ = new QVBoxLayout(client);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    mdi_ = new QMdiArea(client);
    mdi_->setObjectName(QStringLiteral("mdiclient"));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setBackground(palette().brush(QPalette::Dark));
    // Stretch 1 gives the MDI area all the height that a status line, added later with stretch 0,
    // does not take.
    layout_->addWidget(mdi_, 1);
    setCentralWidget(client);
}

MdiFrame::~MdiFrame() = default;

void MdiFrame::set_menu(const std::vector<MenuItem> &menu, int window_menu_position) {
    menuBar()->clear();
    built_ = build_menu_bar(menuBar(), menu, [this](int cmd) {
        if (handlers_.command)
            handlers_.command(cmd);
    });
    // A position outside the bar, such as -1, means no window menu; the list is then never built.
    window_menu_ = window_menu_position >= 0 && size_t(window_menu_position) < built_.top.size()
                       ? built_.top[size_t(window_menu_position)]
                       : nullptr;
    // The recorded entries sat in the menu being replaced, so the new window menu starts with
    // none.
    window_list_actions_.clear();
    // WM_INITMENU: whichever popup of the bar opens first, the rules run
    // before it shows.
    for (QMenu *m : built_.top)
        QObject::connect(m, &QMenu::aboutToShow, this, [this, m] {
            // The handler runs before the list is rebuilt, so titles or windows it changes already
            // show correctly in the popup about to open.
            if (handlers_.init_menu)
                handlers_.init_menu();
            if (m == window_menu_)
                rebuild_window_list();
        });
}

QAction *MdiFrame::action(int command) const {
    auto it = built_.commands.find(command);
    return it == built_.commands.end() ? nullptr : it->second;
}

QMenu *MdiFrame::popup(const QString &text) const {
    auto it = built_.popups.find(text);
    return it == built_.popups.end() ? nullptr : it->second;
}

void MdiFrame::set_accelerators(const std::vector<Accelerator> &table) {
    // Old shortcuts must go before new ones are made: two live shortcuts on one key in the same
    // window are ambiguous to Qt, and neither would fire activated.
    for (QShortcut *s : shortcuts_)
        delete s;
    shortcuts_.clear();
    accelerators_ = table;
    for (const Accelerator &a : accelerators_) {
        auto *s = new QShortcut(a.key, this);
        // The frame's keys work in the frame and its MDI children, never
        // inside a dialog, which is a window of its own.
        s->setContext(Qt::WindowShortcut);
        // A key held down gives its command once, not repeatedly.
        s->setAutoRepeat(false);
        const int cmd = a.command;
        QObject::connect(s, &QShortcut::activated, this, [this, cmd] {
            if (handlers_.accelerator)
                handlers_.accelerator(cmd);
        });
        shortcuts_.push_back(s);
    }
}

// Goes by the table, not through the QShortcut objects, and the first entry with the key wins.
// True means the key is in the table, even when no accelerator handler is set.
bool MdiFrame::press_key(const QKeySequence &key) {
    for (const Accelerator &a : accelerators_)
        if (a.key == key) {
            if (handlers_.accelerator)
                handlers_.accelerator(a.command);
            return true;
        }
    return false;
}

void MdiFrame::set_status_line(QWidget *line, int height) {
    if (status_)
        layout_->removeWidget(status_);
    status_ = line;
    if (line) {
        line->setParent(centralWidget());
        line->setFixedHeight(height);
        layout_->addWidget(line, 0);
        // Needed because setParent hides the widget it moves.
        line->show();
    }
}

void MdiFrame::tile() { mdi_->tileSubWindows(); }

void MdiFrame::cascade() { mdi_->cascadeSubWindows(); }

void MdiFrame::arrange_icons() {
    // Minimized windows line up along the bottom of the client, left to
    // right, in the order they were created.
    const QRect area = mdi_->viewport()->rect();
    int x = 0;
    // y is the lower edge of the current row; QRect's bottom() is the last pixel inside, hence the
    // + 1. In a 400 by 300 area, windows of 160 by 30 go to (0, 270) and (160, 270); the third
    // would reach 480, so it starts a new row at (0, 240).
    int y = area.bottom() + 1;
    for (QMdiSubWindow *w : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized())
            continue;
        const QSize s = w->size();
        // The x > 0 test keeps a window wider than the area in the row it starts, instead of
        // leaving an empty row beneath it.
        if (x > 0 && x + s.width() > area.width()) {
            x = 0;
            y -= s.height();
        }
        w->move(x, y - s.height());
        x += s.width();
    }
}

// Creation order does not change when another window is activated, so the numbers in the window
// menu stay put while the user switches.
std::vector<QMdiSubWindow *> MdiFrame::window_list() const {
    std::vector<QMdiSubWindow *> list;
    for (QMdiSubWindow *w : mdi_->subWindowList(QMdiArea::CreationOrder))
        list.push_back(w);
    return list;
}

void MdiFrame::rebuild_window_list() {
    // Entries exist only if a window menu was there to receive them, and set_menu forgets them
    // when it changes that menu, so window_menu_ is not null inside this loop.
    for (QAction *a : window_list_actions_) {
        window_menu_->removeAction(a);
        delete a;
    }
    window_list_actions_.clear();
    const std::vector<QMdiSubWindow *> list = window_list();
    if (list.empty() || !window_menu_)
        return;
    // Recorded with the entries so the next rebuild removes it too. The return above keeps an
    // empty list from leaving a bare separator.
    window_list_actions_.push_back(window_menu_->addSeparator());
    for (size_t i = 0; i < list.size(); ++i) {
        const int cmd = kFirstWindowListCommand + int(i);
        const QString title = list[i]->windowTitle();
        // The first nine windows get a digit as mnemonic, "&1" to "&9"; the tenth, at i = 9, shows
        // its title alone.
        QAction *a = window_menu_->addAction(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(title) : title);
        a->setData(cmd);
        a->setCheckable(true);
        a->setChecked(list[i] == mdi_->activeSubWindow());
        QObject::connect(a, &QAction::triggered, this, [this, cmd] {
            if (handlers_.command)
                handlers_.command(cmd);
        });
        window_list_actions_.push_back(a);
    }
}

bool MdiFrame::default_command(int command) {
    const std::vector<QMdiSubWindow *> list = window_list();
    // The reverse of the numbering in rebuild_window_list: kFirstWindowListCommand + 2 is the
    // third window created. A command outside the current list returns false and changes nothing.
    const int i = command - kFirstWindowListCommand;
    if (i < 0 || size_t(i) >= list.size())
        return false;
    QMdiSubWindow *w = list[size_t(i)];
    if (w->isMinimized())
        w->showNormal();
    mdi_->setActiveSubWindow(w);
    return true;
}

void MdiFrame::destroy_frame() {
    // Must be set before close(), which runs closeEvent at once; there it skips the close handler,
    // so the handler cannot refuse.
    destroying_ = true;
    close();
}

int MdiFrame::menu_bar_height() const {
    const int h = menuBar()->sizeHint().height();
    // Falls back to an estimate when the bar reports no height: a font 16 pixels high gives 22.
    return h > 0 ? h : fontMetrics().height() + 6;
}

void MdiFrame::closeEvent(QCloseEvent *e) {
    if (destroyed_) {
        e->accept();
        return;
    }
    // A close handler returning false keeps the frame open; with no handler the close goes ahead.
    if (!destroying_ && handlers_.close && !handlers_.close()) {
        e->ignore();
        return;
    }
    // Set before the handler is called, so a close() made from inside it is simply accepted above
    // and destroyed is not reported twice.
    destroyed_ = true;
    e->accept();
    if (handlers_.destroyed)
        handlers_.destroyed();
}

void MdiFrame::keyPressEvent(QKeyEvent *e) {
    // The handler sees the key first; returning true consumes it, and otherwise Qt's normal
    // handling follows.
    if (handlers_.key && handlers_.key(e))
        return;
    QMainWindow::keyPressEvent(e);
}

void MdiFrame::resizeEvent(QResizeEvent *e) {
    QMainWindow::resizeEvent(e);
    // size() is already the new size here, and covers the whole frame with its menu bar and status
    // line, not just the MDI area.
    if (handlers_.resized)
        handlers_.resized(size());
}

}  // namespace tess::platform::qt
