// The message layout of docs/REMOTE.md written out by hand, apart from the library's encoder, so
// that the tests compare the library's bytes with the documented ones.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace tradeshell::remote::test {

inline constexpr uint8_t kRequest = 1;
inline constexpr uint8_t kAnswer = 2;
inline constexpr uint8_t kFault = 3;

inline std::string U8(uint8_t v) { return std::string(1, char(v)); }

// Lowest byte first, whatever the byte order of the host: 21 becomes 15 00 00 00 in hex.
inline std::string U32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
}

inline std::string U64(uint64_t v) { return U32(uint32_t(v)) + U32(uint32_t(v >> 32)); }

// The length counts bytes, not characters, and no terminator follows; an empty string is four zero
// bytes.
inline std::string Str(std::string_view s) { return U32(uint32_t(s.size())) + std::string(s); }

inline std::string Header(uint8_t kind, uint8_t flags = 0) { return "TSRM" + U8(1) + U8(kind) + U8(flags) + U8(0); }

inline std::string Names(std::string_view service, std::string_view method)
{
    return Str("BusinessServerLibrary") + Str(service) + Str(method);
}

// The params are already encoded and are joined in the order given, after their count. The Login
// test passes flags 1 for a request in strict order.
inline std::string Message(uint8_t kind, std::string_view service, std::string_view method,
                           std::initializer_list<std::string> params, uint8_t flags = 0)
{
    std::string s = Header(kind, flags) + Names(service, method) + U32(uint32_t(params.size()));
    for (const std::string& p : params) s += p;
    return s;
}

// A fault has no parameter count; class name and text follow the names directly.
inline std::string Fault(std::string_view service, std::string_view method, std::string_view className,
                         std::string_view text)
{
    return Header(kFault) + Names(service, method) + Str(className) + Str(text);
}

// A parameter is its name, one type byte and the value; the type bytes run from 1 here to 7 in
// ArrayParam.
inline std::string StringParam(std::string_view name, std::string_view value) { return Str(name) + U8(1) + Str(value); }
inline std::string Int32Param(std::string_view name, int32_t value) { return Str(name) + U8(2) + U32(uint32_t(value)); }
inline std::string BoolParam(std::string_view name, bool value) { return Str(name) + U8(3) + U8(value ? 1 : 0); }
inline std::string BinaryParam(std::string_view name, std::string_view bytes) { return Str(name) + U8(4) + Str(bytes); }
// variantBytes: the variant's kind byte followed by its value.
inline std::string VariantParam(std::string_view name, std::string_view variantBytes)
{
    // No length precedes the variant. Its kinds are numbered apart from the parameter types: 3 is
    // a 64-bit integer in the GetSingleValue test but a bool as a parameter type.
    return Str(name) + U8(5) + std::string(variantBytes);
}

// Fields keep the order given, which is what the Login test relies on. Their values carry no type
// byte.
inline std::string RecordParam(std::string_view name, std::string_view typeName,
                               std::initializer_list<std::pair<std::string_view, std::string_view>> fields)
{
    std::string s = Str(name) + U8(6) + Str(typeName) + U32(uint32_t(fields.size()));
    for (const auto& [field, value] : fields) s += Str(field) + Str(value);
    return s;
}

// Unlike parameters, the items have neither a name nor a type byte.
inline std::string ArrayParam(std::string_view name, std::initializer_list<std::string_view> items)
{
    std::string s = Str(name) + U8(7) + Str("TStringArray") + U32(uint32_t(items.size()));
    for (std::string_view item : items) s += Str(item);
    return s;
}

} // namespace tradeshell::remote::test
