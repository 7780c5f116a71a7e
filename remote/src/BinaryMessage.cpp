/*
 * Turns a remote call into one length-prefixed byte stream and parses the server's bytes back into
 * typed parameters. A state field guards the order of calls: InitializeRequest opens writing, the
 * Write methods append encoded parameters, Finalize puts the header before them, LoadAnswer
 * decodes the whole answer, and the Read methods walk through it with a cursor. Both directions
 * use the tags of WireFormat.h, so writer and reader must change together. Records and arrays are
 * also checked against the type registry. FreeStream returns the message to its empty state from
 * any point.
 */
#include "tradeshell/remote/BinaryMessage.h"

#include "WireFormat.h"

#include "tradeshell/remote/ComplexTypeRegistry.h"
#include "tradeshell/remote/RemoteErrors.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>

namespace tradeshell::remote {

// The destructor is the interface's only virtual function with a body, so defining it here gives
// the class's vtable a single home.
IROMessage::~IROMessage() = default;

namespace {

using wire::TWireReader;
using wire::TWireWriter;

// Name and kind must both match, so a name registered as an array does not pass for a record. The
// registry is asked at each record or array call, which means unregistering a type takes effect at
// once.
void RequireType(std::string_view typeName, ERemoteTypeKind kind)
{
    if (!ComplexTypes().IsRegistered(typeName, kind))
        throw ERemoteError("Unknown remote type \"" + std::string(typeName) + "\"");
}

// Works on ASCII letters only and ignores the locale, so the field order cannot vary between
// machines; bytes outside A to Z pass unchanged.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Alphabetical regardless of letter case; names that differ only in case keep a fixed order.
bool NameBefore(std::string_view a, std::string_view b)
{
    auto lower = [](char x, char y) { return AsciiLower(x) < AsciiLower(y); };
    // Both directions are tried without case; if neither name comes first, the raw bytes decide.
    // For "ab" and "AB" both tests fail, and "AB" goes first because 'A' (65) is below 'a' (97).
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lower)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lower)) return false;
    return a < b;
}

// Writes a kind byte, then the value in the form ReadVariantValue expects for that kind. Null is
// the kind byte alone. A new alternative in TRemoteVariant needs a branch here before the final
// else, which takes whatever is left to be TBinary.
void WriteVariantValue(TWireWriter& w, const TRemoteVariant& value)
{
    if (std::holds_alternative<std::monostate>(value)) {
        w.U8(wire::kVarNull);
    } else if (const bool* b = std::get_if<bool>(&value)) {
        w.U8(wire::kVarBoolean);
        w.U8(*b ? 1 : 0);
    } else if (const int32_t* i32 = std::get_if<int32_t>(&value)) {
        w.U8(wire::kVarInt32);
        // The cast keeps the bit pattern, so -1 travels as 0xFFFFFFFF and the cast back on reading
        // restores it.
        w.U32(uint32_t(*i32));
    } else if (const int64_t* i64 = std::get_if<int64_t>(&value)) {
        w.U8(wire::kVarInt64);
        w.U64(uint64_t(*i64));
    } else if (const double* d = std::get_if<double>(&value)) {
        w.U8(wire::kVarDouble);
        w.F64(*d);
    } else if (const std::string* s = std::get_if<std::string>(&value)) {
        w.U8(wire::kVarString);
        w.Bytes(*s);
    } else {
        const TBinary& bytes = std::get<TBinary>(value);
        w.U8(wire::kVarBinary);
        w.Bytes(bytes.data(), bytes.size());
    }
}

TBinary ToBinary(std::string_view bytes) { return TBinary(bytes.begin(), bytes.end()); }

