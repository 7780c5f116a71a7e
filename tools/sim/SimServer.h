// The simulator's server: listeners on 127.0.0.1, each speaking the trade or the market framing,
// one TSimConnection per client, all following the same scenario.
#pragma once

#include "Scenario.h"
#include "SimConnection.h"
#include "SimPacket.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tradeshell::sim {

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

    // Serves until stopFd (a signalfd) turns readable or the duration has passed, then ends every
    // connection.
    void Run(int stopFd, std::optional<double> durationSeconds);

private:
    // False when the process has run out of descriptors.
    bool Accept(const TListener& listener);

    TScenario m_scenario;
    TSimContext m_context;
    std::vector<TListener> m_listeners;
    std::vector<std::unique_ptr<TSimConnection>> m_connections;
    uint64_t m_serial = 0;
};

// Clients served at once; further ones are closed on arrival.
inline constexpr size_t kMaxConnections = 512;

} // namespace tradeshell::sim
