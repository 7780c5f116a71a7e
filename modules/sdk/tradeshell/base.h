// The root of the module boundary: the 16-byte interface identifier, the base interface
// every interface derives from, the out-string sink and the counted string.
//
// Rules that hold for every header of this folder:
// - interfaces are abstract classes without data members and without a virtual destructor;
//   slots 0-2 are QueryInterface, AddRef and Release, the operations follow in the frozen order;
// - only fixed-width integers, one-byte Booleans, double, const char* (UTF-8, valid for the
//   call), interface pointers and the records of records.h cross the boundary;
// - no exception crosses it in either direction.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tradeshell {

static_assert(sizeof(bool) == 1, "Booleans cross the boundary as one byte");
static_assert(sizeof(void*) == 8, "the records are laid out for a 64-bit platform");

// Interface identifier in the usual registry layout.
struct TGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend constexpr bool operator==(const TGuid& a, const TGuid& b) noexcept
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
};
static_assert(sizeof(TGuid) == 16);

namespace detail {
// Not constexpr: reaching it during constant evaluation makes a malformed identifier a compile error
// (without a throw expression, so that modules built with -fno-exceptions can use this header).
inline uint32_t MalformedGuid() { return 0; }

constexpr uint32_t HexDigit(char c)
{
    return c >= '0' && c <= '9'   ? uint32_t(c - '0')
           : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10)
           : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10)
                                  : MalformedGuid();
}
constexpr uint32_t HexField(const char* s, int begin, int digits)
{
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) v = v * 16 + HexDigit(s[begin + i]);
    return v;
}
} // namespace detail

// Builds a TGuid at compile time from its registry form, "2D3F3A5F-EE1B-40DD-9A0E-E8B79BB54BB5".
consteval TGuid GuidFromString(const char (&s)[37])
{
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') detail::MalformedGuid();
    TGuid g{detail::HexField(s, 0, 8), uint16_t(detail::HexField(s, 9, 4)),
            uint16_t(detail::HexField(s, 14, 4)), {}};
    g.Data4[0] = uint8_t(detail::HexField(s, 19, 2));
    g.Data4[1] = uint8_t(detail::HexField(s, 21, 2));
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = uint8_t(detail::HexField(s, 24 + 2 * i, 2));
    return g;
}

// Results of QueryInterface.
inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultNoInterface = int32_t(0x80004002u);
inline constexpr int32_t kResultInvalidArgument = int32_t(0x80070057u);

// Slots 0-2 of every interface. Shell service objects answer AddRef and Release with -1 and are
// never freed through them; counted objects (strings, packets) really count.
class IInterface {
public:
    static constexpr TGuid IID = GuidFromString("00000000-0000-0000-C000-000000000046");
    virtual int32_t QueryInterface(const TGuid& iid, void** object) = 0;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;

protected:
    ~IInterface() = default;
};

// An out-string: the caller supplies the sink, the callee calls SetText once (or not at all for
// an empty result). The text is copied by the sink before SetText returns.
// Implemented by whoever asks for the string; called on the thread of that call.
class IStringSink : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("4D2B1E60-8A3C-4F0B-9C2D-5E7F10A3B471");
    virtual void SetText(const char* utf8, int32_t length) = 0;

protected:
    ~IStringSink() = default;
};

// A text that outlives a call (the strings of TDataInfo). AddRef and Release count; the last
// Release frees it. Text() stays valid and unchanged while a reference is held; Length() is in bytes
// and the text is always NUL-terminated as well.
// Implemented by the shell and by modules (CountedString in strings.h); any thread.
class ICountedString : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("9F1C2A4E-3B5D-4E6F-8A7B-0C1D2E3F4A5B");
    virtual const char* Text() = 0;
    virtual int32_t Length() = 0;

protected:
    ~ICountedString() = default;
};

// A list of texts, such as the routes and module folders of TSystemConfig or the news list a
// module fills. Item() is valid until the list next changes.
// Implemented by the shell; called on the GUI thread.
class IStringList : public IInterface {
public:
    static constexpr TGuid IID = GuidFromString("6A7B8C9D-0E1F-4A2B-9C3D-4E5F6A7B8C9D");
    virtual int32_t Count() = 0;
    virtual const char* Item(int32_t index) = 0; // nullptr outside 0 .. Count()-1
    virtual void Add(const char* utf8) = 0;
    virtual void Clear() = 0;

protected:
    ~IStringList() = default;
};

// Every interface carries its identifier as Interface::IID; these names are the same values.
inline constexpr TGuid IID_IInterface = IInterface::IID;
inline constexpr TGuid IID_IStringSink = IStringSink::IID;
inline constexpr TGuid IID_ICountedString = ICountedString::IID;
inline constexpr TGuid IID_IStringList = IStringList::IID;

} // namespace tradeshell
