/*
 * Encodes and decodes the primitive values of a message. The writer appends to a string it does
 * not own, and the reader walks a view with one position that moves only forward. Its reads go
 * through Take, apart from Raw, so the length check sits in one place and a short answer ends in
 * ERemoteFormat.
 */
#include "WireFormat.h"

#include "tradeshell/remote/RemoteErrors.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace tradeshell::remote::wire {

const char* TagName(uint8_t tag)
{
    switch (tag) {
    case kString: return "String";
    case kInt32: return "Int32";
    case kBoolean: return "Boolean";
    case kBinary: return "Binary";
    case kVariant: return "Variant";
    case kRecord: return "Record";
    case kArray: return "Array";
    default: return "unknown";
    }
}

void TWireWriter::U32(uint32_t v)
{
    // Lowest byte first: 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i) m_out.push_back(char((v >> (8 * i)) & 0xFF));
}

void TWireWriter::U64(uint64_t v)
{
    for (int i = 0; i < 8; ++i) m_out.push_back(char((v >> (8 * i)) & 0xFF));
}

void TWireWriter::F64(double v)
{
    static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);
    uint64_t bits;
    // Copies the bit pattern instead of converting the number: 1.0 becomes 0x3FF0000000000000,
    // which U64 writes as six zero bytes, F0 and 3F.
    std::memcpy(&bits, &v, sizeof bits);
    U64(bits);
}

void TWireWriter::Bytes(std::string_view bytes) { Bytes(bytes.data(), bytes.size()); }

void TWireWriter::Bytes(const void* data, size_t size)
{
    // Checked before the length is written, so a refused value leaves the output unchanged.
    if (size > std::numeric_limits<uint32_t>::max())
        throw ERemoteError("A remote parameter is longer than 4 GiB");
    U32(uint32_t(size));
    m_out.append(static_cast<const char*>(data), size);
}

const char* TWireReader::Take(size_t size)
{
    // Comparing with Left() avoids the sum m_pos + size, which could overflow. On failure the
    // position stays put.
    if (size > Left()) {
        char text[160];
        std::snprintf(text, sizeof text, "Remote answer is truncated: %zu bytes needed at offset %zu, %zu left", size,
                      m_pos, Left());
        throw ERemoteFormat(text);
    }
    const char* p = m_data.data() + m_pos;
    m_pos += size;
    return p;
}

uint8_t TWireReader::U8() { return uint8_t(*Take(1)); }

uint32_t TWireReader::U32()
{
    // Read as unsigned char, because a plain char of 0x80 or more could be negative and spoil the
    // upper bits.
    const auto* p = reinterpret_cast<const unsigned char*>(Take(4));
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t TWireReader::U64()
{
    const auto* p = reinterpret_cast<const unsigned char*>(Take(8));
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

double TWireReader::F64()
{
    uint64_t bits = U64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string_view TWireReader::Bytes()
{
    uint32_t size = U32();
    return std::string_view(Take(size), size);
}

uint32_t TWireReader::Count(size_t minItemSize)
{
    size_t at = m_pos;
    uint32_t count = U32();
    // Dividing avoids an overflowing product. With 10 bytes left and items of at least 4, the
    // limit is 2, so a count of 3 throws before a caller reserves room for it. A minimum of 0
    // turns the check off.
    if (minItemSize != 0 && count > Left() / minItemSize) {
        char text[160];
        std::snprintf(text, sizeof text, "Remote answer is truncated: %u items announced at offset %zu, %zu bytes left",
                      count, at, Left());
        throw ERemoteFormat(text);
    }
    return count;
}

void TWireReader::Raw(std::string_view expected, const char* what)
{
    // The position moves only on a full match.
    if (Left() < expected.size() || m_data.substr(m_pos, expected.size()) != expected)
        throw ERemoteFormat(std::string("Not a remote message: ") + what);
    m_pos += expected.size();
}

} // namespace tradeshell::remote::wire
