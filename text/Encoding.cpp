#include "Encoding.h"

#include "Ascii.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <iconv.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace tradeshell {

namespace {

// One conversion descriptor per direction and thread: iconv descriptors carry state and are not
// shared between threads.
class TConverter {
public:
    TConverter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~TConverter()
    {
        if (m_cd != iconv_t(-1)) iconv_close(m_cd);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    bool Valid() const { return m_cd != iconv_t(-1); }

    // Converts; an unconvertible input byte is skipped and the replacement appended in its place.
    std::string Convert(std::string_view in, std::string_view replacement)
    {
        std::string out;
        out.reserve(in.size() * 3 / 2 + 8);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            int error = errno; // before append, which may allocate
            out.append(buffer, size_t(dst - buffer));
            if (r == size_t(-1)) {
                if (error == E2BIG) continue;
                // EILSEQ or EINVAL (a truncated sequence at the end): replace one byte, go on.
                out.append(replacement);
                ++src;
                --srcLeft;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, size_t(dst - buffer));
        return out;
    }

private:
    iconv_t m_cd;
};

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

// The length of the well-formed UTF-8 character that s starts with, or 0 when it starts with none;
// bad is then the length of the ill-formed part (at least 1 byte: the lead and whatever
// continuation bytes fitted it) that one U+FFFD replaces, as Unicode recommends. Overlong forms,
// surrogates and values beyond U+10FFFF are ill-formed.
size_t WellFormedLength(std::string_view s, size_t& bad)
{
    unsigned char lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        unsigned char c = k < s.size() ? static_cast<unsigned char>(s[k]) : 0;
        bool fits = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
        if (!fits) {
            bad = k;
            return 0;
        }
    }
    return length;
}

bool IsAscii(std::string_view s)
{
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// The value of encoding="..." in an XML declaration at the start of the text, or empty.
std::string DeclaredEncoding(std::string_view text)
{
    if (text.substr(0, 5) != "<?xml") return {};
    size_t end = text.find("?>");
    if (end == std::string_view::npos) return {}; // no declaration; the parser will say so
    std::string_view decl = text.substr(0, end);
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    at = decl.find_first_not_of(" \t\r\n", at + 8);
    if (at == std::string_view::npos || decl[at] != '=') return {};
    at = decl.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos || (decl[at] != '"' && decl[at] != '\'')) return {};
    char quote = decl[at];
    size_t close = decl.find(quote, at + 1);
    if (close == std::string_view::npos) return {};
    return std::string(decl.substr(at + 1, close - at - 1));
}

// XML's EncName: a letter, then letters, digits, ".", "_" and "-". Anything else never reaches
// iconv_open, whose names may carry suffixes such as "//IGNORE".
bool IsEncodingName(std::string_view name)
{
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (name.empty() || !letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') return false;
    return true;
}

std::string Utf16ToUtf8(std::string_view bytes, const char* encoding)
{
    TConverter converter("UTF-8", encoding);
    return converter.Convert(bytes, kReplacementCharacter);
}

} // namespace

std::string Gb18030ToUtf8(std::string_view gbBytes)
{
    if (IsAscii(gbBytes)) return std::string(gbBytes);
    thread_local TConverter converter("UTF-8", "GB18030");
    return converter.Convert(gbBytes, kReplacementCharacter);
}

std::string Utf8ToGb18030(std::string_view utf8)
{
    if (IsAscii(utf8)) return std::string(utf8);
    thread_local TConverter converter("GB18030", "UTF-8");
    return converter.Convert(utf8, "?");
}

bool IsValidUtf8(std::string_view s)
{
    size_t bad;
    for (size_t i = 0, n; i < s.size(); i += n)
        if ((n = WellFormedLength(s.substr(i), bad)) == 0) return false;
    return true;
}

std::string ReplaceInvalidUtf8(std::string_view s)
{
    if (IsValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 16);
    size_t i = 0;
    while (i < s.size()) {
        size_t bad = 0;
        size_t n = WellFormedLength(s.substr(i), bad);
        if (n > 0) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out.append(kReplacementCharacter);
            i += bad;
        }
    }
    return out;
}

std::string DecodeFileText(std::string_view fileBytes, bool* hadBom)
{
    bool bom = fileBytes.substr(0, 3) == kUtf8Bom;
    if (hadBom) *hadBom = bom;
    if (bom) return ReplaceInvalidUtf8(fileBytes.substr(3));
    return Gb18030ToUtf8(fileBytes);
}

std::string EncodeFileText(std::string_view utf8, bool withBom)
{
    if (withBom) return std::string(kUtf8Bom) + std::string(utf8);
    return Utf8ToGb18030(utf8);
}

std::string DecodeXmlText(std::string_view fileBytes)
{
    if (fileBytes.substr(0, 3) == kUtf8Bom) return ReplaceInvalidUtf8(fileBytes.substr(3));
    // Windows tools save "Unicode" XML as UTF-16 behind a byte-order mark.
    if (fileBytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(fileBytes.substr(2), "UTF-16LE");
    if (fileBytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(fileBytes.substr(2), "UTF-16BE");
    std::string declaredRaw = DeclaredEncoding(fileBytes);
    std::string declared = LowerAscii(declaredRaw);
    if (declared.empty() || declared == "gbk" || declared == "gb2312" || declared == "gb18030" ||
        declared == "cp936")
        return Gb18030ToUtf8(fileBytes);
    if (declared == "utf-8" || declared == "utf8" || declared == "us-ascii" || declared == "ascii")
        return ReplaceInvalidUtf8(fileBytes);
    std::string unknown = "不支持的编码\"" + Gb18030ToUtf8(declaredRaw) + "\"";
    if (!IsEncodingName(declared)) throw std::runtime_error(unknown);
    TConverter converter("UTF-8", declared.c_str());
    if (!converter.Valid()) throw std::runtime_error(unknown);
    return converter.Convert(fileBytes, kReplacementCharacter);
}

bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    // POSIX calls rather than a stream, so that a folder or a read error is a failure and not an
    // empty file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string result;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        result.append(buffer, size_t(n));
    }
    ::close(fd);
    bytes = std::move(result);
    return true;
}

} // namespace tradeshell
