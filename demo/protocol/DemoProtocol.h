// The demo protocol: the bodies the demo trade and market servers exchange with the sample modules
// (docs/DEMO.md gives every byte). Packing and unpacking only; the packet headers are the links'.
// Standard library and zlib, nothing else, so that the simulator and modules can share it.
//
// Numbers are little-endian. Texts are GBK bytes: fixed fields padded with zero bytes, longer
// texts with a 16-bit length in front. Unpacking refuses (std::nullopt) any body that is too short,
// too long or whose lengths point past its end; it never reads outside the body it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tradeshell::demo {

// Trade link. An answer has the id of its request, so a waiting sender receives it.
inline constexpr uint16_t kLogin = 0x1001;
inline constexpr uint16_t kKeepAlive = 0x1002;
inline constexpr uint16_t kClock = 0x1003;
inline constexpr uint16_t kOrderEntry = 0x1101;
inline constexpr uint16_t kPositions = 0x1102;
inline constexpr uint16_t kOrders = 0x1103;
inline constexpr uint16_t kOrderNotice = 0x1201; // pushed
inline constexpr uint16_t kFillNotice = 0x1202;  // pushed
inline constexpr uint16_t kNewsItem = 0x1301;    // pushed

// Market link.
inline constexpr uint16_t kQuoteSnapshot = 0x2001;
inline constexpr uint16_t kQuoteUpdate = 0x2002; // pushed
inline constexpr uint16_t kMarketKeepAlive = 0x2003;
inline constexpr uint16_t kMarketStatus = 0xF201; // pushed; above the escape, so it always travels escaped

// The market header's escape: ids from this one up go out as 0xF105 with the real id in the word at
// offset 6.
inline constexpr uint16_t kMarketEscape = 0xF105;
inline bool TravelsEscaped(uint16_t protocolID) { return protocolID >= kMarketEscape; }

// Return codes (the header's five digits). A failed answer's body is the GBK text alone, which the
// link shows as its status text.
inline constexpr std::string_view kOk = "00000";
inline constexpr std::string_view kMarketFailure = "00001"; // the only failure the market header carries
inline constexpr std::string_view kBadLogin = "10001";
inline constexpr std::string_view kNotLoggedIn = "10002";
inline constexpr std::string_view kMalformed = "10003";
inline constexpr std::string_view kUnsupported = "10004";
inline constexpr std::string_view kUnknownContract = "20001";
inline constexpr std::string_view kBadQuantity = "20002";
inline constexpr std::string_view kPriceOutsideBand = "20003";
inline constexpr std::string_view kNoFunds = "20004";
inline constexpr std::string_view kBadSide = "20005";

struct TReturnCode {
    std::string_view Code;
    std::string_view Gbk;  // the text on the wire
    std::string_view Utf8; // the same text, for logs and documentation
};
// Every failure code above but 00001 with its text.
const std::vector<TReturnCode>& ReturnCodes();
// The GBK text of a code; empty for "00000" and for a code not in the table.
std::string_view ReturnText(std::string_view code);

// Field widths and record sizes.
inline constexpr size_t kTraderIDSize = 16;
inline constexpr size_t kDigestSize = 32;
inline constexpr size_t kTraderNameSize = 32;
inline constexpr size_t kFirmIDSize = 16;
inline constexpr size_t kFirmNameSize = 64;
inline constexpr size_t kContractSize = 12;
inline constexpr size_t kContractNameSize = 16;
inline constexpr size_t kPositionRecordSize = 33;
inline constexpr size_t kOrderRecordSize = 38;
inline constexpr size_t kSnapshotRecordSize = 56;
inline constexpr size_t kUpdateRecordSize = 36;
// A split answer (positions, orders list) carries at most this many records per packet.
inline constexpr size_t kRecordsPerPart = 4;

// Bodies longer than this are sent compressed, except the parts of a split answer.
inline constexpr size_t kCompressAbove = 512;
// Largest body before compression and after decompression.
inline constexpr size_t kMaxPlainBody = 65535;

// A text that does not fit its field, or a list too long for its count.
class TDemoProtocolError : public std::length_error {
public:
    using std::length_error::length_error;
};

// Order sides and states (one ASCII byte each).
inline constexpr char kBuy = 'B';
inline constexpr char kSell = 'S';
inline constexpr char kOrderOpen = 'O';          // accepted, nothing filled yet
inline constexpr char kOrderPartlyFilled = 'P';
inline constexpr char kOrderFilled = 'F';

// Prices are hundredths of a yuan; dates YYYYMMDD; times HHMMSSmmm.
struct TLoginRequest {
    std::string TraderID;
    std::string PasswordDigest; // 32 uppercase hexadecimal digits: MD5 of the GBK password
    bool operator==(const TLoginRequest&) const = default;
};

struct TClock {
    uint32_t SettlementDate = 0;
    uint32_t ServerDate = 0;
    uint32_t ServerTime = 0;
    bool operator==(const TClock&) const = default;
};

struct TLoginAnswer {
    std::string TraderName;
    std::string FirmID;
    std::string FirmName;
    TClock Clock;
    bool operator==(const TLoginAnswer&) const = default;
};

struct TOrderEntry {
    uint32_t ClientOrderID = 0;
    std::string Contract;
    char Side = kBuy;
    int32_t Price = 0;
    uint32_t Quantity = 0;
    bool operator==(const TOrderEntry&) const = default;
};

