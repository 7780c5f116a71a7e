/*
 * Feeds packets to a packet handler and checks which module objects receive them, in what order,
 * on which thread, and that the references are given back. A packet goes from the enqueuing thread
 * to the handler's dispatch thread, which hands it over through the mailbox to the GUI thread; the
 * test thread plays the GUI thread, so modules are called only while a test runs the mailbox. The
 * modules write to one shared journal, which the tests wait on and compare, and log lines are
 * caught through the debug sink. The fixture owns modules, packets and mailbox, and destroys the
 * handler before them.
 */
#include "net/PacketHandler.h"

#include "messages/PlainMailbox.h"
#include "modules/calls/ModuleCall.h"
#include "net/SocketPacket.h"
#include "startup/DebugSink.h"
#include "startup/SysLog.h"
#include "support/TempDir.h"

#include <tradeshell/helpers.h>
#include <tradeshell/module.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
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

// The log lines as the log echoes them to the debug sink: "[lgError] text", "[lgInfo] text".
class TLogLines {
public:
    TLogLines()
    {
        // The lambda holds this object, so the destructor has to put the previous sink back before
        // the lines are destroyed. It locks because lines can also come from the dispatch thread.
        m_previous = SetDebugSink([this](std::string_view line) {
            std::lock_guard guard(m_mutex);
            m_lines.emplace_back(line);
        });
    }
    ~TLogLines() { SetDebugSink(std::move(m_previous)); }

    // The search at position 0 matches only at the start of a line, so the same text further in
    // does not count. The result is a copy taken under the lock.
    std::vector<std::string> Matching(const std::string& prefix) const
    {
        std::lock_guard guard(m_mutex);
        std::vector<std::string> found;
        for (const std::string& line : m_lines)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    TDebugSinkFunction m_previous;
};

// What the modules saw: "<module>:<body>" per call, and the threads they were called on.
struct TJournal {
    // Guards both lists, which grow together, so entry i of each belongs to the same call.
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;

    void Add(const std::string& event)
    {
        std::lock_guard guard(mutex);
        events.push_back(event);
        threads.push_back(std::this_thread::get_id());
    }
    size_t Size()
    {
        std::lock_guard guard(mutex);
        return events.size();
    }
};

std::string BodyOf(ISocketPacket* packet)
{
    // The length comes from the packet, not from a terminator, so zero bytes in a body are kept.
    return std::string(reinterpret_cast<const char*>(packet->BodyPtr()), size_t(packet->BodySize()));
}

class TNormalModule final : public TModuleObject<ITCP_RecvNotify> {
public:
    TNormalModule(std::string name, TJournal& journal) : m_name(std::move(name)), m_journal(journal) {}

    void Receive(ISocketPacket* packet) override
    {
        // Written before the callback runs, so a module that throws still appears in the journal
        // and still counts for the tests that wait on its size.
        m_journal.Add(m_name + ":" + BodyOf(packet));
        if (onReceive) onReceive(packet);
    }

    std::function<void(ISocketPacket*)> onReceive;

private:
    std::string m_name;
    TJournal& m_journal;
};

class TCacheModule final : public TModuleObject<ITCP_PacketCache> {
public:
    TCacheModule(std::string name, TJournal& journal) : m_name(std::move(name)), m_journal(journal) {}

    void ProtocolRegistered(IInterface* module, uint16_t id) override
    {
        // Noted before the callback, so an announcement that then fails is still on record.
        announced.push_back({module, id});
        if (onRegistered) onRegistered();
    }
    void Receive(ISocketPacket* packet) override
    {
        m_journal.Add(m_name + ":" + BodyOf(packet));
        if (onReceive) onReceive(packet);
    }

