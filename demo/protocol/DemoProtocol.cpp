/*
 * Turns message structs into their byte layouts and back, and prepares the bytes for the wire. On
 * the way out a Pack function fills a TWriter field by field and ToWire compresses a long result;
 * on the way in FromWire restores the plain body and an Unpack function reads it through a
 * TReader. The field order is written out separately for each direction and nothing in the bytes
 * names a field, so both sides must change together. Wrong sizes raise TDemoProtocolError when
 * packing and give std::nullopt when unpacking.
 */
#include "DemoProtocol.h"

#include <zlib.h>

#include <algorithm>

namespace tradeshell::demo {
namespace {

class TWriter {
public:
    template <typename T> TWriter& Number(T value)
    {
        // Going through the unsigned type keeps the two's complement bits of a negative value:
        // int32_t -2 becomes 0xFFFFFFFE and goes out as FE FF FF FF.
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (size_t i = 0; i < sizeof(T); ++i) m_bytes += char(uint8_t(bits >> (8 * i)));
        return *this;
    }
    TWriter& Byte(char value)
    {
        m_bytes += value;
        return *this;
    }
    TWriter& Fixed(std::string_view text, size_t width)
    {
        // This check must come before the padding, where width - text.size() would wrap round for
        // a longer text. A text of exactly the width is accepted and gets no zero byte after it.
        if (text.size() > width)
            throw TDemoProtocolError("text of " + std::to_string(text.size()) + " bytes in a field of " +
                                     std::to_string(width));
        m_bytes += text;
        m_bytes.append(width - text.size(), '\0');
        return *this;
    }
    TWriter& Text(std::string_view text)
    {
        if (text.size() > 0xFFFF) throw TDemoProtocolError("text longer than 65535 bytes");
        Number(uint16_t(text.size()));
        m_bytes += text;
        return *this;
    }
    TWriter& Count(size_t count)
    {
        if (count > 0xFFFF) throw TDemoProtocolError("more than 65535 records");
        return Number(uint16_t(count));
    }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// Reads fields in order; once a read would pass the end, every later read yields zero and Done
// answers false.
class TReader {
public:
    explicit TReader(std::string_view body) : m_body(body) {}

    template <typename T> T Number()
    {
        if (!Take(sizeof(T))) return T{};
        std::make_unsigned_t<T> bits = 0;
        // The uint8_t cast stops a signed char such as 0xFE from spreading ones over the higher
        // bytes, and widening before the shift lets the upper bytes of a 64-bit number keep their
        // place.
        for (size_t i = 0; i < sizeof(T); ++i) bits |= std::make_unsigned_t<T>(uint8_t(m_body[m_at - sizeof(T) + i])) << (8 * i);
        return static_cast<T>(bits);
    }
    char Byte() { return Take(1) ? m_body[m_at - 1] : '\0'; }
    std::string Fixed(size_t width)
    {
        if (!Take(width)) return {};
        std::string_view field = m_body.substr(m_at - width, width);
        // A field without a zero byte makes find return npos, and substr then keeps the full
        // width.
        return std::string(field.substr(0, field.find('\0')));
    }
    std::string Text()
    {
        // If the length itself is cut off, Number gives 0, but m_ok is already false and Take(0)
        // fails too.
        const size_t size = Number<uint16_t>();
        if (!Take(size)) return {};
        return std::string(m_body.substr(m_at - size, size));
    }
    // Zero after a failed read, which ends the loop in ReadRecords instead of letting it spin on a
    // reader that no longer advances.
    size_t Left() const { return m_ok ? m_body.size() - m_at : 0; }
    // Everything was there, and nothing more.
    bool Done() const { return m_ok && m_at == m_body.size(); }

private:
    bool Take(size_t size)
    {
        // Comparing with the remaining bytes avoids the overflow that m_at + size could have; the
        // subtraction cannot wrap because m_at never exceeds the body size. m_ok is never set back
        // to true.
        if (!m_ok || m_body.size() - m_at < size) {
            m_ok = false;
            return false;
        }
        m_at += size;
        return true;
    }