// The index counts from zero and serves only the error text, which shows it plus one. Any nonzero
// byte reads as true, although the writer produces just 0 or 1.
TRemoteVariant ReadVariantValue(TWireReader& r, size_t index)
{
    uint8_t tag = r.U8();
    switch (tag) {
    case wire::kVarNull: return std::monostate{};
    case wire::kVarBoolean: return r.U8() != 0;
    case wire::kVarInt32: return int32_t(r.U32());
    case wire::kVarInt64: return int64_t(r.U64());
    case wire::kVarDouble: return r.F64();
    case wire::kVarString: return std::string(r.Bytes());
    case wire::kVarBinary: return ToBinary(r.Bytes());
    }
    char text[120];
    std::snprintf(text, sizeof text, "Remote answer parameter %zu holds a variant of the unknown kind %u", index + 1,
                  unsigned(tag));
    throw ERemoteFormat(text);
}

// Called once everything expected has been read: bytes left over mean that the lengths or counts
// were understood differently by the two sides, so the answer is refused.
void ExpectEnd(const TWireReader& r)
{
    if (r.Left() == 0) return;
    char text[120];
    std::snprintf(text, sizeof text, "Remote answer has %zu stray bytes after its end at offset %zu", r.Left(),
                  r.Offset());
    throw ERemoteFormat(text);
}

} // namespace

TBinaryMessage::TBinaryMessage() = default;
TBinaryMessage::~TBinaryMessage() = default;

void TBinaryMessage::InitializeRequest(IRemoteChannel& channel, std::string_view libraryName,
                                       std::string_view serviceName, std::string_view methodName)
{
    // Cleaning comes first because FreeStream clears the call's names and sets the state to Empty;
    // run after the assignments below, it would undo them.
    RemoveChannelAttributes();
    FreeStream();
    // Only a bare pointer is kept, so the channel has to outlive the call; RemoveChannelAttributes
    // drops it.
    m_channel = &channel;
    m_library = libraryName;
    m_service = serviceName;
    m_method = methodName;
    m_state = EState::Writing;
}

// A parameter is built apart and appended whole, so that a failed write leaves the request as it was.
std::string TBinaryMessage::BeginParam(std::string_view name, uint8_t tag) const
{
    // Each Write method passes through here, which makes this the one place that refuses
    // parameters before InitializeRequest or after Finalize.
    if (m_state != EState::Writing)
        throw ERemoteError("Remote parameter \"" + std::string(name) + "\" written outside a request");
    std::string param;
    TWireWriter w(param);
    w.Bytes(name);
    w.U8(tag);
    return param;
}

void TBinaryMessage::CommitParam(const std::string& param)
{
    // The count goes up only after the bytes are in place, so the number Finalize writes matches
    // the parameters that follow it.
    m_params += param;
    ++m_paramCount;
}

void TBinaryMessage::WriteString(std::string_view name, std::string_view value)
{
    std::string param = BeginParam(name, wire::kString);
    TWireWriter(param).Bytes(value);
    CommitParam(param);
}

void TBinaryMessage::WriteInt32(std::string_view name, int32_t value)
{
    std::string param = BeginParam(name, wire::kInt32);
    TWireWriter(param).U32(uint32_t(value));
    CommitParam(param);
}

void TBinaryMessage::WriteBoolean(std::string_view name, bool value)
{
    std::string param = BeginParam(name, wire::kBoolean);
    TWireWriter(param).U8(value ? 1 : 0);
    CommitParam(param);
}

void TBinaryMessage::WriteBinary(std::string_view name, const TBinary& value)
{
    std::string param = BeginParam(name, wire::kBinary);
    TWireWriter(param).Bytes(value.data(), value.size());
    CommitParam(param);
}

void TBinaryMessage::WriteVariant(std::string_view name, const TRemoteVariant& value)
{
    std::string param = BeginParam(name, wire::kVariant);
    TWireWriter w(param);
    WriteVariantValue(w, value);
    CommitParam(param);
}

