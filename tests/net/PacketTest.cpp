/*
 * Checks a single TSocketPacket on its own, without a pool: a 32-byte header followed by a body, a
 * read and write position inside that body, and a use count. Most tests build a packet on the
 * stack, change it through its methods and then look at the raw header bytes, so that a getter and
 * a setter are not merely checked against each other. DataSizeOf and HeaderOf fetch those bytes,
 * and ExpectInitialHeader rebuilds a complete fresh header to compare with. The copy test also
 * shifts the tick offset, which lives outside the packets, and sets it back to 0.
 */
#include "net/SocketPacket.h"
#include "startup/TickClock.h"

#include <tradeshell/strings.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tradeshell {
namespace {

// memcpy reads the two bytes without assuming that the header is aligned for uint16_t. The value
// comes out in the byte order of the host, unlike the protocol ID, which is stored high byte
// first.
uint16_t DataSizeOf(TSocketPacket& p)
{
    uint16_t v;
    std::memcpy(&v, p.HeaderPtr() + kHdrDataSize, sizeof v);
    return v;
}

// The explicit length is needed because the header contains zero bytes, at which a string built
// from the pointer alone would stop.
std::string HeaderOf(TSocketPacket& p) { return std::string(reinterpret_cast<char*>(p.HeaderPtr()), 32); }

// Builds the fresh header byte by byte: body size at 0, ID at 2 with the high byte first (0x0102
// gives 0x01, 0x02), five '0' characters from 4, 'N' at 9 and '0' at 11. Everything else stays
// zero, so comparing all 32 bytes also catches a leftover in a byte that has no accessor.
void ExpectInitialHeader(TSocketPacket& p, uint16_t bodySize, uint16_t id)
{
    std::string expected(32, '\0');
    std::memcpy(expected.data(), &bodySize, 2);
    expected[2] = char(id >> 8);
    expected[3] = char(id & 0xFF);
    expected.replace(4, 5, "00000");
    expected[9] = 'N';
    expected[11] = '0';
    EXPECT_EQ(HeaderOf(p), expected);
}

TEST(SocketPacket, InitialiseResetsEverythingOfAUsedPacket)
{
    TSocketPacket p(4, 0x0102);
    ExpectInitialHeader(p, 4, 0x0102);
    EXPECT_EQ(p.BodySize(), 4);
    EXPECT_EQ(p.TotalSize(), 36);
    EXPECT_EQ(p.UseCount(), 0);
    EXPECT_EQ(p.TotalUses(), 1);

    // Spoils each part that Initialise has to reset. After the write the position is 14 and the
    // first six body bytes are "some b", so a body that was only cut to size, and not zeroed,
    // would fail below.
    std::memset(p.HeaderPtr(), 'x', 32);
    p.Write("some body text", 14);
    p.SetLocal(true);
    p.Initialise(6, 0x2233);

    ExpectInitialHeader(p, 6, 0x2233);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.BodyPtr()), 6), std::string(6, '\0'));
    EXPECT_EQ(p.Position(), 0);
    EXPECT_FALSE(p.IsLocal());

    p.Initialise(-5, 0); // a body cannot be negative
    EXPECT_EQ(p.BodySize(), 0);
}

TEST(SocketPacket, SerialsFollowCreationOrder)
{
    TSocketPacket a, b;
    // The difference is exactly 1 because a is constructed before b and no other packet is created
    // between them.
    EXPECT_EQ(b.Serial(), a.Serial() + 1);
}

TEST(SocketPacket, DataSizeKeepsTheLowSixteenBitsOfTheBodySize)
{
    // 65535 is the last size that fits the field: 65536 reads back as 0 and 70000 as 4464, while
    // BodySize and TotalSize keep the full value.
    for (int32_t size : {0, 1, 65535, 65536, 70000}) {
        SCOPED_TRACE(size);
        TSocketPacket p(size, 0);
        EXPECT_EQ(p.BodySize(), size);
        EXPECT_EQ(p.Size(), size);
        EXPECT_EQ(p.TotalSize(), 32 + size);
        EXPECT_EQ(DataSizeOf(p), uint16_t(size));

        TSocketPacket grown;
        grown.SetSize(size);
        EXPECT_EQ(DataSizeOf(grown), uint16_t(size));
    }
}

TEST(SocketPacket, ProtocolIdIsBigEndianAtOffsetsTwoAndThree)
{
    TSocketPacket p;
    // Raw bytes are read through the getter first, then the setter is checked against raw bytes. A
    // pair that swapped the bytes in the same way would pass a plain round trip.
    p.HeaderPtr()[2] = 0x10;
    p.HeaderPtr()[3] = 0x01;
    EXPECT_EQ(p.GetProtocolID(), 0x1001);
    EXPECT_EQ(p.GetProtocolID() >> 8, 0x10);

    p.SetProtocolID(0xABCD);
    EXPECT_EQ(p.HeaderPtr()[2], 0xAB);
    EXPECT_EQ(p.HeaderPtr()[3], 0xCD);
    EXPECT_EQ(DataSizeOf(p), 0); // its neighbour is untouched
}

