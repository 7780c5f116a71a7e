// What the link tests share: an installation in a temporary folder with its Network.xml, the
// process mailbox on the test thread as the GUI thread, a main window that records its messages,
// small module objects offering the link's provider interfaces, and a capturing debug sink.
#pragma once

#include "messages/Mailbox.h"
#include "messages/PlainMailbox.h"
#include "net/NetworkService.h"
#include "net/PacketPool.h"
#include "net/SocketPacket.h"
#include "net/TCPService.h"
#include "startup/DataProvider.h"
#include "startup/DebugSink.h"
#include "startup/SysLog.h"
#include "startup/SystemConfig.h"
#include "support/TempDir.h"
#include "support/TestServer.h"
#include "text/Encoding.h"

#include <tradeshell/helpers.h>
#include <tradeshell/tcp.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell::test {

using namespace std::chrono_literals;

// A Host element for 127.0.0.1 at the port.
inline std::string HostXml(int port, const std::string& way = "")
{
    return "<Host IP=\"127.0.0.1\" Port=\"" + std::to_string(port) + "\"" + (way.empty() ? "" : " WAY=\"" + way + "\"") +
           "/>";
}

// A server entry element.
inline std::string EntryXml(const std::string& kind, const std::string& name, const std::string& hosts,
                            const std::string& attributes = "")
{
    return "<Server Kind=\"" + kind + "\" Name=\"" + name + "\" " + attributes + ">" + hosts + "</Server>";
}

// A body whose bytes differ from their neighbours, so that a lost or moved byte shows.
inline std::string PatternBody(size_t size)
{
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) body[i] = char(i * 7 + i / 251);
    return body;
}

// Entries the calling test changes directly, below the clamps of Network.xml, so that waits stay
// short.
inline void UseShortTimes(TServerItem& entry, int32_t connectMs = 1000, int32_t readMs = 1000)
{
    entry.ConnectTimeOut = connectMs;
    entry.ReadTimeOut = readMs;
    entry.AutoConnectTime = 100;
    entry.RandomTimeOut = 100;
    entry.RecvMultiPacketTimeOut = 5000;
    for (int32_t i = 0; i < entry.HostCount; ++i) entry.Hosts[i].ConnectTimeOut = connectMs;
}

// Frames packets with the given header length and record sizes.
class TFramer final : public TModuleObject<ITCP_PacketSize> {
public:
    explicit TFramer(int32_t headerSize = 32) : headerSize(headerSize) {}
    int32_t HeaderSize() override { return headerSize; }
    int32_t RecordSize(uint16_t id) override { return recordSize ? recordSize(id) : -1; }

    std::atomic<int32_t> headerSize;
    std::function<int32_t(uint16_t)> recordSize; // set before the link reads
};

// Records state notices, from whichever thread they come.
class TStateRecorder final : public TModuleObject<ITCP_StateNotify> {
public:
    void StateChanged(uint8_t state, const char* text) override
    {
        std::lock_guard guard(m_mutex);
        m_states.emplace_back(state, text ? text : "");
        m_changed.notify_all();
    }
    // Waits until a notice with the state arrives after the first `after` notices.
    bool WaitFor(uint8_t state, std::chrono::milliseconds timeout = 5s, size_t after = 0)
    {
        std::unique_lock guard(m_mutex);
        return m_changed.wait_for(guard, timeout, [&] {
            for (size_t i = after; i < m_states.size(); ++i)
                if (m_states[i].first == state) return true;
            return false;
        });
    }
    std::vector<std::pair<uint8_t, std::string>> States()
    {
        std::lock_guard guard(m_mutex);
        return m_states;
    }
    std::vector<uint8_t> Codes()
    {
        std::vector<uint8_t> codes;
        for (const auto& s : States()) codes.push_back(s.first);
        return codes;
    }
    size_t Count()
    {
        std::lock_guard guard(m_mutex);
        return m_states.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<uint8_t, std::string>> m_states;
};

// A received packet as a module saw it.
struct TSeenPacket {
    uint16_t id = 0;
    std::string header; // 32 bytes
    std::string body;
    bool atStart = false; // the read position was the body's start
};

// A normal module receiving packets (GUI thread).
class TReceiver final : public TModuleObject<ITCP_RecvNotify> {
public:
    void Receive(ISocketPacket* packet) override
    {
        TSeenPacket seen;
        seen.id = packet->GetProtocolID();
        seen.header.assign(reinterpret_cast<const char*>(packet->HeaderPtr()), 32);
        seen.body.assign(reinterpret_cast<const char*>(packet->BodyPtr()), size_t(packet->BodySize()));
        seen.atStart = packet->Seek(0, kSeekFromCurrent) == 0;
        packets.push_back(std::move(seen));
    }
    std::vector<TSeenPacket> packets;
};

// Filters by predicate; an empty one lets everything pass.
class TFilter final : public TModuleObject<ITCP_PacketFilter> {
public:
    bool FilterOutgoing(ISocketPacket* packet) override { return !outgoing || outgoing(packet); }
    bool FilterIncoming(ISocketPacket* packet) override { return !incoming || incoming(packet); }
    std::function<bool(ISocketPacket*)> outgoing, incoming;
};

// Fills a login packet with the id and body given.
class TLogin final : public TModuleObject<ITCP_LoginPacket> {
public:
    TLogin(uint16_t id, std::string body) : m_id(id), m_body(std::move(body)) {}
    bool BuildLoginPacket(ISocketPacket* packet) override
    {
        ++built;
        packet->SetProtocolID(m_id);
        packet->Write(m_body.data(), int32_t(m_body.size()));
        return true;
    }
    std::atomic<int> built{0};

private:
    const uint16_t m_id;
    const std::string m_body;
};

// The main window: records what the links send it.
class TMainWindow final : public IMailReceiver {
public:
    struct TMessage {
        uint32_t message;
        intptr_t wParam;
        intptr_t lParam;
        std::string text; // of 0x600
    };
    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        TMessage m{message, wParam, lParam, {}};
        // wParam is the address of a pointer to the text, as for every text to the main window.
        if (message == 0x600 && wParam) m.text = *reinterpret_cast<const char* const*>(wParam);
        messages.push_back(m);
        if (onMessage) onMessage(m);
        return 0;
    }
    size_t Count(uint32_t message, intptr_t lParam) const
    {
        size_t n = 0;
        for (const TMessage& m : messages) n += m.message == message && m.lParam == lParam;
        return n;
    }
    std::vector<TMessage> messages;
    std::function<void(const TMessage&)> onMessage;
};

