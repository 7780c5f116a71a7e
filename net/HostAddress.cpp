/*
 * Works out the host name and port for a connection from a host entry, preferring its URL over IP
 * and Port. Both URL parsers share UrlAuthority, which cuts out the "host:port" part.
 */
#include "net/HostAddress.h"

#include "text/Ascii.h"
#include "text/Integers.h"

#include <algorithm>

namespace tradeshell {

namespace {

constexpr int32_t kUrlPortFallback = 8095;

// The text between "//" and the next "/" of a URL; false when the URL has no "/".
bool UrlAuthority(std::string_view url, std::string_view& authority)
{
    size_t slash = url.find('/');
    if (slash == std::string_view::npos) return false;
    size_t begin = std::min(slash + 2, url.size());
    authority = url.substr(begin);
    authority = authority.substr(0, authority.find('/'));
    return true;
}

} // namespace

bool PortFromUrl(std::string_view url, int32_t& port)
{
    std::string_view authority;
    if (!UrlAuthority(url, authority)) return false;
    size_t colon = authority.find(':');
    // On false, port is left untouched, so the caller has to supply its own default.
    if (colon == std::string_view::npos) return false;
    port = ParseInt32(authority.substr(colon + 1), TIntegerTrim::Controls).value_or(kUrlPortFallback);
    return true;
}

std::string HostFromUrl(std::string_view url)
{
    std::string_view authority;
    if (!UrlAuthority(url, authority)) return {};
    return std::string(TrimControls(authority.substr(0, authority.find(':'))));
}

void HostAddress(const THostItem& host, std::string& name, int32_t& port)
{
    const std::string_view url = TrimControls(host.URL ? host.URL : "");
    // A null, empty or blank URL selects the IP branch.
    if (url.empty()) {
        name = host.IP ? host.IP : "";
        port = host.Port;
        return;
    }
    name = HostFromUrl(url);
    if (!PortFromUrl(url, port)) port = kUrlPortFallback;
}

} // namespace tradeshell
