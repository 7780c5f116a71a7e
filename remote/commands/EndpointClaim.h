// Taking an endpoint's name in the runtime folder and giving it back. A name that is left over
// from a process that died (a socket of this user that refuses connections) is taken over; a name
// that is not such a socket is never followed or removed, only reported.
#pragma once

#include "LocalSocket.h"

#include <sys/types.h>

#include <string>

namespace tradeshell {

// Which file the endpoint made, so that it removes only that one.
struct TFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// A listening socket bound at path (non-blocking, close-on-exec); invalid, with error set in the
// system's words, when the name is taken by a live endpoint, is not a socket, belongs to another
// user or cannot be bound.
TFd ClaimEndpointName(const std::string& path, TFileIdentity& identity, std::string& error);

// Removes path when it is still the socket ClaimEndpointName made.
void ReleaseEndpointName(const std::string& path, const TFileIdentity& identity);

} // namespace tradeshell
