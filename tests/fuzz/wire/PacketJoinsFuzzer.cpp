// The joining of split answers (TMultiPacketBuffers) as the link thread drives it, with what the
// stream harnesses cannot reach in an input of a few kilobytes: bodies of any announced size up to
// the largest, the join limit, the time between parts (stale joins) and disconnects between them.
//
// Input: byte 0 chooses what the record-size provider answers (-1, 0, 1, 12 or a throw); then
// records of 5 bytes: the id choice, the MoreFollows choice ('N', 'Y' or another byte), the body
// size (16 bits, little-endian), and the time since the last part (bit 7: a disconnect came
// between; bits 0-6: that many seconds). Checked: no crash, every packet goes back to the pool,
// and no delivered body is longer than the join limit.
#include "net/MultiPacketBuffers.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"

#include <tradeshell/packet.h>
#include <tradeshell/records.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

using namespace tradeshell;

namespace {

constexpr uint16_t kIds[] = {0x1001, 0x1002, 0x2001, 0xF105};
constexpr uint8_t kMoreFlags[] = {'N', 'Y', 'Y', 0};
constexpr int32_t kRecordSizes[] = {-1, 0, 1, 12};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "packet joins: %s\n", what);
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t recordChoice = data[0] % 5;
    const int32_t liveBefore = TSocketPacket::LiveCount();
    {
        TServerItem entry{};
        entry.Name = "fuzz";
        entry.RecvMultiPacketTimeOut = 30000;
        TPacketPool pool;
        TMultiPacketBuffers buffers(entry, [recordChoice](uint16_t) -> int32_t {
            if (recordChoice == 4) throw std::runtime_error("no record size");
            return kRecordSizes[recordChoice];
        });
        uint32_t now = 1000;
        for (size_t at = 1; at + 5 <= size; at += 5) {
            const uint8_t* record = data + at;
            const uint16_t bodySize = uint16_t(record[2] | record[3] << 8);
            now += uint32_t(record[4] & 0x7F) * 1000;
            TSocketPacket* packet = pool.GetPacket(bodySize);
            packet->SetProtocolID(kIds[record[0] % std::size(kIds)]);
            const uint8_t more = kMoreFlags[record[1] % std::size(kMoreFlags)];
            packet->HeaderData()[kHdrMoreFollows] = more ? more : record[1];
            TSocketPacket* delivered = nullptr;
            try {
                delivered = buffers.Add(packet, now, (record[4] & 0x80) != 0, nullptr);
            } catch (const std::runtime_error&) {
                continue; // the provider's failure: the link logs it and goes on
            }
            if (!delivered) continue;
            if (delivered->BodySize() < 0 || delivered->BodySize() > TMultiPacketBuffers::kMaxJoinedBody)
                Fail("a joined body beyond the limit");
            delivered->Release();
        }
        buffers.Clear();
        pool.Clear();
    }
    if (TSocketPacket::LiveCount() != liveBefore) Fail("a packet was not given back");
    return 0;
}
