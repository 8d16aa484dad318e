// Test helpers for compiled code: an assembler that turns a readable
// listing into the exact bytes expected, and a checker that walks code the
// way the interpreter would and finds anything malformed.  Both spell the
// operation codes out on their own, so a wrong number in the library's
// table shows up as a mismatch.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess::test {

using Bytes = std::vector<uint8_t>;

inline const std::map<std::string, int> &opcode_numbers() {
    static const std::map<std::string, int> m = {
        {"END", 0},        {"ADD", 1},         {"SUB", 2},          {"NEG", 3},        {"MUL", 4},
        {"DIV", 5},        {"MOD", 6},         {"POW", 7},          {"ASSIGN", 8},     {"NOT", 9},
        {"COMPARE", 10},   {"CONTAINS", 11},   {"AND", 12},         {"OR", 13},        {"PUSHFIELD", 14},
        {"PUSHCONST", 15}, {"PUSHVARNEW", 16}, {"CALLBUILTIN", 17}, {"CALLHOST", 18},  {"CALLFUNC", 19},
        {"DROP", 20},      {"INDEX", 21},      {"PUSHVAR", 22},     {"JUMPFALSE", 23}, {"JUMP", 24},
        {"LOOPTEST", 25},  {"INC", 26},        {"DEC", 27},         {"LOCAL", 28},     {"PARAM", 29},
        {"DELVAR", 30},    {"DETACH", 31},     {"PUSHNAMENEW", 32}, {"PUSHNAME", 33},
    };
    return m;
}

