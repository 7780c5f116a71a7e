// TNetworkService: the server entries of Network.xml and the links opened to them, one per kind.
// TServerEntry owns one entry's records and every text they point at, so that the records keep
// their addresses while the service lives: they are published by address in the data store and
// handed to modules.
#pragma once

#include "messages/Mailbox.h"
#include "net/LinkOwner.h"
#include "startup/Lock.h"

#include <tradeshell/records.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tradeshell {

class TDataProvider;
class TPacketPool;
class TSysLog;
class TSystemConfigHolder;
class TTCPService;

class TServerEntry {
public:
    // Every text field starts empty (never null), every number 0.
    explicit TServerEntry(int32_t id);

    TServerEntry(const TServerEntry&) = delete;
    TServerEntry& operator=(const TServerEntry&) = delete;

    TServerItem& Item() { return m_item; }
    const TServerItem& Item() const { return m_item; }

    // Keeps a copy of the text for the life of the entry and returns it for a record field.
    const char* Keep(std::string text);
    // Appends a zeroed host record whose texts are empty; Hosts and HostCount follow. The reference
    // is valid until the next AddHost.
    THostItem& AddHost();

private:
    TServerItem m_item{};
    std::vector<THostItem> m_hosts;
    std::deque<std::string> m_texts; // a deque never moves its elements
};

class TNetworkService final : public ILinkOwner {
public:
    explicit TNetworkService(TPacketPool* pool); // pool is not owned
    // Stops every link, then frees the entries.
    ~TNetworkService();

    TNetworkService(const TNetworkService&) = delete;
    TNetworkService& operator=(const TNetworkService&) = delete;

    // The log links write to; a link created before keeps the log it was given until this call.
    void SetLog(TSysLog* log);
    TSysLog* Log() const { return m_log.load(); }
    TPacketPool* Pool() const { return m_pool; }

    // Where links report activity (0x500) and status-bar requests (0x600); 0 for nowhere. Any
    // thread.
    void SetMainWindow(TMailHandle window) { m_mainWindow.store(window); }
    TMailHandle MainWindow() const override { return m_mainWindow.load(); }

    // The configuration links read (DefaultWay, KeepTime, the program folder for Proxy.ini, the
    // error texts and word replacement of their status texts); not owned. Set it before the
    // first GetLink: a link reads KeepTime once, when it is created.
    void SetConfig(TSystemConfigHolder* config) { m_config.store(config); }
    TSystemConfigHolder* Config() const override { return m_config.load(); }

    // Reads Network.xml: appends one entry per child element of the root, adds new ways to the
    // configuration's way list and publishes each entry that has hosts in the store under its Kind.
    // Throws EShellError naming the file when it is missing, unreadable or malformed; nothing is
    // loaded then. Main thread, before any link exists.
    void Load(const std::string& path, TSystemConfigHolder& config, TDataProvider& store);

    int ServerCount() const { return int(m_entries.size()); }
    // nullptr outside 0 .. ServerCount()-1.
    TServerItem* ServerItem(int index);

    // The link of the first entry of that kind (letter case ignored), created and started on the
    // first call: a market link when the kind is "Market", a trade link otherwise. nullptr when
    // no entry has the kind. Any thread.
    TTCPService* GetLink(const std::string& kind);
    // Links created so far, in creation order.
    int LinkCount();

    // The host of the first entry of that kind to use: the first host, or with race set (and more
    // than one host) the host of a connection picked at random among those that connected in a
    // connect race run on the calling thread. The race's connections are closed again. nullptr
    // when no entry has the kind, it has no host, or no host connected within ConnectTimeOut.
    THostItem* SelectHost(const std::string& kind, bool race);

    // CloseManually on every link, in creation order.
    void CloseAll();

    // Stops and frees every link, then frees every entry.
    void Clear();

private:
    TPacketPool* m_pool;
    std::atomic<TSysLog*> m_log{nullptr};
    std::atomic<TMailHandle> m_mainWindow{0};
    std::atomic<TSystemConfigHolder*> m_config{nullptr};
    std::atomic<bool> m_closing{false}; // a host selection gives up
    std::vector<std::unique_ptr<TServerEntry>> m_entries;
    TLock m_linkLock; // guards m_links
    std::vector<std::unique_ptr<TTCPService>> m_links;
};

} // namespace tradeshell
