// The simulator's demo mode over real sockets: logins, quotes, orders and their fills, split answers,
// news, the seed and the outages.
#include "DemoClient.h"

#include "text/Encoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace tradeshell::test {
namespace {

using namespace tradeshell::demo;

// Prices are whole numbers of hundredths, so this is 72 450.00.
constexpr int32_t kCopperPreClose = 7245000; // cu2603
// The band is a tenth of the previous close either way: 7245000 + 724500 = 7969500, which is
// itself still allowed.
constexpr int32_t kCopperUpperLimit = kCopperPreClose + kCopperPreClose / 10;

TEST(SimDemo, LoginIsAcceptedOnlyForADemoAccountWithItsPasswordDigest)
{
    // With an hour between news items, no pushed news mixes with the answers.
    TSimProcess sim(DemoArgs({"--news-ms", "3600000"}));
    ASSERT_TRUE(sim.Started());

    {
        // Port 0 is the trade listener and port 1 the market one, in the order in which DemoArgs
        // names them.
        TSimClient client(sim.Port(0));
        // Nothing but the login and keep-alives before a login.
        TTradeFrame f = Request(client, kPositions);
        EXPECT_EQ(f.Code(), kNotLoggedIn);
        EXPECT_EQ(f.Body, Utf8ToGb18030("请先登录"));
        // Keep-alives are answered with success even before a login.
        EXPECT_EQ(Request(client, kKeepAlive).Code(), kOk);

        f = Login(client, "T001", "888888");
        ASSERT_EQ(f.Code(), kOk);
        // The answer repeats the trader in its header, from byte 16 on.
        EXPECT_EQ(f.Header.substr(16, 4), "T001");
        const auto answer = UnpackLoginAnswer(*PlainBody(f));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->TraderName, Utf8ToGb18030("张三"));
        EXPECT_EQ(answer->FirmID, "F001");
        EXPECT_EQ(answer->FirmName, Utf8ToGb18030("演示期货有限公司"));
        EXPECT_EQ(answer->Clock.SettlementDate, answer->Clock.ServerDate);
        // The date is the real clock's, written as yyyymmdd, so the test can only set a lower
        // bound.
        EXPECT_GT(answer->Clock.ServerDate, 20000101u);

        const auto clock = UnpackClock(*PlainBody(Request(client, kClock)));
        ASSERT_TRUE(clock);
        // Only the settlement date is compared, since the time of day has moved on between the two
        // answers.
        EXPECT_EQ(clock->SettlementDate, answer->Clock.SettlementDate);
    }

    struct TCase {
        const char* Name;
        std::string Body;
        std::string_view Code;
    };
    // Each body differs from a good login in one respect. The last one is 47 bytes instead of 48,
    // so it is refused for its form before the account matters.
    const TCase refused[] = {
        {"wrong password", Pack(TLoginRequest{"T001", Digest("888889")}), kBadLogin},
        {"another account's password", Pack(TLoginRequest{"T003", Digest("888888")}), kBadLogin},
        {"unknown trader", Pack(TLoginRequest{"T999", Digest("888888")}), kBadLogin},
        {"the password itself", Pack(TLoginRequest{"T001", "888888"}), kBadLogin},
        {"short body", Pack(TLoginRequest{"T001", Digest("888888")}).substr(0, 47), kMalformed},
    };
    // A new connection for each case, so that no login state carries over from one to the next.
    for (const TCase& c : refused) {
        SCOPED_TRACE(c.Name);
        TSimClient client(sim.Port(0));
        const TTradeFrame f = Request(client, kLogin, c.Body);
        EXPECT_EQ(f.Code(), c.Code);
        EXPECT_EQ(f.Body, ReturnText(c.Code));
        // A refused login leaves the connection open and usable, but not logged in.
        EXPECT_EQ(Request(client, kPositions).Code(), kNotLoggedIn);
    }
}

