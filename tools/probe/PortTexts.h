// The Port attributes of one server entry as written in Network.xml. The link reads a port that
// is not a number as the entry's Port and, failing that, as 0; these texts let the probe name
// such a port instead of showing only "Invalid port 0".
#pragma once

#include <tradeshell/records.h>

#include <optional>
#include <string>
#include <vector>

namespace tradeshell {

class TPortTexts {
public:
    // entryIndex: the entry's position among the root's elements (its Id). A file that cannot be
    // read gives no texts (the network service has reported it by then).
    TPortTexts(const std::string& path, int32_t entryIndex);

    // Why the host's port is not a port, when its Port text (or the entry's it fell back to) is
    // missing or not a number; empty otherwise.
    std::string Problem(const THostItem& host, int32_t index) const;

private:
    std::optional<std::string> m_entryPort;
    std::vector<std::optional<std::string>> m_hostPorts; // per Host element, in order
};

} // namespace tradeshell
