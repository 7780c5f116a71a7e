// Searching outputs for secrets: each secret in every form a careless line could give it, in UTF-8
// and in GBK, as it stands and written in hexadecimal (upper and lower case, with and without a
// separator between the bytes), and inside the hex dumps of the debug sink, whose bytes are taken
// together across their lines (a dump cuts a text every 16 bytes).
#pragma once

#include "text/Encoding.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace tradeshell::test {

class TSecretScan {
public:
    // A secret given as UTF-8 text. Its longest ASCII run of at least 8 characters is searched for
    // too: a password whose Chinese characters were lost on the way still gives itself away.
    void AddText(const std::string& name, const std::string& utf8)
    {
        AddBytes(name, utf8);
        const std::string gbk = Utf8ToGb18030(utf8);
        if (gbk != utf8) AddBytes(name + " in GBK", gbk);
        std::string run, longest;
        for (char c : utf8 + '\x80') {
            if (uint8_t(c) < 0x80) run += c;
            else {
                if (run.size() > longest.size()) longest = run;
                run.clear();
            }
        }
        if (longest.size() >= 8 && longest != utf8) AddBytes(name + "'s ASCII part", longest);
    }
    // A digest given as hexadecimal digits: searched for in both cases, and as its 16 bytes.
    void AddDigest(const std::string& name, const std::string& hexDigits)
    {
        AddText(name, Upper(hexDigits));
        AddText(name + " in lower case", Lower(hexDigits));
        std::string bytes;
        for (size_t i = 0; i + 1 < hexDigits.size(); i += 2) bytes += char(std::stoi(hexDigits.substr(i, 2), nullptr, 16));
        AddBytes(name + " as bytes", bytes);
    }

    // One line per find: which secret, in which form, where, and the bytes around it.
    std::vector<std::string> Scan(const std::string& source, std::string_view bytes) const
    {
        std::vector<std::string> finds;
        Search(source, bytes, finds);
        const std::string dumped = DumpedBytes(bytes);
        if (!dumped.empty()) Search(source + " (its hex dumps' bytes)", dumped, finds);
        return finds;
    }

private:
    struct TNeedle {
        std::string form;
        std::string bytes;
    };

    static std::string Upper(std::string text)
    {
        for (char& c : text) c = char(std::toupper(uint8_t(c)));
        return text;
    }
    static std::string Lower(std::string text)
    {
        for (char& c : text) c = char(std::tolower(uint8_t(c)));
        return text;
    }

    void AddBytes(const std::string& name, const std::string& bytes)
    {
        m_needles.push_back({name + " in the clear", bytes});
        for (const char* digits : {"0123456789ABCDEF", "0123456789abcdef"}) {
            const std::string letterCase = digits[10] == 'A' ? "upper" : "lower";
            for (std::string_view separator : {"", " ", ":", "-", ","})
                m_needles.push_back({name + " in " + letterCase + "-case hex" +
                                         (separator.empty() ? "" : " separated by '" + std::string(separator) + "'"),
                                     Hex(bytes, digits, separator, "")});
            for (std::string_view prefix : {"\\x", "%", "0x"})
                m_needles.push_back({name + " in " + letterCase + "-case hex, each byte after '" + std::string(prefix) + "'",
                                     Hex(bytes, digits, "", prefix)});
        }
    }

    static std::string Hex(std::string_view bytes, const char* digits, std::string_view separator, std::string_view prefix)
    {
        std::string text;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) text += separator;
            text += prefix;
            text += digits[uint8_t(bytes[i]) >> 4];
            text += digits[uint8_t(bytes[i]) & 0x0F];
        }
        return text;
    }

    // The bytes of every hex dump line ("■ 3F 41 ... ascii"), one after the other.
    static std::string DumpedBytes(std::string_view text)
    {
        static constexpr std::string_view kMark = "■ ";
        std::string bytes;
        for (size_t at = text.find(kMark); at != std::string_view::npos; at = text.find(kMark, at)) {
            at += kMark.size();
            while (at + 2 <= text.size() && std::isxdigit(uint8_t(text[at])) && std::isxdigit(uint8_t(text[at + 1])) &&
                   (at + 2 == text.size() || text[at + 2] == ' ')) {
                bytes += char(std::stoi(std::string(text.substr(at, 2)), nullptr, 16));
                at += 3;
            }
        }
        return bytes;
    }

    void Search(const std::string& source, std::string_view bytes, std::vector<std::string>& finds) const
    {
        for (const TNeedle& needle : m_needles) {
            if (needle.bytes.empty()) continue;
            const size_t at = bytes.find(needle.bytes);
            if (at == std::string_view::npos) continue;
            const size_t from = at > 40 ? at - 40 : 0;
            finds.push_back(needle.form + " in " + source + " at byte " + std::to_string(at) + ": " +
                            Printable(bytes.substr(from, at - from + needle.bytes.size() + 40)));
        }
    }

    static std::string Printable(std::string_view bytes)
    {
        const std::string text = ReplaceInvalidUtf8(bytes);
        std::string shown;
        for (char c : text) shown += (uint8_t(c) < 0x20 || c == 0x7F) ? '.' : c;
        return shown;
    }

    std::vector<TNeedle> m_needles;
};

} // namespace tradeshell::test