TEST(SimDemo, UnknownRequestsAreRefusedOnBothLinks)
{
    TSimProcess sim(DemoArgs({}));
    ASSERT_TRUE(sim.Started());
    TSimClient trade(sim.Port(0));
    // No login comes first: an unknown id is refused as unsupported, not for the missing login.
    const TTradeFrame f = Request(trade, 0x1999);
    EXPECT_EQ(f.Code(), kUnsupported);
    EXPECT_EQ(f.Body, Utf8ToGb18030("不支持的请求"));

    TSimClient market(sim.Port(1));
    // The market link has no return code as the trade link has. It reports the failure by a flag
    // and puts the text in the body.
    market.Send(MarketFrame(0x2999, ""));
    const TMarketFrame m = ReadMarketId(market, 0x2999);
    EXPECT_EQ(m.Flags(), 0x20); // the market header's one failure bit
    EXPECT_EQ(m.Body, Utf8ToGb18030("不支持的请求"));
    // The refusal does not end the link, and the failure flag does not stick to the next answer.
    market.Send(MarketFrame(kMarketKeepAlive, ""));
    EXPECT_EQ(ReadMarketId(market, kMarketKeepAlive).Flags(), 0);
}

TEST(SimDemo, SnapshotComesCompressedThenStatusEscapedThenUpdatesOfTheFollowingSteps)
{
    TSimProcess sim(DemoArgs({"--seed", "5", "--tick-ms", "20"}));
    ASSERT_TRUE(sim.Started());
    TSimClient market(sim.Port(1));
    market.Send(MarketFrame(kQuoteSnapshot, ""));

    // Read with ReadMarket and not ReadMarketId, which would skip other frames and so hide a wrong
    // order.
    const TMarketFrame first = ReadMarket(market);
    ASSERT_EQ(first.Id(), kQuoteSnapshot);
    EXPECT_EQ(first.Flags(), 0x80); // twenty quotes are long enough to be compressed
    // A body that cannot be decompressed becomes an empty one, which then fails to unpack, so the
    // assertion below covers both failures.
    const auto snapshot = UnpackQuoteSnapshot(PlainBody(first).value_or(""));
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->Quotes.size(), 20u);
    EXPECT_EQ(snapshot->Quotes[0].Quote.Contract, "cu2603");
    EXPECT_EQ(snapshot->Quotes[0].Name, Utf8ToGb18030("沪铜2603"));
    EXPECT_EQ(snapshot->Quotes[0].PreClose, kCopperPreClose);

    const TMarketFrame status = ReadMarket(market);
    // The status travels under the escape id, with its real id in the header's word. RealId undoes
    // this for the helpers that search by id.
    EXPECT_EQ(status.Id(), 0xF105);
    EXPECT_EQ(status.Word(), kMarketStatus);
    const auto marketStatus = UnpackMarketStatus(PlainBody(status).value_or(""));
    ASSERT_TRUE(marketStatus);
    // Snapshot and status describe the same step, so the updates can be counted on from either.
    EXPECT_EQ(marketStatus->Tick, snapshot->Tick);

    // Updates carry the quotes that moved; applied to the snapshot they keep every quote consistent.
    std::map<std::string, TSnapshotQuote> book;
    // Keyed by contract because an update names only the quotes that moved, not their place in the
    // snapshot.
    for (const auto& q : snapshot->Quotes) book[q.Quote.Contract] = q;
    uint32_t tick = snapshot->Tick;
    int updates = 0;
    while (updates < 40) {
        const TMarketFrame f = ReadMarketId(market, kQuoteUpdate);
        ASSERT_TRUE(f.Complete);
        const auto update = UnpackQuoteUpdate(PlainBody(f).value_or(""));
        ASSERT_TRUE(update) << "flags " << int(f.Flags());
        // Each step sends exactly one update, so a gap or a repeat in the numbers means that one
        // was lost or sent twice.
        EXPECT_EQ(update->Tick, tick + 1);
        tick = update->Tick;
        // Packing the update again gives its plain size, which decides whether it should have been
        // compressed. The check thus holds for steps with few moved quotes and with many.
        EXPECT_EQ(bool(f.Flags() & 0x80), Pack(*update).size() > kCompressAbove);
        for (const TQuote& q : update->Quotes) {
            // Checked before the lookup, because operator[] would add an empty entry for an
            // unknown contract.
            ASSERT_EQ(book.count(q.Contract), 1u) << q.Contract;
            // A reference into the book: it must be used before the quote is replaced at the end
            // of the loop, or each quote would be compared with itself.
            const TSnapshotQuote& before = book[q.Contract];
            EXPECT_NE(q.Last, before.Quote.Last);
            EXPECT_EQ(q.Change, q.Last - before.PreClose);
            // Bid and ask lie equally far from the last price, for example 7245000 and 7247000
            // around 7246000.
            EXPECT_EQ(q.Ask - q.Last, q.Last - q.Bid);
            EXPECT_GT(q.Volume, before.Quote.Volume);
            // The price stays within the daily band: copper may move at most 724500 from its
            // previous close.
            EXPECT_LE(std::abs(q.Change), before.PreClose / 10);
            // Only the quote is replaced. The previous close comes with the snapshot alone and is
            // needed for the next updates.
            book[q.Contract].Quote = q;
        }
        ++updates;
    }
}