TEST(SocketPacket, WriteGrowsTheBodyAndReadFollowsThePosition)
{
    TSocketPacket p;
    EXPECT_EQ(p.Write("abcdef", 6), 6);
    EXPECT_EQ(p.Position(), 6);
    EXPECT_EQ(DataSizeOf(p), 6);

    // "XY" replaces bytes 2 and 3, giving "abXYef" and position 4. "1234" then covers bytes 4 to
    // 7: it replaces "ef" and adds two bytes, so the body becomes "abXY1234".
    ASSERT_EQ(p.Seek(2, kSeekFromBody), 2);
    EXPECT_EQ(p.Write("XY", 2), 2); // overwrites inside the body, keeps its size
    EXPECT_EQ(p.BodySize(), 6);
    EXPECT_EQ(p.Write("1234", 4), 4); // runs past the end
    EXPECT_EQ(p.BodySize(), 8);
    EXPECT_EQ(DataSizeOf(p), 8);

    char buffer[16] = {};
    p.Seek(5, kSeekFromBody);
    EXPECT_EQ(p.Read(buffer, sizeof buffer), 3); // only what is left
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(p.Read(buffer, sizeof buffer), 0);

    // Nothing written leaves DataSize as it stands.
    p.HeaderPtr()[0] = 0x77;
    // The body is 8 bytes long, so a Write that refreshed the field here would wipe out the 0x77
    // marker.
    EXPECT_EQ(p.Write("z", 0), 0);
    EXPECT_EQ(p.Write(nullptr, 3), 0);
    EXPECT_EQ(p.HeaderPtr()[0], 0x77);
}

TEST(SocketPacket, WriteOfItsOwnBytesSurvivesTheGrowth)
{
    TSocketPacket p;
    p.Write("0123456789", 10);
    // Growing moves the storage the source lies in.
    EXPECT_EQ(p.Write(p.BodyPtr(), 10), 10);
    // The position was 10 before the second write, so the body is appended to itself. The source
    // pointer was taken before the growth; the doubled text comes out only if Write does not
    // depend on the old storage afterwards.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.BodyPtr()), 20), "01234567890123456789");
}

TEST(SocketPacket, SetSizeResizesAndRewinds)
{
    TSocketPacket p;
    p.Write("abcdef", 6);
    // The position is 6 at this point, which would lie beyond a body of 3 bytes; rewinding to 0
    // keeps it inside.
    p.SetSize(3);
    EXPECT_EQ(p.BodySize(), 3);
    EXPECT_EQ(p.Position(), 0);
    EXPECT_EQ(DataSizeOf(p), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p.BodyPtr()), 3), "abc");

    p.SetSize(-1); // refused, the packet stays as it was
    EXPECT_EQ(p.BodySize(), 3);
}

// One seek and its outcome. Positions count from the start of the body, so expected is both the
// return value and the new position; message is the exact exception text, or null where the seek
// succeeds.
struct SeekCase {
    int64_t offset;
    int32_t origin;
    int64_t expected; // -1: out of bounds
    const char* message;
};

TEST(SocketPacket, SeekStaysInsideTheBody)
{
    // Body of 10 bytes, position 4 before each seek.
    const SeekCase cases[] = {
        {0, kSeekFromBody, 0, nullptr},
        {10, kSeekFromBody, 10, nullptr}, // exactly the end
        {11, kSeekFromBody, -1, "Stream seek out of bounds (11)"},
        {-1, kSeekFromBody, -1, "Stream seek out of bounds (-1)"},
        {3, kSeekFromCurrent, 7, nullptr},
        {-4, kSeekFromCurrent, 0, nullptr},
        {-5, kSeekFromCurrent, -1, "Stream seek out of bounds (-1)"},
        {7, kSeekFromCurrent, -1, "Stream seek out of bounds (11)"},
        {0, kSeekFromEnd, 10, nullptr},
        {-10, kSeekFromEnd, 0, nullptr},
        {1, kSeekFromEnd, -1, "Stream seek out of bounds (11)"},
        {-11, kSeekFromEnd, -1, "Stream seek out of bounds (-1)"},
        {0, 3, -1, "Stream seek out of bounds (-32)"},
        {0, -1, -1, "Stream seek out of bounds (-32)"},
    };
    // The number in a message is the position that was asked for: 7 from position 4 gives 11, and
    // -11 from the end gives -1. The unknown origins 3 and -1 are refused as well and report -32.
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " origin " << c.origin);
        TSocketPacket p(10, 0);
        p.Seek(4, kSeekFromBody);
        EXPECT_EQ(p.Seek(c.offset, c.origin), c.expected);
        // Seek reports a failure as -1 and SeekOrThrow as an exception, and neither may move the
        // position. That is why the second call needs no new start here.
        if (c.message) {
            EXPECT_EQ(p.Position(), 4);
            try {
                p.SeekOrThrow(c.offset, c.origin);
                ADD_FAILURE() << "no exception";
            } catch (const EStreamError& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
            EXPECT_EQ(p.Position(), 4);
        } else {
            EXPECT_EQ(p.Position(), c.expected);
            // Back to the start position, or a relative seek would begin where the first one
            // ended: 3 from 7 would give 10 instead of 7.
            p.Seek(4, kSeekFromBody);
            EXPECT_EQ(p.SeekOrThrow(c.offset, c.origin), c.expected);
        }
    }
}

