// The login window: trader id, password and route, with the reason of the last refusal.
#pragma once

#include "TradeLogin.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace demosys {

class TfrmLogin final : public QDialog {
public:
    // ways: the routes of Network.xml; the box is hidden when there are none or showWays is false.
    TfrmLogin(const std::string& title, const std::vector<std::string>& ways, bool showWays);

    void SetTraderID(const std::string& traderID);
    void SetWay(const std::string& way);
    // Shown in red above the buttons; the password is cleared for the next try.
    void ShowRefusal(const std::string& text);

    TCredentials Credentials() const;
    std::string Way() const;

private:
    void Confirm();

    QLineEdit* m_traderID;
    QLineEdit* m_password;
    QComboBox* m_way;
    QLabel* m_message;
};

} // namespace demosys
