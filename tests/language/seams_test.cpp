// The engine and the language include one header of each other: the
// engine the language's key evaluator, the language the engine's record
// access.  Anything else would let one side depend on the other's inside.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tess::test {
namespace {

// The header a line includes in quotes, or empty.
std::string quoted_include(const std::string &line) {
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '#')
        return {};
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line.compare(p, 7, "include") != 0)
        return {};
    size_t open = line.find('"', p + 7);
    size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos)
        return {};
    return line.substr(open + 1, close - open - 1);
}

// The quoted includes of every source file in folder that name a header
// of other_folder, as "file: header".
std::vector<std::string> includes_into(const std::string &folder, const std::string &other_folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    for (const auto &entry : fs::directory_iterator(fs::path(TESS_SOURCE_DIR) / folder)) {
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::string header = quoted_include(line);
            if (header.rfind(other_folder + "/", 0) == 0)
                found.push_back(entry.path().filename().string() + ": " + header);
        }
    }
    return found;
}

TEST(Seams, EachSideIncludesOnlyTheOthersInterface) {
    const struct {
        const char *folder;
        const char *other;
        const char *allowed;
    } kSides[] = {
        {"engine", "language", "language/key_evaluator.h"},
        {"language", "engine", "engine/record_access.h"},
    };
    for (const auto &side : kSides) {
        std::vector<std::string> found = includes_into(side.folder, side.other);
        EXPECT_FALSE(found.empty()) << side.folder << " should reach " << side.other << " somewhere";
        for (const std::string &f : found)
            EXPECT_EQ(f.substr(f.find(": ") + 2), side.allowed) << side.folder << "/" << f;
    }
}

}  // namespace
}  // namespace tess::test