// Words of a listing: instructions are separated by ";", operands by
// blanks; '...' quotes a text (which may be empty or hold blanks).
inline std::vector<std::vector<std::string>> split_listing(const std::string &listing) {
    std::vector<std::vector<std::string>> out(1);
    std::string word;
    bool in_word = false;
    for (size_t i = 0; i < listing.size(); ++i) {
        char c = listing[i];
        if (c == '\'') {
            size_t end = listing.find('\'', i + 1);
            if (end == std::string::npos)
                throw std::invalid_argument("unterminated quote in listing");
            out.back().push_back(listing.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == ';' || c == ' ') {
            if (in_word)
                out.back().push_back(word);
            word.clear();
            in_word = false;
            if (c == ';')
                out.emplace_back();
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        out.back().push_back(word);
    std::vector<std::vector<std::string>> result;
    for (auto &v : out)
        if (!v.empty())
            result.push_back(v);
    return result;
}

// Assembles a listing.  Operands: COMPARE mask; PUSHFIELD area field;
// PUSHCONST C 'text' | L T | R decimals value; CALLBUILTIN, CALLHOST n;
// CALLFUNC, JUMP, JUMPFALSE, LOOPTEST signed offset; LOCAL, PARAM link
// name; PUSHVAR, PUSHVARNEW, DELVAR name; PUSHNAME, PUSHNAMENEW alias
// name.  RECORD link count name lays down an in-code function record.
inline Bytes assemble(const std::string &listing) {
    Bytes b;
    auto u16 = [&](long v) {
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    auto name = [&](const std::string &s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    };
    for (const auto &w : split_listing(listing)) {
        const std::string &op = w[0];
        auto arg = [&](size_t i) -> const std::string & {
            if (i >= w.size())
                throw std::invalid_argument("missing operand of " + op);
            return w[i];
        };
        if (op == "RECORD") {
            u16(std::stol(arg(1)));
            b.push_back(static_cast<uint8_t>(std::stoi(arg(2))));
            name(arg(3));
            continue;
        }
        auto it = opcode_numbers().find(op);
        if (it == opcode_numbers().end())
            throw std::invalid_argument("unknown mnemonic " + op);
        b.push_back(static_cast<uint8_t>(it->second));
        if (op == "COMPARE") {
            b.push_back(static_cast<uint8_t>(std::stoi(arg(1))));
        } else if (op == "PUSHFIELD") {
            u16(std::stol(arg(1)));
            u16(std::stol(arg(2)));
        } else if (op == "PUSHCONST") {
            const std::string &type = arg(1);
            b.push_back(static_cast<uint8_t>(type[0]));
            if (type == "C") {
                b.push_back(static_cast<uint8_t>(arg(2).size()));
                b.push_back(0);
                b.insert(b.end(), arg(2).begin(), arg(2).end());
            } else if (type == "L") {
                b.push_back(1);
                b.push_back(0);
                b.push_back(static_cast<uint8_t>(arg(2)[0]));
            } else {
                b.push_back(8);
                b.push_back(static_cast<uint8_t>(std::stoi(arg(2))));
                double v = std::stod(arg(3));
                uint64_t bits;
                std::memcpy(&bits, &v, 8);
                for (int i = 0; i < 8; ++i)
                    b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
            }
        } else if (op == "CALLBUILTIN" || op == "CALLHOST" || op == "CALLFUNC" || op == "JUMP" || op == "JUMPFALSE" ||
                   op == "LOOPTEST") {
            u16(std::stol(arg(1)));
        } else if (op == "LOCAL" || op == "PARAM") {
            u16(std::stol(arg(1)));
            name(arg(2));
        } else if (op == "PUSHVAR" || op == "PUSHVARNEW" || op == "DELVAR") {
            name(arg(1));
        } else if (op == "PUSHNAME" || op == "PUSHNAMENEW") {
            name(arg(1));
            name(arg(2));
        }
    }
    return b;
}

inline std::string hex(const Bytes &b) {
    std::ostringstream out;
    for (size_t i = 0; i < b.size(); ++i)
        out << (i ? " " : "") << static_cast<int>(b[i]);
    return out.str();
}

// Walks code from its start along every path (both ways at a conditional
// jump, into every in-code function a call reaches).  Returns an empty
// text when every instruction decodes inside the code, no two
// instructions overlap, every jump lands on an instruction and no path
// runs off the end without END; otherwise what is wrong.
inline std::string check_code(const Bytes &code) {
    const size_t n = code.size();
    std::set<size_t> starts;
    std::vector<int> owner(n, -1);
    std::vector<size_t> work = {0};
    std::ostringstream err;
    auto name_end = [&](size_t at) -> long {
        for (size_t i = at; i < n; ++i)
            if (code[i] == 0)
                return static_cast<long>(i + 1);
        return -1;
    };
    auto s16 = [&](size_t at) { return static_cast<int16_t>(code[at] | (code[at + 1] << 8)); };
    while (!work.empty()) {
        size_t p = work.back();
        work.pop_back();
        if (p >= n)
            return "path runs past the end at " + std::to_string(p);
        if (starts.count(p))
            continue;
        if (owner[p] != -1)
            return "jump into the middle of the instruction at " + std::to_string(owner[p]);
        uint8_t op = code[p];
        if (op > 33)
            return "bad operation code " + std::to_string(op) + " at " + std::to_string(p);
        long end = static_cast<long>(p) + 1;
        switch (op) {
        case 10: end += 1; break;
        case 14: end += 4; break;
        case 15:
            if (p + 3 >= n)
                return "truncated constant at " + std::to_string(p);
            end += 3 + code[p + 2];
            break;
        case 17:
        case 18:
        case 19:
        case 23:
        case 24:
        case 25: end += 2; break;
        case 16:
        case 22:
        case 30: end = name_end(p + 1); break;
        case 28:
        case 29: end = name_end(p + 3); break;
        case 32:
        case 33: {
            long alias_end = name_end(p + 1);
            end = alias_end < 0 ? -1 : name_end(static_cast<size_t>(alias_end));
            break;
        }
        default: break;
        }
        if (end < 0 || static_cast<size_t>(end) > n)
            return "instruction at " + std::to_string(p) + " runs past the end";
        for (size_t i = p; i < static_cast<size_t>(end); ++i) {
            if (owner[i] != -1)
                return "instructions overlap at " + std::to_string(i);
            owner[i] = static_cast<int>(p);
        }
        starts.insert(p);
        auto target = [&](long t) -> bool {
            if (t < 0 || static_cast<size_t>(t) >= n)
                return false;
            work.push_back(static_cast<size_t>(t));
            return true;
        };
        if (op == 0)
            continue;
        if (op == 23 || op == 24 || op == 25) {
            if (!target(static_cast<long>(p) + 1 + s16(p + 1)))
                return "jump out of the code at " + std::to_string(p);
            if (op == 24)
                continue;
        }
        if (op == 19 && !target(static_cast<long>(p) + s16(p + 1)))
            return "call out of the code at " + std::to_string(p);
        work.push_back(static_cast<size_t>(end));
    }
    // A jump may still land in the middle of an instruction visited later.
    for (size_t p : starts)
        if (owner[p] != static_cast<int>(p))
            return "jump into the middle of an instruction at " + std::to_string(p);
    return err.str();
}

}  // namespace tess::test
