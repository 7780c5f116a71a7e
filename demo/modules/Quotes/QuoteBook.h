// The quote table's data, without any widget: the contracts of the last snapshot and the updates
// queued since the table was last drawn. Updates arrive far more often than a screen can show
// them, so they are kept per contract (a newer one replaces an older one) and applied in one batch
// when the page repaints. All calls come from one thread, the GUI thread.
#pragma once

#include <DemoProtocol.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tradeshell::demo {

// Which way a price has moved since the previous close; the page colours it so.
enum class TTrend { Flat, Rising, Falling };
inline TTrend TrendOf(int32_t change) { return change > 0 ? TTrend::Rising : change < 0 ? TTrend::Falling : TTrend::Flat; }

struct TQuoteRow {
    std::string Name; // GBK, as the server sends it
    int32_t PreClose = 0;
    TQuote Quote;
};

class TQuoteBook {
public:
    // The rows become the snapshot's, in its order; whatever was queued before it is dropped.
    void Reset(const TQuoteSnapshot& snapshot);
    // Queues the update's quotes. False when the table needs a new snapshot: there is none yet, or
    // a step was missed (the link was lost in between). Updates the snapshot already holds are
    // ignored; so are contracts the snapshot did not list.
    bool Queue(const TQuoteUpdate& update);
    // Applies what was queued, the latest quote per contract; answers the changed rows, each once.
    std::vector<size_t> ApplyQueued();

    const std::vector<TQuoteRow>& Rows() const { return m_rows; }
    std::optional<size_t> Find(const std::string& contract) const;
    bool HasSnapshot() const { return m_hasSnapshot; }
    // The market step of the newest update queued, and of the newest one applied.
    uint32_t QueuedStep() const { return m_queuedStep; }
    uint32_t AppliedStep() const { return m_appliedStep; }
    // Contract quotes received since the start, counting those a newer one replaced.
    uint64_t AppliedQuotes() const { return m_appliedQuotes; }
    size_t QueuedRows() const { return m_queuedRows.size(); }

private:
    std::vector<TQuoteRow> m_rows;
    std::unordered_map<std::string, size_t> m_index;
    std::vector<std::optional<TQuote>> m_queued; // by row
    std::vector<size_t> m_queuedRows;            // rows with a queued quote, in order of arrival
    uint64_t m_queuedQuotes = 0;
    uint64_t m_appliedQuotes = 0;
    uint32_t m_queuedStep = 0;
    uint32_t m_appliedStep = 0;
    bool m_hasSnapshot = false;
};

} // namespace tradeshell::demo
