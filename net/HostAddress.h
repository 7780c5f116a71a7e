// Where a host of a server entry is reached: the host name and port from its URL
// ("scheme://host:port/path") when it has one, otherwise its IP and Port.
#pragma once

#include <tradeshell/records.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tradeshell {

// The port a host URL names. False when it names none (no "/", or no ":" after the host name); a
// port text that is not a number gives 8095.
bool PortFromUrl(std::string_view url, int32_t& port);
// The host name of such a URL: the text before the ":", trimmed; empty without a "/".
std::string HostFromUrl(std::string_view url);
// The host name and port a link connects to. A URL names port 8095 when it names none.
void HostAddress(const THostItem& host, std::string& name, int32_t& port);

} // namespace tradeshell
