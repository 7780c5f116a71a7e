// A small writer of one JSON document, for the tools' machine-readable reports.
#pragma once

#include "text/Encoding.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tradeshell {

// Builds the JSON text by appending to one string, with commas placed by the writer rather than
// the caller. m_first holds one flag per open object or array, true until its first item is
// written; m_afterKey tells the next value that its key has already dealt with the comma. Key "a",
// Int 1, Key "b", Bool true inside an object give {"a":1,"b":true}. Each Begin needs its matching
// End, and Text is complete only once the outermost one is closed.
class TJsonWriter {
public:
    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }

    // Inside an object every value is preceded by its key.
    void Key(std::string_view key)
    {
        Separate();
        AppendString(key);
        m_text += ':';
        m_afterKey = true;
    }
    void String(std::string_view value) { Value(); AppendString(value); }
    void Int(int64_t value) { Value(); m_text += std::to_string(value); }
    void Bool(bool value) { Value(); m_text += value ? "true" : "false"; }

    void Field(std::string_view key, std::string_view value) { Key(key); String(value); }
    // Without this overload a char pointer would convert to bool and print true or false; null is
    // written as an empty string.
    void Field(std::string_view key, const char* value) { Key(key); String(value ? value : ""); }
    void Field(std::string_view key, const std::string& value) { Key(key); String(value); }
    void Field(std::string_view key, bool value) { Key(key); Bool(value); }
    void Field(std::string_view key, int32_t value) { Key(key); Int(value); }
    void Field(std::string_view key, uint8_t value) { Key(key); Int(value); }
    void Field(std::string_view key, const std::vector<std::string>& values)
    {
        Key(key);
        BeginArray();
        for (const std::string& v : values) String(v);
        EndArray();
    }

    const std::string& Text() const { return m_text; }

private:
    // Value comes before the push, so a comma before the bracket is decided by the enclosing
    // level, not the new one.
    void Open(char c) { Value(); m_text += c; m_first.push_back(true); }
    void Close(char c) { m_text += c; m_first.pop_back(); }
    void Separate()
    {
        // The outermost value has no level around it and takes no comma.
        if (m_first.empty()) return;
        if (!m_first.back()) m_text += ',';
        m_first.back() = false;
    }
    void Value()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        Separate();
    }
    void AppendString(std::string_view s)
    {
        m_text += '"';
        // The shell's texts are UTF-8, but file and folder names reach the report as the bytes
        // they are, and JSON must be UTF-8 throughout.
        for (unsigned char c : ReplaceInvalidUtf8(s)) {
            switch (c) {
            case '"': m_text += "\\\""; break;
            case '\\': m_text += "\\\\"; break;
            case '\n': m_text += "\\n"; break;
            case '\r': m_text += "\\r"; break;
            case '\t': m_text += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    m_text += buffer;
                } else {
                    m_text += char(c);
                }
            }
        }
        m_text += '"';
    }

    std::string m_text;
    std::vector<bool> m_first;
    bool m_afterKey = false;
};

} // namespace tradeshell