TEST(SimDemo, TheSameSeedGivesTheSamePricesAtTheSameStep)
{
    auto prices = [](const char* seed) {
        TSimProcess sim(DemoArgs({"--seed", seed, "--tick-ms", "5"}));
        TSimClient market(sim.Port(1));
        // The updates follow the snapshot request, so it is sent although its contents are not
        // used.
        Snapshot(market);
        // Step number -> the moved quotes without their time, which is the clock's.
        std::map<uint32_t, std::vector<TQuote>> steps;
        // Only steps in which a quote moved get an entry, so steps with an empty update do not
        // count towards the 30.
        while (steps.size() < 30) {
            const auto update = UnpackQuoteUpdate(PlainBody(ReadMarketId(market, kQuoteUpdate)).value_or(""));
            // Ends the loop when the connection closes or a body is bad; the counts at the end
            // then show the shortage.
            if (!update) break;
            for (TQuote q : update->Quotes) {
                q.Time = 0;
                steps[update->Tick].push_back(q);
            }
        }
        return steps;
    };
    const auto a = prices("42"), b = prices("42"), other = prices("43");
    int compared = 0, differing = 0;
    for (const auto& [tick, quotes] : a) {
        // Each run joins its simulator at a slightly different step, so only steps seen in both
        // runs can be compared.
        if (b.count(tick)) {
            EXPECT_EQ(quotes, b.at(tick)) << "step " << tick;
            ++compared;
        }
        if (other.count(tick)) differing += quotes != other.at(tick);
    }
    // Guards against an empty success: if the runs hardly overlapped, the comparisons above would
    // prove nothing.
    EXPECT_GE(compared, 10);
    // One differing step is enough, as two seeds may agree on some steps by chance.
    EXPECT_GT(differing, 0);
}