void TBinaryMessage::WriteRecord(std::string_view name, const TRemoteRecord& value)
{
    RequireType(value.TypeName(), ERemoteTypeKind::Record);
    // Sorts indices rather than fields, so the record stays untouched. Fields named aUserID and
    // aFirmID, in that order, give {0, 1} when strict and {1, 0} otherwise.
    std::vector<size_t> order(value.FieldCount());
    std::iota(order.begin(), order.end(), size_t(0));
    if (!m_strictOrder)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return NameBefore(value.FieldName(a), value.FieldName(b)); });
    std::string param = BeginParam(name, wire::kRecord);
    TWireWriter w(param);
    w.Bytes(value.TypeName());
    w.U32(uint32_t(order.size()));
    for (size_t i : order) {
        w.Bytes(value.FieldName(i));
        w.Bytes(value.Field(i));
    }
    CommitParam(param);
}

void TBinaryMessage::WriteArray(std::string_view name, const TStringArray& value)
{
    RequireType(value.TypeName(), ERemoteTypeKind::Array);
    // The count is written as 32 bits; a larger size would be cut by the cast below and no longer
    // match the items that follow.
    if (value.Items.size() > UINT32_MAX) throw ERemoteError("A remote array holds more than 2^32 items");
    std::string param = BeginParam(name, wire::kArray);
    TWireWriter w(param);
    w.Bytes(value.TypeName());
    w.U32(uint32_t(value.Items.size()));
    for (const std::string& item : value.Items) w.Bytes(item);
    CommitParam(param);
}

void TBinaryMessage::Finalize()
{
    if (m_state != EState::Writing) throw ERemoteError("Remote message finalised without a request");
    std::string stream;
    // The fixed part takes 24 bytes: 4 of magic, 4 single bytes, three 4-byte length prefixes and
    // a 4-byte count. Reserving 32 thus covers the stream without regrowth.
    stream.reserve(32 + m_library.size() + m_service.size() + m_method.size() + m_params.size());
    TWireWriter w(stream);
    stream += wire::kMagic;
    w.U8(wire::kVersion);
    w.U8(wire::kRequest);
    // This flag tells how WriteRecord ordered the fields, so the setting must stay the same from
    // the first record written up to this point.
    w.U8(m_strictOrder ? wire::kFlagStrictOrder : 0);
    w.U8(0);
    w.Bytes(m_library);
    w.Bytes(m_service);
    w.Bytes(m_method);
    w.U32(m_paramCount);
    stream += m_params;
    m_stream = std::move(stream);
    // Swapping with an empty string gives the buffer back, where clear() could keep its capacity.
    // The parameters now live in m_stream alone.
    std::string().swap(m_params);
    m_state = EState::Finalized;
}

// The view points into m_stream and ends with the next LoadAnswer or FreeStream. After LoadAnswer
// it shows the answer's bytes, no longer the request.
std::string_view TBinaryMessage::Stream() const
{
    if (m_state != EState::Finalized && m_state != EState::Answered)
        throw ERemoteError("Remote message holds no finalised request");
    return m_stream;
}