TEST(SocketPacket, BodyAsStringIsTheWholeBodyWhateverThePosition)
{
    TSocketPacket p;
    TStringSink sink;
    // Old text in the sink shows that an empty body still replaces it.
    sink.text = "stale";
    p.BodyAsString(&sink);
    EXPECT_EQ(sink.text, "");

    const std::string body("a\0b\xff", 4);
    p.Write(body.data(), 4);
    p.BodyAsString(&sink);
    EXPECT_EQ(sink.text, body);
    EXPECT_EQ(p.Position(), 4);
    p.BodyAsString(nullptr);
}

TEST(SocketPacket, CopyFromTakesHeaderBodyAndFlags)
{
    TSocketPacket source(0, 0x1234);
    source.Write("answer body", 11);
    std::memcpy(source.HeaderPtr() + kHdrReturnCode, "00123", 5);
    source.HeaderPtr()[kHdrMoreFollows] = 'Y';
    std::memcpy(source.HeaderPtr() + kHdrTraderID, "T0001", 5);
    source.SetLocal(true);
    SetTickOffsetForTesting(0x40000000); // a last access the copy cannot have by itself
    // Called for its side effect: reading the ID stamps the last access, here with the shifted
    // clock.
    source.GetProtocolID();
    SetTickOffsetForTesting(0);
    const uint32_t sourceAccess = source.LastAccess();

    // The target starts with a longer body, another ID and position 50, so anything CopyFrom left
    // behind would show. Position 50 would even lie outside the 11 bytes copied.
    TSocketPacket copy(100, 0x9999);
    copy.Seek(50, kSeekFromBody);
    copy.CopyFrom(&source);
    EXPECT_EQ(copy.LastAccess(), sourceAccess); // before the reads below refresh it

    EXPECT_EQ(copy.BodySize(), 11);
    EXPECT_EQ(copy.GetProtocolID(), 0x1234);
    EXPECT_EQ(HeaderOf(copy), HeaderOf(source));
    EXPECT_EQ(std::memcmp(copy.BodyPtr(), "answer body", 11), 0);
    EXPECT_EQ(copy.Position(), 0);
    EXPECT_TRUE(copy.IsLocal());
    EXPECT_EQ(source.BodySize(), 11); // the source is left alone

    copy.CopyFrom(&copy); // onto itself: nothing is lost
    EXPECT_EQ(std::memcmp(copy.BodyPtr(), "answer body", 11), 0);
    copy.CopyFrom(nullptr);
    EXPECT_EQ(copy.BodySize(), 11);
}

TEST(SocketPacket, UseCountAndInterfaceQueries)
{
    TSocketPacket p;
    void* object = nullptr;
    EXPECT_EQ(p.QueryInterface(IID_ISocketPacket, &object), kResultOk);
    EXPECT_EQ(object, static_cast<ISocketPacket*>(&p));
    EXPECT_EQ(p.QueryInterface(IID_IInterface, &object), kResultOk);
    EXPECT_EQ(p.QueryInterface(IID_IStringSink, &object), kResultNoInterface);
    // A refused query also clears the output, so the pointer from the query before it does not
    // linger.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(p.QueryInterface(IID_ISocketPacket, nullptr), kResultInvalidArgument);
    EXPECT_EQ(p.UseCount(), 2); // each answered query took a reference
    EXPECT_EQ(p.TotalUses(), 3);

    // Refused while two references are out, and granted below once the count is 0. Reaching 0 does
    // not destroy the packet, which here lives on the stack and is used again.
    EXPECT_FALSE(p.TryAcquire());
    EXPECT_EQ(p.Release(), 1);
    EXPECT_EQ(p.Release(), 0);
    EXPECT_TRUE(p.TryAcquire());
    EXPECT_EQ(p.UseCount(), 1);
    EXPECT_EQ(p.TotalUses(), 3); // taking a free packet is no add-reference

    p.AddRef();
    p.Write("abc", 3);
    p.SetProtocolID(7);
    // Two references are out, and a single Recycle takes the count to 0 and restores the empty
    // header with ID 0.
    p.Recycle();
    EXPECT_EQ(p.UseCount(), 0);
    EXPECT_EQ(p.BodySize(), 0);
    ExpectInitialHeader(p, 0, 0);
}

} // namespace
} // namespace tradeshell
