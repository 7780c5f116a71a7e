/*
 * Displays the quote book as a table whose row numbers are the book's own, under a line of state
 * text. ShowAll sizes the table and creates its cells; ShowRows then rewrites only the quote cells
 * of the rows it is given, so it relies on an earlier ShowAll. The page reports back through two
 * callbacks: one when the timer started by ScheduleRefresh runs out, one with the contract when
 * the current row changes.
 */
#include "QuotesPage.h"

#include "common/Prices.h"

#include <QHeaderView>
#include <QLabel>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tradeshell::demo {

namespace {

// The order must match the header labels in the constructor. Columns up to kName are aligned left,
// the rest right.
enum TColumn { kContract, kName, kLast, kChange, kBid, kAsk, kVolume, kColumnCount };

QString PriceText(int64_t hundredths, bool withSign = false)
{
    return QString::fromStdString(FormatPrice(hundredths, withSign));
}

} // namespace

QString FromGbk(const std::string& gbk)
{
    QStringDecoder decoder("GB18030");
    // Without a GB18030 decoder the bytes are read as Latin-1: ASCII stays readable, Chinese names
    // do not.
    if (!decoder.isValid()) return QString::fromLatin1(gbk.data(), qsizetype(gbk.size()));
    return decoder(QByteArrayView(gbk.data(), qsizetype(gbk.size())));
}

TQuotesPage::TQuotesPage(TTrendColors colors, std::function<void()> onRefresh,
                         std::function<void(const std::string&)> onSelected)
    : m_colors(std::move(colors)),
      m_onSelected(std::move(onSelected)),
      m_table(new QTableWidget(0, kColumnCount, this)),
      m_state(new QLabel(this)),
      m_refresh(new QTimer(this))
{
    setObjectName(QStringLiteral("frm_Quotes"));
    m_table->setObjectName(QStringLiteral("tb_Quotes"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("合约"), QStringLiteral("名称"), QStringLiteral("最新价"),
                                        QStringLiteral("涨跌"), QStringLiteral("买价"), QStringLiteral("卖价"),
                                        QStringLiteral("成交量")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_state->setObjectName(QStringLiteral("lb_QuotesState"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_state);
    layout->addWidget(m_table);

    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        // Moving along the same row is no new choice, and row is -1 when no cell is current.
        if (row < 0 || row == previousRow) return;
        if (QTableWidgetItem* item = m_table->item(row, kContract)) m_onSelected(item->text().toStdString());
    });
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(kRefreshMs);
    // With the page as context, the connection ends when the page is destroyed.
    connect(m_refresh, &QTimer::timeout, this, std::move(onRefresh));
}

void TQuotesPage::ScheduleRefresh()
{
    // A running timer is left alone. Restarting it on each call would postpone the timeout, and
    // updates arriving faster than kRefreshMs could hold off the redraw indefinitely.
    if (!m_refresh->isActive()) m_refresh->start();
}

void TQuotesPage::ShowAll(const TQuoteBook& book)
{
    // Remembered by contract, not by row number, because a new snapshot may list it elsewhere.
    const QString selected = m_table->currentRow() >= 0 && m_table->item(m_table->currentRow(), kContract)
                                 ? m_table->item(m_table->currentRow(), kContract)->text()
                                 : QString();
    // Rows added here have no items yet; the loop below creates them, while rows that remain reuse
    // theirs.
    m_table->setRowCount(int(book.Rows().size()));
    for (size_t row = 0; row < book.Rows().size(); ++row) {
        for (int column = 0; column < kColumnCount; ++column)
            if (!m_table->item(int(row), column)) {
                auto* item = new QTableWidgetItem;
                item->setTextAlignment(column <= kName ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
                m_table->setItem(int(row), column, item);
            }
        m_table->item(int(row), kContract)->setText(QString::fromStdString(book.Rows()[row].Quote.Contract));
        m_table->item(int(row), kName)->setText(FromGbk(book.Rows()[row].Name));
        ShowRow(book, row);
    }
    // The same contract stays selected across a new snapshot, without telling anyone again.
    const QSignalBlocker quiet(m_table);
    for (int row = 0; row < m_table->rowCount(); ++row)
        if (m_table->item(row, kContract)->text() == selected) m_table->setCurrentCell(row, kContract);
}

void TQuotesPage::ShowRows(const TQuoteBook& book, const std::vector<size_t>& rows)
{
    // A row beyond the table has no cells to write to, so it is skipped.
    for (size_t row : rows)
        if (int(row) < m_table->rowCount()) ShowRow(book, row);
}

// Needs the row's items in place, as it uses them unchecked. Contract and name are left to
// ShowAll, since a quote update changes neither.
void TQuotesPage::ShowRow(const TQuoteBook& book, size_t row)
{
    const TQuoteRow& line = book.Rows()[row];
    const TQuote& quote = line.Quote;
    // Every price is coloured by where it stands against the previous close.
    const auto set = [&](int column, const QString& text, const QColor* colour) {
        QTableWidgetItem* item = m_table->item(int(row), column);
        item->setText(text);
        if (!colour) return;
        // An invalid colour clears the role, or a cell coloured earlier would keep its old colour.
        if (colour->isValid()) item->setForeground(*colour);
        else item->setData(Qt::ForegroundRole, QVariant()); // unchanged: the table's own colour
    };
    // Last and change share the colour given by the sign of the change; bid and ask are each
    // compared with PreClose. With a PreClose of 1000, a bid of 990 gives -10 and Falling, an ask
    // of 1010 gives 10 and Rising, so one row can show both.
    const QColor& lastColour = m_colors.Of(TrendOf(quote.Change));
    set(kLast, PriceText(quote.Last), &lastColour);
    set(kChange, PriceText(quote.Change, true), &lastColour);
    set(kBid, PriceText(quote.Bid), &m_colors.Of(TrendOf(quote.Bid - line.PreClose)));
    set(kAsk, PriceText(quote.Ask), &m_colors.Of(TrendOf(quote.Ask - line.PreClose)));
    set(kVolume, QString::number(quote.Volume), nullptr);
}

void TQuotesPage::ShowState(const QString& text) { m_state->setText(text); }

} // namespace tradeshell::demo
