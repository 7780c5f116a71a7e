// Copying and releasing TDataInfo records. A record a module receives from GetData holds its own
// references on the strings and the interface: release it with ReleaseDataInfo, or keep it in a
// TDataInfoValue, which does so itself.
#pragma once

#include "records.h"
#include "strings.h"

#include <cstring>
#include <string_view>

namespace tradeshell {

// dst := src (all bytes) with new references on the two strings and the interface. dst must not
// hold references of its own (release it first).
inline void CopyDataInfo(TDataInfo& dst, const TDataInfo& src)
{
    std::memcpy(&dst, &src, sizeof(TDataInfo));
    if (dst.InfoName) dst.InfoName->AddRef();
    if (dst.StrValue) dst.StrValue->AddRef();
    if (dst.IntfValue) dst.IntfValue->AddRef();
}

// Drops the references of a record and zeroes it.
inline void ReleaseDataInfo(TDataInfo& info)
{
    if (info.InfoName) info.InfoName->Release();
    if (info.StrValue) info.StrValue->Release();
    if (info.IntfValue) info.IntfValue->Release();
    std::memset(&info, 0, sizeof(TDataInfo));
}

// A record that owns its references.
class TDataInfoValue {
public:
    TDataInfoValue() { std::memset(&m_info, 0, sizeof m_info); }
    explicit TDataInfoValue(const TDataInfo& info) { CopyDataInfo(m_info, info); }
    TDataInfoValue(const TDataInfoValue& other) { CopyDataInfo(m_info, other.m_info); }
    TDataInfoValue& operator=(const TDataInfoValue& other)
    {
        if (this != &other) Assign(other.m_info);
        return *this;
    }
    ~TDataInfoValue() { ReleaseDataInfo(m_info); }

    // A record with Kinds = kInfoStr and the text.
    static TDataInfoValue FromString(std::string_view text)
    {
        TDataInfoValue v;
        v.m_info.Kinds = kInfoStr;
        v.m_info.StrValue = TCountedString::Create(text);
        return v;
    }
    // A record with Kinds = kInfoInt and the number (GetString reads it in decimal).
    static TDataInfoValue FromInt(int32_t number)
    {
        TDataInfoValue v;
        v.m_info.Kinds = kInfoInt;
        v.m_info.IntValue = number;
        return v;
    }

    // IntValue when Kinds has kInfoInt, else the fallback (a missing key, a text or an object).
    int32_t IntOr(int32_t fallback) const { return (m_info.Kinds & kInfoInt) ? m_info.IntValue : fallback; }

    void Assign(const TDataInfo& info)
    {
        TDataInfo copy;
        CopyDataInfo(copy, info); // before the release: info may be this very record
        ReleaseDataInfo(m_info);
        m_info = copy;
    }

    const TDataInfo& Get() const { return m_info; }
    // For an out parameter: the old references are dropped first.
    TDataInfo* Reset()
    {
        ReleaseDataInfo(m_info);
        return &m_info;
    }

private:
    TDataInfo m_info;
};

} // namespace tradeshell
