// The live endpoints in a runtime folder, for a tool that lists the windows it could send to.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tradeshell {

struct TEndpointInfo {
    std::string path;
    std::string display; // as reduced in the name
    intptr_t handle = 0;
    pid_t pid = 0;       // the process that listens, from the kernel; 0 when its queue was full
};

// Every socket of this user named like an endpoint that accepts a connection, in the order of
// display and handle. Dead sockets, other files and other users' sockets are skipped. Any thread.
std::vector<TEndpointInfo> ListEndpoints(const std::string& folder);

} // namespace tradeshell