// Decodes into locals and stores them only at the end, so a fault or a malformed answer leaves the
// state at Finalized with the request still in m_stream.
void TBinaryMessage::LoadAnswer(std::string bytes)
{
    if (m_state != EState::Finalized) throw ERemoteError("Remote answer loaded without a request sent");

    TWireReader r(bytes);
    r.Raw(wire::kMagic, "the answer does not start with \"TSRM\"");
    if (uint8_t version = r.U8(); version != wire::kVersion) {
        char text[80];
        std::snprintf(text, sizeof text, "Remote answer has the unsupported version %u", unsigned(version));
        throw ERemoteFormat(text);
    }
    uint8_t kind = r.U8();
    r.U8(); // flags: none is defined for answers
    r.U8(); // reserved
    std::string_view library = r.Bytes();
    std::string_view service = r.Bytes();
    std::string_view method = r.Bytes();

    // Faults are handled before the names are compared, so the server's error reaches the caller
    // even when its header names another call.
    if (kind == wire::kFault) {
        std::string className(r.Bytes());
        std::string text(r.Bytes());
        ExpectEnd(r);
        throw ERemoteFault(className, text);
    }
    if (kind != wire::kAnswer) {
        char text[80];
        std::snprintf(text, sizeof text, "Remote message of kind %u where an answer was expected", unsigned(kind));
        throw ERemoteFormat(text);
    }
    // Library, service and method must all equal those of the request, which keeps an answer meant
    // for a different method from being read as this one's.
    if (library != m_library || service != m_service || method != m_method)
        throw ERemoteFormat("Remote answer belongs to another call than " + m_library + "." + m_service + "." +
                            m_method);

    // The smallest parameter is an empty name (4), a tag (1) and a Boolean (1).
    uint32_t count = r.Count(6);
    std::vector<TAnswerParam> params(count);
    for (size_t i = 0; i < count; ++i) {
        TAnswerParam& p = params[i];
        p.Name = r.Bytes();
        p.Tag = r.U8();
        switch (p.Tag) {
        case wire::kString: p.Value = std::string(r.Bytes()); break;
        case wire::kInt32: p.Value = int32_t(r.U32()); break;
        case wire::kBoolean: p.Value = r.U8() != 0; break;
        case wire::kBinary: p.Value = ToBinary(r.Bytes()); break;
        case wire::kVariant: p.Value = ReadVariantValue(r, i); break;
        case wire::kRecord: {
            p.TypeName = r.Bytes();
            // The smallest field is two empty strings, 4 + 4 = 8 bytes; for an array item below it
            // is one, hence 4.
            uint32_t fields = r.Count(8);
            p.Fields.reserve(fields);
            for (uint32_t f = 0; f < fields; ++f) {
                std::string fieldName(r.Bytes());
                p.Fields.emplace_back(std::move(fieldName), std::string(r.Bytes()));
            }
            break;
        }
        case wire::kArray: {
            p.TypeName = r.Bytes();
            uint32_t items = r.Count(4);
            p.Items.reserve(items);
            for (uint32_t k = 0; k < items; ++k) p.Items.emplace_back(r.Bytes());
            break;
        }
        default: {
            char text[100];
            std::snprintf(text, sizeof text, "Remote answer parameter %zu has the unknown type tag %u", i + 1,
                          unsigned(p.Tag));
            throw ERemoteFormat(text);
        }
        }
    }
    ExpectEnd(r);

    m_answer = std::move(params);
    m_nextAnswer = 0;
    // The string_views taken above point into bytes, so the move has to come after their last use.
    // What the parameters keep are copies.
    m_stream = std::move(bytes);
    m_state = EState::Answered;
}

// Checks the next parameter without moving the cursor; the Read methods advance it once the value
// is stored, so a failed read can be repeated. The reference points into m_answer and lasts until
// FreeStream or another answer replaces it.
const TBinaryMessage::TAnswerParam& TBinaryMessage::PeekParam(std::string_view name, uint8_t tag) const
{
    if (m_state != EState::Answered)
        throw ERemoteError("Remote parameter \"" + std::string(name) + "\" read without an answer");
    if (m_nextAnswer >= m_answer.size())
        throw ERemoteFormat("Remote answer ends before parameter \"" + std::string(name) + "\"");
    const TAnswerParam& p = m_answer[m_nextAnswer];
    if (p.Name != name) {
        char text[80];
        std::snprintf(text, sizeof text, "Remote answer parameter %zu is not ", m_nextAnswer + 1);
        throw ERemoteFormat(text + ("\"" + std::string(name) + "\""));
    }
    // Types are never converted: an Int32 parameter read as a string fails even though the name
    // fits.
    if (p.Tag != tag)
        throw ERemoteFormat("Remote answer parameter \"" + std::string(name) + "\" is of type " +
                            wire::TagName(p.Tag) + ", not " + wire::TagName(tag));
    return p;
}

