// Loading and reading answers straight from bytes: every value kind, and hostile answers that must
// end in a clear exception, never in a crash or an out-of-bounds read.
#include "WireBytes.h"

#include "tradeshell/remote/BinaryMessage.h"
#include "tradeshell/remote/BusinessServices.h"
#include "tradeshell/remote/Channel.h"
#include "tradeshell/remote/RemoteErrors.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tradeshell::remote {
namespace {

using namespace test;

// Feeds hand-made answer bytes to a binary message and checks what can be read back, without any
// transport. The message needs a channel to start a request, so this one does nothing when asked
// to dispatch. The fixture registers the business services and finalises a request; a test then
// loads an answer and reads its parameters by name, in the order they were written. Bytes that
// break the format must raise an exception at loading, and a mismatch of name or type must raise
// one at reading, leaving the caller's variable as it was.
class TNoChannel : public IRemoteChannel {
public:
    void Dispatch(IROMessage&) override {}
};

class AnswerDecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterBusinessServices();
        SendRequest();
    }
    void TearDown() override { UnregisterBusinessServices(); }

    // A fresh request, as if it had just been sent: the state in which an answer arrives.
    void SendRequest()
    {
        // The loops below call this again for each case on the same message, so that no case
        // starts from what the previous answer left behind.
        m_message.InitializeRequest(m_channel, "BusinessServerLibrary", "DataService", "QueryData");
        m_message.Finalize();
    }

    static std::string Answer(std::initializer_list<std::string> params)
    {
        return Message(kAnswer, "DataService", "QueryData", params);
    }

    // Declared before the message, which is given a reference to it, so the channel is destroyed
    // after the message.
    TNoChannel m_channel;
    TBinaryMessage m_message;
};

