// One method of each service over a real HTTP channel: the request bytes the server receives and
// the reading of the answer, then the failures that reach the caller and the clean-up after them.
#include "TestHttpServer.h"
#include "WireBytes.h"

#include "tradeshell/remote/BinaryMessage.h"
#include "tradeshell/remote/BusinessServices.h"
#include "tradeshell/remote/ClientLoginServiceProxy.h"
#include "tradeshell/remote/DataServiceProxy.h"
#include "tradeshell/remote/FileServiceProxy.h"
#include "tradeshell/remote/HttpChannel.h"
#include "tradeshell/remote/RemoteErrors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tradeshell::remote {
namespace {

using namespace test;

// The tests give an in-process server a prepared answer, call proxy methods over HTTP, and check
// what the server recorded and what the caller got back. SetAnswer has to come before the call it
// is meant for, because the server copies the status and body that are set once the request has
// been read.
class ProxyCall : public ::testing::Test {
protected:
    // Login and QueryData need the remote types registered here; RegistryTest shows both of them
    // throwing without it.
    void SetUp() override { RegisterBusinessServices(); }
    void TearDown() override { UnregisterBusinessServices(); }

    std::shared_ptr<THttpChannel> ChannelTo(const std::string& url)
    {
        THttpChannelOptions options;
        options.Url = url;
        options.TimeoutMs = 30000; // only a safety net should the channel hang
        return std::make_shared<THttpChannel>(options);
    }

    // The only request the server received.
    THttpRequest OnlyRequest() const
    {
        std::vector<THttpRequest> requests = m_server.Requests();
        // EXPECT_EQ lets the function go on, since ASSERT_EQ works only in functions returning
        // void. With nothing recorded, an empty THttpRequest is returned, so the caller's
        // comparisons fail instead of front() being called on an empty vector.
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? THttpRequest{} : requests.front();
    }

    // Holds after a call that succeeded as well as after one that threw: the message keeps no
    // attributes, channel or stream from it, so the same object can serve another call.
    void ExpectCleanedUp() const
    {
        EXPECT_TRUE(m_message->ChannelAttributes().empty());
        EXPECT_EQ(m_message->Channel(), nullptr);
        EXPECT_THROW(m_message->Stream(), ERemoteError); // the stream is gone
    }

    TTestHttpServer m_server;
    std::shared_ptr<TBinaryMessage> m_message = std::make_shared<TBinaryMessage>();
};

TEST_F(ProxyCall, GetVerifyCodeWritesItsStringsInOrderAndReadsTheAnswer)
{
    m_server.SetAnswer(200, Message(kAnswer, "ClientLoginService", "GetVerifyCode",
                                    {BoolParam("Result", true), StringParam("aRtnMsg", "验证码已发送")}));
    TClientLoginService_Proxy proxy(m_message, ChannelTo(m_server.Url()));
    std::string rtnMsg = "left over";

    EXPECT_TRUE(proxy.GetVerifyCode("T001", "C002", "6222", rtnMsg));

    EXPECT_EQ(rtnMsg, "验证码已发送");
    THttpRequest request = OnlyRequest();
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Target, "/bin");
    EXPECT_EQ(request.ContentType, "application/octet-stream");
    EXPECT_EQ(request.Body, Message(kRequest, "ClientLoginService", "GetVerifyCode",
                                    {StringParam("TraderID", "T001"), StringParam("CardNo", "C002"),
                                     StringParam("BankCardNo", "6222")}));
    ExpectCleanedUp();
}

TEST_F(ProxyCall, LoginStreamsTheRecordInTheOrderTheMessageAsksFor)
{
    TClientLoginRcd login;
    login.aUserID = "U1";
    login.aFirmID = "F2";
    login.aPassword = "P3";
    login.aClientVersion = "V4";
    login.aComputerName = "C5";
    login.aMACAddress = "M6";
    const std::string alphabetical =
        RecordParam("LoginRcd", "TClientLoginRcd",
                    {{"aClientVersion", "V4"}, {"aComputerName", "C5"}, {"aFirmID", "F2"}, {"aMACAddress", "M6"},
                     {"aPassword", "P3"}, {"aUserID", "U1"}});
    // The same six fields in the order they are assigned above; names and values are equal, so
    // only the order tells the two records apart.
    const std::string declared =
        RecordParam("LoginRcd", "TClientLoginRcd",
                    {{"aUserID", "U1"}, {"aFirmID", "F2"}, {"aPassword", "P3"}, {"aClientVersion", "V4"},
                     {"aComputerName", "C5"}, {"aMACAddress", "M6"}});
    struct {
        bool strict;
        uint8_t flags;
        const std::string& record;
    } const cases[] = {{false, 0, alphabetical}, {true, 1, declared}};

    m_server.SetAnswer(200, Message(kAnswer, "ClientLoginService", "Login",
                                    {BoolParam("Result", false), StringParam("aRtnMsg", "密码错误")}));
    TClientLoginService_Proxy proxy(m_message, ChannelTo(m_server.Url()));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].strict ? "strict order" : "alphabetical order");
        m_message->SetStrictOrder(cases[i].strict);
        std::string rtnMsg;
        EXPECT_FALSE(proxy.Login(login, rtnMsg)); // a business failure is a result, not an exception
        EXPECT_EQ(rtnMsg, "密码错误");
        std::vector<THttpRequest> requests = m_server.Requests();
        // The server keeps every request, hence 1 after the first round and 2 after the second.
        // ASSERT_EQ stops the test on a mismatch, before back() could be called on an empty
        // vector.
        ASSERT_EQ(requests.size(), i + 1);
        EXPECT_EQ(requests.back().Body,
                  Message(kRequest, "ClientLoginService", "Login", {cases[i].record}, cases[i].flags));
    }
}

