// The proxy classes by interface id. A caller that owns a message and a channel asks here for the
// proxy of an interface.
#pragma once

#include "tradeshell/remote/Export.h"
#include "tradeshell/remote/RemoteProxy.h"

#include <tradeshell/base.h>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tradeshell::remote {

using TProxyFactory =
    std::function<std::unique_ptr<TRemoteProxy>(std::shared_ptr<IROMessage>, std::shared_ptr<IRemoteChannel>)>;

// Any thread.
class TS_REMOTE_API TProxyRegistry {
public:
    // Registering an id again replaces its factory.
    void Register(const TGuid& interfaceId, TProxyFactory factory);
    void Unregister(const TGuid& interfaceId);
    bool IsRegistered(const TGuid& interfaceId) const;
    // A new proxy for the interface, or null when no proxy is registered under its id.
    std::unique_ptr<TRemoteProxy> Create(const TGuid& interfaceId, std::shared_ptr<IROMessage> message,
                                         std::shared_ptr<IRemoteChannel> channel) const;

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<TGuid, TProxyFactory>> m_proxies;
};

// The process-wide registry.
TS_REMOTE_API TProxyRegistry& ProxyRegistry();

// The proxy of the class's interface id, or null when none is registered.
template <class TProxy>
std::unique_ptr<TProxy> CreateProxy(std::shared_ptr<IROMessage> message, std::shared_ptr<IRemoteChannel> channel)
{
    std::unique_ptr<TRemoteProxy> proxy = ProxyRegistry().Create(TProxy::IID, std::move(message), std::move(channel));
    if (auto* typed = dynamic_cast<TProxy*>(proxy.get())) {
        proxy.release();
        return std::unique_ptr<TProxy>(typed);
    }
    return nullptr;
}

} // namespace tradeshell::remote
