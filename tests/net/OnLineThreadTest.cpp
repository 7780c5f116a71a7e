/*
 * Runs a real keep-alive thread against a fake link and checks when it sends, when it holds back
 * and how it paces itself. A test sets the link's atomics, starts the thread, and waits on the
 * counters that the thread's calls into the link raise. The fake link stores a tick for each send,
 * and the tests compare those ticks rather than their own clock. The provider list has no lock, so
 * it is filled before the thread is constructed; the link is declared before the thread and
 * therefore outlives it.
 */
#include "net/OnLineThread.h"

#include "net/SocketPacket.h"
#include "startup/TickClock.h"

#include <tradeshell/helpers.h>
#include <tradeshell/tcp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell {
namespace {

using namespace std::chrono_literals;

// Only a hang guard, never a timing expectation.
constexpr auto kBudget = 30s;

// Fills the keep-alive packet and notes which packet object it was given.
class TKeepAliveProvider final : public TModuleObject<ITCP_KeepAlivePacket> {
public:
    explicit TKeepAliveProvider(uint16_t id) : m_id(id) {}
    bool BuildKeepAlivePacket(ISocketPacket* packet) override
    {
        packet->SetProtocolID(m_id);
        return true;
    }

private:
    uint16_t m_id;
};

// A link as the keep-alive thread sees it. Its provider loop is the link's: one packet, filled and
// sent by each provider in turn, the tick of each send stored; its sends move the last send tick.
class TFakeLink final : public IKeepAliveLink {
public:
    // The packet address is only good for comparing: the packet is a local of its round and is
    // gone when a test reads this.
    struct TSent {
        uint16_t id;
        const void* packet;
        uint32_t tick;
    };

    bool KeepAliveReady() override
    {
        ++readyChecks;
        return ready;
    }
    // With constant sending the last send is always now, so the link never appears quiet.
    uint32_t LastSendTick() override { return sendsConstantly ? GetTickCount() : lastSendTick.load(); }
    int32_t KeepOnLine() override { return keepOnLine; }
    void SendKeepAlivePackets(uint32_t& lastKeepAliveTick) override
    {
        ++rounds;
        // Thrown after the round is counted but before a tick moves, so a failing round shows in
        // rounds while the link stays as overdue as it was.
        if (throwInRound) throw std::runtime_error("provider failed");
        TSocketPacket packet(0);
        for (ITCP_KeepAlivePacket* provider : providers) {
            provider->BuildKeepAlivePacket(&packet);
            const uint32_t now = GetTickCount();
            {
                std::lock_guard guard(mutex);
                sent.push_back({packet.GetProtocolID(), &packet, now});
            }
            // Both ticks move only when a provider has sent; with an empty provider list the
            // caller's tick comes back unchanged.
            lastSendTick = now;
            lastKeepAliveTick = now;
        }
    }

    // Returns a copy, so a test can walk it while the thread goes on appending.
    std::vector<TSent> Sent()
    {
        std::lock_guard guard(mutex);
        return sent;
    }
    size_t SentCount()
    {
        std::lock_guard guard(mutex);
        return sent.size();
    }

