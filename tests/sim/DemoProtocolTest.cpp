// The demo protocol's bodies: round trips, the byte layout, bodies that are short, long or whose
// lengths point past their end, and the compression of long bodies.
#include "DemoProtocol.h"

#include "text/Encoding.h"

#include <gtest/gtest.h>

#include <functional>

namespace tradeshell::test {
namespace {

using namespace tradeshell::demo;

// Type-erased so that bodies of quite different types fit in one table. The tests see only bytes
// and a yes or no, while the value to compare with stays inside Unpack.
struct TBodyCase {
    const char* Name;
    std::string Body;
    // Whether the body unpacks, and to the value it was packed from.
    std::function<bool(std::string_view, bool& equal)> Unpack;
    // Zero marks a body that has just one valid length for its contents, so each shorter prefix
    // must be refused.
    size_t RecordSize = 0; // record lists: any whole number of records is a valid body
};

// The lambda captures the value and the unpack function by copy, because the temporaries passed in
// by AllBodies are gone when the tests call it. A refused body sets equal to false as well.
template <typename T, typename F> TBodyCase Case(const char* name, const T& value, F unpack, size_t recordSize = 0)
{
    return {name, Pack(value),
            [value, unpack](std::string_view body, bool& equal) {
                const auto got = unpack(body);
                equal = got && *got == value;
                return got.has_value();
            },
            recordSize};
}

std::vector<TBodyCase> AllBodies()
{
    // Texts are packed as GB18030 bytes, so the comparison after the round trip is byte for byte,
    // with no conversion in between.
    const std::string gbk = Utf8ToGb18030("沪铜2603");
    // The negative second value checks that the sign survives. It fits the snapshot below: 7246000
    // less the previous close 7247000 gives -1000.
    const TQuote quote{"cu2603", 7246000, -1000, 7245000, 7247000, 123456, 93015250};
    return {
        Case("login request", TLoginRequest{"T001", "21218CCA77804D2BA1922C33E0151105"}, UnpackLoginRequest),
        Case("login answer",
             TLoginAnswer{Utf8ToGb18030("张三"), "F001", Utf8ToGb18030("演示期货有限公司"), {20261221, 20261221, 93000123}},
             UnpackLoginAnswer),
        Case("clock", TClock{20261221, 20261222, 235959999}, UnpackClock),
        Case("order entry", TOrderEntry{7, "cu2603", kSell, -5, 4294967295u}, UnpackOrderEntry),
        Case("order accepted", TOrderAccepted{7, 42}, UnpackOrderAccepted),
        Case("order record", TOrderRecord{42, 7, "rb2605", kBuy, 366000, 12, 5, kOrderPartlyFilled, 101500000},
             UnpackOrderRecord),
        Case("fill", TFill{3, 42, "rb2605", kBuy, 366100, 5, 101500500}, UnpackFill),
        Case("news item", TNewsItem{9, 20261221, 140000000, Utf8ToGb18030("黄金"), std::string(600, 'x')},
             UnpackNewsItem),
        Case("empty news item", TNewsItem{}, UnpackNewsItem),
        Case("snapshot", TQuoteSnapshot{17, {{quote, gbk, 7247000}, {quote, "", 0}}}, UnpackQuoteSnapshot),
        Case("update", TQuoteUpdate{18, {quote, quote}}, UnpackQuoteUpdate),
        Case("empty update", TQuoteUpdate{19, {}}, UnpackQuoteUpdate),
        Case("market status", TMarketStatus{'O', 20261221, 93000000, 20}, UnpackMarketStatus),
        Case("positions",
             std::vector<TPosition>{{"cu2603", kBuy, 2, 7230000, 7246000, 160000}, {"rb2605", kSell, 10, 366000, 365000, 100000}},
             UnpackPositions, kPositionRecordSize),
        Case("no positions", std::vector<TPosition>{}, UnpackPositions, kPositionRecordSize),
        Case("orders", std::vector<TOrderRecord>{{1, 2, "m2605", kSell, 305000, 3, 3, kOrderFilled, 90000000}},
             UnpackOrders, kOrderRecordSize),
    };
}

TEST(DemoProtocol, EveryBodyRoundTrips)
{
    for (const TBodyCase& c : AllBodies()) {
        SCOPED_TRACE(c.Name);
        bool equal = false;
        // Two checks, so that a refused body can be told from one that unpacks to different
        // values.
        EXPECT_TRUE(c.Unpack(c.Body, equal));
        EXPECT_TRUE(equal);
    }
}

TEST(DemoProtocol, ShortAndLongBodiesAreRefusedWithoutReadingPastTheirEnd)
{
    for (const TBodyCase& c : AllBodies()) {
        SCOPED_TRACE(c.Name);
        bool equal = false;
        // Each prefix is a view into the whole body: reading past its end would find valid bytes.
        for (size_t size = 0; size < c.Body.size(); ++size) {
            // A record list cut at a record boundary is a shorter valid list. Of the two
            // positions, the prefixes of zero and one record are therefore skipped and the sizes
            // between them are checked.
            if (c.RecordSize == 0 || size % c.RecordSize != 0) {
                EXPECT_FALSE(c.Unpack(std::string_view(c.Body.data(), size), equal)) << size << " bytes";
            }
        }
        EXPECT_FALSE(c.Unpack(c.Body + '\0', equal)) << "one byte too many";
    }
}

TEST(DemoProtocol, LengthsAndCountsThatPointPastTheEndAreRefused)
{
    std::string news = Pack(TNewsItem{1, 2, 3, "ab", "cd"});
    // The caption would then take bytes 14 to 16, and the text's length would come from bytes 17
    // and 18, a zero and 'c'. That is 0x6300, or 25344 bytes, with one byte left.
    news[12] = 3; // the caption claims one byte more: the text's length is read from the wrong place
    EXPECT_FALSE(UnpackNewsItem(news));
    news = Pack(TNewsItem{1, 2, 3, "ab", "cd"});
    news[16] = char(0xFF); // the text claims 0x00FF bytes
    EXPECT_FALSE(UnpackNewsItem(news));

    std::string update = Pack(TQuoteUpdate{1, {TQuote{}}});
    // The count is the two bytes after the four of the step number. It must match the records
    // exactly, so too many and too few are both tried.
    update[4] = 2; // two records announced, one there
    EXPECT_FALSE(UnpackQuoteUpdate(update));
    update[4] = 0; // none announced, one there
    EXPECT_FALSE(UnpackQuoteUpdate(update));
    std::string snapshot = Pack(TQuoteSnapshot{1, {}});
    // The high byte of the count: 0xFF00 quotes announced and none there.
    snapshot[5] = char(0xFF);
    EXPECT_FALSE(UnpackQuoteSnapshot(snapshot));

    EXPECT_FALSE(UnpackPositions(std::string(kPositionRecordSize + 1, '\0'))); // not whole records
    EXPECT_FALSE(UnpackOrders(std::string(kOrderRecordSize - 1, '\0')));
}

TEST(DemoProtocol, FieldsSitAtTheirOffsetsLittleEndianAndZeroPadded)
{
    // Each byte of the numbers differs, so a swapped order would show. The contract takes 12
    // bytes, six of them padding, and -2 is stored in two's complement as FE FF FF FF.
    const std::string entry = Pack(TOrderEntry{0x01020304, "cu2603", kBuy, -2, 0x0A0B0C0D});
    const std::string expected = std::string("\x04\x03\x02\x01", 4) + "cu2603" + std::string(6, '\0') + "B" +
                                 std::string("\xFE\xFF\xFF\xFF", 4) + std::string("\x0D\x0C\x0B\x0A", 4);
    EXPECT_EQ(entry, expected);

    const std::string login = Pack(TLoginRequest{"T001", std::string(32, 'A')});
    // 16 bytes for the trader and 32 for the digest. A wrong size stops the test here, before the
    // substr calls below depend on it.
    ASSERT_EQ(login.size(), 48u);
    EXPECT_EQ(login.substr(0, 16), std::string("T001") + std::string(12, '\0'));
    EXPECT_EQ(login.substr(16), std::string(32, 'A'));

    const std::string update = Pack(TQuoteUpdate{0x11223344, {TQuote{"x", 1, 2, 3, 4, 5, 6}}});
    ASSERT_EQ(update.size(), 6 + kUpdateRecordSize);
    // The length is given because the literal holds a zero byte, at which a plain conversion to a
    // string would stop.
    EXPECT_EQ(update.substr(0, 6), std::string("\x44\x33\x22\x11\x01\x00", 6));
    EXPECT_EQ(update[6 + 12], 1); // last, after the contract
    // The 12 bytes of the contract and 20 bytes for the five values before the time put it at
    // offset 32 of the record.
    EXPECT_EQ(update[6 + 32], 6); // time, the record's last field

    // Splitting and the length checks rely on these constants, so each is compared with what Pack
    // really writes for one record.
    EXPECT_EQ(Pack(std::vector<TPosition>{TPosition{}}).size(), kPositionRecordSize);
    EXPECT_EQ(Pack(TOrderRecord{}).size(), kOrderRecordSize);
    EXPECT_EQ(Pack(TQuoteSnapshot{0, {TSnapshotQuote{}}}).size(), 6 + kSnapshotRecordSize);
}

TEST(DemoProtocol, TextsThatDoNotFitTheirFieldAreNotPacked)
{
    EXPECT_THROW(Pack(TOrderEntry{1, "a-contract-id", kBuy, 1, 1}), TDemoProtocolError); // 13 bytes in 12
    // A text may fill its field completely, which leaves no room for a closing zero byte.
    EXPECT_NO_THROW(Pack(TOrderEntry{1, "contract-id!", kBuy, 1, 1}));                  // exactly 12
    EXPECT_THROW(Pack(TLoginRequest{std::string(17, 'T'), ""}), TDemoProtocolError);
    // One more than 65535, the largest length that two bytes can state.
    EXPECT_THROW(Pack(TNewsItem{1, 1, 1, "", std::string(65536, 'x')}), TDemoProtocolError);
}

TEST(DemoProtocol, SplitAnswersCarryWholeRecordsFourToAPacket)
{
    const std::string nine(9 * kPositionRecordSize, 'p');
    const auto parts = SplitRecords(nine, kPositionRecordSize);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].size(), 4 * kPositionRecordSize);
    EXPECT_EQ(parts[1].size(), 4 * kPositionRecordSize);
    EXPECT_EQ(parts[2].size(), kPositionRecordSize);
    // Eight records fill two packets exactly, and no empty third one follows.
    EXPECT_EQ(SplitRecords(std::string(8 * kOrderRecordSize, 'o'), kOrderRecordSize).size(), 2u);
    // An empty answer still has one part, so there is a last packet to carry the 'N'.
    EXPECT_EQ(SplitRecords("", kOrderRecordSize), std::vector<std::string>{""});
}

