#include "net/PacketPool.h"
#include "net/SocketPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace tradeshell {
namespace {

TEST(FreeSlotBitmap, YieldsTheLowestAcrossEveryLevel)
{
    // Indices on both sides of the word (64), second-level (4096) and third-level (262144) bounds.
    const std::vector<size_t> members = {300000, 4096, 0, 262144, 63, 4095, 64, 262143, 65};
    TFreeSlotBitmap set;
    set.Grow(10);
    set.Insert(5);
    set.Grow(300001); // new levels on top must still see slot 5
    for (size_t i : members) set.Insert(i);
    set.Erase(65);
    EXPECT_FALSE(set.Contains(65));
    EXPECT_TRUE(set.Contains(262143));

    std::vector<size_t> expected = members;
    expected.push_back(5);
    expected.erase(std::find(expected.begin(), expected.end(), size_t(65)));
    std::sort(expected.begin(), expected.end());
    std::vector<size_t> taken;
    for (size_t i; (i = set.TakeLowest()) != TFreeSlotBitmap::npos;) taken.push_back(i);
    EXPECT_EQ(taken, expected);

    set.Insert(4096);
    set.Clear();
    EXPECT_EQ(set.TakeLowest(), TFreeSlotBitmap::npos);
    EXPECT_FALSE(set.Contains(4096));
}

// Takes `count` packets and returns them in the order they were handed out.
std::vector<TSocketPacket*> Take(TPacketPool& pool, int count, int32_t bodySize = 8)
{
    std::vector<TSocketPacket*> packets;
    for (int i = 0; i < count; ++i) packets.push_back(pool.GetPacket(bodySize));
    return packets;
}

// A pool whose packets all go back at the end, so that its destructor frees every one of them.
class PacketPoolTest : public testing::Test {
protected:
    TSocketPacket* Get(int32_t bodySize)
    {
        TSocketPacket* p = pool.GetPacket(bodySize);
        m_taken.push_back(p);
        return p;
    }
    std::vector<TSocketPacket*> Take(int count, int32_t bodySize = 8)
    {
        std::vector<TSocketPacket*> packets;
        for (int i = 0; i < count; ++i) packets.push_back(Get(bodySize));
        return packets;
    }
    void TearDown() override
    {
        for (TSocketPacket* p : m_taken) p->Recycle();
    }

    TPacketPool pool;

private:
    std::vector<TSocketPacket*> m_taken;
};

TEST_F(PacketPoolTest, AFreshPoolCreatesTenAndHandsOutTheTenth)
{
    TSocketPacket* tenth = Get(16);
    EXPECT_EQ(pool.Count(), 10);
    EXPECT_EQ(tenth->UseCount(), 1);
    EXPECT_EQ(tenth->BodySize(), 16);
    EXPECT_EQ(tenth->GetProtocolID(), 0);

    // The nine others are free and come next, oldest first.
    std::vector<TSocketPacket*> rest = Take(9, 4);
    EXPECT_EQ(pool.Count(), 10);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(rest[i]->Serial(), tenth->Serial() - 9 + i);
        EXPECT_EQ(rest[i]->UseCount(), 1);
        EXPECT_EQ(rest[i]->BodySize(), 4);
    }

    // None free: ten more, and the last of them.
    TSocketPacket* twentieth = Get(0);
    EXPECT_EQ(pool.Count(), 20);
    EXPECT_EQ(twentieth->Serial(), tenth->Serial() + 10);
}

TEST_F(PacketPoolTest, AReleasedPacketComesBackReinitialised)
{
    TSocketPacket* p = Get(3);
    std::memset(p->HeaderPtr(), 'x', 32);
    p->Write("leftover body", 13);
    p->SetLocal(true);
    ASSERT_EQ(p->Release(), 0);
    Take(9); // the nine that were free before it

    TSocketPacket* again = Get(5);
    ASSERT_EQ(again, p);
    EXPECT_EQ(again->UseCount(), 1);
    EXPECT_EQ(again->BodySize(), 5);
    EXPECT_FALSE(again->IsLocal());
    EXPECT_EQ(std::memcmp(again->HeaderPtr() + kHdrReturnCode, "00000N\0" "0", 8), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(again->BodyPtr()), 5), std::string(5, '\0'));
}

