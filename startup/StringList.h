// TStringListObject: the shell's IStringList, a plain ordered list of texts.
#pragma once

#include <tradeshell/base.h>

#include <string>
#include <vector>

namespace tradeshell {

// Keeps its texts in a vector in the order they were added, duplicates included. AddRef and
// Release count nothing, so the owner decides how long the list lives, whatever interface pointers
// are still out.
class TStringListObject final : public IStringList {
public:
    int32_t QueryInterface(const TGuid& iid, void** object) override;
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }
    int32_t Count() override { return int32_t(m_items.size()); }
    const char* Item(int32_t index) override;
    // A null text is stored as an empty one, so Count still grows by one.
    void Add(const char* utf8) override { m_items.emplace_back(utf8 ? utf8 : ""); }
    void Clear() override { m_items.clear(); }

    void Add(std::string text) { m_items.push_back(std::move(text)); }
    bool Contains(const std::string& text) const; // exact comparison
    const std::vector<std::string>& Items() const { return m_items; }

private:
    std::vector<std::string> m_items;
};

} // namespace tradeshell
