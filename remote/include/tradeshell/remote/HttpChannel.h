// THttpChannel: a remote call as one HTTP POST through libcurl. https:// addresses verify the
// server's certificate and host name; plain HTTP only where the address says http://; every other
// scheme is refused before any connection is made. No message content is ever logged.
#pragma once

#include "tradeshell/remote/Channel.h"
#include "tradeshell/remote/Export.h"

#include <array>
#include <string>

struct curl_slist;

namespace tradeshell::remote {

struct THttpChannelOptions {
    std::string Url;               // "https://host:port/path" or "http://host:port/path"
    long ConnectTimeoutMs = 15000; // 0: libcurl's own default
    long TimeoutMs = 120000;       // the whole call; 0: none
    // "" connects directly (proxy variables of the environment are not used); otherwise the proxy's
    // URL, whose scheme selects its kind: "http://host:port", "socks5h://host:port", ...
    std::string ProxyUrl;
    std::string ProxyUserName;
    std::string ProxyPassword;
    std::string CaFile; // "" trusts the system's certificate store
};

// One curl handle per channel, which keeps its connection between calls; one call at a time.
class TS_REMOTE_API THttpChannel final : public IRemoteChannel {
public:
    explicit THttpChannel(THttpChannelOptions options = {});
    ~THttpChannel() override;

    THttpChannel(const THttpChannel&) = delete;
    THttpChannel& operator=(const THttpChannel&) = delete;

    const THttpChannelOptions& Options() const { return m_options; }
    void SetOptions(THttpChannelOptions options);

    // Leaves the HTTP status ("HttpStatus") and the answer's content type ("ContentType") on the
    // message. An answer with a status outside 2xx raises ERemoteTransport unless it carries a fault.
    void Dispatch(IROMessage& message) override;

private:
    void ApplyOptions();

    THttpChannelOptions m_options;
    void* m_curl = nullptr; // CURL*
    curl_slist* m_headers = nullptr;
    std::array<char, 256> m_error{}; // CURL_ERROR_SIZE
};

} // namespace tradeshell::remote
