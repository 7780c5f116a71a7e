/*
 * Builds the three tabs and moves data between the widgets and the module. The ticket's input
 * leaves through m_onSend when the button is clicked, and a change to a list tab calls onRefresh.
 * Results and lists come back through the Show methods, which overwrite what is on display.
 * m_security keeps the latest quotes so that the ticket can fill its price again when the side
 * changes.
 */
#include "TradingPage.h"

#include "common/Prices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tradeshell::demo {

namespace {

QTableWidget* MakeTable(const char* name, const QStringList& headers)
{
    auto* table = new QTableWidget(0, int(headers.size()));
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

// Items already in the row are reused and only missing ones are created; the table owns them. The
// row has to exist, so callers set the row count first.
void SetRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int column = 0; column < int(cells.size()); ++column) {
        QTableWidgetItem* item = table->item(row, column);
        if (!item) table->setItem(row, column, item = new QTableWidgetItem);
        item->setText(cells[column]);
    }
}

QString Price(int64_t hundredths, bool withSign = false) { return QString::fromStdString(FormatPrice(hundredths, withSign)); }
QString SideText(char side) { return side == kBuy ? QStringLiteral("买") : QStringLiteral("卖"); }
QString StateText(char state)
{
    return state == kOrderFilled ? QStringLiteral("全部成交")
           : state == kOrderPartlyFilled ? QStringLiteral("部分成交")
                                         : QStringLiteral("已报");
}
// The number reads as the digits hhmmssmmm: 93015250 loses its milliseconds to become 93015, which
// splits into 9, 30 and 15 and shows as "09:30:15".
QString TimeText(uint32_t hhmmssmmm)
{
    const uint32_t seconds = hhmmssmmm / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 10000, 2, 10, QLatin1Char('0'))
        .arg(seconds / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(seconds % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// The tables and lock notes are created without a parent; the layouts in BuildListTab give them
// one.
TTradingPage::TTradingPage(std::function<void(const TTicketInput&)> onSend, std::function<void()> onRefresh)
    : m_onSend(std::move(onSend)),
      m_tabs(new QTabWidget(this)),
      m_positions(MakeTable("tb_Positions", {QStringLiteral("合约"), QStringLiteral("方向"), QStringLiteral("数量"),
                                             QStringLiteral("均价"), QStringLiteral("最新价"), QStringLiteral("浮动盈亏")})),
      m_orders(MakeTable("tb_Orders", {QStringLiteral("委托号"), QStringLiteral("合约"), QStringLiteral("方向"),
                                       QStringLiteral("价格"), QStringLiteral("数量"), QStringLiteral("成交"),
                                       QStringLiteral("状态"), QStringLiteral("时间")})),
      m_positionsLocked(new QLabel),
      m_ordersLocked(new QLabel)
{
    setObjectName(QStringLiteral("frm_Trading"));
    m_tabs->setObjectName(QStringLiteral("pc_Trading"));
    // The tabs are added in the order of TTab, because ShowTab and the handler below use its
    // values as tab indexes. The signal is connected after that, so adding the first tab doesn't
    // call onRefresh.
    m_tabs->addTab(BuildTicket(), QStringLiteral("下单"));
    m_tabs->addTab(BuildListTab(m_positions, m_positionsLocked), QStringLiteral("持仓"));
    m_tabs->addTab(BuildListTab(m_orders, m_ordersLocked), QStringLiteral("委托"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    // Switching to a list asks the server for it again.
    connect(m_tabs, &QTabWidget::currentChanged, this, [onRefresh = std::move(onRefresh)](int tab) {
        if (tab != kTicketTab) onRefresh();
    });
}

QWidget* TTradingPage::BuildTicket()
{
    auto* ticket = new QWidget;
    m_contract = new QLineEdit;
    m_contract->setObjectName(QStringLiteral("le_Contract"));
    m_contract->setMaxLength(int(kContractSize));
    m_buy = new QRadioButton(QStringLiteral("买入"));
    m_buy->setObjectName(QStringLiteral("rb_Buy"));
    m_sell = new QRadioButton(QStringLiteral("卖出"));
    m_sell->setObjectName(QStringLiteral("rb_Sell"));
    // Set before toggled is connected below, so FillPrice doesn't run while m_price is still
    // unset.
    m_buy->setChecked(true);
    m_price = new QLineEdit;
    m_price->setObjectName(QStringLiteral("le_Price"));
    m_quantity = new QLineEdit(QStringLiteral("1"));
    m_quantity->setObjectName(QStringLiteral("le_Quantity"));
    m_send = new QPushButton(QStringLiteral("下单"));
    m_send->setObjectName(QStringLiteral("bt_Send"));
    m_result = new QLabel;
    m_result->setObjectName(QStringLiteral("lb_Result"));

    auto* sides = new QHBoxLayout;
    sides->addWidget(m_buy);
    sides->addWidget(m_sell);
    sides->addStretch();
    auto* form = new QFormLayout(ticket);
    form->addRow(QStringLiteral("合约"), m_contract);
    form->addRow(QStringLiteral("方向"), sides);
    form->addRow(QStringLiteral("价格"), m_price);
    form->addRow(QStringLiteral("数量(手)"), m_quantity);
    form->addRow(m_send);
    form->addRow(m_result);

    connect(m_send, &QPushButton::clicked, this, [this] { m_onSend(Input()); });
    // The two radio buttons share a parent and exclude each other, so choosing either one toggles
    // m_buy; this one connection covers both directions.
    connect(m_buy, &QRadioButton::toggled, this, [this] { FillPrice(); });
    return ticket;
}

QWidget* TTradingPage::BuildListTab(QTableWidget* table, QLabel* lockNote)
{
    auto* tab = new QWidget;
    lockNote->setText(QStringLiteral("屏幕已锁定"));
    lockNote->setAlignment(Qt::AlignCenter);
    // A new page starts unlocked: the table shows and the note waits for SetLocked.
    lockNote->hide();
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(table);
    layout->addWidget(lockNote);
    return tab;
}

// Hands over the text as typed; trimming and checking are left to CheckTicket. With neither side
// checked, Side is 0, which CheckTicket refuses.
TTicketInput TTradingPage::Input() const
{
    return {m_contract->text().toStdString(), m_buy->isChecked() ? kBuy : m_sell->isChecked() ? kSell : '\0',
            m_price->text().toStdString(), m_quantity->text().toStdString()};
}

void TTradingPage::SetSecurity(const TWareChange& security)
{
    // Stored first, because FillPrice reads the quotes from m_security.
    m_security = security;
    m_contract->setText(QString::fromStdString(security.Contract));
    FillPrice();
}

// A buyer starts at the ask, a seller at the bid: the price that fills at once.
void TTradingPage::FillPrice()
{
    // With bid 72450.00 and ask 72460.00, Buy fills in 72460.00 and Sell 72450.00, replacing a
    // price typed before. An empty quote leaves the field as it is.
    const std::string& price = m_buy->isChecked() ? m_security.SalePrice : m_security.BuyPrice;
    if (!price.empty()) m_price->setText(QString::fromStdString(price));
}

void TTradingPage::SetSending(bool sending)
{
    // The button stays disabled until SetSending(false), so a second click can't send the order
    // again while the first waits. Ending the wait leaves the text alone; the caller then shows
    // the outcome with ShowResult.
    m_send->setEnabled(!sending);
    if (sending) ShowResult(QStringLiteral("正在发送委托..."), false);
}

void TTradingPage::ShowResult(const QString& text, bool error)
{
    m_result->setText(text);
    // An empty style sheet takes the error colour away again.
    m_result->setStyleSheet(error ? QStringLiteral("color: #FD6155") : QString());
}

void TTradingPage::ShowPositions(const std::vector<TPosition>& positions)
{
    // Sets the row count before filling: surplus rows go away with their items, new rows start
    // without items, and an empty list clears the table.
    m_positions->setRowCount(int(positions.size()));
    for (size_t i = 0; i < positions.size(); ++i) {
        const TPosition& p = positions[i];
        // The profit is shown with its sign: 12550 hundredths becomes "+125.50", zero stays
        // "0.00".
        SetRow(m_positions, int(i),
               {QString::fromStdString(p.Contract), p.Side == kBuy ? QStringLiteral("多") : QStringLiteral("空"),
                QString::number(p.Quantity), Price(p.AveragePrice), Price(p.LastPrice), Price(p.FloatingProfit, true)});
    }
}

void TTradingPage::ShowOrders(const std::vector<TOrderRecord>& orders)
{
    m_orders->setRowCount(int(orders.size()));
    for (size_t i = 0; i < orders.size(); ++i) {
        const TOrderRecord& o = orders[i];
        SetRow(m_orders, int(i),
               {QString::number(o.OrderID), QString::fromStdString(o.Contract), SideText(o.Side), Price(o.Price),
                QString::number(o.Quantity), QString::number(o.Filled), StateText(o.State), TimeText(o.Time)});
    }
}

// Only visibility changes. The tables can still be filled while hidden, so unlocking shows the
// latest lists, and the ticket tab stays as it is.
void TTradingPage::SetLocked(bool locked)
{
    m_positions->setVisible(!locked);
    m_orders->setVisible(!locked);
    m_positionsLocked->setVisible(locked);
    m_ordersLocked->setVisible(locked);
}

// Moving to another list tab also triggers onRefresh through currentChanged. If the tab is already
// current, no signal comes, so a caller that needs fresh lists has to ask for them itself.
void TTradingPage::ShowTab(TTab tab) { m_tabs->setCurrentIndex(tab); }

} // namespace tradeshell::demo
