// A packet as modules see it: the 32-byte header followed by a body of at most 65535 bytes.
// Stream positions are relative to the body: position 0 is the first body byte.
//
// Implemented by the shell (pooled packets); called on any thread by the holder of a reference.
// AddRef and Release are the packet's use count: a packet whose count drops to 0 goes back to the
// pool and must not be touched again.
#pragma once

#include "base.h"

namespace tradeshell {

inline constexpr int32_t kPacketHeaderSize = 32;
inline constexpr int32_t kPacketMaxBody = 65535;

// Header offsets.
inline constexpr int kHdrDataSize = 0;     // 2 bytes, body length, machine byte order in memory
inline constexpr int kHdrProtocolID = 2;   // 2 bytes, big-endian; the high byte is the family
inline constexpr int kHdrReturnCode = 4;   // 5 ASCII digits, "00000" = success
inline constexpr int kHdrMoreFollows = 9;  // 'N' last or only part, 'Y' more parts follow
inline constexpr int kHdrSignState = 10;
inline constexpr int kHdrCompress = 11;    // '0' plain, '1' compressed
inline constexpr int kHdrMarketWord = 13;  // 2 bytes, carried over from the market header
inline constexpr int kHdrCustomMode = 15;
inline constexpr int kHdrTraderID = 16;    // 16 ASCII bytes

// Seek origins.
inline constexpr int32_t kSeekFromBody = 0;
inline constexpr int32_t kSeekFromCurrent = 1;
inline constexpr int32_t kSeekFromEnd = 2;

class ISocketPacket : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("3E8F5A21-7C4B-4D9E-A16F-2B0C9D8E7F61");
    // Reads from the current position; returns the bytes read.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Writes at the current position, growing the body; returns the bytes written.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // Returns the new body position, or -1 when the target lies outside the body (the packet's
    // status is then unchanged).
    virtual int64_t Seek(int64_t offset, int32_t origin) = 0;
    // Resizes the body and moves to position 0.
    virtual void SetSize(int64_t bodySize) = 0;
    virtual int64_t Size() = 0;          // the body size
    virtual uint8_t* HeaderPtr() = 0;    // the 32 header bytes
    virtual uint8_t* BodyPtr() = 0;      // the first body byte
    virtual int32_t TotalSize() = 0;     // 32 + body size
    virtual int32_t BodySize() = 0;
    virtual void BodyAsString(IStringSink* out) = 0; // the body bytes as they stand
    virtual uint16_t GetProtocolID() = 0;
    virtual void SetProtocolID(uint16_t id) = 0;
    virtual void CopyFrom(ISocketPacket* source) = 0;

protected:
    ~ISocketPacket() = default;
};

inline constexpr TGuid IID_ISocketPacket = ISocketPacket::IID;

} // namespace tradeshell
