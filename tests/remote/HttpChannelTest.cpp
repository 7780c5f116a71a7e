// The HTTP channel on its own: what it refuses, how transport failures surface, the proxy setting.
#include "TestHttpServer.h"
#include "WireBytes.h"

#include "tradeshell/remote/BinaryMessage.h"
#include "tradeshell/remote/HttpChannel.h"
#include "tradeshell/remote/RemoteErrors.h"

#include <gtest/gtest.h>

#include <string>

namespace tradeshell::remote {
namespace {

using namespace test;

// Sends a small request through a real HTTP channel to servers inside the test, then checks the
// answer or the exception. The message that carries the request also receives the answer, so the
// tests read the result from the fixture's message after the dispatch. Other tests count
// connections at the server, to tell a refusal before connecting from a failure after it.
THttpChannelOptions OptionsFor(const std::string& url)
{
    THttpChannelOptions options;
    options.Url = url;
    options.ConnectTimeoutMs = 10000;
    options.TimeoutMs = 30000; // only a safety net should something hang
    return options;
}

class HttpChannel : public ::testing::Test {
protected:
    // Dispatches a finalised ClientLog request through a channel with these options.
    void Dispatch(const THttpChannelOptions& options)
    {
        // The channel is gone when this returns, so what the tests read afterwards must already be
        // in the message.
        THttpChannel channel(options);
        m_message.InitializeRequest(channel, "BusinessServerLibrary", "DataService", "ClientLog");
        m_message.WriteString("STATE", "OK");
        // The parameters have to be written before this call, and the message finalised before it
        // is dispatched.
        m_message.Finalize();
        channel.Dispatch(m_message);
    }

    TBinaryMessage m_message;
};

TEST_F(HttpChannel, LoadsTheAnswerIntoTheSameMessageWithItsAttributes)
{
    TTestHttpServer server;
    server.SetAnswer(200, Message(kAnswer, "DataService", "ClientLog", {BoolParam("Result", true)}));

    Dispatch(OptionsFor(server.Url()));

    bool result = false;
    m_message.ReadBoolean("Result", result);
    EXPECT_TRUE(result);
    EXPECT_EQ(m_message.ChannelAttributes().at("HttpStatus"), "200");
    EXPECT_EQ(m_message.ChannelAttributes().at("ContentType"), "application/octet-stream");
}

TEST_F(HttpChannel, TransportFailuresCarryCurlsMessage)
{
    TRefusingPort refusing;
    TTestHttpServer silent(TTestHttpServer::EMode::CloseWithoutAnswer);
    TTestHttpServer plain(TTestHttpServer::EMode::PlainHttpOnly);
    struct {
        const char* label;
        std::string url;
        int curlCode;
    } const cases[] = {
        {"connection refused", refusing.Url(), 7},               // CURLE_COULDNT_CONNECT
        {"closed without answering", silent.Url(), 52},          // CURLE_GOT_NOTHING
        {"https:// to a plain HTTP server", plain.Url("https"), 35}, // CURLE_SSL_CONNECT_ERROR
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            Dispatch(OptionsFor(c.url));
            // Unlike FAIL(), this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const ERemoteTransport& e) {
            EXPECT_EQ(e.CurlCode(), c.curlCode) << e.what();
            EXPECT_NE(std::string(e.what()), "");
            // No HTTP response arrived in any of these cases, so there is no status to report.
            EXPECT_EQ(e.HttpStatus(), 0);
        }
    }
    // Exactly one connection also rules out a second attempt without TLS.
    EXPECT_EQ(plain.Connections(), 1); // TLS was attempted, and failed, against the plain server
}

TEST_F(HttpChannel, RefusesEveryAddressThatIsNotHttpOrHttps)
{
    TTestHttpServer server;
    const std::string port = server.Url().substr(std::string("http://127.0.0.1").size());
    // The addresses with a port lead to a server that is listening, so zero connections at the end
    // means that they were refused before connecting.
    const std::string cases[] = {
        "ftp://127.0.0.1" + port,
        "file:///etc/passwd",
        "gopher://127.0.0.1" + port,
        "127.0.0.1" + port, // curl would guess plain HTTP for it
        "",
    };
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        EXPECT_THROW(Dispatch(OptionsFor(url)), ERemoteTransport);
    }
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(HttpChannel, GoesThroughTheConfiguredProxy)
{
    TTestHttpServer proxy; // an HTTP proxy sees the whole URL in the request line
    proxy.SetAnswer(200, Message(kAnswer, "DataService", "ClientLog", {BoolParam("Result", true)}));
    // Names under .invalid are reserved and never resolve, so an answer can only have come through
    // the proxy.
    THttpChannelOptions options = OptionsFor("http://business.invalid:8099/bin");
    options.ProxyUrl = proxy.Url("http", "");

    Dispatch(options);

    std::vector<THttpRequest> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // A server addressed directly would see just "/bin" here.
    EXPECT_EQ(requests[0].Target, "http://business.invalid:8099/bin");
}

} // namespace
} // namespace tradeshell::remote
