/*
 * Drives a real market or trade link over a loopback TCP connection and checks what its receiver
 * gets. InitializeLinkStream must run before RunLinkStream, because the runs share one mailbox and
 * one listener. In a plain run the input's stream goes to the link as it is, and only bounds and
 * packet counts are checked. In a round trip the stream is first turned into packets that the link
 * sends; the bytes it wrote are then fed back to it, and the packets received must match those
 * sent. The link, its pool and the receiver are made anew for each run.
 */
#include "LinkStream.h"

#include "Chunks.h"
#include "LoopbackListener.h"

#include "messages/Mailbox.h"
#include "messages/PlainMailbox.h"
#include "net/MarketService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "net/TCPService.h"

#include <tradeshell/helpers.h>
#include <tradeshell/tcp.h>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell::fuzz {

namespace {

using namespace std::chrono_literals;

// One id of each family a module registers for; packets of other families are dropped by the link.
constexpr uint16_t kRegisteredIds[] = {0x0001, 0x1001, 0x2001, 0x3007};
// Indexed by two option bits, so the table must keep four entries.
constexpr int32_t kRecordSizes[] = {-1, 0, 1, 12};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "link stream: %s\n", what);
    __builtin_trap();
}

// Gives one record size for every id. The fields are const, so whichever thread asks gets the same
// answer without a lock.
class TFramer final : public TModuleObject<ITCP_PacketSize> {
public:
    TFramer(int32_t headerSize, int32_t recordSize) : m_headerSize(headerSize), m_recordSize(recordSize) {}
    int32_t HeaderSize() override { return m_headerSize; }
    int32_t RecordSize(uint16_t) override { return m_recordSize; }

private:
    const int32_t m_headerSize;
    const int32_t m_recordSize;
};

struct TPacketSeen {
    uint16_t id;
    std::string body;
};

// GUI thread.
class TReceiver final : public TModuleObject<ITCP_RecvNotify> {
public:
    void Receive(ISocketPacket* packet) override
    {
        // The bounds are checked before the casts to size_t, which would turn a negative size into
        // a huge one. Id and body are copied, because the results are compared after the pool is
        // gone.
        if (packet->BodySize() < 0 || packet->BodySize() > TTCPService::kMaxJoinedBody) Fail("a body out of bounds");
        bodyBytes += size_t(packet->BodySize());
        seen.push_back({packet->GetProtocolID(),
                        std::string(reinterpret_cast<const char*>(packet->BodyPtr()), size_t(packet->BodySize()))});
    }
    std::vector<TPacketSeen> seen;
    size_t bodyBytes = 0;
};

struct TFixture {
    TPlainMailbox mailbox;
    TLoopbackListener listener;
};
TFixture* g_fixture = nullptr;

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    // Compared field by field, so the padding in sockaddr_in does not count.
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// The link's end of the connection the peer was accepted on: the descriptor of this process whose
// local address is the peer's remote one.
int LinkDescriptor(int peer)
{
    sockaddr_in remote{};
    socklen_t length = sizeof remote;
    if (::getpeername(peer, reinterpret_cast<sockaddr*>(&remote), &length) != 0) return -1;
    int found = -1;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (dirent* entry = ::readdir(dir)) {
            // atoi gives 0 for "." and "..", which the test for fd > 2 skips along with the
            // standard streams. The directory's own descriptor is no socket, so getsockname fails
            // on it.
            const int fd = std::atoi(entry->d_name);
            sockaddr_in local{};
            socklen_t localLength = sizeof local;
            if (fd > 2 && fd != peer && ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
                SameAddress(local, remote))
                found = fd;
        }
        ::closedir(dir);
    }
    return found;
}

// Runs the mailbox until the link has read everything sent so far, or has stopped reading.
void WaitUntilTaken(TTCPService& link, int linkFd)
{
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    for (;;) {
        int unread = 0;
        if (linkFd < 0 || ::ioctl(linkFd, FIONREAD, &unread) != 0 || unread == 0) return;
        // A link that has closed or holds back its reading may leave bytes unread, so waiting for
        // zero alone might not end. Reaching the deadline is not a failure here; the next chunk is
        // simply sent.
        if (!link.Connected() || link.ReadingHeldBack() || std::chrono::steady_clock::now() > deadline) return;
        g_fixture->mailbox.RunFor(0ms);
        std::this_thread::yield();
    }
}

// The packets of a round trip: [id choice][market word choice][length][body], the id choice's
// top bit asking the market link for its escape (id 0xF105 with the real id in the market word).
struct TOutgoingPacket {
    uint16_t id;
    uint16_t marketWord;
    std::string body;
};

