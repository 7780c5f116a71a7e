// The body of the packets of the simulator's soak mode, shared with tradeshell-soak: a mark, the
// server's connection id, a sequence number and a check over both, so that a packet can be told
// from garbage that happens to carry the same protocol id.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace tradeshell::soak {

// Pushed by the server, numbered from 1 on each connection.
inline constexpr uint16_t kSoakPushID = 0x5301;
// Sent by the client, numbered by the client; the server echoes each with its connection id.
inline constexpr uint16_t kSoakEchoID = 0x5302;
// Every soak body has this size.
inline constexpr size_t kSoakBodySize = 32;

struct TSoakBody {
    uint64_t Connection = 0; // 0 in what the client sends
    uint64_t Sequence = 0;
};

inline constexpr char kSoakMark[8] = {'T', 'S', 'S', 'O', 'A', 'K', '0', '1'};

inline uint64_t SoakCheck(uint64_t connection, uint64_t sequence)
{
    uint64_t x = connection * 0x9E3779B97F4A7C15ull ^ (sequence + 0x632BE59BD9B4E019ull);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 29);
}

inline void PutWord(uint8_t* at, uint64_t value)
{
    for (int i = 0; i < 8; ++i) at[i] = uint8_t(value >> (8 * i));
}

inline uint64_t GetWord(const uint8_t* at)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= uint64_t(at[i]) << (8 * i);
    return value;
}

// Writes kSoakBodySize bytes.
inline void WriteSoakBody(uint8_t* out, const TSoakBody& body)
{
    std::memcpy(out, kSoakMark, sizeof kSoakMark);
    PutWord(out + 8, body.Connection);
    PutWord(out + 16, body.Sequence);
    PutWord(out + 24, SoakCheck(body.Connection, body.Sequence));
}

inline std::string SoakBodyBytes(const TSoakBody& body)
{
    std::string bytes(kSoakBodySize, '\0');
    WriteSoakBody(reinterpret_cast<uint8_t*>(bytes.data()), body);
    return bytes;
}

// Nothing for a body of another size, without the mark or with a wrong check.
inline std::optional<TSoakBody> ReadSoakBody(const uint8_t* data, size_t size)
{
    if (size != kSoakBodySize || std::memcmp(data, kSoakMark, sizeof kSoakMark) != 0) return std::nullopt;
    TSoakBody body{GetWord(data + 8), GetWord(data + 16)};
    if (GetWord(data + 24) != SoakCheck(body.Connection, body.Sequence)) return std::nullopt;
    return body;
}

} // namespace tradeshell::soak
