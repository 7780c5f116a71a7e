/*
 * Formats the version and debug traces, and edits fixed-width fields and single bits. The trace
 * functions build on one another: formatted text and dump lines both end in DebugTrace, which adds
 * the marker and writes to the sink. Each of them tests the sink itself first, so that no
 * formatting is done in vain.
 */
#include "Utilities.h"

#include "startup/DebugSink.h"
#include "text/Format.h"
#include "tradeshell_version.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tradeshell {

// A program file's version has four numbers of 16 bits each.
static_assert(TRADESHELL_VERSION_MAJOR + 0 <= 0xFFFF && TRADESHELL_VERSION_MINOR + 0 <= 0xFFFF &&
                  TRADESHELL_VERSION_PATCH + 0 <= 0xFFFF && TRADESHELL_VERSION_TWEAK + 0 <= 0xFFFF,
              "each number of the project version must fit in 16 bits");

std::string GetVersionText()
{
    // "+ 0" keeps a component that the project version leaves out (an empty macro) at 0.
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", TRADESHELL_VERSION_MAJOR + 0, TRADESHELL_VERSION_MINOR + 0,
                  TRADESHELL_VERSION_PATCH + 0, TRADESHELL_VERSION_TWEAK + 0);
    return text;
}

void DebugTrace(std::string_view text, int number)
{
    if (!DebugSinkEnabled()) return;
    std::string line = number == 0 ? std::string("☆ ") : "★ " + std::to_string(number) + ":";
    line += text;
    DebugOutput(line);
}

void DebugTraceFmt(int number, const char* format, ...)
{
    if (!DebugSinkEnabled()) return;
    va_list args;
    va_start(args, format);
    std::string text;
    const bool formatted = AppendFormatV(text, format, args);
    va_end(args);
    // A text that could not be formatted is dropped, not traced in part.
    if (formatted) DebugTrace(text, number);
}

void DebugDump(std::string_view title, const void* bytes, size_t length)
{
    if (!DebugSinkEnabled()) return;
    DebugTrace(title);
    // The title has been traced by now, so an empty or null block still leaves a line.
    if (length == 0 || !bytes) return;

    constexpr size_t kPerLine = 16;
    constexpr char kHex[] = "0123456789ABCDEF";
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::string hex = "■ ";
    std::string column;
    for (size_t i = 0; i < length; ++i) {
        // A full line is flushed only when another byte follows, so the last line, full or not, is
        // left for the code after the loop. 16 bytes give just that last line; 17 give one full
        // line and a last one with a single byte.
        if (i > 0 && i % kPerLine == 0) {
            DebugTrace(hex + column);
            hex = "■ ";
            column.clear();
        }
        const unsigned char b = data[i];
        hex += kHex[b >> 4];
        hex += kHex[b & 0x0F];
        hex += ' ';
        // Bytes from 0x80 up are parts of characters the line cannot show alone.
        column += (b >= 0x20 && b < 0x80) ? char(b) : '.';
    }
    // Each missing byte takes three characters, so the text column lines up: with 10 bytes in the
    // last line, 6 * 3 = 18 blanks are added. The column never exceeds 16 characters, so the
    // subtraction cannot wrap.
    hex.append((kPerLine - column.size()) * 3, ' ');
    std::string last(title);
    last += "\r\n";
    last += hex;
    last += column;
    DebugTrace(last);
}

void FillFixed(std::string_view text, char* buffer, size_t size)
{
    if (!buffer || size == 0) return;
    const size_t copied = text.size() < size ? text.size() : size;
    // memmove, and before the blanks: the text may lie inside the buffer.
    if (copied > 0) std::memmove(buffer, text.data(), copied);
    std::memset(buffer + copied, ' ', size - copied);
}

uint8_t HighByte(uint16_t value) { return static_cast<uint8_t>(value >> 8); }

bool BitIsSet(uint32_t value, int bit)
{
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, hence the check
    // before the shift.
    if (bit < 0 || bit > 31) return false;
    return (value >> bit) & 1u;
}

uint32_t ChangeBit(uint32_t value, int bit, bool on)
{
    if (bit < 0 || bit > 31) return value;
    // The unsigned 1 keeps bit 31 out of a signed int's sign bit. For example, value 5 with bit 1
    // set gives 7, and 7 with bit 0 cleared gives 6.
    const uint32_t mask = uint32_t(1) << bit;
    return on ? (value | mask) : (value & ~mask);
}

} // namespace tradeshell
