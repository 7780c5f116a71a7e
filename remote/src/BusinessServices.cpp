/*
 * Makes the business services usable by entering their proxy classes and the complex types they
 * stream into two process-wide registries, and takes them out again. Registration has to come
 * before CreateProxy, which otherwise returns null, and before a message handles a record or
 * array.
 */
#include "tradeshell/remote/BusinessServices.h"

#include "tradeshell/remote/ClientLoginServiceProxy.h"
#include "tradeshell/remote/ComplexTypeRegistry.h"
#include "tradeshell/remote/DataServiceProxy.h"
#include "tradeshell/remote/FileServiceProxy.h"
#include "tradeshell/remote/ProxyRegistry.h"

namespace tradeshell::remote {

namespace {

template <class TProxy>
void RegisterProxy()
{
    ProxyRegistry().Register(TProxy::IID, [](std::shared_ptr<IROMessage> message,
                                             std::shared_ptr<IRemoteChannel> channel) -> std::unique_ptr<TRemoteProxy> {
        // The lambda captures nothing; message and channel arrive with each request for a proxy.
        return std::make_unique<TProxy>(std::move(message), std::move(channel));
    });
}

} // namespace

void RegisterBusinessServices()
{
    RegisterProxy<TClientLoginService_Proxy>();
    RegisterProxy<TDataService_Proxy>();
    RegisterProxy<TFileService_Proxy>();
    ComplexTypes().Register(TClientLoginRcd::kTypeName, ERemoteTypeKind::Record);
    ComplexTypes().Register(TManagerLoginRcd::kTypeName, ERemoteTypeKind::Record);
    ComplexTypes().Register(TStringArray::kTypeName, ERemoteTypeKind::Array);
}

// Mirrors the list above, so an addition there belongs here too. Proxies already created then fail
// with ERemoteError when they write a record or array.
void UnregisterBusinessServices()
{
    ProxyRegistry().Unregister(TClientLoginService_Proxy::IID);
    ProxyRegistry().Unregister(TDataService_Proxy::IID);
    ProxyRegistry().Unregister(TFileService_Proxy::IID);
    ComplexTypes().Unregister(TClientLoginRcd::kTypeName);
    ComplexTypes().Unregister(TManagerLoginRcd::kTypeName);
    ComplexTypes().Unregister(TStringArray::kTypeName);
}

} // namespace tradeshell::remote
