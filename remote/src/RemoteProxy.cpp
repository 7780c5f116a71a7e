/*
 * Runs a remote call in fixed order: start the request, write the inputs, finalize, dispatch, then
 * read "Result" and the outputs. The proxy uses the same message object for each call, so two
 * calls must not overlap on one proxy.
 */
#include "tradeshell/remote/RemoteProxy.h"

#include "tradeshell/remote/RemoteErrors.h"

namespace tradeshell::remote {

namespace {

// The clean-up every call ends with, also when an earlier part of the call threw.
class TCallCleanup {
public:
    explicit TCallCleanup(IROMessage& message) : m_message(message) {}
    ~TCallCleanup()
    {
        m_message.RemoveChannelAttributes();
        m_message.FreeStream();
    }
    TCallCleanup(const TCallCleanup&) = delete;
    TCallCleanup& operator=(const TCallCleanup&) = delete;

private:
    IROMessage& m_message;
};

} // namespace

TRemoteProxy::TRemoteProxy(std::shared_ptr<IROMessage> message, std::shared_ptr<IRemoteChannel> channel)
    : m_message(std::move(message)), m_channel(std::move(channel))
{
    // Tests the members, since the parameters were emptied by the moves above.
    if (!m_message || !m_channel) throw ERemoteError("A remote proxy needs a message and a channel");
}

TRemoteProxy::~TRemoteProxy() = default;

bool TRemoteProxy::Invoke(std::string_view methodName, const TParamStep& writeIn, const TParamStep& readOut)
{
    IROMessage& message = *m_message;
    TCallCleanup cleanup(message);
    message.InitializeRequest(*m_channel, LibraryName(), InterfaceName(), methodName);
    if (writeIn) writeIn(message);
    message.Finalize();
    m_channel->Dispatch(message);
    bool result = false;
    message.ReadBoolean("Result", result);
    // Outputs must be copied out within this step, because the clean-up frees the message's stream
    // on return.
    if (readOut) readOut(message);
    return result;
}

} // namespace tradeshell::remote