void TBinaryMessage::ReadBoolean(std::string_view name, bool& value)
{
    // LoadAnswer sets tag and value together, so once PeekParam has accepted the tag, std::get
    // finds the alternative it asks for. The other scalar reads rely on the same pairing.
    value = std::get<bool>(PeekParam(name, wire::kBoolean).Value);
    ++m_nextAnswer;
}

void TBinaryMessage::ReadString(std::string_view name, std::string& value)
{
    value = std::get<std::string>(PeekParam(name, wire::kString).Value);
    ++m_nextAnswer;
}

void TBinaryMessage::ReadInt32(std::string_view name, int32_t& value)
{
    value = std::get<int32_t>(PeekParam(name, wire::kInt32).Value);
    ++m_nextAnswer;
}

void TBinaryMessage::ReadBinary(std::string_view name, TBinary& value)
{
    value = std::get<TBinary>(PeekParam(name, wire::kBinary).Value);
    ++m_nextAnswer;
}

void TBinaryMessage::ReadVariant(std::string_view name, TRemoteVariant& value)
{
    value = PeekParam(name, wire::kVariant).Value;
    ++m_nextAnswer;
}

void TBinaryMessage::ReadRecord(std::string_view name, TRemoteRecord& value)
{
    RequireType(value.TypeName(), ERemoteTypeKind::Record);
    const TAnswerParam& p = PeekParam(name, wire::kRecord);
    if (p.TypeName != value.TypeName())
        throw ERemoteFormat("Remote answer parameter \"" + std::string(name) + "\" is not a " +
                            std::string(value.TypeName()));
    // Fields may come in either order; a field the record lacks means the two sides disagree.
    std::vector<std::string> fields(value.FieldCount());
    // Values are gathered by name first and set only when all names are known, so an unknown field
    // leaves the record as it was. A repeated field keeps its last value, and one missing from the
    // answer becomes an empty string, replacing what the record held.
    for (const auto& [fieldName, fieldValue] : p.Fields) {
        size_t i = 0;
        while (i < fields.size() && value.FieldName(i) != fieldName) ++i;
        if (i == fields.size())
            throw ERemoteFormat("Remote record " + std::string(value.TypeName()) + " has no field \"" + fieldName +
                                "\"");
        fields[i] = fieldValue;
    }
    for (size_t i = 0; i < fields.size(); ++i) value.SetField(i, std::move(fields[i]));
    ++m_nextAnswer;
}

void TBinaryMessage::ReadArray(std::string_view name, TStringArray& value)
{
    RequireType(value.TypeName(), ERemoteTypeKind::Array);
    const TAnswerParam& p = PeekParam(name, wire::kArray);
    if (p.TypeName != value.TypeName())
        throw ERemoteFormat("Remote answer parameter \"" + std::string(name) + "\" is not a " +
                            std::string(value.TypeName()));
    // Replaces the caller's items instead of adding to them.
    value.Items = p.Items;
    ++m_nextAnswer;
}

void TBinaryMessage::SetChannelAttribute(std::string name, std::string value)
{
    m_attributes.insert_or_assign(std::move(name), std::move(value));
}

void TBinaryMessage::RemoveChannelAttributes() noexcept
{
    m_attributes.clear();
    m_channel = nullptr;
}

void TBinaryMessage::FreeStream() noexcept
{
    // Swaps release the memory of what may be large files. The strict-order setting, the channel
    // and its attributes are not touched here; RemoveChannelAttributes handles the last two.
    std::string().swap(m_stream);
    std::string().swap(m_params);
    std::vector<TAnswerParam>().swap(m_answer);
    m_nextAnswer = 0;
    m_paramCount = 0;
    m_library.clear();
    m_service.clear();
    m_method.clear();
    m_state = EState::Empty;
}

} // namespace tradeshell::remote
