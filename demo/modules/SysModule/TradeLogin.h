// The trade link as the system module drives it: the providers the link asks for (the header and
// record sizes, the login after every connect, the keep-alive) and the requests of a login.
#pragma once

#include "DemoProtocol.h"

#include <tradeshell/tradeshell.h>

#include <mutex>
#include <optional>
#include <string>

namespace demosys {

// What the trader typed; the password as UTF-8 text.
struct TCredentials {
    std::string TraderID;
    std::string Password;
};

struct TLoginOutcome {
    bool Ok = false;
    std::string Message; // why it failed, in the server's or the link's words
    std::string Digest;  // of the password, on success
    tradeshell::demo::TLoginAnswer Answer;
};

// MD5 of the password's GBK bytes as 32 uppercase hexadecimal digits: what the server and the lock
// screen compare (both write GBK as GB18030). std::nullopt for a text that is not UTF-8.
std::optional<std::string> PasswordDigest(const std::string& utf8Password);

class TTradeLink final : public tradeshell::TModuleObject<tradeshell::ITCP_PacketSize, tradeshell::ITCP_LoginPacket,
                                                          tradeshell::ITCP_KeepAlivePacket> {
public:
    // Offers the providers to the link of the "Trade" entry; false when Network.xml has none.
    bool Attach(tradeshell::IModuleService* service);
    tradeshell::ITCP_Service* Link() const { return m_link; }

    // Connects when needed and logs in. After a success the link reconnects when the connection
    // is lost, logs in by itself after every reconnection and keeps the connection alive.
    TLoginOutcome Login(const TCredentials& credentials);
    // The server's clock; std::nullopt when the request fails.
    std::optional<tradeshell::demo::TClock> RequestClock();

    // Providers: called on the link's threads.
    int32_t HeaderSize() override;
    int32_t RecordSize(uint16_t id) override;
    bool BuildLoginPacket(tradeshell::ISocketPacket* packet) override;
    bool BuildKeepAlivePacket(tradeshell::ISocketPacket* packet) override;

private:
    // Sends a request and waits for its answer: the answer's plain body, or the reason in *why.
    std::optional<std::string> Ask(uint16_t id, std::string body, std::string* why);
    std::string LastError() const;

    tradeshell::IModuleService* m_service = nullptr;
    tradeshell::ITCP_Service* m_link = nullptr;
    std::mutex m_mutex;      // m_loginBody: written on the GUI thread, read on the link thread
    std::string m_loginBody; // the login that succeeded, or the one being tried; empty before
};

} // namespace demosys
