/*
 * Turns the body text of a packet option into bytes, choosing by its prefix between a file, a
 * generated pattern and hexadecimal digits. Each way returns false with a reason left in error.
 * After a failure the bytes may be partly filled, so they count only when the result is true.
 */
#include "ProbeBody.h"

#include "ProbeOptions.h"

#include "text/Encoding.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tradeshell {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two digits make one byte, the high one first: "1f" gives 1 << 4 | 15, which is 31. An empty text
// succeeds with no bytes.
bool ParseHex(const std::string& text, std::string& bytes)
{
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(char(high << 4 | low));
    }
    return true;
}

const std::string kTooLarge = "a body holds at most " + std::to_string(kProbeMaxBody) + " bytes here";

bool ReadBodyFile(const std::string& path, std::string& bytes, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "no such file: " + path;
        return false;
    }
    // Asked before reading, so that an oversized file is not loaded. A failed size query returns
    // the largest value and is refused here too.
    if (std::filesystem::file_size(path, ec) > kProbeMaxBody) {
        error = kTooLarge;
        return false;
    }
    if (!ReadFileBytes(path, bytes)) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool GenerateBody(const std::string& sizeText, std::string& bytes, std::string& error)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long size = std::strtoull(sizeText.c_str(), &end, 10);
    // strtoull would take "-1" and wrap it to a huge number, so the first character must be a
    // digit. "12x" fails at *end and an overflow through errno.
    if (sizeText.empty() || sizeText[0] < '0' || sizeText[0] > '9' || errno != 0 || *end != '\0') {
        error = "size=N takes a number of bytes";
        return false;
    }
    if (size > kProbeMaxBody) {
        error = kTooLarge;
        return false;
    }
    bytes.resize(size_t(size));
    // Starts again after 26 bytes: size=28 ends in "AB".
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('A' + i % 26);
    return true;
}

} // namespace

bool ParseProbeBody(const std::string& text, std::string& bytes, std::string& error)
{
    // Neither '@' nor 's' is a hexadecimal digit, so the prefixes cannot hide a valid hex body.
    if (text.starts_with('@')) return ReadBodyFile(text.substr(1), bytes, error);
    if (text.starts_with("size=")) return GenerateBody(text.substr(5), bytes, error);
    if (!ParseHex(text, bytes)) {
        error = "the body is an even number of hexadecimal digits, @FILE or size=N";
        return false;
    }
    return true;
}

} // namespace tradeshell