TEST_F(AnswerDecode, VariantsOfEveryKind)
{
    // The first byte of each value is its kind, 0 to 6. Negative numbers travel in two's
    // complement, so -5 is 0xFFFFFFFB. 0x3FF8000000000000 is the IEEE 754 form of 1.5: exponent
    // field 0x3FF for a power of 0, and a fraction of one half. The binary value contains a zero
    // byte, hence the explicit length of 2.
    struct {
        const char* label;
        std::string bytes;
        TRemoteVariant expected;
    } const cases[] = {
        {"null", U8(0), std::monostate{}},
        {"Boolean", U8(1) + U8(1), true},
        {"32-bit integer", U8(2) + U32(uint32_t(-5)), int32_t(-5)},
        {"64-bit integer", U8(3) + U64(uint64_t(-1)), int64_t(-1)},
        {"double", U8(4) + U64(0x3FF8000000000000ull), 1.5},
        {"string", U8(5) + Str("价格"), std::string("价格")},
        {"binary", U8(6) + Str(std::string("\0\xff", 2)), TBinary{0x00, 0xff}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SendRequest();
        m_message.LoadAnswer(Answer({VariantParam("aValue", c.bytes)}));
        // Starts as a string, so that the null case also proves that the old value is replaced.
        TRemoteVariant value = std::string("old");
        m_message.ReadVariant("aValue", value);
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(AnswerDecode, RecordFieldsInAnyOrderAndArrays)
{
    // The record lists aPassword before aUserID, to show that its fields are matched by name. The
    // parameters themselves are still read in the order they are written here.
    m_message.LoadAnswer(Answer({Int32Param("aCount", std::numeric_limits<int32_t>::min()),
                                 RecordParam("aLogin", "TManagerLoginRcd", {{"aPassword", "p"}, {"aUserID", "u"}}),
                                 ArrayParam("aList", {"x", "", "y"})}));
    int32_t count = 0;
    TManagerLoginRcd login;
    login.aPassword = "old";
    // The old entry must be gone after reading: three items are expected, not four.
    TStringArray list{"old"};
    m_message.ReadInt32("aCount", count);
    m_message.ReadRecord("aLogin", login);
    m_message.ReadArray("aList", list);
    EXPECT_EQ(count, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(login.aUserID, "u");
    EXPECT_EQ(login.aPassword, "p");
    EXPECT_EQ(list.Items, (std::vector<std::string>{"x", "", "y"}));
}

TEST_F(AnswerDecode, HostileAnswersRaiseAFormatError)
{
    // A valid beginning up to the method name; the parameter count comes next, so each case can
    // append its own broken remainder.
    const std::string head = Header(kAnswer) + Names("DataService", "QueryData");
    // The largest 32-bit length. Added to a read position in 32-bit arithmetic it wraps round to
    // one less than that position, so a bounds check built on such a sum would let it pass.
    const std::string huge = U32(0xFFFFFFFFu);
    // The cases break off or lie at successive points of the format. For example, an integer has 2
    // of its 4 bytes, a stream announces 1000 bytes and brings 5, a variant has kind 7 where the
    // kinds end at 6, and "stray" follows a count of zero parameters.
    const std::string cases[] = {
        "",
        "HTTP/1.1 200 OK",
        "TSRM",
        "TSRM" + U8(2) + U8(kAnswer) + U8(0) + U8(0) + Names("DataService", "QueryData") + U32(0),
        Header(kRequest) + Names("DataService", "QueryData") + U32(0),
        Header(9) + Names("DataService", "QueryData") + U32(0),
        Header(kAnswer) + huge + "BusinessServerLibrary",
        head,
        head + huge,
        head + U32(1) + Str("Result"),
        head + U32(1) + Str("Result") + U8(3),
        head + U32(1) + Str("aCount") + U8(2) + "\x01\x02",
        head + U32(1) + Str("aRtnMsg") + U8(1) + huge + "abc",
        head + U32(1) + Str("aStream") + U8(4) + U32(1000) + "short",
        head + U32(1) + Str("aValue") + U8(9),
        head + U32(1) + Str("aValue") + U8(5) + U8(7),
        head + U32(1) + Str("aValue") + U8(5) + U8(4) + std::string(2, '\0'),
        head + U32(1) + Str("aList") + U8(7) + Str("TStringArray") + huge,
        head + U32(1) + Str("aLogin") + U8(6) + Str("TManagerLoginRcd") + huge,
        head + U32(1) + Str("aLogin") + U8(6) + Str("TManagerLoginRcd") + U32(1) + Str("aUserID") + huge,
        head + U32(0) + "stray",
        Header(kFault) + Names("DataService", "QueryData") + Str("EError"),
        Header(kFault) + Names("DataService", "QueryData") + Str("EError") + huge + "text",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        SendRequest();
        EXPECT_THROW(m_message.LoadAnswer(cases[i]), ERemoteFormat);
        bool result = true;
        EXPECT_THROW(m_message.ReadBoolean("Result", result), ERemoteError); // nothing half-loaded to read
    }
}

TEST_F(AnswerDecode, AFaultBecomesAnExceptionWithClassNameAndText)
{
    try {
        // The fault names no service or method, and must still be reported as a fault, not as a
        // format error.
        m_message.LoadAnswer(Fault("", "", "EAccessViolation", "服务器内部错误"));
        FAIL() << "no exception";
    } catch (const ERemoteFault& e) {
        EXPECT_EQ(e.ClassName(), "EAccessViolation");
        EXPECT_EQ(e.Text(), "服务器内部错误");
    }
}

TEST_F(AnswerDecode, ReadsMustMatchNameTypeAndOrder)
{
    const std::string answer = Answer({BoolParam("Result", true), StringParam("aRtnMsg", "m")});
    std::string text = "kept";
    bool flag = false;
    int32_t number = 7;
    TStringArray array{"kept"};

    m_message.LoadAnswer(answer);
    // A failed read does not move the position: after three failures "Result" can still be read,
    // and "aRtnMsg" after it.
    EXPECT_THROW(m_message.ReadString("aRtnMsg", text), ERemoteFormat); // "Result" comes first
    EXPECT_THROW(m_message.ReadInt32("Result", number), ERemoteFormat);   // a Boolean, not an integer
    EXPECT_THROW(m_message.ReadBoolean("result", flag), ERemoteFormat);   // names are exact
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(number, 7);
    m_message.ReadBoolean("Result", flag);
    EXPECT_TRUE(flag);
    EXPECT_THROW(m_message.ReadArray("aRtnMsg", array), ERemoteFormat);
    EXPECT_EQ(array.Items, std::vector<std::string>{"kept"});
    m_message.ReadString("aRtnMsg", text);
    EXPECT_EQ(text, "m");
    EXPECT_THROW(m_message.ReadString("aMore", text), ERemoteFormat); // past the end
}

TEST_F(AnswerDecode, ARecordFromTheServerMustMatchTheType)
{
    // The first record has another type name. The second has the right one, but a field that
    // TManagerLoginRcd does not know.
    const std::string cases[] = {
        Answer({RecordParam("aLogin", "TClientLoginRcd", {{"aUserID", "u"}})}),
        Answer({RecordParam("aLogin", "TManagerLoginRcd", {{"aUserID", "u"}, {"aFirmID", "f"}})}),
    };
    for (const std::string& answer : cases) {
        SendRequest();
        // Loading succeeds because the bytes are well formed; the mismatch can only appear once
        // the caller's record type is known.
        m_message.LoadAnswer(answer);
        TManagerLoginRcd login;
        login.aUserID = "kept";
        EXPECT_THROW(m_message.ReadRecord("aLogin", login), ERemoteFormat);
        // In the second case a valid aUserID comes before the unknown field, so this shows that a
        // record is not filled in part.
        EXPECT_EQ(login.aUserID, "kept");
    }
}

} // namespace
} // namespace tradeshell::remote
