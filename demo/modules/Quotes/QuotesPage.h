// The quotes page: one row per contract of the demo market with last price, change, bid, ask and
// volume. The page does not read the link itself: the module hands it the quote book, and the page
// redraws only the rows that changed, at most every kRefreshMs.
#pragma once

#include "QuoteBook.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QTableWidget;
class QTimer;

namespace tradeshell::demo {

struct TTrendColors {
    QColor Rising;
    QColor Falling;
    QColor Flat; // invalid: the table's own text colour
    const QColor& Of(TTrend trend) const
    {
        return trend == TTrend::Rising ? Rising : trend == TTrend::Falling ? Falling : Flat;
    }
};

class TQuotesPage final : public QWidget {
public:
    static constexpr int kRefreshMs = 100;

    // onRefresh runs kRefreshMs after ScheduleRefresh (once for any number of calls in between);
    // onSelected gets the contract of the row the trader picks.
    TQuotesPage(TTrendColors colors, std::function<void()> onRefresh, std::function<void(const std::string&)> onSelected);

    // Something waits to be shown: a timer that runs only while updates are queued leaves an idle
    // client asleep, and under a feed still bounds the redraws to one per kRefreshMs.
    void ScheduleRefresh();

    // Rebuilds every row (after a snapshot).
    void ShowAll(const TQuoteBook& book);
    // Redraws the given rows.
    void ShowRows(const TQuoteBook& book, const std::vector<size_t>& rows);
    void ShowState(const QString& text);

private:
    void ShowRow(const TQuoteBook& book, size_t row);

    TTrendColors m_colors;
    std::function<void(const std::string&)> m_onSelected;
    QTableWidget* m_table;
    QLabel* m_state;
    QTimer* m_refresh;
};

// A GBK text of the demo protocol as a QString.
QString FromGbk(const std::string& gbk);

} // namespace tradeshell::demo
