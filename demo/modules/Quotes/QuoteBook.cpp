#include "QuoteBook.h"

namespace tradeshell::demo {

void TQuoteBook::Reset(const TQuoteSnapshot& snapshot)
{
    m_rows.clear();
    m_index.clear();
    for (const TSnapshotQuote& quote : snapshot.Quotes) {
        // A contract listed twice keeps its first row.
        if (!m_index.emplace(quote.Quote.Contract, m_rows.size()).second) continue;
        m_rows.push_back({quote.Name, quote.PreClose, quote.Quote});
    }
    m_queued.assign(m_rows.size(), std::nullopt);
    m_queuedRows.clear();
    m_appliedQuotes += m_queuedQuotes; // superseded by the snapshot, so they count as shown
    m_queuedQuotes = 0;
    m_queuedStep = m_appliedStep = snapshot.Tick;
    m_hasSnapshot = true;
}

bool TQuoteBook::Queue(const TQuoteUpdate& update)
{
    if (!m_hasSnapshot) return false;
    // Steps wrap after 2^32; a difference counts forward from the last one.
    const uint32_t ahead = update.Tick - m_queuedStep;
    if (ahead == 0 || ahead > 0x8000'0000u) return true; // already in the snapshot
    if (ahead != 1) {
        m_hasSnapshot = false; // ignore updates until the next snapshot
        return false;
    }
    m_queuedStep = update.Tick;
    for (const TQuote& quote : update.Quotes) {
        auto found = m_index.find(quote.Contract);
        if (found == m_index.end()) continue;
        std::optional<TQuote>& slot = m_queued[found->second];
        if (!slot) m_queuedRows.push_back(found->second);
        slot = quote;
        ++m_queuedQuotes;
    }
    return true;
}

std::vector<size_t> TQuoteBook::ApplyQueued()
{
    std::vector<size_t> changed;
    changed.swap(m_queuedRows);
    for (size_t row : changed) {
        m_rows[row].Quote = *m_queued[row];
        m_queued[row].reset();
    }
    m_appliedQuotes += m_queuedQuotes;
    m_queuedQuotes = 0;
    m_appliedStep = m_queuedStep;
    return changed;
}

std::optional<size_t> TQuoteBook::Find(const std::string& contract) const
{
    auto found = m_index.find(contract);
    if (found == m_index.end()) return std::nullopt;
    return found->second;
}

} // namespace tradeshell::demo
