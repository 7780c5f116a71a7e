// The simulator's server: listeners on 127.0.0.1, each speaking the trade or the market framing,
// one TSimConnection per client, all following the same scenario.
#pragma once

#include "Scenario.h"
#include "SimConnection.h"
#include "SimPacket.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tradeshell::sim {

class TDemoExchange;

struct TListener {
    TFraming Framing = TFraming::Trade;
    uint16_t Port = 0; // as asked; after Listen, the port actually bound
    int Fd = -1;
};

class TSimServer {
public:
    TSimServer(TScenario scenario, bool verbose);
    ~TSimServer();
    TSimServer(const TSimServer&) = delete;
    TSimServer& operator=(const TSimServer&) = delete;

    // Binds every listener in order; on failure returns false with the reason, binding none.
    bool Listen(std::vector<TListener> listeners, std::string& error);
    const std::vector<TListener>& Listeners() const { return m_listeners; }

    // Demo mode: every connection speaks to the exchange instead of following the scenario.
    void SetDemo(TDemoExchange* exchange) { m_context.Demo = exchange; }
    // Soak mode: numbered pushes and echoes, and misbehaviour at random times.
    void SetSoak(TSoakChaos* chaos) { m_context.Soak = chaos; }
    // Every `every` from the start, end all connections and refuse new ones (the listeners close) for
    // `length`, which must be shorter.
    void SetOutages(std::chrono::milliseconds every, std::chrono::milliseconds length);

    // Serves until stopFd (a signalfd) turns readable or the duration has passed, then ends every
    // connection.
    void Run(int stopFd, std::optional<double> durationSeconds);

private:
    // False when the process has run out of descriptors.
    bool Accept(const TListener& listener);
    void BeginOutage();
    // Listens again on the ports of before; false while some port cannot be had.
    bool EndOutage();

    TScenario m_scenario;
    TSimContext m_context;
    std::vector<TListener> m_listeners;
    std::vector<std::unique_ptr<TSimConnection>> m_connections;
    uint64_t m_serial = 0;
    std::chrono::milliseconds m_outageEvery{0};
    std::chrono::milliseconds m_outageLength{0};
};

// Clients served at once; further ones are closed on arrival.
inline constexpr size_t kMaxConnections = 512;

} // namespace tradeshell::sim
