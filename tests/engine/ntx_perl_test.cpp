// Index files written by the engine, read in key order by a reader that
// nobody here wrote: Perl's XBase::Index (Debian's libdbd-xbase-perl).
#include <cstdio>
#include <random>

#include "engine/ntx_fixture.h"

using namespace tess::test;

namespace {

// An all-blank string gives an empty one: find_last_not_of returns npos, and npos + 1 wraps to 0.
std::string trimmed(const std::string &s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// "key|record" per entry, in the order the reader fetches them.
std::vector<std::string> perl_listing(const std::string &index, char type) {
    // The single quotes keep the shell from expanding Perl's $ variables. With 2>&1 a failure to
    // load or open comes back as ordinary lines, which the caller can print.
    std::string command = std::string("/usr/bin/perl -MXBase::Index -e '") +
                          "my $i = XBase::Index->new($ARGV[0], type => $ARGV[1]) or die XBase::Index->errstr;"
                          "$i->prepare_select;"
                          "while (my ($k, $v) = $i->fetch) { $k =~ s/ +$//; print \"$k|$v\\n\" }' " +
                          index + " " + type + " 2>&1";
    std::vector<std::string> lines;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return lines;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    pclose(p);
    return lines;
}

// The same files are read twice, by check_ntx and by Perl, and both listings must agree in keys,
// record numbers and order. Names repeat, since 1500 records share at most 700 of them, so the
// order among equal keys is compared too.
TEST_F(LanguageNtxTest, PerlXBaseReadsOurIndexesInKeyOrder) {
    open_table({{"NAME", 'C', 12}, {"N", 'N', 8, 2}});
    std::string names = make_index("NAMES", "NAME", 12);
    std::string numbers = make_index("NUMBERS", "N", 8, 2);
    ASSERT_EQ(DBUSEINDEXDLL(h, (names + " " + numbers).c_str()), 0);
    std::mt19937 rng(1993);
    const int count = 1500;  // enough for a tree three levels deep
    for (int i = 0; i < count; ++i) {
        char n[16];
        // Quarter steps from -500.00 to 499.75: exact with two decimals, within the field's 8
        // characters, and of both signs.
        std::snprintf(n, sizeof n, "%8.2f", static_cast<int>(rng() % 4000 - 2000) / 4.0);
        append({"P" + std::to_string(rng() % 700), n});
    }
    // Key changes and their deletions and merges, too.
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(DBGOTODLL(h, 1 + static_cast<int32_t>(rng() % count)), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 0, ("Q" + std::to_string(rng() % 50)).c_str()), 0);
    }
    // Detaching writes the indexes out, so it has to come before either reader opens the files.
    ASSERT_EQ(DBUSEINDEXDLL(h, nullptr), 0);

    struct Case {
        std::string path;
        char type;
    };
    for (const Case &c : {Case{names, 'C'}, Case{numbers, 'N'}}) {
        NtxCheck ours = check_ntx(c.path);
        ASSERT_EQ(ours.error, "") << c.path;
        ASSERT_EQ(ours.entries.size(), static_cast<size_t>(count));
        // At 54 keys of 8 bytes a page, two levels hold up to 54 + 55 * 54 = 3024 keys, so the
        // numeric tree need not reach a third.
        EXPECT_GE(ours.depth, c.type == 'C' ? 3 : 2);
        std::vector<std::string> expected;
        for (const auto &e : ours.entries) {
            std::string key = trimmed(e.key);
            if (c.type == 'N') {
                // The reader turns the sortable form back into a number.
                double v = 0;
                std::string digits = key;
                bool negative = digits.find_first_of(",+*)('&%$#\"") != std::string::npos;
                // Negative keys store each digit as 92 minus its character code, so larger
                // magnitudes sort first: ",,,+*.'," becomes "00012.50", then -12.5. The point is
                // stored unchanged.
                for (char &ch : digits)
                    if (ch != '.' && negative)
                        ch = static_cast<char>(92 - ch);
                v = std::stod(digits) * (negative ? -1 : 1);
                char buf[32];
                std::snprintf(buf, sizeof buf, "%g", v);
                key = buf;
            }
            expected.push_back(key + "|" + std::to_string(e.record));
        }
        std::vector<std::string> listed = perl_listing(c.path, c.type);
        if (c.type == 'N')
            for (auto &line : listed) {
                size_t bar = line.find('|');
                // A line without a bar is no entry but perhaps an error message; std::stod could
                // throw on it, so it stays as it is.
                if (bar == std::string::npos)
                    continue;
                char buf[32];
                // The same %g as for the expected keys, so that "12.50" and "12.5" compare equal.
                std::snprintf(buf, sizeof buf, "%g", std::stod(line.substr(0, bar)));
                line = buf + line.substr(bar);
            }
        ASSERT_EQ(listed.size(), expected.size()) << c.path << ": " << (listed.empty() ? "" : listed[0]);
        EXPECT_EQ(listed, expected) << c.path;
    }
}

}  // namespace