    std::vector<std::pair<IInterface*, uint16_t>> announced;
    std::function<void()> onRegistered;
    std::function<void(ISocketPacket*)> onReceive;

private:
    std::string m_name;
    TJournal& m_journal;
};

// A module object that counts the references taken on it, as a library's object may.
class TCountingModule final : public ITCP_RecvNotify {
public:
    // Answers only for the base interface and the normal receive interface, so a handler that asks
    // for the cache interface is refused and treats this as a normal module. A successful query
    // takes a reference that the caller has to give back, and it is counted like the others.
    int32_t QueryInterface(const TGuid& iid, void** object) override
    {
        *object = nullptr;
        if (!(iid == IInterface::IID) && !(iid == ITCP_RecvNotify::IID)) return kResultNoInterface;
        AddRef();
        *object = static_cast<ITCP_RecvNotify*>(this);
        return kResultOk;
    }
    int32_t AddRef() override { return ++references; }
    // Reaching zero deletes nothing, because the fixture owns the object; a test can therefore
    // still read the count after the last release.
    int32_t Release() override { return --references; }
    void Receive(ISocketPacket*) override { ++received; }

    std::atomic<int32_t> references{0};
    int received = 0;
};

class TPlainModule final : public TModuleObject<IModule> {
public:
    void ModuleName(IStringSink*) override {}
};

// Passes a module's kept-in failure to the guard of the call, as the module service does.
class TFailureSink final : public TModuleObject<IModuleFailure> {
public:
    void ReportFailure(const char* className, const char* message) override { RecordModuleFailure(className, message); }
};

class PacketHandlerTest : public ::testing::Test {
protected:
    PacketHandlerTest()
    {
        SetMailbox(&mailbox);
        entry.Name = "交易服务器";
    }
    ~PacketHandlerTest() override
    {
        // The handler goes while the mailbox is still set and the modules, log and entry it uses
        // still exist. Left to member destruction, it would go only after the mailbox had been
        // withdrawn.
        handler.reset();
        SetMailbox(nullptr);
    }

    // Module objects live as long as the fixture, past the handler, as a library's objects do.
    template <class T, class... Args>
    T& Make(Args&&... args)
    {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        // A shared pointer to void keeps the deleter of the real type, so one list can own modules
        // of different classes. Growth of the list moves the pointers, not the objects, so the
        // references handed out stay valid.
        objects.push_back(object);
        return *object;
    }
    // The handler is created by whichever thread calls this first, which lets a test build it on a
    // link thread. The check has no lock, so the first call must not run beside another.
    TPacketHandler& Handler()
    {
        if (!handler) handler = std::make_unique<TPacketHandler>(uint8_t(0x10), &entry, &log);
        return *handler;
    }
    void Register(IInterface* module, std::initializer_list<uint16_t> ids)
    {
        std::vector<uint16_t> list(ids);
        Handler().Register(module, list.data(), int32_t(list.size()));
    }
    // A packet outside any pool, so that its use count shows who still holds it.
    TSocketPacket* Packet(uint16_t id, const std::string& body, bool local = false)
    {
        // The fixture's ownership does not show in the use count, which stays at 0 until somebody
        // takes a reference. Growing the list does not move the packet, but the list has no lock,
        // so packets are not added from two threads at once.
        packets.push_back(std::make_unique<TSocketPacket>(int32_t(body.size()), id));
        TSocketPacket* packet = packets.back().get();
        if (!body.empty()) std::memcpy(packet->BodyPtr(), body.data(), body.size());
        packet->SetLocal(local);
        return packet;
    }
    // Runs the GUI thread until the modules made `count` calls in all.
    bool RunUntilEvents(size_t count)
    {
        return mailbox.RunUntil([&] { return journal.Size() >= count; }, kBudget);
    }
    // True when each packet is back at a use count of 0, so a reference that was never released
    // and a packet still queued both make it false.
    bool AllPacketsReleased() const
    {
        for (const auto& packet : packets)
            if (packet->UseCount() != 0) return false;
        return true;
    }