struct TOrderAccepted {
    uint32_t ClientOrderID = 0;
    uint32_t OrderID = 0;
    bool operator==(const TOrderAccepted&) const = default;
};

struct TOrderRecord {
    uint32_t OrderID = 0;
    uint32_t ClientOrderID = 0;
    std::string Contract;
    char Side = kBuy;
    int32_t Price = 0;
    uint32_t Quantity = 0;
    uint32_t Filled = 0;
    char State = kOrderOpen;
    uint32_t Time = 0; // of the entry
    bool operator==(const TOrderRecord&) const = default;
};

struct TFill {
    uint32_t FillID = 0;
    uint32_t OrderID = 0;
    std::string Contract;
    char Side = kBuy;
    int32_t Price = 0;
    uint32_t Quantity = 0;
    uint32_t Time = 0;
    bool operator==(const TFill&) const = default;
};

struct TPosition {
    std::string Contract;
    char Side = kBuy; // kBuy long, kSell short
    uint32_t Quantity = 0;
    int32_t AveragePrice = 0;
    int32_t LastPrice = 0;
    int64_t FloatingProfit = 0; // hundredths of a yuan
    bool operator==(const TPosition&) const = default;
};

struct TNewsItem {
    uint32_t NewsID = 0;
    uint32_t Date = 0;
    uint32_t Time = 0;
    std::string Caption;
    std::string Text;
    bool operator==(const TNewsItem&) const = default;
};

struct TQuote {
    std::string Contract;
    int32_t Last = 0;
    int32_t Change = 0; // against the previous close
    int32_t Bid = 0;
    int32_t Ask = 0;
    uint32_t Volume = 0; // lots traded today
    uint32_t Time = 0;
    bool operator==(const TQuote&) const = default;
};

struct TSnapshotQuote {
    TQuote Quote;
    std::string Name;
    int32_t PreClose = 0;
    bool operator==(const TSnapshotQuote&) const = default;
};

// Tick: the market's step count, the same for the same seed; updates of one step share it.
struct TQuoteSnapshot {
    uint32_t Tick = 0;
    std::vector<TSnapshotQuote> Quotes;
    bool operator==(const TQuoteSnapshot&) const = default;
};

struct TQuoteUpdate {
    uint32_t Tick = 0;
    std::vector<TQuote> Quotes;
    bool operator==(const TQuoteUpdate&) const = default;
};

struct TMarketStatus {
    char Session = 'O'; // 'O' open
    uint32_t ServerDate = 0;
    uint32_t ServerTime = 0;
    uint32_t Tick = 0;
    bool operator==(const TMarketStatus&) const = default;
};

// Packing throws TDemoProtocolError when a text does not fit its field.
std::string Pack(const TLoginRequest& body);
std::string Pack(const TLoginAnswer& body);
std::string Pack(const TClock& body);
std::string Pack(const TOrderEntry& body);
std::string Pack(const TOrderAccepted& body);
std::string Pack(const TOrderRecord& body);
std::string Pack(const TFill& body);
std::string Pack(const TNewsItem& body);
std::string Pack(const TQuoteSnapshot& body);
std::string Pack(const TQuoteUpdate& body);
std::string Pack(const TMarketStatus& body);
// Split answers: the records one after another, without a count (the link joins the parts).
std::string Pack(const std::vector<TPosition>& records);
std::string Pack(const std::vector<TOrderRecord>& records);

std::optional<TLoginRequest> UnpackLoginRequest(std::string_view body);
std::optional<TLoginAnswer> UnpackLoginAnswer(std::string_view body);
std::optional<TClock> UnpackClock(std::string_view body);
std::optional<TOrderEntry> UnpackOrderEntry(std::string_view body);
std::optional<TOrderAccepted> UnpackOrderAccepted(std::string_view body);
std::optional<TOrderRecord> UnpackOrderRecord(std::string_view body);
std::optional<TFill> UnpackFill(std::string_view body);
std::optional<TNewsItem> UnpackNewsItem(std::string_view body);
std::optional<TQuoteSnapshot> UnpackQuoteSnapshot(std::string_view body);
std::optional<TQuoteUpdate> UnpackQuoteUpdate(std::string_view body);
std::optional<TMarketStatus> UnpackMarketStatus(std::string_view body);
// The joined body of a split answer; its length must be a whole number of records.
std::optional<std::vector<TPosition>> UnpackPositions(std::string_view joined);
std::optional<std::vector<TOrderRecord>> UnpackOrders(std::string_view joined);

// The bodies of the packets of a split answer: kRecordsPerPart records each, the last one shorter;
// one empty body when there are no records.
std::vector<std::string> SplitRecords(std::string_view records, size_t recordSize);

// A body as it goes on the wire: compressed when its plain form is longer than kCompressAbove.
struct TWireBody {
    std::string Bytes;
    bool Compressed = false;
};
// Throws TDemoProtocolError for a body above kMaxPlainBody.
TWireBody ToWire(std::string plain);
// The plain body of a received one; std::nullopt for a compressed body that is not one whole zlib
// stream of at most kMaxPlainBody bytes.
std::optional<std::string> FromWire(std::string_view bytes, bool compressed);

} // namespace tradeshell::demo
