/*
 * Collects a trader id, password and route in a modal form and leaves the login itself to the
 * caller. The login button runs Confirm, which accepts the dialog only when both id and password
 * are filled in; the caller then reads Credentials and Way. After a refused login the caller
 * passes the reason to ShowRefusal and runs the same window again, so the id and route stay as
 * they were.
 */
#include "LoginDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace demosys {

namespace {

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

} // namespace

TfrmLogin::TfrmLogin(const std::string& title, const std::vector<std::string>& ways, bool showWays)
    : m_traderID(new QLineEdit(this)), m_password(new QLineEdit(this)), m_way(new QComboBox(this)),
      m_message(new QLabel(this))
{
    setObjectName("frmLogin");
    setWindowTitle(Text(title));
    m_traderID->setObjectName("ed_TraderID");
    // The limit counts QString characters while the protocol carries GBK bytes, so
    // TTradeLink::Login still handles an id that is too long to pack.
    m_traderID->setMaxLength(int(tradeshell::demo::kTraderIDSize));
    m_password->setObjectName("ed_Password");
    m_password->setEchoMode(QLineEdit::Password);
    m_way->setObjectName("cb_Way");
    for (const std::string& way : ways) m_way->addItem(Text(way));
    m_message->setObjectName("lb_Message");
    m_message->setStyleSheet("color: red");
    m_message->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("交易员代码"), m_traderID);
    form->addRow(QString::fromUtf8("密码"), m_password);
    form->addRow(QString::fromUtf8("线路"), m_way);
    const bool waysShown = showWays && !ways.empty();
    // Hides the box together with its label. The items stay in it, so Way() returns the current
    // route even when the trader cannot see it.
    form->setRowVisible(m_way, waysShown);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("登录"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName("bt_Login");
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("bt_Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmLogin::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    m_message->hide();
    setMinimumWidth(320);
}

void TfrmLogin::SetTraderID(const std::string& traderID)
{
    // The focus goes to the first field still to be filled: the id when it is empty, otherwise the
    // password.
    m_traderID->setText(Text(traderID));
    (traderID.empty() ? m_traderID : m_password)->setFocus();
}

void TfrmLogin::SetWay(const std::string& way)
{
    const int index = m_way->findText(Text(way));
    // A route that is not in the list gives -1 and leaves the selection as it was.
    if (index >= 0) m_way->setCurrentIndex(index);
}

void TfrmLogin::ShowRefusal(const std::string& text)
{
    m_message->setText(Text(text));
    m_message->setVisible(!text.empty());
    m_password->clear();
    m_password->setFocus();
}

TCredentials TfrmLogin::Credentials() const
{
    // Only the id is trimmed: blanks in a password count and go into its digest.
    return {m_traderID->text().trimmed().toStdString(), m_password->text().toStdString()};
}

std::string TfrmLogin::Way() const { return m_way->currentText().toStdString(); }

void TfrmLogin::Confirm()
{
    // Credentials trims the id, so one made only of blanks is refused here as empty.
    const TCredentials typed = Credentials();
    if (typed.TraderID.empty() || typed.Password.empty()) {
        m_message->setText(QString::fromUtf8("请输入交易员代码和密码"));
        m_message->show();
        return;
    }
    accept();
}

} // namespace demosys
