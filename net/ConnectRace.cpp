/*
 * Starts a link thread for each eligible host, polls the counters those threads share through the
 * server entry, and settles on one winner. The constructor launches the links, Run waits and
 * leaves its choice in m_chosen, and Records and Release read that choice. Records has to come
 * before Release, which empties the link list. The entry is held by reference and must outlive the
 * race.
 */
#include "net/ConnectRace.h"

#include "net/LinkEvents.h"
#include "net/LinkThread.h"
#include "startup/TickClock.h"
#include "text/Ascii.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <random>

namespace tradeshell {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(50);

// The counters are plain int32_t fields whose addresses the link threads receive, so they are
// accessed here through an atomic view.
std::atomic_ref<int32_t> Counter(int32_t& field) { return std::atomic_ref<int32_t>(field); }

} // namespace

TConnectRace::TConnectRace(TServerItem& entry, std::string_view defaultWay, const std::string& programDir)
    : m_entry(entry)
{
    // Zeroed before the first Start, because a link could report its result while later ones are
    // still being created.
    Counter(m_entry.ConnectedLinks).store(0);
    Counter(m_entry.FailedLinks).store(0);
    const TRaceCounters counters{&m_entry.ConnectedLinks, &m_entry.FailedLinks, &m_entry.LastConnectedLink};
    for (int32_t i = 0; i < m_entry.HostCount; ++i) {
        const THostItem& host = m_entry.Hosts[i];
        if (!defaultWay.empty() && !EqualsNoCaseAscii(TrimControls(host.WAY ? host.WAY : ""), defaultWay)) continue;
        if (!host.IP || host.IP[0] == '\0') continue;
        // The ordinal is the list size before the push, so it equals the link's index in m_links,
        // which Choose relies on: if host 0 is skipped, host 1 gets ordinal 0.
        m_links.push_back(std::make_unique<TLinkThread>(m_entry, i, int32_t(m_links.size()), counters, programDir));
        m_links.back()->Start();
    }
    m_start = GetTickCount();
}

TConnectRace::~TConnectRace()
{
    Release();
}

TLinkThread* TConnectRace::Run(TLinkEvents& events, const TWorkerThread& owner)
{
    std::optional<uint32_t> firstSuccess;
    // The links get one poll interval before the first look, so that without RandomMode the host
    // that connected last before that look is the one taken.
    for (;;) {
        // A negative time-out is clamped to 0, since the unsigned cast would turn it into a huge
        // wait. With 0 the loop ends before the first look and the result is nullptr.
        if (owner.Terminated() || Counter(m_entry.FailedLinks).load() == m_entry.HostCount ||
            TicksBetween(m_start, GetTickCount()) >= uint32_t(std::max(m_entry.ConnectTimeOut, 0)))
            break;
        if (!events.Sleep(kPoll)) break;
        const int32_t connected = Counter(m_entry.ConnectedLinks).load();
        const int32_t failed = Counter(m_entry.FailedLinks).load();
        if (connected > 0) {
            if (!firstSuccess) firstSuccess = GetTickCount();
            if (!m_entry.RandomMode ||
                TicksBetween(*firstSuccess, GetTickCount()) >= uint32_t(std::max(m_entry.RandomTimeOut, 0)) ||
                connected + failed == m_entry.HostCount)
                m_chosen = Choose(connected);
            // Choose can come back empty when the counters and the links' own state disagree;
            // polling then goes on until an exit condition above holds.
            if (m_chosen) break;
        }
    }
    return m_chosen;
}

TLinkThread* TConnectRace::Choose(int32_t connected) const
{
    auto byOrdinal = [this](int32_t ordinal) -> TLinkThread* {
        if (ordinal < 0 || size_t(ordinal) >= m_links.size()) return nullptr;
        TLinkThread* link = m_links[size_t(ordinal)].get();
        return link->IsConnected() ? link : nullptr;
    };
    const int32_t last = Counter(m_entry.LastConnectedLink).load();
    if (!m_entry.RandomMode || connected == 1) return byOrdinal(last);
    static thread_local std::mt19937 random{std::random_device{}()};
    int32_t r = std::uniform_int_distribution<int32_t>(0, connected - 1)(random);
    // Walks to the r-th connected link: with three connected and r = 1, the first is passed over
    // and the second returned. Fewer connected links than counted can end in nullptr.
    for (const std::unique_ptr<TLinkThread>& link : m_links) {
        if (!link->IsConnected()) continue;
        if (r == 0) return link.get();
        --r;
    }
    return nullptr;
}

std::vector<TRaceHostRecord> TConnectRace::Records() const
{
    const uint32_t raceMs = TicksBetween(m_start, GetTickCount());
    std::vector<TRaceHostRecord> records;
    for (const std::unique_ptr<TLinkThread>& link : m_links) {
        TRaceHostRecord record;
        record.HostIndex = link->HostIndex();
        record.Connected = link->IsConnected();
        record.Chosen = link.get() == m_chosen;
        record.Error = link->ErrorText();
        record.Cause = link->CauseText();
        record.Finished = record.Connected || !record.Error.empty();
        record.Milliseconds = record.Finished ? link->ConnectDuration() : raceMs;
        records.push_back(std::move(record));
    }
    return records;
}

std::string TConnectRace::Release()
{
    std::string error;
    if (!m_chosen) {
        for (const std::unique_ptr<TLinkThread>& link : m_links)
            if (std::string text = link->ErrorText(); !text.empty()) error = std::move(text);
    }
    for (const std::unique_ptr<TLinkThread>& link : m_links)
        if (link.get() != m_chosen) link->Finish(false);
    // Destroys the chosen link too, so its connection must be taken over before this. A second
    // call, such as the destructor's, finds an empty list and does nothing.
    m_links.clear();
    return error;
}

} // namespace tradeshell
