// The program started in a scratch directory with Run and Close installed
// over windows that stand in for the browse windows: each records that it
// was made, and its destruction by the user counts it out of the run and
// closes the run when it was the last one, as a browse window's does.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/run/run.h"
#include "app/shell/commands.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/window_handles.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // An earlier test of the same process may have left a directory
        // that is gone since.
        std::error_code gone;
        saved_ = std::filesystem::current_path(gone);
        if (gone)
            saved_ = std::filesystem::temp_directory_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override {
        p.reset();
        std::filesystem::current_path(saved_);
    }

    // The program, started with the arguments of its command line.
    void start(std::vector<std::string> args = {}) {
        app::StartOptions options;
        options.install_parts = [this](app::AppState &a) { app::install_run(a, hooks()); };
        p = std::make_unique<ProgramDriver>(std::move(args), options);
        ASSERT_TRUE(p->started());
    }

    app::AppState &app() { return p->app(); }
    uint16_t engine() { return app().engine; }

    // A table made by the engine, with its rows given field by field.
    void make_table(const std::string &name, const std::string &structure,
                    const std::vector<std::vector<std::string>> &rows) {
        ASSERT_EQ(DBCREATEDLL(engine(), name.c_str(), structure.c_str()), 0);
        const int16_t previous = DBSELECTDLL(engine(), DBFREEDLL(engine()));
        ASSERT_EQ(DBUSEDLL(engine(), name.c_str()), 0);
        for (const auto &row : rows) {
            ASSERT_EQ(DBAPPENDDLL(engine()), 0);
            for (size_t f = 0; f < row.size(); ++f)
                ASSERT_EQ(DBREPLACEDLL(engine(), int16_t(f), row[f].c_str()), 0);
        }
        DBUSEDLL(engine(), "");
        DBSELECTDLL(engine(), previous);
    }

    app::DatabaseEntry &add_database(const std::string &table, const std::string &alias, bool main = true) {
        app::DatabaseEntry db;
        db.table.set(table);
        db.alias.set(alias);
        db.main = main ? 1 : 0;
        app().env.databases.push_back(db);
        return app().env.databases.back();
    }

    // Run and Close as the menu gives them.
    void run() { p->send(app::kCmdRun); }
    void close() { p->send(app::kCmdClose); }

    int16_t tables_open() { return DBFILESOPENEDDLL(engine()); }
    int16_t area_of(const std::string &alias) { return DBSEARCHALIASDLL(engine(), alias.c_str()); }

    // The current record's field as stored, in the area of alias.
    std::string field(const std::string &alias, int16_t f) {
        DBSELECTDLL(engine(), area_of(alias));
        char text[256] = {};
        DBGETFIELDDLL(engine(), f, text, sizeof text);
        return text;
    }

    bool has_variable(const std::string &name) {
        TessParserEnv *env = DBPARSERLOCKENV(app().parser_env);
        const bool found = DBPARSERSEEKVAR(env, name.c_str()) >= 0;
        DBPARSERUNLOCKENV(app().parser_env);
        return found;
    }

    // The value of an expression of type 'R' in the program's environment;
    // -1 when it is not a number.
    double number_of(const std::string &text) {
        TessParserEnv *env = DBPARSERLOCKENV(app().parser_env);
        char code[512];
        char value[64] = {};
        const char *source = text.c_str();
        double number = -1;
        if (DBPARSERCOMPILE(env, &source, code, sizeof code) == 0 &&
            DBPARSEREXECUTE(env, code, nullptr, 0, value, sizeof value) == 0 && DBPARSERRESULTTYPE(env) == 'R')
            std::memcpy(&number, value, sizeof number);
        DBPARSERUNLOCKENV(app().parser_env);
        return number;
    }

    std::vector<QMdiSubWindow *> windows() {
        std::vector<QMdiSubWindow *> out;
        for (QMdiSubWindow *w : app().frame->mdi()->subWindowList())
            out.push_back(w);
        return out;
    }

    // What the run left behind after it ended.
    void expect_closed() {
        EXPECT_EQ(app().running, 0);
        EXPECT_EQ(tables_open(), 0);
        EXPECT_FALSE(app().opening);
        p->pump();
        EXPECT_TRUE(windows().empty());
        for (const app::DatabaseEntry &db : app().env.databases)
            EXPECT_EQ(db.browse_window, 0);
    }

    TempDir dir;
    std::unique_ptr<ProgramDriver> p;
    std::vector<int> windows_made;  // database positions, in the order the windows were made

private:
    app::BrowseWindowHooks hooks() {
        app::BrowseWindowHooks h;
        h.create = [this](app::AppState &a, int database) {
            auto *sub = new QMdiSubWindow;
            sub->setAttribute(Qt::WA_DeleteOnClose);
            a.frame->mdi()->addSubWindow(sub);
            sub->show();
            const uint16_t handle = platform::qt::window_handle(sub);
            a.env.databases[size_t(database)].browse_window = handle;
            windows_made.push_back(database);
            QObject::connect(sub, &QObject::destroyed, [&a, database, handle] {
                if (size_t(database) >= a.env.databases.size() ||
                    a.env.databases[size_t(database)].browse_window != handle)
                    return;
                a.env.databases[size_t(database)].browse_window = 0;
                if (--a.running == 0 && !a.opening && a.parts.close_run)
                    a.parts.close_run(a);
            });
            return sub;
        };
        return h;
    }

    std::filesystem::path saved_;
};

}  // namespace tess::test