// A zlib stream of stored blocks: the plain bytes as they are, so its size is known exactly.
std::string StoredZlib(const std::string& plain)
{
    // The two zlib header bytes: deflate with a 32 KB window. Read as one number, 0x7801 is 30721,
    // a multiple of 31 as the format requires.
    std::string out = "\x78\x01";
    // A stored block holds at most 65535 bytes. The test for zero gives an empty text its one
    // final block.
    for (size_t at = 0; at < plain.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, plain.size() - at);
        const bool last = at + n >= plain.size();
        out += char(last ? 1 : 0);
        // The length goes low byte first, followed by its complement: 5 bytes give 05 00 FA FF.
        out += char(n & 0xFF);
        out += char(n >> 8);
        out += char(~n & 0xFF);
        out += char((~n >> 8) & 0xFF);
        out.append(plain, at, n);
        if (last) break;
    }
    // The Adler-32 checksum of the plain bytes. Unlike the block lengths, it is written high byte
    // first.
    uint32_t a = 1, b = 0;
    for (unsigned char c : plain) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = b << 16 | a;
    for (int shift = 24; shift >= 0; shift -= 8) out += char(adler >> shift);
    return out;
}

TEST(DemoProtocol, LongBodiesTravelCompressedAndOnlyWholeStreamsUnpack)
{
    // Exactly at the limit a body still travels plain; only a longer one is compressed.
    const std::string small(kCompressAbove, 's');
    TWireBody wire = ToWire(small);
    EXPECT_FALSE(wire.Compressed);
    EXPECT_EQ(wire.Bytes, small);

    // The largest body allowed. Its compressed form in wire is also the source of the damaged
    // streams below.
    const std::string longest(kMaxPlainBody, 'L');
    wire = ToWire(longest);
    ASSERT_TRUE(wire.Compressed);
    EXPECT_LT(wire.Bytes.size(), 1000u);
    EXPECT_EQ(FromWire(wire.Bytes, true), longest);
    EXPECT_EQ(FromWire(wire.Bytes, false), wire.Bytes); // a plain body is taken as it is

    // Without this check, the oversized stream below might be refused for a faulty fixture and not
    // for its size.
    EXPECT_EQ(FromWire(StoredZlib("plain"), true), "plain"); // the fixture is a valid stream
    struct TBad {
        const char* Name;
        std::string Bytes;
    };
    // The truncated stream lacks only the last checksum byte, so its whole text can already be
    // inflated. It is refused only if the end of the stream is checked too.
    const TBad bad[] = {
        {"truncated", wire.Bytes.substr(0, wire.Bytes.size() - 1)},
        {"bytes after the stream", wire.Bytes + "x"},
        {"not zlib", "plain text"},
        {"empty", ""},
        {"one byte more than a body may hold", StoredZlib(std::string(kMaxPlainBody + 1, 'x'))},
    };
    for (const TBad& b : bad) EXPECT_FALSE(FromWire(b.Bytes, true)) << b.Name;
    // The same limit holds for the sender, which throws where the receiver returns nothing.
    EXPECT_THROW(ToWire(std::string(kMaxPlainBody + 1, 'x')), TDemoProtocolError);
}

TEST(DemoProtocol, ReturnCodeTextsAreTheGbkFormOfTheirChineseText)
{
    for (const TReturnCode& c : ReturnCodes()) {
        SCOPED_TRACE(std::string(c.Code));
        // The table holds each text in both encodings, and this keeps the two from drifting apart
        // when a code is added or reworded.
        EXPECT_EQ(c.Gbk, Utf8ToGb18030(c.Utf8));
        EXPECT_EQ(ReturnText(c.Code), c.Gbk);
    }
    EXPECT_EQ(ReturnText(kNoFunds), Utf8ToGb18030("资金不足"));
    // Success has no text.
    EXPECT_EQ(ReturnText(kOk), "");
}

} // namespace
} // namespace tradeshell::test
