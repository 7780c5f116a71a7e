// TNetworkService: the server entries of Network.xml and, later, the links opened to them.
// TServerEntry owns one entry's records and every text they point at, so that the records keep
// their addresses while the service lives: they are published by address in the data store and
// handed to modules.
#pragma once

#include "startup/Lock.h"

#include <tradeshell/records.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tradeshell {

class TDataProvider;
class TPacketPool;
class TSysLog;
class TSystemConfigHolder;
class TTCPService;

// The port a host URL ("scheme://host:port/path") names. False when it names none (no "/", or no
// ":" after the host name); a port text that is not a number gives 8095.
bool PortFromUrl(std::string_view url, int32_t& port);
// The host name of such a URL: the text before the ":", trimmed; empty without a "/".
std::string HostFromUrl(std::string_view url);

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

class TNetworkService {
public:
    explicit TNetworkService(TPacketPool* pool); // pool is not owned
    ~TNetworkService();

    TNetworkService(const TNetworkService&) = delete;
    TNetworkService& operator=(const TNetworkService&) = delete;

    void SetLog(TSysLog* log) { m_log = log; }
    TSysLog* Log() const { return m_log; }
    TPacketPool* Pool() const { return m_pool; }

    // Reads Network.xml: appends one entry per child element of the root, adds new ways to the
    // configuration's way list and publishes each entry that has hosts in the store under its Kind.
    // Throws EShellError naming the file when it is missing, unreadable or malformed; nothing is
    // loaded then. Main thread, before any link exists.
    void Load(const std::string& path, TSystemConfigHolder& config, TDataProvider& store);

    int ServerCount() const { return int(m_entries.size()); }
    // nullptr outside 0 .. ServerCount()-1.
    TServerItem* ServerItem(int index);

    // Frees every entry and forgets every link.
    void Clear();

private:
    TPacketPool* m_pool;
    TSysLog* m_log = nullptr;
    std::vector<std::unique_ptr<TServerEntry>> m_entries;
    TLock m_linkLock; // guards m_links
    std::vector<TTCPService*> m_links;
};

} // namespace tradeshell
