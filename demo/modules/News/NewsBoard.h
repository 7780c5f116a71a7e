// The news items the server pushed, newest first, as the ticker asks for them: an item is its news
// id in decimal, its caption the time and the caption. Holds the latest kKept items only.
#pragma once

#include "DemoProtocol.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace demonews {

// A news item as the server sent it, with its caption and text converted from GBK to UTF-8.
using TNews = tradeshell::demo::TNewsItem;

class TNewsBoard {
public:
    static constexpr size_t kKept = 20;

    // An item whose id is already held replaces it (the server counts ids per run).
    void Add(TNews news);
    // The ticker's items, newest first.
    std::vector<std::string> Items() const;
    // nullptr for an item that is not (or no longer) held.
    const TNews* Find(const std::string& item) const;
    // "hh:mm caption", the ticker's text for an item; empty for an unknown one.
    std::string Caption(const std::string& item) const;

private:
    std::deque<TNews> m_news; // newest first
};

// The server's body as held: texts converted from GBK. std::nullopt for a body that does not unpack.
std::optional<TNews> NewsFromBody(const std::string& plainBody);

// "2026-12-21 09:30:15" of a date yyyymmdd and a time hhmmssmmm.
std::string StampText(uint32_t date, uint32_t time);

} // namespace demonews
