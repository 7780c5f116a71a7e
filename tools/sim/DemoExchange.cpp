/*
 * Simulates an exchange for the connected peers, who speak either the trade or the market framing.
 * Receive passes a request to the handler of its framing, which answers from m_trading or
 * m_market; a clock thread moves the market, matches orders and pushes quotes, status and news.
 * Both paths end in Transmit, which gives the finished bytes to the peer's sender. m_mutex guards
 * the peers and both models: the public methods and the clock thread take it, and the private
 * methods expect it to be held.
 */
#include "DemoExchange.h"

#include "SimSocket.h"
#include "text/Encoding.h"

#include <algorithm>
#include <ctime>

namespace tradeshell::sim {
namespace {

using TClock = std::chrono::steady_clock;
constexpr auto kStatusInterval = std::chrono::seconds(1);

struct TWallClock {
    uint32_t Date; // YYYYMMDD
    uint32_t Time; // HHMMSSmmm
};

TWallClock Now()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // The time is packed as decimal digits: 09:05:03.250 becomes 90503250, without its leading
    // zero.
    return {uint32_t((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday),
            uint32_t(local.tm_hour * 10000000 + local.tm_min * 100000 + local.tm_sec * 1000 + millis)};
}

// The demo settles every day: the settlement date is today's.
demo::TClock ServerClock()
{
    const TWallClock now = Now();
    return {now.Date, now.Date, now.Time};
}

} // namespace

// The clock thread starts during construction, so the members RunClock uses must be declared
// before m_clock.
TDemoExchange::TDemoExchange(const TDemoSettings& settings, bool verbose)
    : m_settings(settings), m_verbose(verbose), m_market(settings.Seed), m_trading(m_market),
      m_clock([this] { RunClock(); })
{
}

TDemoExchange::~TDemoExchange()
{
    {
        // Setting the flag under the mutex keeps the clock thread from testing it and then missing
        // the wake-up. The lock is released before the join, since the thread needs it to come out
        // of its wait.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_clock.join();
}

// The sender is not owned and must live until Detach. Ids count upwards, so a late request of a
// detached peer cannot reach a newer one.
uint64_t TDemoExchange::Attach(TFraming framing, TSimSender& sender, int connectionLatch)
{
    std::lock_guard lock(m_mutex);
    const uint64_t id = m_nextPeer++;
    m_peers[id] = {framing, &sender, connectionLatch, {}, false};
    return id;
}

// Waits for the mutex, so no request or clock step uses the peer's sender once this has returned.
void TDemoExchange::Detach(uint64_t peer)
{
    std::lock_guard lock(m_mutex);
    m_peers.erase(peer);
}

void TDemoExchange::Receive(uint64_t peerID, const TSimPacket& request)
{
    std::lock_guard lock(m_mutex);
    auto found = m_peers.find(peerID);
    if (found == m_peers.end()) return;
    TPeer& peer = found->second;
    const uint16_t id = request.ProtocolID();
    // Market requests are told apart by id alone; their bodies are not read.
    if (peer.Framing == TFraming::Market) return HandleMarket(peer, id);
    const auto body = demo::FromWire(request.Body, request.Header[kHdrCompress] == '1');
    if (!body) return Refuse(peer, id, demo::kMalformed);
    HandleTrade(peer, id, *body);
}

void TDemoExchange::HandleTrade(TPeer& peer, uint16_t id, std::string_view body)
{
    if (id == demo::kKeepAlive) return Answer(peer, id, {});
    if (id == demo::kLogin) {
        const auto login = demo::UnpackLoginRequest(body);
        if (!login) return Refuse(peer, id, demo::kMalformed);
        const TDemoAccount* account = m_trading.Login(login->TraderID, login->PasswordDigest);
        if (!account) {
            // A failed login also ends an earlier one on the same connection.
            peer.TraderID.clear();
            return Refuse(peer, id, demo::kBadLogin);
        }
        peer.TraderID = login->TraderID;
        const demo::TLoginAnswer answer{Utf8ToGb18030(account->TraderName), std::string(account->FirmID),
                                        Utf8ToGb18030(account->FirmName), ServerClock()};
        return Answer(peer, id, demo::Pack(answer));
    }
    // Tested before the login, so an unknown request is refused as unsupported even when nobody is
    // logged in.
    const bool known = id == demo::kClock || id == demo::kOrderEntry || id == demo::kPositions || id == demo::kOrders;
    if (!known) return Refuse(peer, id, demo::kUnsupported);
    if (peer.TraderID.empty()) return Refuse(peer, id, demo::kNotLoggedIn);

    switch (id) {
    case demo::kClock:
        return Answer(peer, id, demo::Pack(ServerClock()));
    case demo::kPositions:
        return AnswerInParts(peer, id,
                             demo::SplitRecords(demo::Pack(m_trading.Positions(peer.TraderID)),
                                                demo::kPositionRecordSize));
    case demo::kOrders:
        return AnswerInParts(peer, id,
                             demo::SplitRecords(demo::Pack(m_trading.Orders(peer.TraderID)), demo::kOrderRecordSize));
    // Only kOrderEntry gets here. An id added to the known ones above without a case of its own
    // would be unpacked as an order.
    default: {
        const auto entry = demo::UnpackOrderEntry(body);
        if (!entry) return Refuse(peer, id, demo::kMalformed);
        const TDemoEntryResult result = m_trading.Enter(peer.TraderID, *entry, Now().Time);
        if (result.Code != demo::kOk) return Refuse(peer, id, result.Code);
        // The acceptance goes out before the notices, so the client knows its order before it
        // hears what became of it.
        Answer(peer, id, demo::Pack(result.Accepted));
        Notify(result.Notices);
    }
    }
}

void TDemoExchange::HandleMarket(TPeer& peer, uint16_t id)
{
    if (id == demo::kMarketKeepAlive) return Answer(peer, id, {});
    if (id != demo::kQuoteSnapshot) return Refuse(peer, id, demo::kUnsupported);
    Answer(peer, id, demo::Pack(m_market.Snapshot()));
    // Set under the same lock that covered the snapshot, so no step falls between the two and the
    // first update continues from it.
    peer.Quotes = true;
    const TWallClock now = Now();
    Answer(peer, demo::kMarketStatus, demo::Pack(demo::TMarketStatus{'O', now.Date, now.Time, m_market.Tick()}));
}

// A trader logged in on several connections gets the notice on each of them.
void TDemoExchange::Notify(const std::vector<TDemoNotice>& notices)
{
    for (const TDemoNotice& notice : notices)
        for (auto& [id, peer] : m_peers)
            if (peer.Framing == TFraming::Trade && peer.TraderID == notice.TraderID)
                Answer(peer, notice.ProtocolID, notice.Body);
}

void TDemoExchange::RunClock()
{
    std::unique_lock lock(m_mutex);
    const auto tick = std::chrono::milliseconds(m_settings.TickMs);
    const auto newsInterval = std::chrono::milliseconds(m_settings.NewsMs);
    auto nextTick = TClock::now() + tick;
    auto nextNews = TClock::now() + newsInterval;
    auto nextStatus = TClock::now() + kStatusInterval;
    while (!m_stopping) {
        // The wait releases the mutex, which is when requests are served. Waking early does no
        // harm, because each deadline is tested below.
        m_wake.wait_until(lock, std::min({nextTick, nextNews, nextStatus}));
        if (m_stopping) break;
        const auto now = TClock::now();
        // A clock that fell behind (a suspended machine) goes on from now instead of catching up.
        if (now >= nextTick) {
            Step();
            // With a tick of 500 ms due at 1000, a wake-up at 1010 plans 1500. One at 9000 plans
            // 9000, so a single extra step follows at once and the next is due at 9500.
            nextTick = std::max(nextTick + tick, now);
        }
        if (now >= nextNews) {
            PushNews();
            nextNews = std::max(nextNews + newsInterval, now);
        }
        if (now >= nextStatus) {
            PushStatus();
            nextStatus = std::max(nextStatus + kStatusInterval, now);
        }
    }
}

void TDemoExchange::Step()
{
    const TWallClock now = Now();
    demo::TQuoteUpdate update{0, m_market.Step(now.Time)};
    // Read after the market has moved, so the update carries the number of the step it describes;
    // the 0 above only holds the place.
    update.Tick = m_market.Tick();
    // Sent even when nothing moved, so that a gap in the step numbers always means a lost update.
    const std::string body = demo::Pack(update);
    for (auto& [id, peer] : m_peers)
        if (peer.Quotes) Answer(peer, demo::kQuoteUpdate, body);
    Notify(m_trading.Match(now.Time));
}

void TDemoExchange::PushNews()
{
    const auto& items = DemoNews();
    // The number selects the item before it is raised below: with 3 items, news 1 and news 4 both
    // show the first. The list must not be empty.
    const TDemoNews& item = items[(m_nextNewsID - 1) % items.size()];
    const TWallClock now = Now();
    const std::string body = demo::Pack(
        demo::TNewsItem{m_nextNewsID++, now.Date, now.Time, Utf8ToGb18030(item.Caption), Utf8ToGb18030(item.Text)});
    for (auto& [id, peer] : m_peers)
        if (peer.Framing == TFraming::Trade && !peer.TraderID.empty()) Answer(peer, demo::kNewsItem, body);
}

void TDemoExchange::PushStatus()
{
    const TWallClock now = Now();
    const std::string body = demo::Pack(demo::TMarketStatus{'O', now.Date, now.Time, m_market.Tick()});
    for (auto& [id, peer] : m_peers)
        if (peer.Quotes) Answer(peer, demo::kMarketStatus, body);
}

void TDemoExchange::Answer(TPeer& peer, uint16_t id, std::string plain)
{
    demo::TWireBody wire = demo::ToWire(std::move(plain));
    TSimPacket packet(id);
    // The receiver unpacks by this flag, so it has to follow what ToWire did with the body.
    packet.Header[kHdrCompress] = wire.Compressed ? '1' : '0';
    packet.Body = std::move(wire.Bytes);
    Transmit(peer, {std::move(packet)});
}

void TDemoExchange::Refuse(TPeer& peer, uint16_t id, std::string_view code)
{
    TSimPacket packet(id);
    // Market peers get the same failure code for every reason; only the text in the body tells
    // them which it was.
    packet.SetReturnCode(peer.Framing == TFraming::Market ? demo::kMarketFailure : code);
    packet.Body = std::string(demo::ReturnText(code));
    Transmit(peer, {std::move(packet)});
}

void TDemoExchange::AnswerInParts(TPeer& peer, uint16_t id, const std::vector<std::string>& parts)
{
    std::vector<TSimPacket> packets;
    for (size_t i = 0; i < parts.size(); ++i) {
        TSimPacket packet(id);
        // Three parts are marked Y, Y, N. They go to Transmit together, so no pushed packet can
        // come between them.
        packet.SetMoreFollows(i + 1 < parts.size() ? 'Y' : 'N');
        packet.Body = parts[i];
        packets.push_back(std::move(packet));
    }
    Transmit(peer, std::move(packets));
}

// Joins all packets into one outgoing item, which the sender takes or refuses as a whole.
void TDemoExchange::Transmit(TPeer& peer, std::vector<TSimPacket> packets)
{
    TOutgoing outgoing;
    outgoing.Due = TSimClock::now();
    for (TSimPacket& packet : packets) {
        // The header has 16 bytes for the trader; a longer id is cut there so that it does not run
        // into the next field.
        std::copy_n(peer.TraderID.begin(), std::min<size_t>(peer.TraderID.size(), 16),
                    packet.Header.begin() + kHdrTraderID);
        packet.MarketEscape = peer.Framing == TFraming::Market && demo::TravelsEscaped(packet.ProtocolID());
        AppendFrame(peer.Framing, packet, outgoing.Bytes);
        if (m_verbose) outgoing.Trace.push_back(DescribePacket(peer.Framing, packet, packet.Body.size()));
    }
    // A client that leaves this much unread is cut off; it can reconnect and ask again.
    if (!peer.Sender->TrySchedule(std::move(outgoing))) SignalLatch(peer.Latch);
}

} // namespace tradeshell::sim