    TLogLines logLines; // before the log, which echoes every line to the debug sink
    test::TTempDir dir;
    TSysLog log{dir.Dir()};
    TPlainMailbox mailbox;
    // Value-initialized, so the packet and byte counters that the handler adds to start at zero.
    TServerItem entry{};
    TJournal journal;
    std::vector<std::unique_ptr<TSocketPacket>> packets;
    std::vector<std::shared_ptr<void>> objects;
    std::unique_ptr<TPacketHandler> handler;
};

TEST_F(PacketHandlerTest, CacheModuleStandsInFrontOfNormalModulesForServerPacketsOnly)
{
    TCacheModule& cache = Make<TCacheModule>("cache", journal);
    TNormalModule& normal = Make<TNormalModule>("normal", journal);
    Register(cache.AsInterface(), {0x1001});
    // Id 0x1001 now has both a cache and a normal item, while 0x1002 has a normal item only.
    Register(normal.AsInterface(), {0x1001, 0x1002});

    Handler().Enqueue(Packet(0x1001, "server"));
    Handler().Enqueue(Packet(0x1001, "injected", true));
    Handler().Enqueue(Packet(0x1002, "uncached"));
    ASSERT_TRUE(RunUntilEvents(3));

    // The server packet stops at the cache module, the local one goes past it to the normal
    // module, and the id without a cache item goes straight to its normal module.
    EXPECT_EQ(journal.events, (std::vector<std::string>{"cache:server", "normal:injected", "normal:uncached"}));
    // Gives a surplus call time to show up, such as the cached packet also reaching the normal
    // module.
    mailbox.RunFor(50ms);
    EXPECT_EQ(journal.Size(), 3u);
    EXPECT_TRUE(AllPacketsReleased());
    EXPECT_EQ(entry.PacketsDispatched, 3);
    // The bodies have 6, 8 and 8 bytes, 22 in all; the one taken by the cache module counts like
    // the others.
    EXPECT_EQ(entry.BytesDispatched, int32_t(std::strlen("server") + std::strlen("injected") + std::strlen("uncached")));
}

TEST_F(PacketHandlerTest, NormalItemsOfAnIdAreCalledInRegistrationOrderOncePerItem)
{
    TNormalModule& a = Make<TNormalModule>("a", journal);
    TNormalModule& b = Make<TNormalModule>("b", journal);
    Register(a.AsInterface(), {0x1001});
    Register(b.AsInterface(), {0x1001, 0x1001}); // twice: it receives the packet twice

    Handler().Enqueue(Packet(0x1001, "p"));
    // One packet makes three calls, because b holds two items for the id.
    ASSERT_TRUE(RunUntilEvents(3));
    EXPECT_EQ(journal.events, (std::vector<std::string>{"a:p", "b:p", "b:p"}));
}

TEST_F(PacketHandlerTest, NormalRegistrationIsAnnouncedToTheCacheItemsOfItsIds)
{
    TCacheModule& failing = Make<TCacheModule>("failing", journal);
    TCacheModule& holder = Make<TCacheModule>("holder", journal);
    TNormalModule& normal = Make<TNormalModule>("normal", journal);
    // This cache item comes first, so its exception would keep the second one from being told if
    // it ended the round of announcements.
    failing.onRegistered = [] { throw std::runtime_error("no room"); };
    Register(failing.AsInterface(), {0x1001, 0x1003});
    Register(holder.AsInterface(), {0x1001});

    // Only 0x1001 is shared: 0x1002 has no cache item and the normal module does not take 0x1003.
    // Hence each cache module is told exactly once.
    Register(normal.AsInterface(), {0x1002, 0x1001});

    using TAnnounced = std::vector<std::pair<IInterface*, uint16_t>>;
    // The mailbox has not run yet, so the announcement must have been made inside the registration
    // call itself.
    EXPECT_EQ(failing.announced, (TAnnounced{{normal.AsInterface(), 0x1001}}));
    EXPECT_EQ(holder.announced, (TAnnounced{{normal.AsInterface(), 0x1001}}));
    EXPECT_EQ(logLines.Matching("[lgInfo] 向"),
              (std::vector<std::string>{"[lgInfo] 向[交易服务器]缓存模块注册协议[1001]时出错:std::runtime_error: no room"}));

    // A cache module is not announced to other cache modules.
    TCacheModule& second = Make<TCacheModule>("second", journal);
    Register(second.AsInterface(), {0x1001});
    EXPECT_EQ(holder.announced.size(), 1u);
}

TEST_F(PacketHandlerTest, FailingModulesAreLoggedAndTheNextModuleStillReceives)
{
    TFailureSink failureSink;
    // The sink is a local of this test while the pointer to it is global, so the pointer is
    // cleared further down, before the local goes away.
    sdk::FailureSink() = &failureSink;
    TNormalModule& thrower = Make<TNormalModule>("thrower", journal);
    TNormalModule& reporter = Make<TNormalModule>("reporter", journal);
    TNormalModule& last = Make<TNormalModule>("last", journal);
    TCacheModule& cacheThrower = Make<TCacheModule>("cacheThrower", journal);
    TCacheModule& cacheLast = Make<TCacheModule>("cacheLast", journal);
    thrower.onReceive = [](ISocketPacket*) { throw std::runtime_error("boom"); };
    // The guard catches this exception inside the module, so the call returns normally. The
    // handler learns of it only through the failure sink, and still has to log it in the same form
    // as a thrown one.
    reporter.onReceive = [](ISocketPacket*) { Guard([] { throw std::logic_error("kept in"); }); };
    cacheThrower.onReceive = [](ISocketPacket*) { throw std::runtime_error("cache boom"); };
    Register(thrower.AsInterface(), {0x1001});
    Register(reporter.AsInterface(), {0x1001});
    Register(last.AsInterface(), {0x1001});
    Register(cacheThrower.AsInterface(), {0x1002});
    Register(cacheLast.AsInterface(), {0x1002});

    Handler().Enqueue(Packet(0x1001, "1"));
    Handler().Enqueue(Packet(0x1002, "2"));
    Handler().Enqueue(Packet(0x1001, "3"));
    // Two packets to three normal modules and one packet to two cache modules make 2 * 3 + 2 = 8
    // calls, the failing ones included.
    ASSERT_TRUE(RunUntilEvents(8));
    sdk::FailureSink() = nullptr;

    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"thrower:1", "reporter:1", "last:1", "cacheThrower:2", "cacheLast:2",
                                        "thrower:3", "reporter:3", "last:3"}));
    const std::string normalThrow = "[lgError] 回调普通模块处理[1001]时出错:std::runtime_error: boom";
    const std::string normalReport = "[lgError] 回调普通模块处理[1001]时出错:std::logic_error: kept in";
    // Each 0x1001 packet gives two lines and the 0x1002 packet one, so five lines in packet order.
    // The modules behind the failing ones add none.
    EXPECT_EQ(logLines.Matching("[lgError]"),
              (std::vector<std::string>{normalThrow, normalReport,
                                        "[lgError] 回调缓存模块处理[1002]时出错:std::runtime_error: cache boom",
                                        normalThrow, normalReport}));
    EXPECT_TRUE(AllPacketsReleased());
}