TEST_F(PacketPoolTest, ReuseFollowsCreationOrderWhateverTheReleaseOrder)
{
    std::vector<TSocketPacket*> all = Take(20); // the tenth, the first nine, the twentieth, ...
    auto bySerial = all;
    std::sort(bySerial.begin(), bySerial.end(),
              [](TSocketPacket* a, TSocketPacket* b) { return a->Serial() < b->Serial(); });

    // A second reference keeps a packet out of the pool until it is released too.
    bySerial[3]->AddRef();
    for (int i : {17, 12, 3, 9, 1, 14}) bySerial[i]->Release();
    bySerial[6]->AddRef();
    bySerial[6]->Recycle(); // forced back whatever the count

    std::vector<TSocketPacket*> expected = {bySerial[1], bySerial[6], bySerial[9], bySerial[12],
                                            bySerial[14], bySerial[17]};
    EXPECT_EQ(Take(6), expected);
    EXPECT_EQ(pool.Count(), 20);

    EXPECT_EQ(bySerial[3]->Release(), 0);
    EXPECT_EQ(Get(0), bySerial[3]);
    EXPECT_EQ(pool.Count(), 20);
}

TEST(PacketPool, ClearFreesOnlyFreePacketsAndForgetsTheOthers)
{
    const int32_t liveBefore = TSocketPacket::LiveCount();
    TSocketPacket* held;
    TSocketPacket* heldTwice;
    {
        TPacketPool pool;
        std::vector<TSocketPacket*> taken = Take(pool, 3);
        held = taken[0];
        heldTwice = taken[1];
        heldTwice->AddRef();
        taken[2]->Release();
        EXPECT_EQ(TSocketPacket::LiveCount(), liveBefore + 10);

        pool.Clear();
        EXPECT_EQ(pool.Count(), 0);
        EXPECT_EQ(TSocketPacket::LiveCount(), liveBefore + 2);

        // The held packets still work, and releasing them tells the pool nothing.
        held->Write("still mine", 10);
        EXPECT_EQ(held->Release(), 0);
        EXPECT_EQ(heldTwice->Release(), 1);
        EXPECT_EQ(heldTwice->Release(), 0);
        heldTwice->Recycle();
        std::vector<TSocketPacket*> fresh = Take(pool, 10);
        EXPECT_EQ(pool.Count(), 10);
        EXPECT_EQ(std::count(fresh.begin(), fresh.end(), held), 0);
        EXPECT_EQ(std::count(fresh.begin(), fresh.end(), heldTwice), 0);
        for (TSocketPacket* p : fresh) p->Release();
    }
    EXPECT_EQ(TSocketPacket::LiveCount(), liveBefore + 2); // the destructor freed the ten free ones
    // Nothing owns the forgotten packets any more.
    EXPECT_EQ(held->BodySize(), 10);
    delete held;
    delete heldTwice;
}

TEST(PacketPool, ReleaseAllGivesEachPacketBackToItsOwnPool)
{
    TPacketPool first, second;
    std::vector<TSocketPacket*> a = Take(first, 10);  // the whole first block of each pool
    std::vector<TSocketPacket*> b = Take(second, 10);
    TSocketPacket loose(4);
    loose.AddRef();
    a[4]->AddRef(); // still held after the release

    // Runs of one pool, interrupted by the other pool and by a packet of no pool.
    std::vector<TSocketPacket*> batch = {a[7], a[4], b[2], &loose, a[1], b[9], b[5], a[0]};
    TSocketPacket::ReleaseAll(batch.data(), batch.size());

    EXPECT_EQ(a[4]->UseCount(), 1);
    EXPECT_EQ(loose.UseCount(), 0);
    for (TSocketPacket* p : batch) {
        if (p == a[4] || p == &loose) continue;
        EXPECT_EQ(p->UseCount(), 0);
    }
    // Each pool hands its own free packets out again, oldest first, before it grows.
    auto bySerial = [](std::vector<TSocketPacket*> packets) {
        std::sort(packets.begin(), packets.end(), [](TSocketPacket* x, TSocketPacket* y) { return x->Serial() < y->Serial(); });
        return packets;
    };
    EXPECT_EQ(Take(first, 3), bySerial({a[0], a[1], a[7]}));
    EXPECT_EQ(Take(second, 3), bySerial({b[2], b[5], b[9]}));
    EXPECT_EQ(first.Count(), 10);
    EXPECT_EQ(second.Count(), 10);
    first.Clear(); // forgets the held ones; the test frees nothing it still holds
    second.Clear();
    for (auto* packets : {&a, &b})
        for (TSocketPacket* p : *packets) delete p;
}

