// Reading memo texts when the memo file cannot be read: every reader says
// so with error 36 naming the memo file, instead of an empty text.  The
// fault is made real by putting a descriptor that may only write in the
// place of the table's memo descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

struct MemoRead : ::testing::Test {
    TempDir dir;
    std::string table = dir.file("NOTES.DBF");
    std::string memo = dir.file("NOTES.DBT");
    Engine engine;
    uint16_t h = engine.h;

    void SetUp() override {
        write_table(table, {{"ID", 'N', 2}, {"TEXT", 'M', 10}}, {{{"1", "1"}}}, 0x83);
        std::string bytes(512, '\0');
        bytes[0] = 2;  // next free block
        bytes += "a memo text";
        bytes += '\x1A';
        write_file(memo, bytes);
        ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
        ASSERT_EQ(text(), "a memo text");
    }
    std::string text() {
        char buf[100];
        int16_t n = DBGETFIELDDLL(h, 1, buf, sizeof buf);
        return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
    }
    // Every descriptor of this process open on the memo file now reads
    // nothing: each becomes one that may only write.
    void make_memo_unreadable() {
        std::error_code ec;
        std::string target = std::filesystem::canonical(memo, ec).string();
        int writer = open(memo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        int replaced = 0;
        for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::string link = std::filesystem::read_symlink(entry.path(), ec).string();
            int fd = std::atoi(entry.path().filename().c_str());
            if (!ec && link == target && fd != writer && dup2(writer, fd) == fd)
                ++replaced;
        }
        close(writer);
        ASSERT_GE(replaced, 1);
        // The report is shown (answered Yes) so that its text can be read.
        DBSETDLL(h, TESS_SET_SHOW_ERRORS, 1);
        TESSPUSHANSWERDLL(TESS_IDYES);
    }
    std::string message() {
        char buf[1024] = {};
        TESSLASTMESSAGEDLL(buf, sizeof buf);
        return buf;
    }
};

TEST_F(MemoRead, GetFieldReportsTheUnreadableMemoFile) {
    make_memo_unreadable();
    char buf[100] = "stale";
    EXPECT_EQ(DBGETFIELDDLL(h, 1, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(DBGETRESULTDLL(h), 36);
    EXPECT_NE(message().find("NOTES.DBT"), std::string::npos) << message();
}

TEST_F(MemoRead, ReplacingATextThatCannotBeMeasuredFails) {
    make_memo_unreadable();
    EXPECT_EQ(DBSETFIELDDLL(h, 1, "new"), 36);
    EXPECT_NE(message().find("NOTES.DBT"), std::string::npos) << message();
}

TEST_F(MemoRead, TheLanguageReportsTheUnreadableMemoFile) {
    uint16_t envh = DBPARSERALLOCENVDLL(h, 128, 0, nullptr, nullptr);
    ASSERT_NE(envh, 0);
    TessParserEnv *env = DBPARSERLOCKENV(envh);
    std::vector<char> code(512);
    const char *source = "TEXT";
    ASSERT_EQ(DBPARSERCOMPILE(env, &source, code.data(), static_cast<uint16_t>(code.size())), 0);
    std::vector<char> result(512);
    ASSERT_EQ(DBPARSEREXECUTE(env, code.data(), nullptr, 0, result.data(), static_cast<int16_t>(result.size())), 0);
    make_memo_unreadable();
    EXPECT_EQ(DBPARSEREXECUTE(env, code.data(), nullptr, 0, result.data(), static_cast<int16_t>(result.size())), 36);
    EXPECT_NE(message().find("NOTES.DBT"), std::string::npos) << message();
    DBPARSERRESET(envh);
    DBPARSERUNLOCKENV(envh);
    DBPARSERFREEENV(envh);
}

}  // namespace
