// IRemoteChannel: carries a finalised message to the server and its answer back into it.
#pragma once

#include "tradeshell/remote/Export.h"

namespace tradeshell::remote {

class IROMessage;

class TS_REMOTE_API IRemoteChannel {
public:
    virtual ~IRemoteChannel();

    // Sends message.Stream() and loads the answer with message.LoadAnswer. Raises ERemoteTransport
    // when no answer arrives, plus whatever LoadAnswer raises. One call at a time per channel.
    virtual void Dispatch(IROMessage& message) = 0;
};

} // namespace tradeshell::remote
