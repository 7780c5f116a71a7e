/*
 * Runs a small chat in which the window itself plays the other side. The button and the return key
 * both lead to Send, which empties the input and writes two lines to the history: the user's, then
 * a fixed reply that quotes it. SetIdentity only rewrites the label, so repeated calls leave the
 * conversation as it is.
 */
#include "ConversationWindow.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace demoim {

namespace {

const QString kDesk = QString::fromUtf8("演示客服");

} // namespace

TfrmConversation::TfrmConversation()
    : m_identity(new QLabel(this)), m_history(new QTextBrowser(this)), m_input(new QLineEdit(this))
{
    setObjectName("frmConversation");
    setWindowTitle(QString::fromUtf8("即时通讯 - ") + kDesk);
    m_identity->setObjectName("lb_Identity");
    m_history->setObjectName("ed_History");
    m_input->setObjectName("ed_Input");
    auto* send = new QPushButton(QString::fromUtf8("发送"), this);
    send->setObjectName("bt_Send");
    connect(send, &QPushButton::clicked, this, &TfrmConversation::Send);
    connect(m_input, &QLineEdit::returnPressed, this, &TfrmConversation::Send);

    auto* input = new QHBoxLayout;
    input->addWidget(m_input);
    input->addWidget(send);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_identity);
    layout->addWidget(m_history);
    layout->addLayout(input);
    resize(420, 360);
    AddLine(kDesk, QString::fromUtf8("您好,有什么可以帮您?"));
}

void TfrmConversation::SetIdentity(const std::string& firmId, const std::string& server)
{
    // An empty firm id shows as a dash; an empty server drops its part of the line altogether.
    QString text = QString::fromUtf8("会员:") + QString::fromStdString(firmId.empty() ? "-" : firmId);
    if (!server.empty()) text += QString::fromUtf8("  服务器:") + QString::fromStdString(server);
    m_identity->setText(text);
}

void TfrmConversation::AddLine(const QString& who, const QString& text)
{
    const QString stamp = QDateTime::currentDateTime().toString("HH:mm:ss");
    // Escaped because append renders a string that looks like HTML as markup.
    m_history->append((who + " " + stamp).toHtmlEscaped());
    m_history->append(QString("    ") + text.toHtmlEscaped());
}

void TfrmConversation::Send()
{
    const QString text = m_input->text().trimmed();
    // Input of nothing but spaces ends here and stays in the field, since clearing comes after.
    if (text.isEmpty()) return;
    m_input->clear();
    AddLine(QString::fromUtf8("我"), text);
    AddLine(kDesk, QString::fromUtf8("已收到您的消息:") + text);
}

} // namespace demoim
