/*
 * Joins the parts of a split answer into the packet that began it, with one slot per protocol id.
 * Add first lets ReclaimStale drop overdue joins, then delivers the packet, keeps it as the start
 * of a join, appends its body to a running one or drops it. A slot stays until Clear and remembers
 * its record size, so later answers with the same id reuse it.
 */
#include "net/MultiPacketBuffers.h"

#include "net/SocketPacket.h"
#include "startup/SysLog.h"
#include "startup/TickClock.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tradeshell {

namespace {

const char* NameOf(const TServerItem& entry) { return entry.Name ? entry.Name : ""; }

} // namespace

TMultiPacketBuffers::TMultiPacketBuffers(const TServerItem& entry, TRecordSize recordSize)
    : m_entry(entry), m_recordSize(std::move(recordSize))
{
}

TMultiPacketBuffers::~TMultiPacketBuffers()
{
    Clear();
}

void TMultiPacketBuffers::Clear()
{
    // The slots hold plain pointers; clearing the vector alone would not give the joined packets
    // back.
    for (TBuffer& buffer : m_buffers)
        if (buffer.joined) buffer.joined->Recycle();
    m_buffers.clear();
}

void TMultiPacketBuffers::ReclaimStale(uint32_t now, bool expireAll, TSysLog* log)
{
    const uint32_t timeout = uint32_t(std::max(m_entry.RecvMultiPacketTimeOut, 0));
    for (TBuffer& buffer : m_buffers) {
        // The limit itself is still in time: with a timeout of 5000, a wait of 5000 ticks keeps
        // the join and 5001 ends it.
        if (!expireAll && TicksBetween(buffer.lastArrival, now) <= timeout) continue;
        if (buffer.joined) {
            if (log)
                log->ErrorFmt("[%s]:协议号为[%x]的包接收超时,系统强制回收", NameOf(m_entry), unsigned(buffer.protocolId));
            buffer.joined->Recycle();
            buffer.joined = nullptr;
            buffer.active = false;
        }
        // A slot that was dropping the rest of an oversized answer also starts afresh once it has
        // been idle too long.
        buffer.discarding = false;
    }
}

TSocketPacket* TMultiPacketBuffers::Add(TSocketPacket* packet, uint32_t now, bool expireAll, TSysLog* log)
{
    // Whoever ends up holding the packet's reference: the caller's packet until a buffer keeps
    // it, it is handed on, or it is released.
    TSocketPacket* owned = packet;
    TSocketPacket* deliver = nullptr;
    try {
        // Comes before the lookup, so that a part arriving after the timeout meets an idle slot
        // instead of growing the expired join.
        ReclaimStale(now, expireAll, log);

        const uint16_t id = packet->ProtocolID();
        const uint8_t more = packet->HeaderData()[kHdrMoreFollows];
        auto cutToRecords = [packet](int32_t recordSize) {
            // Cuts off an incomplete record at the end: with 12-byte records a body of 50 becomes
            // 48. A record size of 0 leaves the body whole.
            if (recordSize > 0) packet->SetSize(packet->BodySize() / recordSize * recordSize);
        };
        auto found = std::find_if(m_buffers.begin(), m_buffers.end(),
                                  [id](const TBuffer& b) { return b.protocolId == id; });
        if (found == m_buffers.end()) {
            if (more == 'N') {
                deliver = packet;
            } else if (more == 'Y') {
                const int32_t recordSize = m_recordSize(id);
                // No provider knows the id, so its parts are delivered one by one and no slot is
                // made.
                if (recordSize < 0) {
                    deliver = packet;
                } else {
                    cutToRecords(recordSize);
                    m_buffers.push_back({id, recordSize, packet, true, now, false});
                }
            } else {
                packet->Release();
            }
            // Cleared only after m_recordSize and push_back, which can both throw; until then the
            // catch block must release the packet.
            owned = nullptr;
        } else {
            TBuffer& buffer = *found;
            buffer.lastArrival = now;
            if (buffer.discarding) {
                // The rest of an answer that outgrew the cap.
                if (more == 'N') buffer.discarding = false;
                owned = nullptr;
                packet->Release();
            } else if (buffer.joined) {
                cutToRecords(buffer.recordSize);
                TSocketPacket* joined = buffer.joined;
                // The sizes are added in 64 bits, so the comparison with the cap cannot overflow.
                const int64_t oldSize = joined->BodySize();
                const int64_t addSize = packet->BodySize();
                if (oldSize + addSize > kMaxJoinedBody) {
                    if (log)
                        log->ErrorFmt("[%s]:协议号为[%x]的包超过%d字节,系统强制回收", NameOf(m_entry), unsigned(id),
                                      int(kMaxJoinedBody));
                    buffer.joined = nullptr;
                    buffer.active = false;
                    // If the part that broke the cap is also the last one, nothing remains to be
                    // dropped.
                    buffer.discarding = more != 'N';
                    joined->Recycle();
                } else {
                    joined->SetSize(oldSize + addSize);
                    // Copying into a body that did not reach the requested size would write past
                    // its end.
                    if (joined->BodySize() != oldSize + addSize) throw std::bad_alloc();
                    if (addSize > 0) std::memcpy(joined->BodyPtr() + oldSize, packet->BodyPtr(), size_t(addSize));
                    if (more == 'N') {
                        deliver = joined;
                        buffer.joined = nullptr;
                        buffer.active = false;
                    }
                }
                owned = nullptr;
                packet->Release();
            } else {
                // The slot is idle: a last part is a whole answer and goes straight out, while
                // another part begins a new join with the stored record size.
                cutToRecords(buffer.recordSize);
                if (more == 'N') {
                    deliver = packet;
                } else {
                    buffer.joined = packet;
                    buffer.active = true;
                }
                owned = nullptr;
            }
        }
    } catch (...) {
        if (owned) owned->Release();
        throw;
    }
    return deliver;
}

} // namespace tradeshell