TEST_F(PacketHandlerTest, ModuleWithNeitherInterfaceRegistersWithoutEffect)
{
    auto& plain = Make<TPlainModule>();
    Register(plain.AsInterface(), {0x1001});
    // A count of 3 with no list behind it: the missing module has to end the call before an id is
    // read.
    Handler().Register(nullptr, nullptr, 3);
    EXPECT_EQ(Handler().ItemCount(), 0u);

    // A packet that nobody wants must still pass through the queue and be released.
    Handler().Enqueue(Packet(0x1001, "nobody"));
    mailbox.RunUntil([&] { return AllPacketsReleased(); }, kBudget);
    EXPECT_TRUE(AllPacketsReleased());
    EXPECT_EQ(journal.Size(), 0u);
}

TEST_F(PacketHandlerTest, ItemsHoldOneReferencePerRegistrationAndReleaseIt)
{
    TCountingModule& module = Make<TCountingModule>();
    Register(&module, {0x1001, 0x1002, 0x1003});
    // One reference for each of the three ids. A temporary one, taken while asking for interfaces,
    // would push the count above 3 if it were not given back.
    EXPECT_EQ(module.references, 3);
    Register(&module, {});
    EXPECT_EQ(module.references, 3);

    // One call removes all items of the module, whatever their ids.
    Handler().Unregister(&module);
    EXPECT_EQ(module.references, 0);
    EXPECT_EQ(Handler().ItemCount(), 0u);

    Register(&module, {0x1001, 0x1002});
    Handler().Enqueue(Packet(0x1001, ""));
    mailbox.RunUntil([&] { return module.received == 1; }, kBudget);
    // Two items are still registered here, so the handler's destruction has to release them
    // itself.
    handler.reset();
    EXPECT_EQ(module.references, 0);
    EXPECT_EQ(module.received, 1);
}