// A burst of large packets (joined answers) goes back to the pool: whichever way they return,
// the pool is left holding at most the kept size per packet, while packets of a size the wire
// carries keep their storage as it was, so that their reuse costs no allocation.
TEST(PacketPool, ReleasedPacketsKeepStorageOnlyUpToTheKeptSize)
{
    constexpr int kLarge = 30;
    constexpr int kNormal = 10; // the pool's first block: the rest of the burst follows it
    constexpr int32_t kLargeBody = 1 << 20;
    struct TCase {
        const char* name;
        void (*giveBack)(std::vector<TSocketPacket*>&);
    };
    const TCase cases[] = {
        {"Release", [](std::vector<TSocketPacket*>& ps) { for (TSocketPacket* p : ps) p->Release(); }},
        {"ReleaseAll", [](std::vector<TSocketPacket*>& ps) { TSocketPacket::ReleaseAll(ps.data(), ps.size()); }},
        {"Recycle", [](std::vector<TSocketPacket*>& ps) { for (TSocketPacket* p : ps) p->Recycle(); }},
        {"the last of two references", [](std::vector<TSocketPacket*>& ps) {
             for (TSocketPacket* p : ps) p->AddRef();
             TSocketPacket::ReleaseAll(ps.data(), ps.size());
             for (TSocketPacket* p : ps) p->Release();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPacketPool pool;
        std::vector<TSocketPacket*> all = Take(pool, kNormal + kLarge, 0);
        // Normal packets up to the largest body: grown by small writes, as a module builds one, or
        // in one step from a smaller body, which leaves the most room beyond the body.
        std::vector<const uint8_t*> normalStorage;
        for (int i = 0; i < kNormal; ++i) {
            if (i % 2 == 0) {
                all[i]->SetSize(kPacketMaxBody / 2 + 1);
                all[i]->SetSize(kPacketMaxBody);
                ASSERT_GT(all[i]->StorageBytes(), kPacketHeaderSize + kPacketMaxBody);
            }
            const std::vector<uint8_t> chunk(997, uint8_t(i));
            while (all[i]->BodySize() < kPacketMaxBody)
                all[i]->Write(chunk.data(), std::min<int32_t>(997, kPacketMaxBody - all[i]->BodySize()));
            normalStorage.push_back(all[i]->HeaderData());
        }
        for (int i = kNormal; i < kNormal + kLarge; ++i) all[i]->SetSize(kLargeBody);
        std::vector<int64_t> normalBytes;
        for (int i = 0; i < kNormal; ++i) normalBytes.push_back(all[i]->StorageBytes());
        ASSERT_GE(pool.Statistics().storageBytes, int64_t(kLarge) * kLargeBody);

        c.giveBack(all);

        const TPacketPool::TStatistics figures = pool.Statistics();
        EXPECT_EQ(figures.packets, kNormal + kLarge);
        EXPECT_EQ(figures.freePackets, kNormal + kLarge);
        EXPECT_LE(figures.storageBytes, int64_t(figures.packets) * TPacketPool::kMaxKeptStorage);
        int64_t sum = 0;
        for (int i = 0; i < kNormal + kLarge; ++i) {
            sum += all[i]->StorageBytes();
            if (i >= kNormal) {
                EXPECT_LE(all[i]->StorageBytes(), TPacketPool::kMaxKeptStorage) << i;
            }
        }
        EXPECT_EQ(figures.storageBytes, sum);
        // Recycle empties the body, so only the others still hold what was written.
        for (int i = 0; i < kNormal; ++i) {
            EXPECT_EQ(all[i]->StorageBytes(), normalBytes[i]) << i;
            EXPECT_EQ(all[i]->HeaderData(), normalStorage[i]) << i;
        }

        // A large packet taken again works like a new one.
        std::vector<TSocketPacket*> again = Take(pool, kNormal + 1, 100);
        EXPECT_NE(std::find(all.begin() + kNormal, all.end(), again.back()), all.end());
        EXPECT_EQ(again.back()->BodySize(), 100);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(again.back()->BodyPtr()), 100), std::string(100, '\0'));
        for (TSocketPacket* p : again) p->Release();
    }
}