    // Just a view: the body must outlive the reader. Fixed and Text return copies, so unpacked
    // structs do not depend on it.
    std::string_view m_body;
    size_t m_at = 0;
    bool m_ok = true;
};

// Last step of the unpackers: they fill their struct without checking single reads, and here a
// short body or left-over bytes turn the whole result into std::nullopt.
template <typename T> std::optional<T> IfDone(const TReader& reader, T value)
{
    if (!reader.Done()) return std::nullopt;
    return value;
}

// Shared by the single record and the orders list, so both have the same layout: 4 + 4 + 12 + 1 +
// 4 + 4 + 4 + 1 + 4 = 38 bytes. That must equal kOrderRecordSize, by which UnpackOrders checks the
// length.
void WriteOrder(TWriter& w, const TOrderRecord& r)
{
    w.Number(r.OrderID).Number(r.ClientOrderID).Fixed(r.Contract, kContractSize).Byte(r.Side).Number(r.Price);
    w.Number(r.Quantity).Number(r.Filled).Byte(r.State).Number(r.Time);
}

TOrderRecord ReadOrder(TReader& r)
{
    TOrderRecord o;
    o.OrderID = r.Number<uint32_t>();
    o.ClientOrderID = r.Number<uint32_t>();
    o.Contract = r.Fixed(kContractSize);
    o.Side = r.Byte();
    o.Price = r.Number<int32_t>();
    o.Quantity = r.Number<uint32_t>();
    o.Filled = r.Number<uint32_t>();
    o.State = r.Byte();
    o.Time = r.Number<uint32_t>();
    return o;
}

void WriteQuoteFigures(TWriter& w, const TQuote& q)
{
    w.Number(q.Last).Number(q.Change).Number(q.Bid).Number(q.Ask).Number(q.Volume).Number(q.Time);
}

void ReadQuoteFigures(TReader& r, TQuote& q)
{
    q.Last = r.Number<int32_t>();
    q.Change = r.Number<int32_t>();
    q.Bid = r.Number<int32_t>();
    q.Ask = r.Number<int32_t>();
    q.Volume = r.Number<uint32_t>();
    q.Time = r.Number<uint32_t>();
}

void WriteClock(TWriter& w, const TClock& c)
{
    w.Number(c.SettlementDate).Number(c.ServerDate).Number(c.ServerTime);
}

TClock ReadClock(TReader& r)
{
    TClock c;
    c.SettlementDate = r.Number<uint32_t>();
    c.ServerDate = r.Number<uint32_t>();
    c.ServerTime = r.Number<uint32_t>();
    return c;
}

// Records without a count: the number follows from the length, which must be a whole multiple.
template <typename T, typename ReadOne>
std::optional<std::vector<T>> ReadRecords(std::string_view joined, size_t recordSize, ReadOne readOne)
{
    // 76 bytes of orders are two records of 38; 80 bytes are refused. An empty body passes and
    // gives an empty list.
    if (joined.size() % recordSize != 0) return std::nullopt;
    std::vector<T> records;
    TReader r(joined);
    while (r.Left() > 0) records.push_back(readOne(r));
    return IfDone(r, std::move(records));
}

// A count, then that many records; the count must match the length exactly.
template <typename T, typename ReadOne>
std::optional<std::vector<T>> ReadCounted(TReader& r, size_t recordSize, ReadOne readOne)
{
    const size_t count = r.Number<uint16_t>();
    // Compared before reserve, so a count that the body does not back cannot claim memory. When
    // the count itself is cut off, both sides are 0 and an empty list comes back; the caller's
    // IfDone then refuses the body.
    if (r.Left() != count * recordSize) return std::nullopt;
    std::vector<T> records;
    records.reserve(count);
    for (size_t i = 0; i < count; ++i) records.push_back(readOne(r));
    return records;
}

} // namespace

const std::vector<TReturnCode>& ReturnCodes()
{
    // Built on first use and kept until the program exits. The views point at string literals, so
    // the text that ReturnText hands out stays valid too.
    static const std::vector<TReturnCode> codes = {
        {kBadLogin, "\xBD\xBB\xD2\xD7\xD4\xB1\xB4\xFA\xC2\xEB\xBB\xF2\xC3\xDC\xC2\xEB\xB4\xED\xCE\xF3", "交易员代码或密码错误"},
        {kNotLoggedIn, "\xC7\xEB\xCF\xC8\xB5\xC7\xC2\xBC", "请先登录"},
        {kMalformed, "\xB1\xA8\xCE\xC4\xB8\xF1\xCA\xBD\xB4\xED\xCE\xF3", "报文格式错误"},
        {kUnsupported, "\xB2\xBB\xD6\xA7\xB3\xD6\xB5\xC4\xC7\xEB\xC7\xF3", "不支持的请求"},
        {kUnknownContract, "\xBA\xCF\xD4\xBC\xB2\xBB\xB4\xE6\xD4\xDA", "合约不存在"},
        {kBadQuantity, "\xCE\xAF\xCD\xD0\xCA\xFD\xC1\xBF\xCE\xDE\xD0\xA7", "委托数量无效"},
        {kPriceOutsideBand, "\xCE\xAF\xCD\xD0\xBC\xDB\xB8\xF1\xB3\xAC\xB3\xF6\xD5\xC7\xB5\xF8\xCD\xA3\xB0\xE5",
         "委托价格超出涨跌停板"},
        {kNoFunds, "\xD7\xCA\xBD\xF0\xB2\xBB\xD7\xE3", "资金不足"},
        {kBadSide, "\xC2\xF2\xC2\xF4\xB7\xBD\xCF\xF2\xCE\xDE\xD0\xA7", "买卖方向无效"},
    };
    return codes;
}

std::string_view ReturnText(std::string_view code)
{
    for (const TReturnCode& c : ReturnCodes())
        if (c.Code == code) return c.Gbk;
    return {};
}

std::string Pack(const TLoginRequest& b)
{
    return TWriter().Fixed(b.TraderID, kTraderIDSize).Fixed(b.PasswordDigest, kDigestSize).Take();
}

std::string Pack(const TLoginAnswer& b)
{
    TWriter w;
    w.Fixed(b.TraderName, kTraderNameSize).Fixed(b.FirmID, kFirmIDSize).Fixed(b.FirmName, kFirmNameSize);
    WriteClock(w, b.Clock);
    return w.Take();
}

std::string Pack(const TClock& b)
{
    TWriter w;
    WriteClock(w, b);
    return w.Take();
}

std::string Pack(const TOrderEntry& b)
{
    return TWriter()
        .Number(b.ClientOrderID)
        .Fixed(b.Contract, kContractSize)
        .Byte(b.Side)
        .Number(b.Price)
        .Number(b.Quantity)
        .Take();
}

std::string Pack(const TOrderAccepted& b) { return TWriter().Number(b.ClientOrderID).Number(b.OrderID).Take(); }

std::string Pack(const TOrderRecord& b)
{
    TWriter w;
    WriteOrder(w, b);
    return w.Take();
}

std::string Pack(const TFill& b)
{
    return TWriter()
        .Number(b.FillID)
        .Number(b.OrderID)
        .Fixed(b.Contract, kContractSize)
        .Byte(b.Side)
        .Number(b.Price)
        .Number(b.Quantity)
        .Number(b.Time)
        .Take();
}

std::string Pack(const TNewsItem& b)
{
    // Each text may have up to 65535 bytes by its own length word, but the numbers and lengths
    // take 16 bytes and ToWire limits the whole body, so caption and text together can have 65519
    // bytes at most.
    return TWriter().Number(b.NewsID).Number(b.Date).Number(b.Time).Text(b.Caption).Text(b.Text).Take();
}

std::string Pack(const TQuoteSnapshot& b)
{
    TWriter w;
    // Count would allow 65535 quotes, but ToWire's limit comes first: 6 bytes plus 56 for each
    // quote leaves room for 1170.
    w.Number(b.Tick).Count(b.Quotes.size());
    for (const TSnapshotQuote& q : b.Quotes) {
        w.Fixed(q.Quote.Contract, kContractSize).Fixed(q.Name, kContractNameSize).Number(q.PreClose);
        WriteQuoteFigures(w, q.Quote);
    }
    return w.Take();
}

std::string Pack(const TQuoteUpdate& b)
{
    TWriter w;
    w.Number(b.Tick).Count(b.Quotes.size());
    for (const TQuote& q : b.Quotes) {
        w.Fixed(q.Contract, kContractSize);
        WriteQuoteFigures(w, q);
    }
    return w.Take();
}

std::string Pack(const TMarketStatus& b)
{
    return TWriter().Byte(b.Session).Number(b.ServerDate).Number(b.ServerTime).Number(b.Tick).Take();
}

std::string Pack(const std::vector<TPosition>& records)
{
    // No count is written, so the parts cut by SplitRecords can be joined again by plain
    // concatenation. One record takes 12 + 1 + 4 + 4 + 4 + 8 = 33 bytes, which is
    // kPositionRecordSize.
    TWriter w;
    for (const TPosition& p : records) {
        w.Fixed(p.Contract, kContractSize).Byte(p.Side).Number(p.Quantity).Number(p.AveragePrice);
        w.Number(p.LastPrice).Number(p.FloatingProfit);
    }
    return w.Take();
}

std::string Pack(const std::vector<TOrderRecord>& records)
{
    TWriter w;
    for (const TOrderRecord& r : records) WriteOrder(w, r);
    return w.Take();
}

std::optional<TLoginRequest> UnpackLoginRequest(std::string_view body)
{
    TReader r(body);
    TLoginRequest b;
    b.TraderID = r.Fixed(kTraderIDSize);
    b.PasswordDigest = r.Fixed(kDigestSize);
    return IfDone(r, std::move(b));
}

std::optional<TLoginAnswer> UnpackLoginAnswer(std::string_view body)
{
    TReader r(body);
    TLoginAnswer b;
    b.TraderName = r.Fixed(kTraderNameSize);
    b.FirmID = r.Fixed(kFirmIDSize);
    b.FirmName = r.Fixed(kFirmNameSize);
    b.Clock = ReadClock(r);
    return IfDone(r, std::move(b));
}

std::optional<TClock> UnpackClock(std::string_view body)
{
    TReader r(body);
    TClock b = ReadClock(r);
    return IfDone(r, b);
}

std::optional<TOrderEntry> UnpackOrderEntry(std::string_view body)
{
    TReader r(body);
    TOrderEntry b;
    b.ClientOrderID = r.Number<uint32_t>();
    b.Contract = r.Fixed(kContractSize);
    b.Side = r.Byte();
    b.Price = r.Number<int32_t>();
    b.Quantity = r.Number<uint32_t>();
    return IfDone(r, std::move(b));
}

std::optional<TOrderAccepted> UnpackOrderAccepted(std::string_view body)
{
    TReader r(body);
    TOrderAccepted b;
    b.ClientOrderID = r.Number<uint32_t>();
    b.OrderID = r.Number<uint32_t>();
    return IfDone(r, b);
}

std::optional<TOrderRecord> UnpackOrderRecord(std::string_view body)
{
    TReader r(body);
    TOrderRecord b = ReadOrder(r);
    return IfDone(r, std::move(b));
}

std::optional<TFill> UnpackFill(std::string_view body)
{
    TReader r(body);
    TFill b;
    b.FillID = r.Number<uint32_t>();
    b.OrderID = r.Number<uint32_t>();
    b.Contract = r.Fixed(kContractSize);
    b.Side = r.Byte();
    b.Price = r.Number<int32_t>();
    b.Quantity = r.Number<uint32_t>();
    b.Time = r.Number<uint32_t>();
    return IfDone(r, std::move(b));
}

std::optional<TNewsItem> UnpackNewsItem(std::string_view body)
{
    TReader r(body);
    TNewsItem b;
    b.NewsID = r.Number<uint32_t>();
    b.Date = r.Number<uint32_t>();
    b.Time = r.Number<uint32_t>();
    // A caption length that points past the end makes this read fail and the next one too, so the
    // item is refused as a whole.
    b.Caption = r.Text();
    b.Text = r.Text();
    return IfDone(r, std::move(b));
}

std::optional<TQuoteSnapshot> UnpackQuoteSnapshot(std::string_view body)
{
    TReader r(body);
    TQuoteSnapshot b;
    b.Tick = r.Number<uint32_t>();
    auto quotes = ReadCounted<TSnapshotQuote>(r, kSnapshotRecordSize, [](TReader& in) {
        TSnapshotQuote q;
        q.Quote.Contract = in.Fixed(kContractSize);
        q.Name = in.Fixed(kContractNameSize);
        q.PreClose = in.Number<int32_t>();
        ReadQuoteFigures(in, q.Quote);
        return q;
    });
    if (!quotes) return std::nullopt;
    b.Quotes = std::move(*quotes);
    return IfDone(r, std::move(b));
}

std::optional<TQuoteUpdate> UnpackQuoteUpdate(std::string_view body)
{
    TReader r(body);
    TQuoteUpdate b;
    b.Tick = r.Number<uint32_t>();
    auto quotes = ReadCounted<TQuote>(r, kUpdateRecordSize, [](TReader& in) {
        TQuote q;
        q.Contract = in.Fixed(kContractSize);
        ReadQuoteFigures(in, q);
        return q;
    });
    if (!quotes) return std::nullopt;
    b.Quotes = std::move(*quotes);
    return IfDone(r, std::move(b));
}

std::optional<TMarketStatus> UnpackMarketStatus(std::string_view body)
{
    TReader r(body);
    TMarketStatus b;
    b.Session = r.Byte();
    b.ServerDate = r.Number<uint32_t>();
    b.ServerTime = r.Number<uint32_t>();
    b.Tick = r.Number<uint32_t>();
    return IfDone(r, b);
}

std::optional<std::vector<TPosition>> UnpackPositions(std::string_view joined)
{
    return ReadRecords<TPosition>(joined, kPositionRecordSize, [](TReader& r) {
        TPosition p;
        p.Contract = r.Fixed(kContractSize);
        p.Side = r.Byte();
        p.Quantity = r.Number<uint32_t>();
        p.AveragePrice = r.Number<int32_t>();
        p.LastPrice = r.Number<int32_t>();
        p.FloatingProfit = r.Number<int64_t>();
        return p;
    });
}

std::optional<std::vector<TOrderRecord>> UnpackOrders(std::string_view joined)
{
    return ReadRecords<TOrderRecord>(joined, kOrderRecordSize, ReadOrder);
}

std::vector<std::string> SplitRecords(std::string_view records, size_t recordSize)
{
    // Cutting at multiples of the record size keeps records whole. Ten orders are 380 bytes and a
    // part holds 4 * 38 = 152, giving parts of 152, 152 and 76 bytes; substr shortens the last.
    // recordSize must not be 0, as the loop advances by it.
    const size_t partSize = recordSize * kRecordsPerPart;
    std::vector<std::string> parts;
    for (size_t at = 0; at < records.size(); at += partSize) parts.emplace_back(records.substr(at, partSize));
    // The loop does not run for an empty list, yet the answer still needs a packet; UnpackOrders
    // and UnpackPositions read its empty body as an empty list.
    if (parts.empty()) parts.emplace_back();
    return parts;
}

TWireBody ToWire(std::string plain)
{
    if (plain.size() > kMaxPlainBody) throw TDemoProtocolError("a body above 65535 bytes");
    // 512 bytes still go out plain, 513 are compressed. The flag has to travel with the bytes,
    // since FromWire does not detect compression by itself.
    if (plain.size() <= kCompressAbove) return {std::move(plain), false};
    // compressBound gives the worst case, so the buffer is large enough even for data that does
    // not shrink. compress2 then replaces size with the length used, and resize cuts off the rest.
    uLongf size = compressBound(uLong(plain.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                  uLong(plain.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw TDemoProtocolError("zlib could not compress a body"); // only when out of memory
    packed.resize(size);
    return {std::move(packed), true};
}

std::optional<std::string> FromWire(std::string_view bytes, bool compressed)
{
    if (!compressed) return std::string(bytes);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    // One byte more than allowed: producing it shows that the body is too large.
    std::string plain(kMaxPlainBody + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(plain.data());
    stream.avail_out = uInt(plain.size());
    // All input and the full output buffer are offered at once, so this one call must reach
    // Z_STREAM_END. A truncated or damaged stream ends otherwise, and bytes after the stream leave
    // avail_in above 0.
    const int result = inflate(&stream, Z_FINISH);
    const size_t produced = stream.total_out;
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    // A stream of exactly 65536 bytes can fill the buffer and still end properly, so the size
    // needs its own check.
    if (!whole || produced > kMaxPlainBody) return std::nullopt;
    plain.resize(produced);
    return plain;
}

} // namespace tradeshell::demo