// Lines written to the debug sink while it lives.
class TDebugCapture {
public:
    TDebugCapture()
    {
        m_previous = SetDebugSink([this](std::string_view line) {
            std::lock_guard guard(m_mutex);
            m_lines.emplace_back(line);
        });
    }
    ~TDebugCapture() { SetDebugSink(m_previous); }
    std::vector<std::string> Lines()
    {
        std::lock_guard guard(m_mutex);
        return m_lines;
    }
    bool Contains(const std::string& text)
    {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    TDebugSinkFunction m_previous;
};

// Descriptors and threads of the process, for leak checks.
inline int CountEntries(const char* folder)
{
    int n = 0;
    if (DIR* dir = opendir(folder)) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') ++n;
        closedir(dir);
    }
    return n;
}
inline int OpenDescriptors() { return CountEntries("/proc/self/fd"); }
inline int ThreadCount() { return CountEntries("/proc/self/task"); }

// The installation and the services around a link.
class LinkTest : public ::testing::Test {
protected:
    LinkTest()
    {
        SetMailbox(&m_mailbox);
        m_windowHandle = m_mailbox.Register(&m_window);
        m_service.SetConfig(&m_config);
        m_service.SetLog(&m_log);
        m_service.SetMainWindow(m_windowHandle);
        m_liveBefore = TSocketPacket::LiveCount();
    }
    // The links end before the module objects they call.
    void TearDown() override { m_service.Clear(); }
    ~LinkTest() override
    {
        m_service.Clear();
        m_pool.Clear();
        // Every packet a link took went back to the pool.
        EXPECT_EQ(TSocketPacket::LiveCount(), m_liveBefore);
        m_mailbox.Unregister(m_windowHandle);
        SetMailbox(nullptr);
    }

    // Writes Network.xml with the entries and loads it.
    void Load(const std::string& entries)
    {
        m_dir.WriteGbk("Network.xml", "<Network>" + entries + "</Network>");
        m_service.Load(m_dir.PathOf("Network.xml"), m_config, m_store);
    }
    TServerItem& Entry(int index = 0) { return *m_service.ServerItem(index); }
    // The link threads write the entry's flag while the test reads it.
    bool EntryConnected(int index = 0) { return std::atomic_ref<bool>(Entry(index).Connected).load(); }
    TTCPService& Link(const std::string& kind = "Trade")
    {
        TTCPService* link = m_service.GetLink(kind);
        if (!link) throw std::runtime_error("no link for " + kind);
        return *link;
    }

    // Runs the mailbox until the condition holds (it may change on other threads) or the time is up.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds budget = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + budget;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            m_mailbox.RunFor(5ms);
        }
        return true;
    }

    // Runs the mailbox until the receiver has seen that many packets.
    bool Received(size_t count, std::chrono::milliseconds budget = 5s)
    {
        return PumpUntil([&] { return m_receiver.packets.size() >= count; }, budget);
    }

    // The day's log as text, once everything logged so far is written.
    std::string LogText()
    {
        m_log.Flush();
        std::string text;
        std::error_code ec;
        for (const auto& file : std::filesystem::directory_iterator(m_dir.PathOf("Logs"), ec)) {
            std::string bytes;
            ReadFileBytes(file.path().string(), bytes);
            text += Gb18030ToUtf8(bytes);
        }
        return text;
    }

    // A packet from the pool with the id and body; the caller releases it.
    TSocketPacket* MakePacket(uint16_t id, const std::string& body)
    {
        TSocketPacket* packet = m_pool.GetPacket(0);
        packet->SetProtocolID(id);
        packet->Write(body.data(), int32_t(body.size()));
        return packet;
    }

    TTempDir m_dir;
    TPlainMailbox m_mailbox;
    TMainWindow m_window;
    TMailHandle m_windowHandle = 0;
    TSystemConfigHolder m_config{m_dir.Dir()};
    TDataProvider m_store;
    TSysLog m_log{TSysLog::PrefixForProgramDir(m_dir.Dir())};
    TPacketPool m_pool;
    TNetworkService m_service{&m_pool};
    int32_t m_liveBefore = 0;

    // Module objects the tests hand to links.
    TFramer m_framer;
    TStateRecorder m_states;
    TLogin m_login{0x0101, "user"};
    TReceiver m_receiver;
    TFilter m_filter;
};

} // namespace tradeshell::test
