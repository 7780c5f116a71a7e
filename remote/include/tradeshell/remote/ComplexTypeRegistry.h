// The complex types messages may stream, by name. Messages refuse a type that is not registered,
// so that a record no server knows never goes out half-described.
#pragma once

#include "tradeshell/remote/Export.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace tradeshell::remote {

enum class ERemoteTypeKind { Record, Array };

// Any thread.
class TS_REMOTE_API TComplexTypeRegistry {
public:
    // Registering a name again replaces its kind.
    void Register(std::string_view name, ERemoteTypeKind kind);
    void Unregister(std::string_view name);
    bool IsRegistered(std::string_view name, ERemoteTypeKind kind) const;

private:
    mutable std::mutex m_lock;
    std::map<std::string, ERemoteTypeKind, std::less<>> m_types;
};

// The process-wide registry that messages consult.
TS_REMOTE_API TComplexTypeRegistry& ComplexTypes();

} // namespace tradeshell::remote