    std::atomic<bool> ready{false};
    std::atomic<bool> sendsConstantly{false};
    std::atomic<bool> throwInRound{false};
    // Unsigned arithmetic keeps this right even when the tick is below 10000. Against the default
    // interval of 15000 such a link is quiet for 10000 and not yet due.
    std::atomic<uint32_t> lastSendTick{GetTickCount() - 10000}; // as a new link sets it
    std::atomic<int32_t> keepOnLine{15000};
    std::atomic<int> readyChecks{0};
    std::atomic<int> rounds{0};
    std::vector<ITCP_KeepAlivePacket*> providers; // set before the thread starts

private:
    std::mutex mutex;
    std::vector<TSent> sent;
};

// Checks the condition before the deadline, so a condition that already holds returns true without
// sleeping.
bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + kBudget;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(OnLineThread, SendsNothingWhileTheLinkIsNotReadyAndDoesNotPoll)
{
    TFakeLink link;
    TKeepAliveProvider provider(0x0101);
    link.providers = {&provider};
    // With an interval of 1 ms and 10 s of silence a send would be long overdue, so only the
    // missing readiness can hold it back.
    link.keepOnLine = 1;
    TOnLineThread thread(&link, false, "keepalive 1");
    ASSERT_TRUE(WaitFor([&] { return link.readyChecks >= 1; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(link.rounds, 0);
    EXPECT_EQ(link.readyChecks, 1); // asleep until woken
}

TEST(OnLineThread, WakeAfterTheLinkBecameReadySendsAtOnceOnAQuietLink)
{
    TFakeLink link;
    TKeepAliveProvider provider(0x0101);
    link.providers = {&provider};
    TOnLineThread thread(&link, false, "keepalive 1");
    ASSERT_TRUE(WaitFor([&] { return link.readyChecks >= 1; }));
    link.ready = true;
    link.keepOnLine = 5000; // the link has been quiet for 10 s
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(link.rounds, 0); // not yet told

    thread.Wake();
    ASSERT_TRUE(WaitFor([&] { return link.SentCount() == 1; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(link.SentCount(), 1u); // the next one is 5 s away
}

TEST(OnLineThread, TwoProvidersFillAndSendTheSamePacketInOrderEachInterval)
{
    TFakeLink link;
    TKeepAliveProvider first(0x0101);
    TKeepAliveProvider second(0x0202);
    link.providers = {&first, &second};
    link.keepOnLine = 50;
    link.ready = true;
    TOnLineThread thread(&link, false, "keepalive 1");
    // Six sends are three full rounds of two providers, enough for two gaps between rounds.
    ASSERT_TRUE(WaitFor([&] { return link.SentCount() >= 6; }));

    const std::vector<TFakeLink::TSent> sent = link.Sent();
    // The copy may end in the middle of a round. With 6 sends the bound is 3, so rounds 0 and 1
    // are checked and the highest index read is 4.
    for (size_t round = 0; round + 1 < sent.size() / 2; ++round) {
        const TFakeLink::TSent& a = sent[2 * round];
        const TFakeLink::TSent& b = sent[2 * round + 1];
        EXPECT_EQ(a.id, 0x0101);
        EXPECT_EQ(b.id, 0x0202);
        EXPECT_EQ(a.packet, b.packet);
        // The next round waits until the link has been quiet for the interval again.
        EXPECT_GE(TicksBetween(b.tick, sent[2 * round + 2].tick), 50u);
    }
}

TEST(OnLineThread, WithoutKeepTimeALinkThatKeepsSendingSendsNoKeepAlive)
{
    TFakeLink link;
    TKeepAliveProvider provider(0x0101);
    link.providers = {&provider};
    link.keepOnLine = 50;
    link.sendsConstantly = true;
    link.ready = true;
    TOnLineThread thread(&link, false, "keepalive 1");
    // Eight intervals of 50 ms pass, so a thread that ignored the link's other traffic would have
    // sent by now.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(link.rounds, 0);
}

TEST(OnLineThread, WithKeepTimeKeepAlivesGoOutWhateverElseIsSentStartingOneIntervalAfterReady)
{
    TFakeLink link;
    TKeepAliveProvider provider(0x0101);
    link.providers = {&provider};
    link.keepOnLine = 100;
    link.sendsConstantly = true;
    TOnLineThread thread(&link, true, "keepalive 1");
    ASSERT_TRUE(WaitFor([&] { return link.readyChecks >= 1; }));
    // Taken before the link turns ready, so the gap measured to the first send is never shorter
    // than the real one.
    const uint32_t readyTick = GetTickCount();
    link.ready = true;
    thread.Wake();
    ASSERT_TRUE(WaitFor([&] { return link.SentCount() >= 3; }));

    const std::vector<TFakeLink::TSent> sent = link.Sent();
    EXPECT_GE(TicksBetween(readyTick, sent[0].tick), 100u);
    EXPECT_GE(TicksBetween(sent[0].tick, sent[1].tick), 100u);
    EXPECT_GE(TicksBetween(sent[1].tick, sent[2].tick), 100u);
}

TEST(OnLineThread, WithoutProvidersOrWithFailingOnesTheLinkIsAskedOncePerInterval)
{
    // In both cases nothing is sent and the last send tick stays 10 s old, so the link looks
    // overdue at every look; only the thread's own pacing keeps it from spinning.
    for (bool throwing : {false, true}) {
        SCOPED_TRACE(throwing ? "failing provider" : "no provider");
        TFakeLink link;
        TKeepAliveProvider provider(0x0101);
        if (throwing) link.providers = {&provider};
        link.throwInRound = throwing;
        link.keepOnLine = 100;
        link.ready = true;
        TOnLineThread thread(&link, false, "keepalive 1");
        ASSERT_TRUE(WaitFor([&] { return link.rounds >= 2; }));
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(link.SentCount(), 0u);
        // Two rounds already seen, 500 / 100 = 5 more during the sleep and one for the edge make
        // 8.
        EXPECT_LE(link.rounds, 2 + 500 / 100 + 1); // once per interval, never a busy loop
    }
}

TEST(OnLineThread, IntervalsHoldAcrossTheTickWrap)
{
    // The offset is cleared first so that the next line reads the unshifted tick. If that is 5000,
    // the offset becomes 4294961296 and the shifted tick 4294966296, which is 1000 short of 2^32.
    SetTickOffsetForTesting(0);
    SetTickOffsetForTesting(uint32_t(0) - GetTickCount() - 1000); // the tick wraps a second from now
    {
        // Built after the shift, so its first last-send tick is on the shifted clock too.
        TFakeLink link;
        TKeepAliveProvider provider(0x0101);
        link.providers = {&provider};
        link.keepOnLine = 100;
        link.ready = true;
        TOnLineThread thread(&link, true, "keepalive 1");
        const auto afterWrap = [&] {
            const std::vector<TFakeLink::TSent> sent = link.Sent();
            // Ticks just before the wrap are near 2^32 and those after it near 0, so the halfway
            // value tells them apart.
            return !sent.empty() && sent.back().tick < 0x80000000u && sent.size() >= 2;
        };
        ASSERT_TRUE(WaitFor(afterWrap));
        const std::vector<TFakeLink::TSent> sent = link.Sent();
        EXPECT_GE(sent.front().tick, 0x80000000u); // sent before the wrap
        // A send at 4294967246 and the next at 50 are 100 apart when counted modulo 2^32; a plain
        // comparison would see time running backwards.
        for (size_t i = 0; i + 1 < sent.size(); ++i) EXPECT_GE(TicksBetween(sent[i].tick, sent[i + 1].tick), 100u);
    }
    // Done after the scope has destroyed the thread, so the thread does not see the tick jump and
    // later tests start unshifted.
    SetTickOffsetForTesting(0);
}

TEST(OnLineThread, ThreadNameIsCutToFifteenBytes)
{
    TFakeLink link;
    // This name has 19 bytes, while Linux takes at most 15 and a terminator.
    TOnLineThread thread(&link, false, "keepalive 123456789");
    ASSERT_TRUE(WaitFor([&] { return link.readyChecks >= 1; }));
    bool found = false;
    // Linux lists each thread of the process here, with its name in the comm file.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        found = found || name == "keepalive 12345";
    }
    EXPECT_TRUE(found);
}

} // namespace
} // namespace tradeshell
