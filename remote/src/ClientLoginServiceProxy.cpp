/*
 * Turns each login call into one remote request through TRemoteProxy::Invoke. A call method
 * supplies the remote method name, a step that writes its inputs and a step that reads the
 * returned text. The bool it returns is the "Result" value of the answer, so false comes from the
 * server, while a failed transfer leaves as an exception. The lambdas may capture by reference
 * because Invoke runs them before it returns.
 */
#include "tradeshell/remote/ClientLoginServiceProxy.h"

#include "tradeshell/remote/BusinessServices.h"

namespace tradeshell::remote {

std::string_view TClientLoginService_Proxy::LibraryName() const { return kBusinessLibraryName; }
std::string_view TClientLoginService_Proxy::InterfaceName() const { return kServiceName; }

bool TClientLoginService_Proxy::Login(const TClientLoginRcd& LoginRcd, std::string& aRtnMsg)
{
    // Cleared first, so a call that ends in an exception does not leave the text of an earlier
    // one.
    aRtnMsg.clear();
    return Invoke(
        "Login", [&](IROMessage& m) { m.WriteRecord("LoginRcd", LoginRcd); },
        [&](IROMessage& m) { m.ReadString("aRtnMsg", aRtnMsg); });
}

bool TClientLoginService_Proxy::ManagerLogin(const TManagerLoginRcd& LoginRcd, std::string& RtnMsg)
{
    RtnMsg.clear();
    return Invoke(
        "ManagerLogin", [&](IROMessage& m) { m.WriteRecord("LoginRcd", LoginRcd); },
        [&](IROMessage& m) { m.ReadString("RtnMsg", RtnMsg); });
}

bool TClientLoginService_Proxy::GetVerifyCode(std::string_view TraderID, std::string_view CardNo,
                                              std::string_view BankCardNo, std::string& aRtnMsg)
{
    // The inputs are views that are read later, inside Invoke, so none of them may point into
    // aRtnMsg, which is emptied here.
    aRtnMsg.clear();
    return Invoke(
        "GetVerifyCode",
        [&](IROMessage& m) {
            m.WriteString("TraderID", TraderID);
            m.WriteString("CardNo", CardNo);
            m.WriteString("BankCardNo", BankCardNo);
        },
        [&](IROMessage& m) { m.ReadString("aRtnMsg", aRtnMsg); });
}

bool TClientLoginService_Proxy::ResetTradePwd(std::string_view TraderID, std::string_view CardNo,
                                              std::string_view BankCardNo, std::string_view Pwd,
                                              std::string_view VerifyCode, std::string& aRtnMsg)
{
    aRtnMsg.clear();
    return Invoke(
        "ResetTradePwd",
        [&](IROMessage& m) {
            m.WriteString("TraderID", TraderID);
            m.WriteString("CardNo", CardNo);
            m.WriteString("BankCardNo", BankCardNo);
            m.WriteString("Pwd", Pwd);
            m.WriteString("VerifyCode", VerifyCode);
        },
        [&](IROMessage& m) { m.ReadString("aRtnMsg", aRtnMsg); });
}

} // namespace tradeshell::remote
