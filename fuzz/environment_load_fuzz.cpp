// Loads arbitrary bytes as an environment file: a damaged file must be
// refused, never crash the loader or make it read outside what it was
// given; and whatever it accepts must save to a file that loads the same
// again.
//
// The loader belongs to the program, which fuzz builds leave out, so its
// two sources are compiled into this target directly; they need nothing
// but the standard library.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/environment/environment_copy.cpp"
#include "app/environment/environment_records.cpp"

using tess::app::Environment;
namespace envfile = tess::app::envfile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Environment env;
    const envfile::DecodeResult result = envfile::decode_environment(data, size, env);

    // The same bytes handed over a few at a time must read the same.
    size_t at = 0;
    envfile::ByteSource trickle{[&](uint8_t *buf, size_t n) -> long {
                                    const size_t part = std::min({n, size - at, size_t(1) + at % 13});
                                    if (part)
                                        std::memcpy(buf, data + at, part);
                                    at += part;
                                    return static_cast<long>(part);
                                },
                                size};
    Environment slow;
    if (envfile::decode_environment(trickle, slow) != result || !(slow == env))
        std::abort();

    if (result != envfile::DecodeResult::kOk)
        return 0;
    std::vector<uint8_t> again;
    if (!envfile::encode_environment(env, again))
        std::abort();
    Environment twice;
    if (envfile::decode_environment(again.data(), again.size(), twice) != envfile::DecodeResult::kOk || !(twice == env))
        std::abort();
    return 0;
}
