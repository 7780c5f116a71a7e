// A plain client of the simulator's demo mode: frames built and read byte by byte (SimHarness.h),
// bodies packed and unpacked with the demo protocol library.
#pragma once

#include "DemoProtocol.h"
#include "SimHarness.h"

#include "text/Md5.h"

#include <optional>
#include <string>

namespace tradeshell::test {

// The simulator in demo mode with one trade and one market listener.
inline std::vector<std::string> DemoArgs(std::vector<std::string> more)
{
    std::vector<std::string> args = {"--demo", "--trade", "0", "--market", "0"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

inline std::string Digest(std::string_view password) { return Md5UpperHex(password); }

inline std::optional<std::string> PlainBody(const TTradeFrame& f) { return demo::FromWire(f.Body, f.Header[11] == '1'); }
inline std::optional<std::string> PlainBody(const TMarketFrame& f) { return demo::FromWire(f.Body, f.Flags() & 0x80); }

// The next trade frame with the id, skipping pushed ones of other ids; an empty frame when the
// connection ends first.
inline TTradeFrame ReadTradeId(TSimClient& client, uint16_t id)
{
    for (;;) {
        TTradeFrame f = ReadTrade(client);
        if (!f.Complete || f.Id() == id) return f;
    }
}

// The market's id of a frame, through the escape.
inline uint16_t RealId(const TMarketFrame& f) { return f.Id() == demo::kMarketEscape ? f.Word() : f.Id(); }

inline TMarketFrame ReadMarketId(TSimClient& client, uint16_t id)
{
    for (;;) {
        TMarketFrame f = ReadMarket(client);
        if (!f.Complete || RealId(f) == id) return f;
    }
}

inline TTradeFrame Request(TSimClient& client, uint16_t id, std::string_view body = "", std::string_view trader = "")
{
    client.Send(TradeFrame(id, body, trader));
    return ReadTradeId(client, id);
}

inline TTradeFrame Login(TSimClient& client, std::string_view trader, std::string_view password)
{
    return Request(client, demo::kLogin,
                   demo::Pack(demo::TLoginRequest{std::string(trader), Digest(password)}), trader);
}

inline demo::TQuoteSnapshot Snapshot(TSimClient& market)
{
    market.Send(MarketFrame(demo::kQuoteSnapshot, ""));
    const TMarketFrame f = ReadMarketId(market, demo::kQuoteSnapshot);
    const auto body = PlainBody(f);
    return body ? demo::UnpackQuoteSnapshot(*body).value_or(demo::TQuoteSnapshot{}) : demo::TQuoteSnapshot{};
}

// The parts of a split answer up to the one with 'N', and the joined body.
struct TSplitAnswer {
    std::string More; // each part's MoreFollows, in order
    std::string Joined;
    bool AnyCompressed = false;
};

inline TSplitAnswer ReadSplit(TSimClient& client, uint16_t id)
{
    TSplitAnswer answer;
    for (;;) {
        const TTradeFrame f = ReadTradeId(client, id);
        if (!f.Complete) return answer;
        answer.More += f.More();
        answer.Joined += f.Body;
        answer.AnyCompressed |= f.Header[11] == '1';
        if (f.More() != 'Y') return answer;
    }
}

inline TSplitAnswer Query(TSimClient& client, uint16_t id)
{
    client.Send(TradeFrame(id, ""));
    return ReadSplit(client, id);
}

} // namespace tradeshell::test
