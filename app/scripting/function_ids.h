// The 16-bit function identifier the program's compile callback hands the
// expression compiler, and that its execute callback reads back:
//
//   high byte   low byte                          function
//   0           row of the host function table    a host function
//   1           position in the function list     a user function
//   k + 2       the library's function number     function of plug-in library k (from 0)
//
// -1 means no such function.  A position or row past 255 cannot be named.
#pragma once

#include <cstdint>
#include <optional>

namespace tess::app {

enum class FunctionKind { host, user, plugin };

struct FunctionId {
    FunctionKind kind = FunctionKind::host;
    int library = 0;  // plug-in library k, for plugin
    int low = 0;      // row, position or library function number
    bool operator==(const FunctionId &) const = default;
};

constexpr int kHostIdHigh = 0;
constexpr int kUserIdHigh = 1;
constexpr int kFirstLibraryHigh = 2;
constexpr int16_t kNoFunction = -1;

// The identifier for id, or none when its parts do not fit the encoding.
constexpr std::optional<int16_t> encode_function_id(FunctionId id) {
    if (id.low < 0 || id.low > 255)
        return std::nullopt;
    int high = kHostIdHigh;
    if (id.kind == FunctionKind::user)
        high = kUserIdHigh;
    else if (id.kind == FunctionKind::plugin) {
        if (id.library < 0 || id.library + kFirstLibraryHigh > 127)
            return std::nullopt;
        high = id.library + kFirstLibraryHigh;
    }
    return int16_t(high * 256 + id.low);
}

constexpr FunctionId decode_function_id(uint16_t id) {
    const int high = id >> 8;
    const int low = id & 0xFF;
    if (high == kHostIdHigh)
        return {FunctionKind::host, 0, low};
    if (high == kUserIdHigh)
        return {FunctionKind::user, 0, low};
    return {FunctionKind::plugin, high - kFirstLibraryHigh, low};
}

}  // namespace tess::app
