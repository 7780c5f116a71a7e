// TDataService_Proxy: the business server's DataService. Results and failures as for
// TClientLoginService_Proxy; every "out" parameter is cleared at entry.
#pragma once

#include "tradeshell/remote/ComplexTypes.h"
#include "tradeshell/remote/Export.h"
#include "tradeshell/remote/RemoteProxy.h"
#include "tradeshell/remote/RemoteValues.h"

#include <tradeshell/base.h>

#include <string>
#include <string_view>

namespace tradeshell::remote {

class TS_REMOTE_API TDataService_Proxy final : public TRemoteProxy {
public:
    static constexpr TGuid IID = GuidFromString("648BFECD-7A29-44CC-A3F5-7DA8ED8DA66B");
    static constexpr std::string_view kServiceName = "DataService";

    using TRemoteProxy::TRemoteProxy;

    std::string_view LibraryName() const override;
    std::string_view InterfaceName() const override;

    bool QueryData(std::string_view FunctionCode, const TStringArray& aParams, TBinary& aStream, std::string& aRtnMsg);
    // aValue is null (std::monostate) after clearing.
    bool GetSingleValue(std::string_view FunctionCode, const TStringArray& aParams, TRemoteVariant& aValue,
                        std::string& aRtnMsg);
    bool BusinessExecute(std::string_view FunctionCode, const TStringArray& aParam, const TStringArray& aList,
                         std::string& ARtnMsg);
    bool ClientLog(std::string_view STATE, std::string& RtnMsg);
};

} // namespace tradeshell::remote