TEST(SimDemo, InAStillMarketBuysFillAtTheAskAndSellsAtTheBidFiveLotsAtOnce)
{
    // No step within the test: every quote is still the opening one, the previous close plus or minus
    // one price step.
    TSimProcess sim(DemoArgs({"--tick-ms", "3600000", "--news-ms", "3600000"}));
    ASSERT_TRUE(sim.Started());
    TSimClient trade(sim.Port(0));
    ASSERT_EQ(Login(trade, "T001", "888888").Code(), kOk);

    struct TCase {
        TOrderEntry Entry;
        int32_t FillPrice;
        uint32_t Filled;
        char State;
    };
    // Copper opens at 7245000 with a price step of 1000, so the buy fills at the ask of 7246000
    // and not at its own limit. Five of its 12 lots fill, and the rest waits for a step that does
    // not come in this test.
    const TCase cases[] = {
        {{1, "cu2603", kBuy, kCopperUpperLimit, 12}, kCopperPreClose + 1000, 5, kOrderPartlyFilled},
        {{2, "rb2605", kSell, 365000 - 36500, 3}, 365000 - 100, 3, kOrderFilled},
        {{3, "m2605", kBuy, 305000 + 100, 1}, 305000 + 100, 1, kOrderFilled}, // exactly at the ask
        {{4, "m2605", kBuy, 305000, 1}, 0, 0, kOrderOpen},                    // below it
        {{5, "SR605", kBuy, 620000 + 62000, 2}, 620000 + 100, 2, kOrderFilled}, // against the short holding
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Entry.Contract);
        ASSERT_EQ(Request(trade, kOrderEntry, Pack(c.Entry)).Code(), kOk);
        // The fill notice comes before the order notice, and ReadTradeId drops what it skips.
        // Reading the order first would lose the fill, and waiting for one that is not expected
        // would block.
        if (c.Filled) {
            const auto fill = UnpackFill(*PlainBody(ReadTradeId(trade, kFillNotice)));
            ASSERT_TRUE(fill);
            EXPECT_EQ(fill->Price, c.FillPrice);
            EXPECT_EQ(fill->Quantity, c.Filled);
        }
        const auto order = UnpackOrderRecord(*PlainBody(ReadTradeId(trade, kOrderNotice)));
        ASSERT_TRUE(order);
        EXPECT_EQ(order->Filled, c.Filled);
        EXPECT_EQ(order->State, c.State);
    }

    // Fills add to a holding of their side and close part of one of the other side at its average.
    const auto positions = UnpackPositions(Query(trade, kPositions).Joined);
    ASSERT_TRUE(positions);
    std::map<std::string, TPosition> byContract;
    // One entry for each contract is enough, since a contract has a single holding, either long or
    // short.
    for (const TPosition& p : *positions) byContract[p.Contract] = p;
    EXPECT_EQ(byContract["cu2603"].Quantity, 7u);
    // Two lots held at 7230000 and five bought at 7246000: 50690000 / 7 gives 7241428, with the
    // fraction dropped.
    EXPECT_EQ(byContract["cu2603"].AveragePrice, (2 * 7230000 + 5 * 7246000) / 7);
    EXPECT_EQ(byContract["rb2605"].Side, kSell);
    // The three lots sold add to the ten already short.
    EXPECT_EQ(byContract["rb2605"].Quantity, 13u);
    // Only the third order adds to this holding; the fourth rests below the ask and changes
    // nothing.
    EXPECT_EQ(byContract["m2605"].Quantity, 6u);
    EXPECT_EQ(byContract["SR605"].Side, kSell); // 3 short, 2 bought back
    EXPECT_EQ(byContract["SR605"].Quantity, 1u);
    // Buying back lots shrinks the holding but leaves the average price of the rest as it was.
    EXPECT_EQ(byContract["SR605"].AveragePrice, 621000);
}

TEST(SimDemo, MarketableOrderFillsAtTheAskFiveLotsAPassAndMovesThePosition)
{
    // Short steps let the rest of the order fill within the test, at prices that may have moved in
    // between.
    TSimProcess sim(DemoArgs({"--tick-ms", "20", "--news-ms", "3600000"}));
    ASSERT_TRUE(sim.Started());
    TSimClient trade(sim.Port(0));
    ASSERT_EQ(Login(trade, "T001", "888888").Code(), kOk);

    // A buy at the upper limit is at or above every ask: 5 lots now, 5 and 2 on the next steps.
    const TTradeFrame answer =
        Request(trade, kOrderEntry, Pack(TOrderEntry{77, "cu2603", kBuy, kCopperUpperLimit, 12}), "T001");
    ASSERT_EQ(answer.Code(), kOk);
    const auto accepted = UnpackOrderAccepted(*PlainBody(answer));
    ASSERT_TRUE(accepted);
    // The client's own number comes back beside the one the simulator gave. Fills are matched by
    // the latter, as the loop below does.
    EXPECT_EQ(accepted->ClientOrderID, 77u);

    std::vector<uint32_t> lots;
    std::string states;
    int64_t cost = 0;
    // Reads frames of any id so that fills and states are seen in the order sent. A connection
    // that ends early fails the assertion and does not loop forever.
    while (states.empty() || states.back() != kOrderFilled) {
        const TTradeFrame f = ReadTrade(trade);
        ASSERT_TRUE(f.Complete);
        if (f.Id() == kFillNotice) {
            const auto fill = UnpackFill(*PlainBody(f));
            ASSERT_TRUE(fill);
            EXPECT_EQ(fill->OrderID, accepted->OrderID);
            // The price moves between the steps, so only the order's limit can be checked here.
            // The exact prices are summed for the average below.
            EXPECT_LE(fill->Price, kCopperUpperLimit);
            lots.push_back(fill->Quantity);
            cost += int64_t(fill->Price) * fill->Quantity;
        } else if (f.Id() == kOrderNotice) {
            const auto order = UnpackOrderRecord(*PlainBody(f));
            ASSERT_TRUE(order);
            EXPECT_EQ(order->ClientOrderID, 77u);
            // The state is appended after this check, so size() + 1 is the number of this notice.
            // The filled lots must be 5, then 10, then 12.
            EXPECT_EQ(order->Filled, std::min<uint32_t>(12, 5 * uint32_t(states.size() + 1)));
            states += order->State;
        }
    }
    EXPECT_EQ(lots, (std::vector<uint32_t>{5, 5, 2}));
    EXPECT_EQ(states, "PPF"); // each fill is followed by the order's new state

    // The opening 2 lots at 72300.00 and the 12 bought make one long holding at the average price.
    const auto positions = UnpackPositions(Query(trade, kPositions).Joined);
    ASSERT_TRUE(positions);
    ASSERT_FALSE(positions->empty());
    EXPECT_EQ((*positions)[0].Contract, "cu2603");
    EXPECT_EQ((*positions)[0].Side, kBuy);
    EXPECT_EQ((*positions)[0].Quantity, 14u);
    // If each lot had filled at 7246000, this would be (14460000 + 86952000) / 14 = 7243714.
    EXPECT_EQ((*positions)[0].AveragePrice, int32_t((2 * int64_t(7230000) + cost) / 14));

    const auto orders = UnpackOrders(Query(trade, kOrders).Joined);
    ASSERT_TRUE(orders);
    // Three fills still make one order, shown with its final state.
    ASSERT_EQ(orders->size(), 1u);
    EXPECT_EQ((*orders)[0].State, kOrderFilled);
    EXPECT_EQ((*orders)[0].Filled, 12u);
}

