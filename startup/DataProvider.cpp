#include "DataProvider.h"

#include "text/Ascii.h"

#include <tradeshell/datainfo.h>
#include <tradeshell/strings.h>

#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

namespace tradeshell {

namespace {

} // namespace

// References are dropped outside the lock: a module's Release may run code of its own (even call
// back into the store), and must not do so while another thread waits for the store.

TDataProvider::~TDataProvider()
{
    // A Release run by Clear may have stored something again.
    while (Count() > 0) Clear();
}

int TDataProvider::IndexOfLocked(std::string_view key) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (EqualsNoCaseAscii(m_items[i].key, key)) return int(i);
    return -1;
}

int TDataProvider::IndexOf(std::string_view key) const
{
    std::lock_guard guard(m_lock);
    return IndexOfLocked(key);
}

bool TDataProvider::GetData(std::string_view key, TDataInfo& out) const
{
    std::lock_guard guard(m_lock);
    int i = IndexOfLocked(key);
    if (i < 0) return false;
    CopyDataInfo(out, m_items[size_t(i)].value);
    return true;
}

std::string TDataProvider::GetString(std::string_view key) const
{
    std::lock_guard guard(m_lock);
    int i = IndexOfLocked(key);
    if (i < 0) return {};
    const TDataInfo& info = m_items[size_t(i)].value;
    if (info.Kinds & kInfoStr) return std::string(TextOf(info.StrValue));
    if (info.Kinds & kInfoInt) return std::to_string(info.IntValue);
    return {};
}

void TDataProvider::SetData(std::string_view key, const TDataInfo& value)
{
    TDataInfo copy;
    CopyDataInfo(copy, value);
    {
        std::lock_guard guard(m_lock);
        int i = IndexOfLocked(key);
        if (i < 0) {
            try {
                m_items.push_back({std::string(key), copy});
            } catch (...) {
                ReleaseDataInfo(copy);
                throw;
            }
            return;
        }
        std::swap(m_items[size_t(i)].value, copy); // copy now holds the replaced record
    }
    ReleaseDataInfo(copy);
}

void TDataProvider::SetString(std::string_view key, std::string_view value)
{
    TDataInfo info;
    std::memset(&info, 0, sizeof info);
    info.Kinds = kInfoStr;
    info.StrValue = TCountedString::Create(value);
    if (!info.StrValue) throw std::bad_alloc();
    SetData(key, info);
    ReleaseDataInfo(info); // the store holds its own reference now
}

void TDataProvider::Clear()
{
    std::vector<TEntry> items;
    {
        std::lock_guard guard(m_lock);
        items.swap(m_items);
    }
    for (TEntry& entry : items) ReleaseDataInfo(entry.value);
}

size_t TDataProvider::Count() const
{
    std::lock_guard guard(m_lock);
    return m_items.size();
}

std::string TDataProvider::KeyAt(size_t index) const
{
    std::lock_guard guard(m_lock);
    if (index >= m_items.size()) throw std::out_of_range("data store index out of bounds");
    return m_items[index].key;
}

} // namespace tradeshell
