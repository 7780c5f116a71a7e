/*
 * Maps type names to their kind in one process-wide table, whose mutex is held for each change and
 * lookup.
 */
#include "tradeshell/remote/ComplexTypeRegistry.h"

namespace tradeshell::remote {

void TComplexTypeRegistry::Register(std::string_view name, ERemoteTypeKind kind)
{
    std::lock_guard guard(m_lock);
    // Registering a known name again replaces its kind.
    m_types.insert_or_assign(std::string(name), kind);
}

void TComplexTypeRegistry::Unregister(std::string_view name)
{
    std::lock_guard guard(m_lock);
    if (auto it = m_types.find(name); it != m_types.end()) m_types.erase(it);
}

bool TComplexTypeRegistry::IsRegistered(std::string_view name, ERemoteTypeKind kind) const
{
    std::lock_guard guard(m_lock);
    auto it = m_types.find(name);
    // A name registered under a different kind counts as not registered.
    return it != m_types.end() && it->second == kind;
}

TComplexTypeRegistry& ComplexTypes()
{
    static TComplexTypeRegistry registry;
    return registry;
}

} // namespace tradeshell::remote