std::vector<TOutgoingPacket> ReadOutgoing(TLinkKind kind, std::string_view stream)
{
    std::vector<TOutgoingPacket> packets;
    while (stream.size() >= 3) {
        const uint8_t idChoice = uint8_t(stream[0]);
        // The modulo keeps to registered ids; a packet of another family would be dropped and the
        // round trip would seem to lose it.
        const uint16_t id = kRegisteredIds[idChoice % std::size(kRegisteredIds)];
        const uint16_t word = kRegisteredIds[uint8_t(stream[1]) % std::size(kRegisteredIds)];
        // A length beyond the input is cut to what is left. On the market link the bytes 0x81 0x02
        // 0x05 "abc" give index 1 for the id and 2 for the word, a length of min(5, 3) = 3 and the
        // escape, so the packet carries word 0x2001 and body "abc".
        const size_t length = std::min<size_t>(uint8_t(stream[2]), stream.size() - 3);
        const bool escape = kind == TLinkKind::Market && (idChoice & 0x80) != 0;
        packets.push_back({escape ? TMarketService::kEscapedProtocolId : id, escape ? word : uint16_t(idChoice),
                           std::string(stream.substr(3, length))});
        // At least three bytes go each time, so the loop ends; a tail of one or two bytes makes no
        // packet.
        stream.remove_prefix(3 + length);
    }
    return packets;
}

// Reads exactly size bytes from the peer, running the mailbox meanwhile; false when they do not come.
bool ReadFromLink(int peer, size_t size, std::string& bytes)
{
    bytes.assign(size, '\0');
    size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // With size 0, as when no packet was sent, the loop is skipped and the read succeeds. A recv
    // error is retried until the deadline; an end of stream fails at once.
    while (got < size) {
        const ssize_t n = ::recv(peer, bytes.data() + got, size - got, MSG_DONTWAIT);
        if (n > 0) got += size_t(n);
        else if (n == 0) return false;
        else if (std::chrono::steady_clock::now() > deadline) return false;
        else std::this_thread::yield();
    }
    return true;
}

} // namespace

void InitializeLinkStream()
{
    g_fixture = new TFixture;
    SetMailbox(&g_fixture->mailbox);
}

