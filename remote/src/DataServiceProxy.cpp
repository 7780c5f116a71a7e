/*
 * Sends data queries, single-value lookups, business operations and client log entries as remote
 * calls, each through one Invoke. The function code and string arrays go out as given, and the
 * results come back through the reference parameters. Those are emptied before the call, so after
 * an exception they hold no data from an earlier one. The bool returned is the answer's "Result".
 */
#include "tradeshell/remote/DataServiceProxy.h"

#include "tradeshell/remote/BusinessServices.h"

namespace tradeshell::remote {

std::string_view TDataService_Proxy::LibraryName() const { return kBusinessLibraryName; }
std::string_view TDataService_Proxy::InterfaceName() const { return kServiceName; }

bool TDataService_Proxy::QueryData(std::string_view FunctionCode, const TStringArray& aParams, TBinary& aStream,
                                   std::string& aRtnMsg)
{
    aStream.clear();
    aRtnMsg.clear();
    return Invoke(
        "QueryData",
        [&](IROMessage& m) {
            m.WriteString("FunctionCode", FunctionCode);
            m.WriteArray("aParams", aParams);
        },
        [&](IROMessage& m) {
            // The stream is read before the text. If reading the text throws, aStream may already
            // hold the new data.
            m.ReadBinary("aStream", aStream);
            m.ReadString("aRtnMsg", aRtnMsg);
        });
}

bool TDataService_Proxy::GetSingleValue(std::string_view FunctionCode, const TStringArray& aParams,
                                        TRemoteVariant& aValue, std::string& aRtnMsg)
{
    // std::monostate is the variant's empty state, so a call that fails before the value is read
    // leaves no value rather than an old one.
    aValue = std::monostate{};
    aRtnMsg.clear();
    return Invoke(
        "GetSingleValue",
        [&](IROMessage& m) {
            m.WriteString("FunctionCode", FunctionCode);
            m.WriteArray("aParams", aParams);
        },
        [&](IROMessage& m) {
            m.ReadVariant("aValue", aValue);
            m.ReadString("aRtnMsg", aRtnMsg);
        });
}

bool TDataService_Proxy::BusinessExecute(std::string_view FunctionCode, const TStringArray& aParam,
                                         const TStringArray& aList, std::string& ARtnMsg)
{
    ARtnMsg.clear();
    return Invoke(
        "BusinessExecute",
        [&](IROMessage& m) {
            m.WriteString("FunctionCode", FunctionCode);
            // The names are handed over literally and differ between methods: "aParam" here,
            // "aParams" in the two queries.
            m.WriteArray("aParam", aParam);
            m.WriteArray("aList", aList);
        },
        [&](IROMessage& m) { m.ReadString("ARtnMsg", ARtnMsg); });
}

bool TDataService_Proxy::ClientLog(std::string_view STATE, std::string& RtnMsg)
{
    RtnMsg.clear();
    return Invoke(
        "ClientLog", [&](IROMessage& m) { m.WriteString("STATE", STATE); },
        [&](IROMessage& m) { m.ReadString("RtnMsg", RtnMsg); });
}

} // namespace tradeshell::remote