TEST_F(ProxyCall, GetSingleValueSendsTheArrayAndReadsTheVariant)
{
    // The variant's kind byte 3 is followed by eight bytes, lowest first: 08 07 06 05 04 03 02 01.
    // As they all differ, swapped halves or a reversed order would give another number and fail
    // the comparison below.
    m_server.SetAnswer(200, Message(kAnswer, "DataService", "GetSingleValue",
                                    {BoolParam("Result", true),
                                     VariantParam("aValue", U8(3) + U64(0x0102030405060708ull)),
                                     StringParam("aRtnMsg", "")}));
    TDataService_Proxy proxy(m_message, ChannelTo(m_server.Url()));
    TRemoteVariant value;
    std::string rtnMsg = "left over";

    // The empty string in the middle has to keep its place: it travels as a length of zero, and
    // the item count stays 3.
    EXPECT_TRUE(proxy.GetSingleValue("F100", TStringArray{"2024-01-02", "", "甲"}, value, rtnMsg));

    EXPECT_EQ(value, TRemoteVariant(int64_t(0x0102030405060708ll)));
    EXPECT_EQ(rtnMsg, "");
    EXPECT_EQ(OnlyRequest().Body, Message(kRequest, "DataService", "GetSingleValue",
                                          {StringParam("FunctionCode", "F100"),
                                           ArrayParam("aParams", {"2024-01-02", "", "甲"})}));
}

TEST_F(ProxyCall, DownMinImageSendsItsIntegersAndReadsTextThenBytes)
{
    // The length 9 is given because the data holds zero bytes, one in the middle and one at the
    // end; without it the string would stop after PNG.
    const std::string image("\x89PNG\0\r\n\x1a\0", 9);
    m_server.SetAnswer(200, Message(kAnswer, "FileService", "DownMinImage",
                                    {BoolParam("Result", true), StringParam("ARtnStr", "ok"),
                                     BinaryParam("AFileStream", image)}));
    TFileService_Proxy proxy(m_message, ChannelTo(m_server.Url()));
    std::string rtnStr;
    TBinary stream;

    EXPECT_TRUE(proxy.DownMinImage("logo.png", 64, -1, rtnStr, stream));

    EXPECT_EQ(rtnStr, "ok");
    EXPECT_EQ(std::string(stream.begin(), stream.end()), image);
    EXPECT_EQ(OnlyRequest().Body, Message(kRequest, "FileService", "DownMinImage",
                                          {StringParam("AFileName", "logo.png"), Int32Param("AWidth", 64),
                                           Int32Param("AHeight", -1)}));
}

TEST_F(ProxyCall, ClientLogRequestMatchesTheDocumentedBytes)
{
    m_server.SetAnswer(200, Message(kAnswer, "DataService", "ClientLog",
                                    {BoolParam("Result", true), StringParam("RtnMsg", "")}));
    TDataService_Proxy proxy(m_message, ChannelTo(m_server.Url()));
    std::string rtnMsg;
    EXPECT_TRUE(proxy.ClientLog("OK", rtnMsg));

    // The example of docs/REMOTE.md, byte for byte.
    const std::string documented("TSRM\x01\x01\x00\x00"
                                 "\x15\x00\x00\x00" "BusinessServerLibrary"
                                 "\x0B\x00\x00\x00" "DataService"
                                 "\x09\x00\x00\x00" "ClientLog"
                                 "\x01\x00\x00\x00"
                                 "\x05\x00\x00\x00" "STATE" "\x01" "\x02\x00\x00\x00" "OK",
                                 81);
    EXPECT_EQ(OnlyRequest().Body, documented);
}