void RunLinkStream(TLinkKind kind, const uint8_t* data, size_t size)
{
    if (size < 1) return;
    // The low five bits give a header size of 1 to 32, the next two the record size and the top
    // bit the round trip. For example, 0x47 means a header of 8, index 2 and so record size 1, and
    // a plain run.
    const uint8_t options = data[0];
    const int32_t headerSize = (options & 0x1F) + 1;
    const bool roundTrip = (options & 0x80) != 0;
    const TChunkedInput input = SplitIntoChunks(data + 1, size - 1);
    // Counted before the pool and link exist and compared once both are gone, so a packet still
    // alive then was leaked in this run.
    const int32_t liveBefore = TSocketPacket::LiveCount();

    THostItem host{};
    host.Kind = kind == TLinkKind::Market ? "Market" : "Trade";
    host.IP = "127.0.0.1";
    host.Port = g_fixture->listener.Port();
    host.ConnectTimeOut = 5000;
    TServerItem entry{};
    entry.Kind = host.Kind;
    entry.Name = "fuzz";
    entry.ConnectTimeOut = 5000;
    entry.ReadTimeOut = 5000;
    entry.RecvMultiPacketTimeOut = 60000;
    entry.AutoConnectTime = 60000;
    entry.RandomTimeOut = 100;
    entry.HostCount = 1;
    entry.Hosts = &host;

    TFramer framer(roundTrip ? 32 : headerSize, kRecordSizes[(options >> 5) & 3]);
    TReceiver receiver;
    std::vector<TOutgoingPacket> sent;
    {
        // The pool is declared before the link so that it is destroyed after it. The entry, host,
        // framer and receiver lie outside the block and outlive both.
        TPacketPool pool;
        std::unique_ptr<TTCPService> link = kind == TLinkKind::Market
                                                ? std::make_unique<TMarketService>(nullptr, &pool, &entry)
                                                : std::make_unique<TTCPService>(nullptr, &pool, &entry);
        link->StartThreads();
        // The end of the stream must remain an end: the loop on Connected() below waits for the
        // link to stay down.
        link->SetAutoReconnect(false);
        link->AddModule(framer.AsInterface());
        link->RegisterProtocols(receiver.AsInterface(), kRegisteredIds, int32_t(std::size(kRegisteredIds)));
        // The kernel completes the handshake for a listening socket, so connecting can succeed
        // before Accept is called.
        if (!link->Connect(true)) Fail("the link did not connect");
        const int peer = g_fixture->listener.Accept();
        if (peer < 0) Fail("no connection to accept");
        const int linkFd = LinkDescriptor(peer);

        std::vector<std::string_view> chunks = input.chunks;
        std::string echoed;
        if (roundTrip) {
            sent = ReadOutgoing(kind, input.stream);
            size_t wireBytes = 0;
            for (const TOutgoingPacket& packet : sent) {
                ISocketPacket* out = link->GetPacket(0);
                out->SetProtocolID(packet.id);
                // The low byte goes first: 0x2001 is stored as 0x01, 0x20.
                out->HeaderPtr()[kHdrMarketWord] = uint8_t(packet.marketWord);
                out->HeaderPtr()[kHdrMarketWord + 1] = uint8_t(packet.marketWord >> 8);
                out->Write(packet.body.data(), int32_t(packet.body.size()));
                if (!link->Send(out)) Fail("a send failed");
                // Gives back this function's own reference; without it the live count at the end
                // would not match.
                out->Release();
                // Bodies of 3 and 0 bytes make 2 * 32 + 3 = 67 bytes on the trade link and 2 * 8 +
                // 3 = 19 on the market link.
                wireBytes += (kind == TLinkKind::Market ? 8 : 32) + packet.body.size();
            }
            if (!ReadFromLink(peer, wireBytes, echoed)) Fail("the link did not write what was sent");
            // The same chunk ends, over the echoed bytes.
            chunks.clear();
            // Input chunks of 5 and 10 bytes over 40 echoed bytes give pieces of 5, 10 and 25. The
            // pieces are views into echoed, which must stay unchanged until they are sent.
            std::string_view rest(echoed);
            for (std::string_view chunk : input.chunks) {
                if (rest.empty()) break;
                const size_t length = std::min(chunk.size(), rest.size());
                chunks.push_back(rest.substr(0, length));
                rest.remove_prefix(length);
            }
            if (!rest.empty()) chunks.push_back(rest);
        }
        for (std::string_view chunk : chunks) {
            SendAll(peer, chunk.data(), chunk.size());
            // Without this wait TCP could join two chunks into one read, and the input would no
            // longer choose where reads end.
            WaitUntilTaken(*link, linkFd);
        }
        // The end of the stream: the link notices, and everything it read reaches the module.
        ::shutdown(peer, SHUT_WR);
        while (link->Connected()) g_fixture->mailbox.RunFor(1ms);
        if (!g_fixture->mailbox.RunUntil([&] { return link->QueuedBytes() == 0; }, 5s))
            Fail("the dispatch queues did not drain");
        g_fixture->mailbox.RunFor(0ms);
        // The link is stopped before the pool is cleared, so it no longer works with packets while
        // they are freed.
        link->Stop();
        ::close(peer);
        pool.Clear();
    }
    if (TSocketPacket::LiveCount() != liveBefore) Fail("a packet was not given back");
    // Holds in both modes: a round trip's bodies are cut from the same stream, with three bytes
    // before each.
    if (receiver.bodyBytes > input.stream.size()) Fail("more body bytes arrived than were sent");
    if (roundTrip) {
        std::vector<TPacketSeen> expected;
        for (const TOutgoingPacket& packet : sent) {
            const uint16_t id =
                kind == TLinkKind::Market && packet.id == TMarketService::kEscapedProtocolId ? packet.marketWord : packet.id;
            expected.push_back({id, packet.body});
        }
        // Each family has its own dispatch thread: the order holds within a family.
        auto family = [](const std::vector<TPacketSeen>& packets, uint8_t f) {
            std::vector<TPacketSeen> of;
            for (const TPacketSeen& p : packets)
                if (p.id >> 8 == f) of.push_back(p);
            return of;
        };
        // The totals are compared first because the loop below skips a family of which nothing was
        // sent; extra packets there would show up in this count.
        if (receiver.seen.size() != expected.size()) Fail("the round trip lost or added packets");
        for (uint16_t id : kRegisteredIds) {
            const std::vector<TPacketSeen> got = family(receiver.seen, uint8_t(id >> 8));
            const std::vector<TPacketSeen> want = family(expected, uint8_t(id >> 8));
            // The sizes are compared before got[i] is read, which keeps the index in range.
            for (size_t i = 0; i < want.size(); ++i)
                if (got.size() != want.size() || got[i].id != want[i].id || got[i].body != want[i].body)
                    Fail("the round trip changed a packet");
        }
    }
}

} // namespace tradeshell::fuzz