TEST(SimDemo, RefusedOrdersGetTheirCodeAndText)
{
    TSimProcess sim(DemoArgs({"--news-ms", "3600000"}));
    ASSERT_TRUE(sim.Started());
    // Two accounts are logged in at once, each on its own connection; the credit limit is tested
    // on the second.
    TSimClient rich(sim.Port(0));
    ASSERT_EQ(Login(rich, "T001", "888888").Code(), kOk);
    TSimClient poor(sim.Port(0));
    ASSERT_EQ(Login(poor, "T002", "888888").Code(), kOk);

    struct TCase {
        const char* Name;
        TSimClient* Client;
        TOrderEntry Entry;
        std::string_view Code;
        const char* Text;
    };
    // Each entry breaks one rule. The band ends at 7969500 and 6520500, so 7969501 and 6520499 are
    // the nearest prices outside it. The copper margin comes to 36 225.00, more than the second
    // account's credit.
    const TCase cases[] = {
        {"unknown contract", &rich, {1, "xx9999", kBuy, 100, 1}, kUnknownContract, "合约不存在"},
        {"quantity 0", &rich, {2, "cu2603", kBuy, kCopperPreClose, 0}, kBadQuantity, "委托数量无效"},
        {"quantity past the largest", &rich, {3, "cu2603", kBuy, kCopperPreClose, 1001}, kBadQuantity, "委托数量无效"},
        {"above the band", &rich, {4, "cu2603", kBuy, kCopperUpperLimit + 1, 1}, kPriceOutsideBand, "委托价格超出涨跌停板"},
        {"below the band", &rich, {5, "cu2603", kSell, kCopperPreClose - kCopperPreClose / 10 - 1, 1}, kPriceOutsideBand,
         "委托价格超出涨跌停板"},
        {"no such side", &rich, {6, "cu2603", 'X', kCopperPreClose, 1}, kBadSide, "买卖方向无效"},
        // 20 000.00 of credit; one lot of copper needs 72 450.00 x 5 / 10 of margin.
        {"past the credit", &poor, {7, "cu2603", kBuy, kCopperPreClose, 1}, kNoFunds, "资金不足"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TTradeFrame f = Request(*c.Client, kOrderEntry, Pack(c.Entry));
        EXPECT_EQ(f.Code(), c.Code);
        EXPECT_EQ(f.Body, Utf8ToGb18030(c.Text));
    }
    // Five bytes are no order entry, so the body is refused before its fields can be judged.
    EXPECT_EQ(Request(rich, kOrderEntry, "short").Code(), kMalformed);

    // Within the credit the same account may trade: a buy of iron ore (7 500.00 of margin) that rests
    // below the market.
    const TTradeFrame ok = Request(poor, kOrderEntry, Pack(TOrderEntry{8, "i2605", kBuy, 75000, 1}));
    // This order holds 7 500.00 of the 20 000.00. Two more lots would need 15 000.00 and bring the
    // total to 22 500.00, which is why the next one is refused.
    EXPECT_EQ(ok.Code(), kOk);
    const auto open = UnpackOrderRecord(*PlainBody(ReadTradeId(poor, kOrderNotice)));
    ASSERT_TRUE(open);
    // An order that finds no match also gets a notice, with the open state and no fill before it.
    EXPECT_EQ(open->State, kOrderOpen);
    // The resting order holds its margin: two more lots would pass the credit.
    EXPECT_EQ(Request(poor, kOrderEntry, Pack(TOrderEntry{9, "i2605", kBuy, 75000, 2})).Code(), kNoFunds);
    // Refused orders never became orders.
    const auto orders = UnpackOrders(Query(rich, kOrders).Joined);
    ASSERT_TRUE(orders);
    EXPECT_TRUE(orders->empty());
}

TEST(SimDemo, PositionsArriveAsASplitAnswerOfWholeRecords)
{
    TSimProcess sim(DemoArgs({"--news-ms", "3600000"}));
    ASSERT_TRUE(sim.Started());
    TSimClient t001(sim.Port(0));
    ASSERT_EQ(Login(t001, "T001", "888888").Code(), kOk);
    // Sent by hand and not through Query, because the size, code and compression flag of each part
    // are checked, and ReadSplit keeps only the joined body.
    t001.Send(TradeFrame(kPositions, ""));
    std::vector<size_t> sizes;
    std::string more, joined;
    for (;;) {
        const TTradeFrame f = ReadTradeId(t001, kPositions);
        ASSERT_TRUE(f.Complete);
        EXPECT_EQ(f.Code(), kOk);
        EXPECT_EQ(f.Header[11], '0'); // parts are never compressed: a link may cut them to whole records
        sizes.push_back(f.Body.size());
        more += f.More();
        joined += f.Body;
        if (f.More() != 'Y') break;
    }
    EXPECT_EQ(more, "YN");
    // Six holdings at four to a packet: a full part and one of two records.
    EXPECT_EQ(sizes, (std::vector<size_t>{4 * kPositionRecordSize, 2 * kPositionRecordSize}));
    // Only the joined body is unpacked, once the part with 'N' has come.
    const auto positions = UnpackPositions(joined);
    ASSERT_TRUE(positions);
    ASSERT_EQ(positions->size(), 6u);
    const TPosition& rebar = (*positions)[1];
    EXPECT_EQ(rebar.Contract, "rb2605");
    EXPECT_EQ(rebar.Side, kSell);
    EXPECT_EQ(rebar.Quantity, 10u);
    EXPECT_EQ(rebar.AveragePrice, 366000);
    // A short holding gains as the price falls. The factors are 10 lots and 10 units a lot: at a
    // last price of 365000 the profit is 1000 x 100 = 100000.
    EXPECT_EQ(rebar.FloatingProfit, int64_t(366000 - rebar.LastPrice) * 10 * 10);

    // No positions: one empty last part.
    TSimClient t002(sim.Port(0));
    ASSERT_EQ(Login(t002, "T002", "888888").Code(), kOk);
    const TTradeFrame none = Request(t002, kPositions);
    // The single part keeps a reader that waits for 'N' from hanging on an empty answer.
    EXPECT_EQ(none.More(), 'N');
    EXPECT_EQ(none.Body, "");
}

TEST(SimDemo, NewsReachLoggedInTradersAndLongItemsComeCompressed)
{
    TSimProcess sim(DemoArgs({"--news-ms", "20"}));
    ASSERT_TRUE(sim.Started());
    TSimClient trade(sim.Port(0));
    ASSERT_EQ(Login(trade, "T001", "888888").Code(), kOk);
    // Starting from zero also requires the first id to be above zero. After that ids must rise,
    // but gaps are accepted.
    uint32_t last = 0;
    for (;;) {
        const TTradeFrame f = ReadTradeId(trade, kNewsItem);
        ASSERT_TRUE(f.Complete);
        const auto item = UnpackNewsItem(PlainBody(f).value_or(""));
        ASSERT_TRUE(item);
        EXPECT_GT(item->NewsID, last);
        last = item->NewsID;
        // Items with other captions are short and must come plain. The loop goes on until the long
        // risk notice turns up.
        if (item->Caption != Utf8ToGb18030("风险提示")) {
            EXPECT_EQ(f.Header[11], '0');
            continue;
        }
        EXPECT_EQ(f.Header[11], '1');
        EXPECT_GT(item->Text.size(), kCompressAbove);
        // Seven Chinese characters of three bytes each in UTF-8 make 21 bytes.
        EXPECT_EQ(Gb18030ToUtf8(item->Text).substr(0, 21), "期货交易有风险");
        break;
    }
}

TEST(SimDemo, OutageClosesBothLinksRefusesConnectionsAndThenServesAgainWithNothingLost)
{
    // The first outage 1.8 s after the start, for one second.
    TSimProcess sim(DemoArgs({"--outage-every", "0.03", "--outage-seconds", "1", "--news-ms", "3600000"}));
    ASSERT_TRUE(sim.Started());
    // The login, the order and the snapshot have to be done before the first outage begins.
    TSimClient trade(sim.Port(0));
    ASSERT_EQ(Login(trade, "T003", "666666").Code(), kOk);
    ASSERT_EQ(Request(trade, kOrderEntry, Pack(TOrderEntry{5, "MA605", kSell, 280000, 2})).Code(), kOk);
    TSimClient market(sim.Port(1));
    Snapshot(market);

    // Blocks until the simulator closes the link, so no sleep has to guess when the outage starts.
    trade.ReadToEnd();
    EXPECT_EQ(trade.End(), TEnd::Eof);
    market.ReadToEnd();
    EXPECT_NE(market.End(), TEnd::Open);
    // Tried right after both links have ended, while the one-second outage still lasts.
    EXPECT_FALSE(TSimClient(sim.Port(0)).Connected());
    EXPECT_FALSE(TSimClient(sim.Port(1)).Connected());

    // Waits well beyond the one second of the outage, but not without end, on a clock that changes
    // of the system time do not affect.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A client connects when it is constructed, so each try needs a new one, and emplace replaces
    // the one before.
    std::optional<TSimClient> again;
    while (std::chrono::steady_clock::now() < giveUp) {
        again.emplace(sim.Port(0));
        if (again->Connected()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(again && again->Connected());
    ASSERT_EQ(Login(*again, "T003", "666666").Code(), kOk);
    // The order entered before the outage must still be listed under the same account, although
    // the new connection had to log in again.
    const auto orders = UnpackOrders(Query(*again, kOrders).Joined);
    ASSERT_TRUE(orders);
    ASSERT_EQ(orders->size(), 1u);
    EXPECT_EQ((*orders)[0].ClientOrderID, 5u);
    TSimClient market2(sim.Port(1));
    ASSERT_TRUE(market2.Connected());
    // The market side is back as well, with its full list of contracts.
    EXPECT_EQ(Snapshot(market2).Quotes.size(), 20u);
}

TEST(SimDemo, DemoOptionsAreCheckedBeforeAnythingListens)
{
    struct TCase {
        std::vector<std::string> Args;
        const char* Reason;
    };
    // In the last case 0.05 minutes are 3 seconds, as long as the outage itself: the outage must
    // be strictly shorter than the time between two.
    const TCase cases[] = {
        {{"--trade", "0", "--seed", "1"}, "need --demo"},
        {{"--demo", "--trade", "0", "--scenario", "x.txt"}, "exclude each other"},
        {{"--demo", "--trade", "0", "--tick-ms", "0"}, "--tick-ms needs a whole number"},
        {{"--demo", "--trade", "0", "--seed", "-3"}, "--seed needs a whole number"},
        {{"--demo", "--trade", "0", "--outage-every", "0.05", "--outage-seconds", "3"}, "shorter than"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Reason);
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--duration", "5"}); // a program that started anyway still ends
        // The arguments go in as they are and not through DemoArgs, which would add the --demo
        // that the first case has to lack.
        TSimProcess sim(args);
        EXPECT_FALSE(sim.Started());
        // A refused command line ends with exit code 2 and gives the reason on standard error.
        EXPECT_EQ(sim.Wait(), 2);
        EXPECT_NE(sim.Stderr().find(c.Reason), std::string::npos) << sim.Stderr();
    }
}

} // namespace
} // namespace tradeshell::test
