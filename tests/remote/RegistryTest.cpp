// The proxy registry by interface id and the remote types, as registered at start-up and removed
// at exit.
#include "tradeshell/remote/BinaryMessage.h"
#include "tradeshell/remote/BusinessServices.h"
#include "tradeshell/remote/ClientLoginServiceProxy.h"
#include "tradeshell/remote/ComplexTypeRegistry.h"
#include "tradeshell/remote/DataServiceProxy.h"
#include "tradeshell/remote/FileServiceProxy.h"
#include "tradeshell/remote/HttpChannel.h"
#include "tradeshell/remote/ProxyRegistry.h"
#include "tradeshell/remote/RemoteErrors.h"

#include <gtest/gtest.h>

#include <memory>

namespace tradeshell::remote {
namespace {

// The services are registered for each test, and one test removes them itself:
// AfterExitNeitherProxiesNorTypesAreKnown calls UnregisterBusinessServices and TearDown then calls
// it again, so a second call must do no harm.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { RegisterBusinessServices(); }
    void TearDown() override { UnregisterBusinessServices(); }

    std::shared_ptr<TBinaryMessage> m_message = std::make_shared<TBinaryMessage>();
    // Default options are enough, since no test here waits for a server's answer.
    std::shared_ptr<THttpChannel> m_channel = std::make_shared<THttpChannel>();
};

TEST_F(Registry, EachInterfaceIdGivesItsProxy)
{
    struct {
        TGuid id;
        const char* name;
    } const cases[] = {
        {GuidFromString("A1F778E2-F6BC-4DFB-B842-479DFBB6C1F9"), "ClientLoginService"},
        {GuidFromString("648BFECD-7A29-44CC-A3F5-7DA8ED8DA66B"), "DataService"},
        {GuidFromString("42228AB6-5834-4BAF-8BFF-6D731436FD9A"), "FileService"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TRemoteProxy> proxy = ProxyRegistry().Create(c.id, m_message, m_channel);
        // ASSERT_NE ends the test on a null proxy, before the lines below dereference it.
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->InterfaceName(), c.name);
        EXPECT_EQ(proxy->LibraryName(), "BusinessServerLibrary");
        // Addresses are compared, so the proxy must work with the very objects handed to Create
        // and not with copies.
        EXPECT_EQ(&proxy->Message(), m_message.get());
        EXPECT_EQ(&proxy->Channel(), m_channel.get());
    }
    EXPECT_NE(CreateProxy<TDataService_Proxy>(m_message, m_channel), nullptr);
    // An id that was not registered gives null rather than an exception, whereas a proxy
    // constructed without a message throws at once.
    EXPECT_EQ(ProxyRegistry().Create(GuidFromString("00000000-0000-0000-0000-000000000001"), m_message, m_channel),
              nullptr);
    EXPECT_THROW(TFileService_Proxy(nullptr, m_channel), ERemoteError);
}

TEST_F(Registry, AfterExitNeitherProxiesNorTypesAreKnown)
{
    UnregisterBusinessServices();

    EXPECT_EQ(CreateProxy<TClientLoginService_Proxy>(m_message, m_channel), nullptr);
    EXPECT_FALSE(ComplexTypes().IsRegistered("TStringArray", ERemoteTypeKind::Array));
    // A proxy made by hand still fails cleanly: the record is refused before anything is sent.
    TClientLoginService_Proxy proxy(m_message, m_channel);
    std::string rtnMsg = "left over";
    try {
        proxy.Login(TClientLoginRcd{}, rtnMsg);
        FAIL() << "no exception";
    } catch (const ERemoteError& e) {
        EXPECT_STREQ(e.what(), "Unknown remote type \"TClientLoginRcd\"");
    }
    // The output is cleared even though the call failed before there was any answer to read.
    EXPECT_EQ(rtnMsg, "");
    // No half-written request stays behind in the message, which the next proxy uses again.
    EXPECT_THROW(m_message->Stream(), ERemoteError);
    TDataService_Proxy data(m_message, m_channel);
    TBinary stream;
    // QueryData passes a TStringArray, whose type was removed as well.
    EXPECT_THROW(data.QueryData("Q", TStringArray{}, stream, rtnMsg), ERemoteError);
}

TEST_F(Registry, WritesOutsideARequestAreRefused)
{
    // Writing is allowed only between InitializeRequest and Finalize: the first two calls come too
    // early, the last one too late.
    TBinaryMessage message;
    EXPECT_THROW(message.WriteString("a", "b"), ERemoteError);
    EXPECT_THROW(message.Finalize(), ERemoteError);
    message.InitializeRequest(*m_channel, "L", "S", "M");
    message.Finalize();
    EXPECT_THROW(message.WriteInt32("a", 1), ERemoteError);
}

} // namespace
} // namespace tradeshell::remote
