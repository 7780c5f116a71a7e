// The byte layout of a message (docs/REMOTE.md): tags, header and the little-endian primitives.
// The reader checks every length against what is left, so a hostile answer ends in ERemoteFormat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tradeshell::remote::wire {

inline constexpr std::string_view kMagic = "TSRM";
inline constexpr uint8_t kVersion = 1;
inline constexpr uint8_t kFlagStrictOrder = 0x01;

enum EKind : uint8_t { kRequest = 1, kAnswer = 2, kFault = 3 };

enum ETag : uint8_t {
    kString = 1,
    kInt32 = 2,
    kBoolean = 3,
    kBinary = 4,
    kVariant = 5,
    kRecord = 6,
    kArray = 7,
};

enum EVariantTag : uint8_t {
    kVarNull = 0,
    kVarBoolean = 1,
    kVarInt32 = 2,
    kVarInt64 = 3,
    kVarDouble = 4,
    kVarString = 5,
    kVarBinary = 6,
};

const char* TagName(uint8_t tag);

// Appends to a string. Lengths beyond 32 bits raise ERemoteError.
class TWireWriter {
public:
    explicit TWireWriter(std::string& out) : m_out(out) {}

    void U8(uint8_t v) { m_out.push_back(char(v)); }
    void U32(uint32_t v);
    void U64(uint64_t v);
    void F64(double v);
    // Length (u32) and bytes.
    void Bytes(std::string_view bytes);
    void Bytes(const void* data, size_t size);

private:
    std::string& m_out;
};

class TWireReader {
public:
    explicit TWireReader(std::string_view data) : m_data(data) {}

    uint8_t U8();
    uint32_t U32();
    uint64_t U64();
    double F64();
    // Length (u32) and bytes; the view points into the reader's data.
    std::string_view Bytes();
    // A count of items, each at least minItemSize bytes long, that must fit in what is left.
    uint32_t Count(size_t minItemSize);
    void Raw(std::string_view expected, const char* what);

    size_t Offset() const { return m_pos; }
    size_t Left() const { return m_data.size() - m_pos; }

private:
    const char* Take(size_t size);

    std::string_view m_data;
    size_t m_pos = 0;
};

} // namespace tradeshell::remote::wire
