// Header-only helpers for the two string shapes of the boundary: a counted string a module can
// create and hand over (TCountedString), and a sink that collects an out-string (TStringSink).
// Both live on the side that creates them; only their interface pointers cross.
#pragma once

#include "base.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace tradeshell {

// A counted string that really counts: Create returns it with one reference held by the caller.
class TCountedString final : public ICountedString {
public:
    // Returns nullptr only when memory runs out.
    static ICountedString* Create(const char* text, int32_t length)
    {
        if (length < 0) length = text ? int32_t(std::strlen(text)) : 0;
        void* memory = ::operator new(sizeof(TCountedString) + size_t(length) + 1, std::nothrow);
        if (!memory) return nullptr;
        return new (memory) TCountedString(text, length);
    }
    static ICountedString* Create(std::string_view text)
    {
        return Create(text.data(), int32_t(text.size()));
    }

    int32_t QueryInterface(const TGuid& iid, void** object) override
    {
        if (!object) return kResultInvalidArgument;
        if (iid == IID_IInterface || iid == IID_ICountedString) {
            AddRef();
            *object = static_cast<ICountedString*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kResultNoInterface;
    }
    int32_t AddRef() override { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
    int32_t Release() override
    {
        int32_t left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) {
            this->~TCountedString();
            ::operator delete(this);
        }
        return left;
    }
    const char* Text() override { return Storage(); }
    int32_t Length() override { return m_length; }

private:
    TCountedString(const char* text, int32_t length) : m_length(length)
    {
        if (length > 0) std::memcpy(Storage(), text, size_t(length));
        Storage()[length] = '\0';
    }
    ~TCountedString() = default;

    // The text lives in the allocation right behind the object; Create makes the room.
    char* Storage() { return reinterpret_cast<char*>(this) + sizeof(TCountedString); }

    std::atomic<int32_t> m_count{1};
    int32_t m_length;
};

// The text of a counted string, empty for none.
inline std::string_view TextOf(ICountedString* s)
{
    return s ? std::string_view(s->Text(), size_t(s->Length())) : std::string_view();
}

// Collects one out-string into a std::string. Lives on the caller's stack.
class TStringSink final : public IStringSink {
public:
    int32_t QueryInterface(const TGuid& iid, void** object) override
    {
        if (!object) return kResultInvalidArgument;
        if (iid == IID_IInterface || iid == IID_IStringSink) {
            *object = static_cast<IStringSink*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kResultNoInterface;
    }
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }
    void SetText(const char* utf8, int32_t length) override
    {
        if (!utf8 || length <= 0) {
            text.clear();
            return;
        }
        text.assign(utf8, size_t(length));
    }

    std::string text;
};

} // namespace tradeshell
