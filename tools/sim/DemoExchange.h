// The simulator's demo mode: the demo trade and market servers behind every listener. It answers the
// demo protocol's requests, moves the market on a clock and pushes quotes, order and fill notices and
// news to the connections that asked for them. One lock guards it all; answers and pushes are
// scheduled under it, so that a connection gets them in the order they happened.
#pragma once

#include "DemoMarket.h"
#include "DemoTrading.h"
#include "SimPacket.h"
#include "SimSender.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tradeshell::sim {

struct TDemoSettings {
    uint64_t Seed = 1;
    uint32_t TickMs = 500;  // one market step per interval
    uint32_t NewsMs = 3000; // one news item per interval
};

class TDemoExchange {
public:
    TDemoExchange(const TDemoSettings& settings, bool verbose);
    ~TDemoExchange();
    TDemoExchange(const TDemoExchange&) = delete;
    TDemoExchange& operator=(const TDemoExchange&) = delete;

    // A connection starts and ends being served. The sender must stay valid until Detach; the latch
    // is signalled to end a connection that does not read what it is sent.
    uint64_t Attach(TFraming framing, TSimSender& sender, int connectionLatch);
    void Detach(uint64_t peer);
    void Receive(uint64_t peer, const TSimPacket& request);

private:
    struct TPeer {
        TFraming Framing = TFraming::Trade;
        TSimSender* Sender = nullptr;
        int Latch = -1;
        std::string TraderID; // after a login
        bool Quotes = false;  // after a snapshot request
    };

    void RunClock();
    void Step();
    void PushNews();
    void PushStatus();
    void HandleTrade(TPeer& peer, uint16_t id, std::string_view body);
    void HandleMarket(TPeer& peer, uint16_t id);
    void Notify(const std::vector<TDemoNotice>& notices);

    // Sends one body, compressed when long enough, or a failure with the code's text.
    void Answer(TPeer& peer, uint16_t id, std::string plain);
    void Refuse(TPeer& peer, uint16_t id, std::string_view code);
    void AnswerInParts(TPeer& peer, uint16_t id, const std::vector<std::string>& parts);
    void Transmit(TPeer& peer, std::vector<TSimPacket> packets);

    const TDemoSettings m_settings;
    const bool m_verbose;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    TDemoMarket m_market;
    TDemoTrading m_trading;
    std::map<uint64_t, TPeer> m_peers;
    uint64_t m_nextPeer = 1;
    uint32_t m_nextNewsID = 1;
    std::thread m_clock; // last: starts once everything above is ready
};

} // namespace tradeshell::sim
