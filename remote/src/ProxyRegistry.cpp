/*
 * Creates proxies by interface id from factories registered beforehand. The entries are searched
 * one after another under a mutex, and the registry is shared by the whole process.
 */
#include "tradeshell/remote/ProxyRegistry.h"

#include <algorithm>

namespace tradeshell::remote {

void TProxyRegistry::Register(const TGuid& interfaceId, TProxyFactory factory)
{
    std::lock_guard guard(m_lock);
    // Replacing in place keeps one entry per id, so the first match in Create is the only one.
    for (auto& [id, existing] : m_proxies) {
        if (id == interfaceId) {
            existing = std::move(factory);
            return;
        }
    }
    m_proxies.emplace_back(interfaceId, std::move(factory));
}

void TProxyRegistry::Unregister(const TGuid& interfaceId)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_proxies, [&](const auto& entry) { return entry.first == interfaceId; });
}

bool TProxyRegistry::IsRegistered(const TGuid& interfaceId) const
{
    std::lock_guard guard(m_lock);
    return std::any_of(m_proxies.begin(), m_proxies.end(),
                       [&](const auto& entry) { return entry.first == interfaceId; });
}

// Returns null when the id is unknown or its registered factory is empty.
std::unique_ptr<TRemoteProxy> TProxyRegistry::Create(const TGuid& interfaceId, std::shared_ptr<IROMessage> message,
                                                     std::shared_ptr<IRemoteChannel> channel) const
{
    TProxyFactory factory;
    {
        std::lock_guard guard(m_lock);
        for (const auto& [id, f] : m_proxies) {
            if (id == interfaceId) {
                // Copied, not referenced: once the lock is released, another thread may replace or
                // remove the entry while the factory runs.
                factory = f;
                break;
            }
        }
    }
    // The factory runs outside the lock: a proxy's constructor may throw or look at the registry.
    if (!factory) return nullptr;
    return factory(std::move(message), std::move(channel));
}

TProxyRegistry& ProxyRegistry()
{
    static TProxyRegistry registry;
    return registry;
}

} // namespace tradeshell::remote
