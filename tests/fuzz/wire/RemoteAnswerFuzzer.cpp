// The remote-call answer decoder: the input's first byte chooses a call of the service proxies
// (or, past them, a run of reads of every parameter kind), and the rest is the answer the server
// sends back. Whatever the bytes, the call ends in a value or an ERemoteError, never in a crash or
// a read outside the answer.
#include "tradeshell/remote/BinaryMessage.h"
#include "tradeshell/remote/BusinessServices.h"
#include "tradeshell/remote/ClientLoginServiceProxy.h"
#include "tradeshell/remote/ComplexTypes.h"
#include "tradeshell/remote/DataServiceProxy.h"
#include "tradeshell/remote/FileServiceProxy.h"
#include "tradeshell/remote/RemoteErrors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace tradeshell::remote;

namespace {

// Answers every request with the bytes it was given.
class TCannedChannel final : public IRemoteChannel {
public:
    explicit TCannedChannel(std::string answer) : m_answer(std::move(answer)) {}
    void Dispatch(IROMessage& message) override { message.LoadAnswer(m_answer); }

private:
    std::string m_answer;
};

constexpr int kProxyCalls = 11;

void CallProxy(int call, const std::shared_ptr<IROMessage>& message, const std::shared_ptr<IRemoteChannel>& channel)
{
    std::string text, text2;
    TBinary binary;
    TRemoteVariant variant;
    TStringArray params;
    params.Items = {"1", "2"};
    if (call < 4) {
        TDataService_Proxy data(message, channel);
        switch (call) {
        case 0: data.QueryData("F1", params, binary, text); break;
        case 1: data.GetSingleValue("F2", params, variant, text); break;
        case 2: data.BusinessExecute("F3", params, params, text); break;
        default: data.ClientLog("S", text); break;
        }
    } else if (call < 8) {
        TClientLoginService_Proxy login(message, channel);
        switch (call) {
        case 4: login.Login(TClientLoginRcd{}, text); break;
        case 5: login.ManagerLogin(TManagerLoginRcd{}, text); break;
        case 6: login.GetVerifyCode("T", "C", "B", text); break;
        default: login.ResetTradePwd("T", "C", "B", "P", "V", text); break;
        }
    } else {
        TFileService_Proxy files(message, channel);
        switch (call) {
        case 8: files.UpLoadFile("a.txt", TBinary{1, 2}); break;
        case 9: files.DownLoadFile("a.txt", text, binary); break;
        default: files.DownMinImage("a.png", 16, 16, text, binary); break;
        }
    }
}

// Reads parameters "p0".."p7" of the kinds the selector gives, three bits each, up to the first
// failure: the reads a module may make of an answer, records and arrays included.
void ReadEveryKind(uint32_t selector, std::string answer)
{
    TBinaryMessage message;
    TCannedChannel channel(std::move(answer));
    message.InitializeRequest(channel, kBusinessLibraryName, "DataService", "QueryData");
    message.Finalize();
    channel.Dispatch(message);
    for (int i = 0; i < 8; ++i) {
        const std::string name = "p" + std::to_string(i);
        switch ((selector >> (3 * i)) & 7) {
        case 0: { bool v; message.ReadBoolean(name, v); break; }
        case 1: { std::string v; message.ReadString(name, v); break; }
        case 2: { int32_t v; message.ReadInt32(name, v); break; }
        case 3: { TBinary v; message.ReadBinary(name, v); break; }
        case 4: { TRemoteVariant v; message.ReadVariant(name, v); break; }
        case 5: { TClientLoginRcd v; message.ReadRecord(name, v); break; }
        case 6: { TManagerLoginRcd v; message.ReadRecord(name, v); break; }
        default: { TStringArray v; message.ReadArray(name, v); break; }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterBusinessServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int call = data[0];
    try {
        if (call < kProxyCalls) {
            auto channel = std::make_shared<TCannedChannel>(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
            CallProxy(call, std::make_shared<TBinaryMessage>(), channel);
        } else if (size >= 4) {
            const uint32_t selector = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16;
            ReadEveryKind(selector, std::string(reinterpret_cast<const char*>(data + 4), size - 4));
        }
    } catch (const ERemoteError&) {
        // A clear failure is the right end for a malformed answer.
    }
    return 0;
}
