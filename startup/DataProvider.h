// TDataProvider: the key/value store shared by the shell and the modules. Keys are compared
// without regard to ASCII case and keep the spelling of their first insertion; entries are never
// removed. It takes a lock of its own, because modules' packet providers read it on link threads.
#pragma once

#include "Lock.h"

#include <tradeshell/records.h>

#include <string>
#include <string_view>
#include <vector>

namespace tradeshell {

class TDataProvider {
public:
    TDataProvider() = default;
    ~TDataProvider();
    TDataProvider(const TDataProvider&) = delete;
    TDataProvider& operator=(const TDataProvider&) = delete;

    int IndexOf(std::string_view key) const;
    // Copies the stored record into out with its own references (release them with
    // ReleaseDataInfo); false and out untouched when the key is missing.
    bool GetData(std::string_view key, TDataInfo& out) const;
    // StrValue when Kinds has kInfoStr, else IntValue in decimal when it has kInfoInt, else empty.
    std::string GetString(std::string_view key) const;
    // Appends or overwrites the whole record with a copy (new references; the old ones dropped).
    void SetData(std::string_view key, const TDataInfo& value);
    // A zeroed record with Kinds = kInfoStr and the text.
    void SetString(std::string_view key, std::string_view value);
    void Clear();

    size_t Count() const;
    std::string KeyAt(size_t index) const;

private:
    struct TEntry {
        std::string key;
        TDataInfo value;
    };
    int IndexOfLocked(std::string_view key) const;

    mutable TLock m_lock;
    std::vector<TEntry> m_items;
};

} // namespace tradeshell