// Several threads take packets, keep a few, release them themselves, hand them or a second
// reference to them to another thread to release, while an ownership table checks that no packet
// ever has two holders at once.
TEST(PacketPool, ManyThreadsNeverShareAPacket)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 50000;
    constexpr size_t kHeldMax = 4;
    const int32_t firstSerial = TSocketPacket().Serial() + 1;
    std::vector<std::atomic<int>> owner(1 << 16);
    std::atomic<int> sharedHandOuts{0}, wrongCounts{0}, damagedBodies{0}, serialsOutOfRange{0};

    TPacketPool pool;
    struct THandOver {
        TSocketPacket* packet;
        bool extraReference; // the holder keeps the packet; only this reference travels
    };
    std::mutex handOverLock;
    std::vector<THandOver> handOver;

    auto slotOf = [&](TSocketPacket* p) -> std::atomic<int>* {
        const size_t index = size_t(p->Serial() - firstSerial);
        if (index >= owner.size()) {
            ++serialsOutOfRange;
            return nullptr;
        }
        return &owner[index];
    };
    // The holder's own reference: ownership ends before the count can reach 0.
    auto giveBack = [&](TSocketPacket* p, bool recycle) {
        if (auto* slot = slotOf(p)) slot->store(0);
        if (recycle)
            p->Recycle();
        else
            p->Release();
    };
    auto receive = [&](const THandOver& h) {
        if (h.extraReference)
            h.packet->Release();
        else
            giveBack(h.packet, false);
    };

    auto worker = [&](int id) {
        std::minstd_rand random(unsigned(id) * 7919u + 1u);
        std::vector<TSocketPacket*> held;
        for (int round = 0; round < kRounds; ++round) {
            const unsigned r = random() % 100;
            if (held.size() < kHeldMax && r < 50) {
                TSocketPacket* p = pool.GetPacket(int32_t(sizeof(int) + r));
                if (p->UseCount() != 1) ++wrongCounts;
                if (auto* slot = slotOf(p); slot && slot->exchange(id) != 0) ++sharedHandOuts;
                std::memcpy(p->BodyPtr(), &id, sizeof id);
                held.push_back(p);
                continue;
            }
            if (r < 60) {
                std::vector<THandOver> mine;
                {
                    std::lock_guard guard(handOverLock);
                    mine.swap(handOver);
                }
                // Half of the time the whole hand-over goes back at once, as the GUI thread
                // gives back a dispatched batch.
                if (r < 55) {
                    for (const THandOver& h : mine) receive(h);
                    continue;
                }
                std::vector<TSocketPacket*> batch;
                for (const THandOver& h : mine) {
                    if (!h.extraReference)
                        if (auto* slot = slotOf(h.packet)) slot->store(0);
                    batch.push_back(h.packet);
                }
                TSocketPacket::ReleaseAll(batch.data(), batch.size());
                continue;
            }
            if (held.empty()) continue;
            TSocketPacket* p = held.back();
            int stamp;
            std::memcpy(&stamp, p->BodyPtr(), sizeof stamp);
            if (stamp != id) ++damagedBodies;
            if (r < 70) {
                p->AddRef();
                std::lock_guard guard(handOverLock);
                handOver.push_back({p, true});
                continue;
            }
            held.pop_back();
            if (r < 85) {
                std::lock_guard guard(handOverLock);
                handOver.push_back({p, false});
            } else {
                // Recycle only what no other thread still holds a reference to.
                giveBack(p, r >= 95 && p->UseCount() == 1);
            }
        }
        for (TSocketPacket* p : held) giveBack(p, false);
    };

    std::vector<std::thread> threads;
    for (int i = 1; i <= kThreads; ++i) threads.emplace_back(worker, i);
    for (auto& t : threads) t.join();
    for (const THandOver& h : handOver) receive(h);

    EXPECT_EQ(sharedHandOuts.load(), 0);
    EXPECT_EQ(wrongCounts.load(), 0);
    EXPECT_EQ(damagedBodies.load(), 0);
    EXPECT_EQ(serialsOutOfRange.load(), 0);

    // Every packet is free again: the pool hands out each of them before it grows.
    const int32_t count = pool.Count();
    std::vector<TSocketPacket*> all = Take(pool, count);
    EXPECT_EQ(pool.Count(), count);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
    for (TSocketPacket* p : all) p->Release();
}

} // namespace
} // namespace tradeshell