TEST_F(PacketHandlerTest, CallbackMayRegisterAndUnregisterDuringTheWalk)
{
    TNormalModule& first = Make<TNormalModule>("first", journal);
    TNormalModule& later = Make<TNormalModule>("later", journal);
    TNormalModule& added = Make<TNormalModule>("added", journal);
    Register(first.AsInterface(), {0x1001});
    Register(later.AsInterface(), {0x1001});
    // Runs inside the handler's walk over the items of 0x1001, so the list changes under the walk:
    // one item is added, and both the running one and the one still to come are removed.
    first.onReceive = [&](ISocketPacket*) {
        Register(added.AsInterface(), {0x1001});
        Handler().Unregister(first.AsInterface());
        Handler().Unregister(later.AsInterface());
    };

    Handler().Enqueue(Packet(0x1001, "1"));
    Handler().Enqueue(Packet(0x1001, "2"));
    ASSERT_TRUE(RunUntilEvents(2));
    mailbox.RunFor(50ms);

    // Removed items are skipped at once; added ones take part from the next packet on.
    EXPECT_EQ(journal.events, (std::vector<std::string>{"first:1", "added:2"}));
    // Two items, plus one added, minus two removed.
    EXPECT_EQ(Handler().ItemCount(), 1u);
}

TEST_F(PacketHandlerTest, PacketsOfTheFamilyKeepTheirOrderUnderLoadAndReachModulesOnTheGuiThread)
{
    constexpr int kCount = 10000;
    TNormalModule& module = Make<TNormalModule>("m", journal);
    Register(module.AsInterface(), {0x1001, 0x1002});
    // All packets are made before the link thread starts, because that thread reads the list
    // without a lock. The ids alternate, so the order is tested across the family and not just
    // within one id.
    for (int i = 0; i < kCount; ++i) Packet(uint16_t(0x1001 + i % 2), std::to_string(i));

    // One at a time and in runs of every length up to more than a link delivers at once, the
    // runs alternately sharing the caller's reference and taking it over.
    std::thread link([&] {
        std::vector<TSocketPacket*> run;
        size_t next = 0;
        // The run length grows by one each time. Lengths 1 to 140 use up 9870 packets, so the last
        // run, of length 141, gets the remaining 130.
        for (size_t length = 1; next < packets.size(); length = length % 300 + 1) {
            run.clear();
            for (; run.size() < length && next < packets.size(); ++next) run.push_back(packets[next].get());
            // Odd lengths share the caller's reference and even ones hand it over. For a run
            // handed over, the reference taken here is the one the handler releases; without it
            // the use count would not end at 0.
            const bool adopt = length % 2 == 0;
            if (adopt)
                for (TSocketPacket* packet : run) packet->AddRef();
            if (length == 1 && !adopt)
                Handler().Enqueue(run[0]);
            else
                Handler().EnqueueAll(run.data(), run.size(), adopt);
        }
    });
    // The GUI side takes packets while the link thread is still adding them, so both ends of the
    // queue are busy together.
    ASSERT_TRUE(RunUntilEvents(kCount));
    link.join();

    std::vector<std::string> expected;
    size_t bytes = 0;
    for (int i = 0; i < kCount; ++i) {
        expected.push_back("m:" + std::to_string(i));
        bytes += std::to_string(i).size();
    }
    EXPECT_EQ(journal.events, expected);
    for (const std::thread::id& thread : journal.threads) ASSERT_EQ(thread, std::this_thread::get_id());
    EXPECT_EQ(entry.PacketsDispatched, kCount);
    // The numbers 0 to 9999 written out take 10 + 180 + 2700 + 36000 = 38890 bytes.
    EXPECT_EQ(entry.BytesDispatched, int32_t(bytes));
    // The journal is full as soon as the last module is inside its call, before the handler is
    // done with that packet, so the queue gets time to empty.
    mailbox.RunUntil([&] { return Handler().QueuedCount() == 0; }, kBudget);
    EXPECT_EQ(Handler().QueuedCount(), 0u);
    EXPECT_TRUE(AllPacketsReleased());
}

