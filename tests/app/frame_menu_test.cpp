// The frame's menu and accelerators as the program builds them from its
// resources, checked against the program's command tables.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "app/shell/commands.h"
#include "platform/qt/mdi_frame.h"
#include "support/program_driver.h"

namespace tess::test {
namespace {

// One line per item in menu order: "text" for a command (with its
// number), "-" for a bar, "> text" opening a popup and "<" closing it.
struct Expected {
    int command;  // 0 for bars and popups
    // The exact text of the action: "&" marks the mnemonic, and whatever follows the tab is the
    // key shown at the right of the item.
    const char *text;
};

// The test compares row by row, so the order counts and each "> " row needs its "<". A nested
// popup such as "&Range" therefore adds two rows besides its own items, and one row missing here
// would shift all the rows after it.
const Expected kMenu[] = {
    {0, "> &File"},
    {105, "&New"},
    {127, "&Open..."},
    {207, "R&un"},
    {221, "Run &Report"},
    {219, "Run &Total"},
    {223, "Run &Function"},
    {128, "&Close"},
    {102, "&Save\t^S"},
    {103, "Save &As..."},
    {241, "Print Sourc&e..."},
    {0, "-"},
    {111, "&Pack"},
    {117, "Pack &Memos"},
    {0, "-"},
    {106, "E&xit"},
    {0, "<"},
    {0, "> &Edit"},
    {414, "&New Record...\t^N"},
    {240, "&Delete Record"},
    {0, "-"},
    {502, "Cu&t\tShift-Del"},
    {415, "&Copy\tCtrl-Ins"},
    {416, "&Paste\tShift-Ins"},
    {0, "<"},
    {0, "> Sear&ch"},
    {206, "&Key..."},
    {113, "&Top"},
    {116, "&Bottom"},
    {204, "&Go To..."},
    {215, "&Locate..."},
    {0, "> &Range"},
    {118, "&Low Value..."},
    {119, "&High Value..."},
    {0, "<"},
    {0, "-"},
    {123, "&Skip Deleted"},
    {0, "<"},
    {0, "> &Select"},
    {507, "&Home Directory..."},
    {301, "Data &Bases...\t^D"},
    {304, "&Columns..."},
    {129, "&Filter..."},
    {202, "F&onts..."},
    {0, "> &Dialogs"},
    {501, "&New..."},
    {503, "&View...\t^V"},
    {504, "&Delete"},
    {243, "&Rename"},
    {0, "> &Controls\t^C"},
    {403, "&Push Button"},
    {406, "&Radio Button"},
    {402, "&Check Box"},
    {0, "-"},
    {411, "&Horz Scroll"},
    {412, "&Vert Scroll"},
    {0, "-"},
    {407, "&Edit"},
    {401, "&Text"},
    {0, "-"},
    {405, "&Group Box"},
    {404, "&List Box"},
    {413, "C&ombo Box"},
    {0, "-"},
    {409, "&Frame"},
    {408, "&Icon"},
    {410, "Recta&ngle"},
    {0, "-"},
    {242, "&Position\t^P"},
    {0, "<"},
    {506, "&Groups...\t^G"},
    {505, "&End Editing\t^E"},
    {0, "-"},
    {306, "&Attach to File...\t^A"},
    {0, "<"},
    {218, "&Preface/Wrap-up..."},
    {0, "-"},
    {222, "&Report...\t^R"},
    {220, "&Total...\t^T"},
    {224, "&Function...\t^F"},
    {0, "<"},
    {0, "> &Window"},
    {4001, "&Tile"},
    {4002, "&Cascade"},
    {4004, "Arrange &Icons"},
    {4003, "Close &All"},
    {0, "<"},
    {0, "> &Utilities"},
    {214, "&Evaluate Expression..."},
    {0, "-"},
    {216, "Create/&Modify Data Base..."},
    {212, "Copy &To..."},
    {213, "Append &From..."},
    {0, "-"},
    {209, "Sca&n Records..."},
    {210, "&Count Records..."},
    {211, "&Sum Expressions..."},
    {0, "<"},
    {0, "> &Help"},
    {104, "A&bout Tessary..."},
    {0, "<"},
};

// The menu as built, in the same notation.
void flatten(const QList<QAction *> &actions, std::vector<std::pair<int, std::string>> &out) {
    // Walks the actions depth first and appends to the caller's list, so the items of a nested
    // popup land between its opening and closing rows.
    for (QAction *a : actions) {
        // Separators and popups are told apart first, since they are written with number 0; what
        // remains is a command.
        if (a->isSeparator()) {
            out.emplace_back(0, "-");
        } else if (a->menu()) {
            out.emplace_back(0, "> " + a->text().toStdString());
            flatten(a->menu()->actions(), out);
            out.emplace_back(0, "<");
        } else {
            // The command number travels in the action's data. An action without data would give 0
            // and so fail against the number expected in its row.
            out.emplace_back(a->data().toInt(), a->text().toStdString());
        }
    }
}

TEST(FrameMenu, PopupsItemsAndTextsAreTheCommandTable) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    std::vector<std::pair<int, std::string>> built;
    flatten(p.app().frame->menuBar()->actions(), built);
    // The sizes are asserted first because the loop indexes kMenu by the length of the built list.
    ASSERT_EQ(built.size(), std::size(kMenu));
    for (size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(built[i].first, kMenu[i].command) << "item " << i << " " << kMenu[i].text;
        EXPECT_EQ(built[i].second, kMenu[i].text) << "item " << i;
    }
    // Seven popups on the bar, the fifth being the window menu.
    ASSERT_EQ(p.app().frame->menu().top.size(), 7u);
    // Counting from 0, index 4 follows File, Edit, Search and Select.
    EXPECT_EQ(p.app().frame->menu().top[4]->title(), QStringLiteral("&Window"));
}

TEST(FrameMenu, AcceleratorsBindTheKeysOfTheTable) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // The keys agree with those shown in the menu texts. Ctrl+C is the special one: its command
    // 236 has no row in the menu, where "^C" stands on the Controls popup, which carries no number
    // itself. Copy is on Ctrl+Insert instead.
    const std::pair<QKeySequence, int> expected[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_S), 102},       {QKeySequence(Qt::CTRL | Qt::Key_T), 220},
        {QKeySequence(Qt::CTRL | Qt::Key_R), 222},       {QKeySequence(Qt::CTRL | Qt::Key_F), 224},
        {QKeySequence(Qt::CTRL | Qt::Key_C), 236},       {QKeySequence(Qt::CTRL | Qt::Key_P), 242},
        {QKeySequence(Qt::CTRL | Qt::Key_D), 301},       {QKeySequence(Qt::CTRL | Qt::Key_A), 306},
        {QKeySequence(Qt::CTRL | Qt::Key_N), 414},       {QKeySequence(Qt::CTRL | Qt::Key_V), 503},
        {QKeySequence(Qt::CTRL | Qt::Key_E), 505},       {QKeySequence(Qt::CTRL | Qt::Key_G), 506},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), 415},  {QKeySequence(Qt::SHIFT | Qt::Key_Insert), 416},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), 502},
    };
    const auto &table = p.app().frame->accelerators();
    // Equal sizes, together with finding each of these distinct keys below, prove that the
    // program's table has no missing and no extra entry. The order in the table does not matter.
    ASSERT_EQ(table.size(), std::size(expected));
    for (const auto &[key, command] : expected) {
        auto it = std::find_if(table.begin(), table.end(), [&](const auto &a) { return a.key == key; });
        // The iterator is checked before it is used; a missing key stops the test with its name
        // instead of reading past the end.
        ASSERT_NE(it, table.end()) << key.toString().toStdString();
        EXPECT_EQ(it->command, command) << key.toString().toStdString();
    }
}

TEST(FrameMenu, AcceleratorGoesThroughTheEnablingRules) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    int calls = 0;
    // The handler is replaced by a counter, so a call shows that the key passed the enabling
    // rules, and the real function dialog stays out of the test.
    app::set_command_handler(p.app(), app::kCmdFunction, [&](app::AppState &, int) { ++calls; });
    // Ctrl+F is "&Function...", enabled only with a database defined.
    p.press(QKeySequence(Qt::CTRL | Qt::Key_F));
    // The key is bound, but with no database the command is disabled, so the handler must not be
    // reached.
    EXPECT_EQ(calls, 0);
    // A blank entry is enough for the rule, which lets the same key through on the next press.
    p.app().env.databases.emplace_back();
    p.press(QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(calls, 1);
    // Ctrl+C outside dialog design does nothing at all.
    p.press(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Neither a box nor a dialog may come up, and the count staying at 1 shows that the key did
    // not reach the function command either.
    EXPECT_TRUE(p.boxes().empty());
    EXPECT_TRUE(p.dialogs_seen().empty());
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tess::test