// Every failure reaches the caller as the matching exception, after the message was cleaned up.
TEST_F(ProxyCall, FailuresReachTheCallerAfterTheCleanUp)
{
    // Each handler below compares its own value with the one of the case, so an exception of the
    // wrong class is reported as a mismatch.
    enum EExpected { kFaultError, kFormatError, kTransportError };
    const std::string fault = Fault("DataService", "QueryData", "EDatabaseError", "表不存在");
    const std::string answer =
        Message(kAnswer, "DataService", "QueryData",
                {BoolParam("Result", true), BinaryParam("aStream", "rows"), StringParam("aRtnMsg", "")});
    // The status alone does not decide: a fault body is read as a fault with 500 and with 200,
    // while a sound answer under 503 is still a transport error. The truncated case drops 3 of the
    // 4 length bytes of the final empty aRtnMsg, so it breaks off after Result and aStream are
    // complete.
    struct {
        const char* label;
        int status;
        std::string body;
        EExpected expected;
    } const cases[] = {
        {"fault with status 500", 500, fault, kFaultError},
        {"fault with status 200", 200, fault, kFaultError},
        {"truncated answer", 200, answer.substr(0, answer.size() - 3), kFormatError},
        {"answer lacking aRtnMsg", 200,
         Message(kAnswer, "DataService", "QueryData", {BoolParam("Result", true), BinaryParam("aStream", "")}),
         kFormatError},
        {"answer to another method", 200,
         Message(kAnswer, "DataService", "GetSingleValue", {BoolParam("Result", true)}), kFormatError},
        {"web server's error page", 404, "<html>Not Found</html>", kTransportError},
        {"sound answer with status 503", 503, answer, kTransportError},
    };

    TDataService_Proxy proxy(m_message, ChannelTo(m_server.Url()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        m_server.SetAnswer(c.status, c.body);
        TBinary stream{1, 2, 3};
        std::string rtnMsg = "left over";
        try {
            proxy.QueryData("Q1", TStringArray{}, stream, rtnMsg);
            // Unlike FAIL, ADD_FAILURE does not leave the function, so the remaining cases still
            // run.
            ADD_FAILURE() << "no exception";
        } catch (const ERemoteFault& e) {
            EXPECT_EQ(c.expected, kFaultError) << e.what();
            EXPECT_EQ(e.ClassName(), "EDatabaseError");
            EXPECT_STREQ(e.what(), "表不存在");
        } catch (const ERemoteFormat& e) {
            EXPECT_EQ(c.expected, kFormatError) << e.what();
        } catch (const ERemoteTransport& e) {
            EXPECT_EQ(c.expected, kTransportError) << e.what();
            EXPECT_EQ(e.HttpStatus(), c.status);
        }
        // The outputs end empty whatever the failure. In the truncated case the bytes "rows" stand
        // complete in the answer before the break, and even they must not reach the caller.
        EXPECT_TRUE(stream.empty());
        EXPECT_EQ(rtnMsg, "");
        ExpectCleanedUp();
    }
}

TEST_F(ProxyCall, ATransportFailureClearsTheOutputsAndLeavesTheMessageReusable)
{
    // The port has to stay bound while the first call runs, so that nothing else can listen on it
    // and accept the connection.
    TRefusingPort refusing;
    auto channel = ChannelTo(refusing.Url());
    TFileService_Proxy proxy(m_message, channel);
    std::string rtnStr = "left over";
    TBinary stream{1, 2, 3};

    EXPECT_THROW(proxy.DownLoadFile("a.txt", rtnStr, stream), ERemoteTransport);
    EXPECT_EQ(rtnStr, "");
    EXPECT_TRUE(stream.empty());
    ExpectCleanedUp();

    // The same proxy, message and channel serve the next call once the server is there.
    m_server.SetAnswer(200, Message(kAnswer, "FileService", "DownLoadFile",
                                    {BoolParam("Result", true), StringParam("ARtnStr", ""),
                                     BinaryParam("AFileStream", "abc")}));
    // Starting from the channel's current options changes the URL alone and keeps the rest, such
    // as the timeout from ChannelTo.
    THttpChannelOptions options = channel->Options();
    options.Url = m_server.Url();
    channel->SetOptions(options);
    EXPECT_TRUE(proxy.DownLoadFile("a.txt", rtnStr, stream));
    EXPECT_EQ(std::string(stream.begin(), stream.end()), "abc");
    EXPECT_EQ(OnlyRequest().Body,
              Message(kRequest, "FileService", "DownLoadFile", {StringParam("AFileName", "a.txt")}));
}

} // namespace
} // namespace tradeshell::remote
