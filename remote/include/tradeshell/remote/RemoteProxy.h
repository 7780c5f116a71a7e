// TRemoteProxy: base of the service proxies. It holds the message and the channel it was created
// with and runs a call through them. Not safe for concurrent calls: each thread needs its own proxy,
// message and channel.
#pragma once

#include "tradeshell/remote/Channel.h"
#include "tradeshell/remote/Export.h"
#include "tradeshell/remote/Message.h"

#include <functional>
#include <memory>
#include <string_view>

namespace tradeshell::remote {

class TS_REMOTE_API TRemoteProxy {
public:
    // Both must be given: ERemoteError otherwise.
    TRemoteProxy(std::shared_ptr<IROMessage> message, std::shared_ptr<IRemoteChannel> channel);
    virtual ~TRemoteProxy();

    TRemoteProxy(const TRemoteProxy&) = delete;
    TRemoteProxy& operator=(const TRemoteProxy&) = delete;

    virtual std::string_view LibraryName() const = 0;
    // The service's name, under which requests address it.
    virtual std::string_view InterfaceName() const = 0;

    IROMessage& Message() const { return *m_message; }
    IRemoteChannel& Channel() const { return *m_channel; }

protected:
    using TParamStep = std::function<void(IROMessage&)>;

    // One call: initialise, write the "in" parameters, finalise, dispatch, read "Result" and the
    // "out" parameters; then, whatever happened, remove the channel's attributes and free the
    // stream. Exceptions pass through to the caller. Returns "Result".
    bool Invoke(std::string_view methodName, const TParamStep& writeIn, const TParamStep& readOut);

private:
    std::shared_ptr<IROMessage> m_message;
    std::shared_ptr<IRemoteChannel> m_channel;
};

} // namespace tradeshell::remote
