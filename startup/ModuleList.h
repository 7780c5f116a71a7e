// TModuleList: the ordered list of registered module objects. It never frees them.
#pragma once

#include <tradeshell/base.h>

#include <vector>

namespace tradeshell {

class TModuleList {
public:
    int Add(IInterface* object);
    IInterface* Get(int index) const;
    int IndexOf(IInterface* object) const;
    void Delete(int index);
    void Remove(IInterface* object);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }

private:
    std::vector<IInterface*> m_items;
};

} // namespace tradeshell
