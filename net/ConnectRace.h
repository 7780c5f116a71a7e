// TConnectRace: one connect attempt of a link. One TLinkThread per host that may be tried connects
// at the same time; every 50 ms the race looks at the entry's counters and chooses a connected
// host: without RandomMode the one that connected last before the look, with RandomMode one drawn
// at random once RandomTimeOut has passed since the first success or every host has answered.
#pragma once

#include <tradeshell/records.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tradeshell {

class TLinkEvents;
class TLinkThread;
class TWorkerThread;

// One host's part in a finished connect race, for diagnostic tools.
struct TRaceHostRecord {
    int32_t HostIndex = 0;     // in the server entry's Hosts
    bool Connected = false;    // chosen or not
    bool Chosen = false;
    bool Finished = false;     // false: still connecting when the race ended
    std::string Error;         // the text the link shows for the host; empty when connected
    std::string Cause;         // the socket's or the proxy's own text behind Error
    uint32_t Milliseconds = 0; // the connect's duration; the race's for an unfinished one
};
using TRaceObserver = std::function<void(const std::vector<TRaceHostRecord>&)>;

class TConnectRace {
public:
    // Resets the entry's connected and failed counters and starts a link for each host with an IP
    // and, when defaultWay is not blank, of that way (letter case ignored); the ordinals are the
    // links' positions. programDir: where Proxy.ini is read; empty for direct connections.
    TConnectRace(TServerItem& entry, std::string_view defaultWay, const std::string& programDir);
    // Ends every link still running (as Release).
    ~TConnectRace();

    TConnectRace(const TConnectRace&) = delete;
    TConnectRace& operator=(const TConnectRace&) = delete;

    // Polls until a link is chosen, every host failed, the entry's ConnectTimeOut has passed, the
    // owner terminates or the events are closed. The chosen link, whose connection Finish(true)
    // hands over; nullptr when none was chosen.
    TLinkThread* Run(TLinkEvents& events, const TWorkerThread& owner);
    // One record per link, in list order; an unfinished link counts the race's time so far.
    std::vector<TRaceHostRecord> Records() const;
    // Ends every link but the chosen one. Without a chosen link: the error text of the last link
    // in list order that reports one (empty when none does).
    std::string Release();

private:
    TLinkThread* Choose(int32_t connected) const;

    TServerItem& m_entry;
    std::vector<std::unique_ptr<TLinkThread>> m_links;
    TLinkThread* m_chosen = nullptr;
    uint32_t m_start = 0;
};

} // namespace tradeshell
