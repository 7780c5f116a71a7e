// TMultiPacketBuffers: the joining of answers that the server splits over several packets. A part
// whose MoreFollows is 'Y' starts or grows the join of its protocol id; the part with 'N' ends it
// and the joined packet is delivered. Link thread only, under the link's buffer lock.
#pragma once

#include <tradeshell/records.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace tradeshell {

class TSocketPacket;
class TSysLog;

class TMultiPacketBuffers {
public:
    // A joined answer may grow to this many body bytes; beyond it the join is given up: 256 parts
    // of the largest body, far more than any answer of the trade protocol.
    static constexpr int32_t kMaxJoinedBody = 16 * 1024 * 1024;

    // The record size of the first provider that knows the id, -1 when none does; it may throw.
    using TRecordSize = std::function<int32_t(uint16_t id)>;

    // entry: for its Name and RecvMultiPacketTimeOut; it and recordSize outlive the buffers.
    TMultiPacketBuffers(const TServerItem& entry, TRecordSize recordSize);
    ~TMultiPacketBuffers();

    TMultiPacketBuffers(const TMultiPacketBuffers&) = delete;
    TMultiPacketBuffers& operator=(const TMultiPacketBuffers&) = delete;

    // Takes over the packet's reference: the packet (or the join it ends) to deliver, with that
    // reference, or nullptr when it was kept or dropped. now: the tick the packet arrived at;
    // expireAll: the link was disconnected since the last packet, so every join is stale. On an
    // exception the packet is released.
    TSocketPacket* Add(TSocketPacket* packet, uint32_t now, bool expireAll, TSysLog* log);
    // Recycles every join.
    void Clear();

private:
    struct TBuffer {
        uint16_t protocolId = 0;
        int32_t recordSize = 0;
        TSocketPacket* joined = nullptr;
        bool active = false;
        uint32_t lastArrival = 0;
        bool discarding = false; // a join that outgrew the cap: drop its parts until the last one
    };

    // Recycles the joins that waited longer than RecvMultiPacketTimeOut for their next part.
    void ReclaimStale(uint32_t now, bool expireAll, TSysLog* log);

    const TServerItem& m_entry;
    const TRecordSize m_recordSize;
    std::vector<TBuffer> m_buffers;
};

} // namespace tradeshell
