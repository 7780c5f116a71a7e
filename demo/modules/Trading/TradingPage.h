// The trading page: the order ticket, the positions and the orders, one tab each. The page only
// shows and collects; the module talks to the server. While the screen is locked the positions and
// the orders are hidden.
#pragma once

#include "OrderTicket.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace tradeshell::demo {

class TTradingPage final : public QWidget {
public:
    enum TTab { kTicketTab, kPositionsTab, kOrdersTab };

    TTradingPage(std::function<void(const TTicketInput&)> onSend, std::function<void()> onRefresh);

    // The ticket follows the current security; the price starts at the side's opposite quote.
    void SetSecurity(const TWareChange& security);
    void SetSending(bool sending);
    void ShowResult(const QString& text, bool error);
    void ShowPositions(const std::vector<TPosition>& positions);
    void ShowOrders(const std::vector<TOrderRecord>& orders);
    void SetLocked(bool locked);
    void ShowTab(TTab tab);

private:
    QWidget* BuildTicket();
    QWidget* BuildListTab(QTableWidget* table, QLabel* lockNote);
    TTicketInput Input() const;
    void FillPrice();

    std::function<void(const TTicketInput&)> m_onSend;
    TWareChange m_security;
    QTabWidget* m_tabs;
    QLineEdit* m_contract;
    QRadioButton* m_buy;
    QRadioButton* m_sell;
    QLineEdit* m_price;
    QLineEdit* m_quantity;
    QPushButton* m_send;
    QLabel* m_result;
    QTableWidget* m_positions;
    QTableWidget* m_orders;
    QLabel* m_positionsLocked;
    QLabel* m_ordersLocked;
};

} // namespace tradeshell::demo
