/*
 * Puts the time and the sender in front of a received text and makes that text fit for one line.
 * The text is decoded to UTF-8 first and escaped second, because the escaping looks for control
 * characters in their UTF-8 form.
 */
#include "ReceivedLine.h"

#include "text/Encoding.h"

#include <cstdio>
#include <ctime>

namespace tradeshell {

namespace {

std::string LocalTime(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // The remainder is negative for a time before 1970, so 1000 is added when it is printed: -250
    // becomes 750.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm local {};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  int(millis < 0 ? millis + 1000 : millis));
    return text;
}

std::string Escaped(unsigned code)
{
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", code);
    return text;
}

// The UTF-8 text with its control characters escaped. C1 controls are U+0080..U+009F, in UTF-8
// the two bytes C2 80..C2 9F.
std::string WithoutControls(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x20 || byte == 0x7F) {
            out += Escaped(byte);
        } else if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            // The bytes C2 85 come out as \x85: the lead byte is dropped and ++i steps over the
            // second one. Valid UTF-8 has no byte below 80 after C2, so the upper bound is the
            // only test.
            out += Escaped(static_cast<unsigned char>(utf8[++i]));
        } else {
            out += char(byte);
        }
    }
    return out;
}

} // namespace

std::string ReceivedLine(std::chrono::system_clock::time_point when, intptr_t sender, std::string_view gbkText)
{
    return LocalTime(when) + " from " + std::to_string(sender) + ": " + WithoutControls(Gb18030ToUtf8(gbkText));
}

} // namespace tradeshell
