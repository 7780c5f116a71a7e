/*
 * Drives the attached connections from one clock thread: it pushes numbered packets at a steady
 * rate and at random moments resets, stalls or floods one of them. Other threads enter through
 * Attach, Receive and Detach, and one mutex guards the peers they share with the clock. Because
 * that mutex is held while sending, output goes through TrySchedule, which does not wait; a
 * refusal signals the connection's latch instead. Sequence numbers advance only for pushes that
 * were accepted.
 */
#include "SoakChaos.h"

#include "SimSocket.h"
#include "SoakBody.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace tradeshell::sim {
namespace {

using std::chrono::milliseconds;

// How often the clock looks at the connections.
constexpr milliseconds kClockStep{5};
// Pushes one connection gets at most per step, so that a slow step does not build a flood.
constexpr uint64_t kMostPushesPerStep = 1000;

TSimPacket SoakPacket(uint16_t id, uint64_t connection, uint64_t sequence)
{
    TSimPacket packet(id);
    packet.Body = soak::SoakBodyBytes({connection, sequence});
    return packet;
}

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

} // namespace

// The random upper half keeps connection numbers of separate runs apart: 7 there and peer id 3
// give 7 * 2^32 + 3 = 30064771075. The seed does not affect it. The clock thread starts inside
// this list, so the members it uses must be constructed before m_clock.
TSoakChaos::TSoakChaos(const TSoakSettings& settings)
    : m_settings(settings), m_instance(uint64_t(std::random_device()()) << 32),
      m_random(settings.Seed), m_clock([this] { RunClock(); })
{
}

TSoakChaos::~TSoakChaos()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Joined with the mutex released, since the clock thread needs it to leave its wait and see
    // m_stopping.
    m_clock.join();
}

// Only pointers to the sender and the stall clock are kept, so both must live until Detach has
// returned.
uint64_t TSoakChaos::Attach(TFraming framing, TSimSender& sender, int connectionLatch, TStallClock& stall)
{
    std::lock_guard lock(m_mutex);
    const uint64_t id = m_nextPeer++;
    TPeer& peer = m_peers[id];
    peer.Framing = framing;
    peer.Sender = &sender;
    peer.Latch = connectionLatch;
    peer.Stall = &stall;
    peer.Connection = m_instance + id;
    peer.NextPush = TSimClock::now();
    return id;
}

void TSoakChaos::Detach(uint64_t peer)
{
    // Taking the mutex waits out a clock step in progress, so afterwards the clock no longer uses
    // the peer's pointers.
    std::lock_guard lock(m_mutex);
    m_peers.erase(peer);
}

// Requests from an unknown peer, with another protocol id or with a body that fails its check get
// no answer. The echo keeps the client's number but carries the server's connection: {0, 17} comes
// back as {peer.Connection, 17}.
void TSoakChaos::Receive(uint64_t id, const TSimPacket& request)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_peers.find(id);
    if (found == m_peers.end() || request.ProtocolID() != soak::kSoakEchoID) return;
    const auto* body = reinterpret_cast<const uint8_t*>(request.Body.data());
    const std::optional<soak::TSoakBody> numbered = soak::ReadSoakBody(body, request.Body.size());
    if (!numbered) return;
    TPeer& peer = found->second;
    TOutgoing echo;
    echo.Due = TSimClock::now();
    AppendFrame(peer.Framing, SoakPacket(soak::kSoakEchoID, peer.Connection, numbered->Sequence), echo.Bytes);
    Transmit(peer, std::move(echo));
}

// A full queue means the client is not keeping up, and waiting here would hold up every other
// peer, so the connection is ended.
void TSoakChaos::Transmit(TPeer& peer, TOutgoing outgoing)
{
    if (!peer.Sender->TrySchedule(std::move(outgoing))) SignalLatch(peer.Latch);
}

void TSoakChaos::Announce(const std::string& line)
{
    // Only the clock thread writes after the start-up lines.
    std::fputs((line + "\n").c_str(), stdout);
    // Piped output is buffered in blocks, so without a flush a reader would learn of an event long
    // after it.
    std::fflush(stdout);
}

void TSoakChaos::RunClock()
{
    const auto mean = milliseconds(m_settings.ChaosMs);
    // Half to one and a half times the mean: 10000 ms gives gaps of 5000 to 15000 ms.
    std::uniform_int_distribution<int64_t> spread(mean.count() / 2, mean.count() * 3 / 2);
    std::unique_lock lock(m_mutex);
    auto nextChaos = TSimClock::now() + milliseconds(spread(m_random));
    while (!m_stopping) {
        // The wait releases the mutex, which lets Attach, Receive and Detach in. An early wake-up
        // does no harm, as the work depends on the time and not on the number of steps.
        m_wake.wait_for(lock, kClockStep);
        const auto now = TSimClock::now();
        for (auto& [id, peer] : m_peers) Push(peer, now);
        if (now >= nextChaos) {
            Misbehave(now);
            nextChaos = now + milliseconds(spread(m_random));
        }
    }
}

