/*
 * Answers interface queries and gives bounds-checked access to the texts. A text pointer from Item
 * belongs to the list and must not be used after the list changes or is destroyed.
 */
#include "StringList.h"

#include <algorithm>

namespace tradeshell {

int32_t TStringListObject::QueryInterface(const TGuid& iid, void** object)
{
    if (!object) return kResultInvalidArgument;
    if (iid == IID_IInterface || iid == IID_IStringList) {
        *object = static_cast<IStringList*>(this); // not counted: the list lives with its owner
        return kResultOk;
    }
    *object = nullptr;
    // An unknown interface leaves the caller with a null pointer.
    return kResultNoInterface;
}

const char* TStringListObject::Item(int32_t index)
{
    if (index < 0 || size_t(index) >= m_items.size()) return nullptr;
    return m_items[size_t(index)].c_str();
}

bool TStringListObject::Contains(const std::string& text) const
{
    return std::find(m_items.begin(), m_items.end(), text) != m_items.end();
}

} // namespace tradeshell
