/*
 * Holds non-owning module pointers in order of registration; positions are checked before use, and
 * a removal shifts later entries down by one.
 */
#include "ModuleList.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tradeshell {

namespace {

// Out-of-range positions are a fault of the caller, as with the platform's pointer list.
void CheckIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw std::out_of_range("module list index out of bounds (" + std::to_string(index) + ")");
}

} // namespace

// Duplicates and null are accepted; the result is the new entry's position, 0 for the first.
int TModuleList::Add(IInterface* object)
{
    m_items.push_back(object);
    return int(m_items.size()) - 1;
}

IInterface* TModuleList::Get(int index) const
{
    CheckIndex(index, Count());
    return m_items[size_t(index)];
}

// Compares addresses and returns the first match, or -1.
int TModuleList::IndexOf(IInterface* object) const
{
    auto it = std::find(m_items.begin(), m_items.end(), object);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

void TModuleList::Delete(int index)
{
    CheckIndex(index, Count());
    m_items.erase(m_items.begin() + index);
}

// Drops only the first match, and unlike Delete ignores an object that is not listed.
void TModuleList::Remove(IInterface* object)
{
    int index = IndexOf(object);
    if (index >= 0) m_items.erase(m_items.begin() + index);
}

} // namespace tradeshell