TEST_F(PacketHandlerTest, DispatchThreadIsNamedAfterItsFamily)
{
    TNormalModule& module = Make<TNormalModule>("m", journal);
    Register(module.AsInterface(), {0x10AB});
    Handler().Enqueue(Packet(0x10AB, "x"));
    // A delivered packet proves that the dispatch thread is running and can be found by name.
    ASSERT_TRUE(RunUntilEvents(1));

    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    // The family 0x10 appears in hexadecimal; in decimal the name would end in 16.
    EXPECT_NE(std::find(names.begin(), names.end(), "dispatch 10"), names.end());
}

TEST_F(PacketHandlerTest, DrainedHandlerFiresOnceBelowLowWaterAfterHighWater)
{
    TNormalModule& module = Make<TNormalModule>("m", journal);
    Register(module.AsInterface(), {0x1001});
    std::atomic<int> drained{0};
    std::atomic<size_t> queuedAtDrain{0};
    std::atomic<bool> aboveAtDrain{true};
    std::thread::id drainThread;
    Handler().SetDrainedHandler([&] {
        // The handler is asked about itself from within its own callback, so it must not hold a
        // lock that these two calls need.
        queuedAtDrain = Handler().QueuedCount();
        aboveAtDrain = Handler().AboveHighWater();
        drainThread = std::this_thread::get_id();
        // Raised last, because the test reads the plain thread id as soon as it sees this counter
        // change; what is stored above has to be in place by then.
        ++drained;
        mailbox.PostTask([] {}); // wakes the GUI loop that waits for this
    });

    // The GUI thread does not run: the backlog only grows.
    TSocketPacket* empty = Packet(0x1001, "");
    // Queues one packet fewer than the mark. The next one reaches it exactly, and that already
    // counts as above.
    for (size_t i = 0; i + 1 < TPacketHandler::kHighWater; ++i) Handler().Enqueue(empty);
    EXPECT_FALSE(Handler().AboveHighWater());
    Handler().Enqueue(empty);
    EXPECT_TRUE(Handler().AboveHighWater());
    EXPECT_EQ(Handler().QueuedCount(), TPacketHandler::kHighWater);

    ASSERT_TRUE(mailbox.RunUntil([&] { return drained == 1; }, kBudget));
    EXPECT_FALSE(aboveAtDrain);
    // The callback comes only once the backlog is strictly below the low mark, not as soon as it
    // leaves the high one.
    EXPECT_LT(queuedAtDrain.load(), TPacketHandler::kLowWater);
    EXPECT_GT(queuedAtDrain.load(), 0u); // the link resumes before the GUI thread runs dry
    EXPECT_NE(drainThread, std::this_thread::get_id());
    ASSERT_TRUE(RunUntilEvents(TPacketHandler::kHighWater));
    // Running the queue down to empty does not fire again; it takes a new climb to the high mark.
    EXPECT_EQ(drained, 1);

    // Large bodies reach the byte mark long before the packet mark. The backlog counts what was
    // queued, also when a module resizes the packet it receives.
    module.onReceive = [](ISocketPacket* packet) { packet->SetSize(0); };
    TSocketPacket* large = Packet(0x1001, std::string(size_t(kPacketMaxBody), 'x'));
    size_t enqueued = 0;
    // The packet bound ends the loop even if the byte mark has no effect, and the count below then
    // fails instead of the test hanging.
    while (!Handler().AboveHighWater() && enqueued < TPacketHandler::kHighWater) {
        Handler().Enqueue(large);
        ++enqueued;
    }
    // Division rounded up, since the packet that reaches the mark is still taken: a mark of 10
    // with bodies of 4 would need (10 + 4 - 1) / 4 = 3 packets.
    EXPECT_EQ(enqueued, (TPacketHandler::kHighWaterBytes + kPacketMaxBody - 1) / kPacketMaxBody);
    ASSERT_TRUE(mailbox.RunUntil([&] { return drained == 2; }, kBudget));
    EXPECT_TRUE(mailbox.RunUntil([&] { return AllPacketsReleased(); }, kBudget));
}

