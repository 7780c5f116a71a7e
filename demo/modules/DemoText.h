// GBK <-> UTF-8 for the sample modules: the demo protocol's texts are GBK, the shell's UTF-8.
// The shell writes GBK as GB18030, whose one- and two-byte part is GBK; so do these.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>

namespace tradeshell::demo {

// std::nullopt when text is not valid in the source encoding or has no form in the target one.
inline std::optional<std::string> ConvertText(const std::string& text, const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return std::nullopt;
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* target = out.data();
    size_t outLeft = out.size();
    const bool ok = iconv(cd, &in, &inLeft, &target, &outLeft) != size_t(-1);
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

inline std::optional<std::string> Utf8ToGbk(const std::string& text) { return ConvertText(text, "GB18030", "UTF-8"); }

// A server's text for display; bytes that are no GBK become "?" rather than losing the whole text.
inline std::string GbkToUtf8(const std::string& text)
{
    if (std::optional<std::string> utf8 = ConvertText(text, "UTF-8", "GB18030")) return *utf8;
    std::string ascii = text;
    for (char& c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return ascii;
}

} // namespace tradeshell::demo