void TSoakChaos::Push(TPeer& peer, TSimClock::time_point now)
{
    // The rate is tested before the division below, so 0 simply turns pushes off.
    if (peer.Stall->load() > now.time_since_epoch().count() || m_settings.PushRate == 0) return;
    const auto interval = std::chrono::nanoseconds(1000000000 / m_settings.PushRate);
    TOutgoing outgoing;
    outgoing.Due = now;
    uint64_t count = 0;
    // A stall's pushes are not made up for: the numbers go on where they stopped.
    if (peer.NextPush + interval * kMostPushesPerStep < now) peer.NextPush = now;
    // At 1000 a second the interval is 1 ms, so a 5 ms step sends about five packets, numbered on
    // from Pushed. A lag of up to 1000 intervals, here one second, is caught up; a longer one is
    // dropped.
    while (peer.NextPush <= now && count < kMostPushesPerStep) {
        AppendFrame(peer.Framing, SoakPacket(soak::kSoakPushID, peer.Connection, peer.Pushed + count + 1),
                    outgoing.Bytes);
        peer.NextPush += interval;
        ++count;
    }
    if (count == 0) return;
    // A refused batch leaves Pushed alone, so no number counts as sent that was not scheduled.
    if (peer.Sender->TrySchedule(std::move(outgoing))) peer.Pushed += count;
    else SignalLatch(peer.Latch);
}

void TSoakChaos::Misbehave(TSimClock::time_point now)
{
    if (m_peers.empty()) return;
    auto chosen = m_peers.begin();
    std::advance(chosen, std::uniform_int_distribution<size_t>(0, m_peers.size() - 1)(m_random));
    TPeer& peer = chosen->second;
    const std::string connection = std::to_string(peer.Connection);
    // Of ten equal outcomes, 0 to 2 reset, 3 and 4 stall, and 5 to 9 send a burst.
    const int kind = std::uniform_int_distribution<int>(0, 9)(m_random);
    if (kind < 3) {
        Announce("{\"event\":\"reset\",\"connection\":" + connection + "}");
        TOutgoing reset;
        reset.Due = now;
        reset.Close = TCloseManner::Reset;
        Transmit(peer, std::move(reset));
    } else if (kind < 5) {
        // The upper bound is raised to 200 so that the range is never empty when StallMs is
        // smaller.
        const int64_t longest = std::max<int64_t>(m_settings.StallMs, 200);
        const int64_t ms = std::uniform_int_distribution<int64_t>(200, longest)(m_random);
        Announce("{\"event\":\"stall\",\"connection\":" + connection + ",\"ms\":" + std::to_string(ms) + "}");
        // Stored as steady clock ticks, the form Push compares with; a new stall replaces an
        // earlier one.
        peer.Stall->store((now + milliseconds(ms)).time_since_epoch().count());
    } else {
        Burst(peer);
    }
}

void TSoakChaos::Burst(TPeer& peer)
{
    static constexpr const char* kKinds[] = {"flood", "malformed", "oversized", "garbage"};
    const int kind = std::uniform_int_distribution<int>(0, 3)(m_random);
    TOutgoing burst;
    burst.Due = TSimClock::now();
    uint64_t packets = 0;
    switch (kind) {
    case 0: // valid numbered packets, as many as a busy market sends in a second
        // With Pushed at 40 and three packets, the flood carries 41, 42 and 43, and the next push
        // is 44.
        packets = std::uniform_int_distribution<uint64_t>(1, std::max<uint32_t>(m_settings.FloodPackets, 1))(m_random);
        for (uint64_t i = 1; i <= packets; ++i)
            AppendFrame(peer.Framing, SoakPacket(soak::kSoakPushID, peer.Connection, peer.Pushed + i), burst.Bytes);
        break;
    case 1: { // well framed, but nonsense inside: the connection stays usable
        packets = 64;
        for (uint64_t i = 0; i < packets; ++i) {
            TSimPacket packet{uint16_t(m_random())};
            if (i % 4 == 0) packet.SetProtocolID(soak::kSoakPushID); // a numbered body with a broken check
            if (i % 4 == 1) packet.SetMoreFollows('Y');              // a part that is never finished
            packet.Body = soak::SoakBodyBytes({peer.Connection, peer.Pushed + 1});
            // The mask runs from 1 to 64 here and is never 0, so a byte of the check always
            // changes: i = 4 alters byte 28 by 5.
            packet.Body[24 + i % 8] ^= char(1 + i % 255);
            packet.Body.resize(std::uniform_int_distribution<size_t>(0, 600)(m_random), char(m_random()));
            // Back to the valid size, so that a reader cannot reject these by length alone; bytes
            // cut off before are now zeros.
            if (i % 4 == 0) packet.Body.resize(soak::kSoakBodySize);
            AppendFrame(peer.Framing, packet, burst.Bytes);
        }
        break;
    }
    case 2: { // a length far beyond what follows; the stream cannot be read on after it
        TSimPacket packet(soak::kSoakPushID);
        burst.Bytes = WireHeader(peer.Framing, packet, 65535) + std::string(100, 'X');
        burst.Close = TCloseManner::Reset;
        packets = 1;
        break;
    }
    default: // random bytes, then the connection ends
        burst.Bytes.resize(4096);
        for (char& c : burst.Bytes) c = char(m_random());
        burst.Close = TCloseManner::Reset;
        break;
    }
    // Announced before scheduling, so the line is out before the client can receive any of the
    // burst. Random bytes report 0 packets.
    Announce("{\"event\":\"burst\",\"connection\":" + std::to_string(peer.Connection) + ",\"kind\":" +
             Quoted(kKinds[kind]) + ",\"packets\":" + std::to_string(packets) + "}");
    // A flood continues the numbers: it is only counted as sent once it is scheduled.
    const bool scheduled = peer.Sender->TrySchedule(std::move(burst));
    if (!scheduled) SignalLatch(peer.Latch);
    else if (kind == 0) peer.Pushed += packets;
}

} // namespace tradeshell::sim