TEST_F(PacketHandlerTest, WorksWhenCreatedAndDestroyedOnALinkThread)
{
    TNormalModule& module = Make<TNormalModule>("m", journal);
    // The thread has ended before the mailbox runs, so delivery must not depend on the thread that
    // created the handler. The join also lets the test thread use the fixture's unlocked members
    // afterwards.
    std::thread([&] {
        Register(module.AsInterface(), {0x2001});
        Handler().Enqueue(Packet(0x2001, "a"));
        Handler().Enqueue(Packet(0x2001, "b"));
    }).join();
    ASSERT_TRUE(RunUntilEvents(2));
    EXPECT_EQ(journal.events, (std::vector<std::string>{"m:a", "m:b"}));
    for (const std::thread::id& thread : journal.threads) EXPECT_EQ(thread, std::this_thread::get_id());

    // Destroyed there in the middle of a hand-over that only the GUI thread can finish.
    for (int i = 0; i < 1000; ++i) Handler().Enqueue(Packet(0x2001, "c"));
    std::atomic<bool> destroyed{false};
    std::thread link([&] {
        handler.reset();
        destroyed = true;
        // Wakes the mailbox loop below, which might otherwise have no task left to make it look at
        // the flag again.
        mailbox.PostTask([] {});
    });
    // The mailbox has to run before the join: the destruction may wait for a hand-over that only
    // this thread can carry out, and joining first would block both.
    EXPECT_TRUE(mailbox.RunUntil([&] { return destroyed.load(); }, kBudget));
    link.join();
    mailbox.RunFor(20ms); // the receiver's unregistration
    EXPECT_TRUE(AllPacketsReleased());
    // How many of the 1000 packets arrive before the destruction depends on timing, so only the
    // upper limit, 2 + 1000, is fixed.
    EXPECT_LE(journal.Size(), 1002u);
}

TEST_F(PacketHandlerTest, DestroyedOnTheGuiThreadWhileAHandOverWaits)
{
    TNormalModule& module = Make<TNormalModule>("m", journal);
    Register(module.AsInterface(), {0x1001});
    for (int i = 0; i < 10; ++i) Handler().Enqueue(Packet(0x1001, "x"));
    // The dispatch thread has queued its hand-over; the GUI thread does not run it.
    const auto deadline = std::chrono::steady_clock::now() + kBudget;
    while (mailbox.PendingCount() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    // Ten packets wait but only one task is queued, as the dispatch thread has one hand-over out
    // at a time.
    ASSERT_EQ(mailbox.PendingCount(), 1u);

    handler.reset(); // returns instead of waiting for itself
    // The packets left over are dropped without a module call, yet each one is released.
    EXPECT_EQ(journal.Size(), 0u);
    EXPECT_TRUE(AllPacketsReleased());
}

TEST_F(PacketHandlerTest, PacketsWaitWhileNoGuiThreadCanTakeThemAndFollowInOrderLater)
{
    // Withdrawn before the handler is created by the first registration, so it starts without a
    // GUI thread to hand packets to.
    SetMailbox(nullptr);
    TNormalModule& module = Make<TNormalModule>("m", journal);
    Register(module.AsInterface(), {0x1001});
    for (const char* body : {"early1", "early2", "early3"}) Handler().Enqueue(Packet(0x1001, body));

    const std::string failure = "[lgError] 在处理协议族[<BLUE>10</C>]时出错:<RED>无法在主线程中处理数据包</C>";
    const auto deadline = std::chrono::steady_clock::now() + kBudget;
    // The error is written by the dispatch thread at a moment of its own, so the test polls for
    // it.
    while (logLines.Matching("[lgError]").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // Each packet that arrives tries again, so the line may come more than once.
    const std::vector<std::string> errors = logLines.Matching("[lgError]");
    ASSERT_FALSE(errors.empty());
    for (const std::string& line : errors) EXPECT_EQ(line, failure);
    // A failed hand-over takes nothing out of the queue.
    EXPECT_EQ(Handler().QueuedCount(), 3u);

    SetMailbox(&mailbox);
    // The arrival of this packet sets off the next attempt, and it queues up behind the three that
    // waited.
    Handler().Enqueue(Packet(0x1001, "late"));
    ASSERT_TRUE(RunUntilEvents(4));
    EXPECT_EQ(journal.events, (std::vector<std::string>{"m:early1", "m:early2", "m:early3", "m:late"}));
}

} // namespace
} // namespace tradeshell
