// TClientLoginService_Proxy: the business server's ClientLoginService. Every method returns the
// server's "Result"; business failures come back as false with the reason in the "out" text, which is
// cleared at entry. Transport failures and server faults are raised (RemoteErrors.h).
#pragma once

#include "tradeshell/remote/ComplexTypes.h"
#include "tradeshell/remote/Export.h"
#include "tradeshell/remote/RemoteProxy.h"

#include <tradeshell/base.h>

#include <string>
#include <string_view>

namespace tradeshell::remote {

class TS_REMOTE_API TClientLoginService_Proxy final : public TRemoteProxy {
public:
    static constexpr TGuid IID = GuidFromString("A1F778E2-F6BC-4DFB-B842-479DFBB6C1F9");
    static constexpr std::string_view kServiceName = "ClientLoginService";

    using TRemoteProxy::TRemoteProxy;

    std::string_view LibraryName() const override;
    std::string_view InterfaceName() const override;

    bool Login(const TClientLoginRcd& LoginRcd, std::string& aRtnMsg);
    bool ManagerLogin(const TManagerLoginRcd& LoginRcd, std::string& RtnMsg);
    bool GetVerifyCode(std::string_view TraderID, std::string_view CardNo, std::string_view BankCardNo,
                       std::string& aRtnMsg);
    bool ResetTradePwd(std::string_view TraderID, std::string_view CardNo, std::string_view BankCardNo,
                       std::string_view Pwd, std::string_view VerifyCode, std::string& aRtnMsg);
};

} // namespace tradeshell::remote
