// DataCall.so: asks the business server's DataService for a query through the proxy the program has
// registered, and tells the caller how the call went.
#include <tradeshell/remote/BinaryMessage.h>
#include <tradeshell/remote/DataServiceProxy.h>
#include <tradeshell/remote/HttpChannel.h>
#include <tradeshell/remote/ProxyRegistry.h>
#include <tradeshell/remote/RemoteErrors.h>
#include <tradeshell/tradeshell.h>

#include <exception>
#include <memory>
#include <string>
#include <type_traits>

TRADESHELL_MODULE_VERSION()

// Writes "no proxy" when none is registered under DataService's id, else the proxy's interface name
// and the outcome: "answered", "refused: <reason>", "transport failure" or "other failure: <text>".
TRADESHELL_EXPORT void CallDataService(const char* url, tradeshell::IStringSink* result)
{
    using namespace tradeshell::remote;
    std::string text;
    try {
        THttpChannelOptions options;
        options.Url = url;
        auto proxy = CreateProxy<TDataService_Proxy>(std::make_shared<TBinaryMessage>(),
                                                     std::make_shared<THttpChannel>(options));
        if (!proxy) {
            text = "no proxy";
        } else {
            text = std::string(proxy->InterfaceName()) + ": ";
            std::string reason;
            TBinary rows;
            text += proxy->QueryData("F100", TStringArray{"2024-01-02"}, rows, reason) ? "answered" : "refused: " + reason;
        }
    } catch (const ERemoteTransport&) {
        text += "transport failure";
    } catch (const std::exception& error) {
        text += std::string("other failure: ") + error.what();
    }
    result->SetText(text.data(), static_cast<int32_t>(text.size()));
}
