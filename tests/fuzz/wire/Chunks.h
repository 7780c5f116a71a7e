// How the stream harnesses split their input into the pieces a peer writes one after the other:
// the first byte gives the number of chunk sizes that follow (0..15), each size byte a chunk of
// 1..256 bytes; the rest of the input is the stream, and what the sizes leave over is one more
// chunk. So the fuzzer chooses where every read may end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tradeshell::fuzz {

struct TChunkedInput {
    std::string_view stream;
    std::vector<std::string_view> chunks; // in order; together they are the stream
};

inline TChunkedInput SplitIntoChunks(const uint8_t* data, size_t size)
{
    TChunkedInput input;
    if (size == 0) return input;
    const size_t count = std::min<size_t>(data[0] & 0x0F, size - 1);
    const uint8_t* sizes = data + 1;
    input.stream = std::string_view(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);
    std::string_view rest = input.stream;
    for (size_t i = 0; i < count && !rest.empty(); ++i) {
        const size_t length = std::min<size_t>(size_t(sizes[i]) + 1, rest.size());
        input.chunks.push_back(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    if (!rest.empty()) input.chunks.push_back(rest);
    return input;
}

} // namespace tradeshell::fuzz
