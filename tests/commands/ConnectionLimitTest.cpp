#include "ChannelTestSupport.h"

#include <gtest/gtest.h>

namespace tradeshell::test {
namespace {

TEST(ConnectionLimit, ManyIdleConnectionsHoldNoMoreThanTheLimitAndAllGoAtTheTimeOut)
{
    TTempDir folder;
    std::string error;
    TChannelRecord record;
    TCommandEndpoint endpoint({}, [&](const std::string& line) { record.AddDiagnostic(line); }, {500, 8});
    ASSERT_TRUE(endpoint.Open(folder.Dir(), kDisplay, 7, error)) << error;
    const size_t before = OpenDescriptorCount();

    // Connected one by one, each accepted (or refused) before the next comes.
    std::vector<std::unique_ptr<TRawPeer>> peers;
    for (int i = 0; i < 40; ++i) {
        peers.push_back(std::make_unique<TRawPeer>(endpoint.Path()));
        endpoint.ServeReady();
    }
    EXPECT_EQ(OpenDescriptorCount(), before + peers.size() + 8) << "the endpoint holds one descriptor per connection";
    size_t closed = 0;
    for (size_t i = 8; i < peers.size(); ++i) closed += peers[i]->Closed();
    EXPECT_EQ(closed, peers.size() - 8) << "the connections beyond the limit are closed at once";
    EXPECT_EQ(record.DiagnosticsWith("连接已达8个"), 1u);

    // Nobody says anything: the time-out closes every one of them.
    ASSERT_TRUE(ServeUntil({&endpoint}, [&] { return OpenDescriptorCount() == before + peers.size(); }));
    for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(peers[i]->Closed()) << i;
    // And the endpoint takes new ones again.
    TRawPeer late(endpoint.Path());
    late.Send(EncodeCommandMessage("x", 7));
    std::atomic<bool> answered {false};
    std::thread reading([&] { answered = late.ReadAnswer() == 0; });
    ServeUntil({&endpoint}, [&] { return answered.load(); }, 3000);
    reading.join();
    EXPECT_TRUE(answered);
}

} // namespace
} // namespace tradeshell::test
