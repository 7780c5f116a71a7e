/*
 * Turns pushed bodies into UTF-8 news items and holds them in a bounded deque. The ticker knows an
 * item only by its decimal id: Items hands the ids out, and Find parses one back to reach the
 * item, also for Caption.
 */
#include "NewsBoard.h"

#include "DemoText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace demonews {

void TNewsBoard::Add(TNews news)
{
    // Erasing first keeps ids unique and moves a repeated one to the front. Each call adds one
    // item, so one pop holds the limit.
    std::erase_if(m_news, [&](const TNews& held) { return held.NewsID == news.NewsID; });
    m_news.push_front(std::move(news));
    if (m_news.size() > kKept) m_news.pop_back();
}

std::vector<std::string> TNewsBoard::Items() const
{
    std::vector<std::string> items;
    for (const TNews& news : m_news) items.push_back(std::to_string(news.NewsID));
    return items;
}

const TNews* TNewsBoard::Find(const std::string& item) const
{
    uint32_t id = 0;
    const char* end = item.data() + item.size();
    // The parse must reach the end of the string, so "12x" finds nothing.
    if (item.empty() || std::from_chars(item.data(), end, id).ptr != end) return nullptr;
    const auto found = std::find_if(m_news.begin(), m_news.end(), [&](const TNews& n) { return n.NewsID == id; });
    // Points into the deque: use it before the next Add, which may erase the item.
    return found == m_news.end() ? nullptr : &*found;
}

std::string TNewsBoard::Caption(const std::string& item) const
{
    const TNews* news = Find(item);
    if (!news) return {};
    char clock[8];
    // For 93015000 the divisions give 9 and 930, and the remainders 09 and 30, so "09:30".
    std::snprintf(clock, sizeof clock, "%02u:%02u", news->Time / 10000000 % 100, news->Time / 100000 % 100);
    return std::string(clock) + " " + news->Caption;
}

std::optional<TNews> NewsFromBody(const std::string& plainBody)
{
    const std::optional<tradeshell::demo::TNewsItem> item = tradeshell::demo::UnpackNewsItem(plainBody);
    if (!item) return std::nullopt;
    return TNews{item->NewsID, item->Date, item->Time, tradeshell::demo::GbkToUtf8(item->Caption),
                 tradeshell::demo::GbkToUtf8(item->Text)};
}

std::string StampText(uint32_t date, uint32_t time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", date / 10000 % 10000, date / 100 % 100,
                  date % 100, time / 10000000 % 100, time / 100000 % 100, time / 1000 % 100);
    return text;
}

} // namespace demonews
